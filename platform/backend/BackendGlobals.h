// Process-wide switches and counters of the platform that tests read or set.
#pragma once

#include <SupportDefs.h>

namespace platform {

// Whether windows pulse on their own timer (on by default). The test driver
// turns it off and sends pulses itself.
void set_automatic_pulses(bool on);
bool automatic_pulses();

// Every beep() is counted, so tests can see the data pane refuse something.
void count_beep();
int32 beep_count();
void reset_beep_count();

}  // namespace platform
