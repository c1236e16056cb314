// Time and sleeping.
#pragma once

#include "SupportDefs.h"

// Microseconds since an arbitrary, steady origin.
bigtime_t system_time();

// Sleeps the calling thread for the given number of microseconds.
status_t snooze(bigtime_t microseconds);
