// Time and sleeping.
#pragma once

#include "SupportDefs.h"

// A timeout or deadline that never comes.
constexpr bigtime_t B_INFINITE_TIMEOUT = INT64_MAX;

// Microseconds since an arbitrary, steady origin.
bigtime_t system_time();

// Sleeps the calling thread for the given number of microseconds.
status_t snooze(bigtime_t microseconds);
