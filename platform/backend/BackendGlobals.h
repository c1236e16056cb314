// Process-wide switches and counters of the platform that tests read or set.
#pragma once

#include <SupportDefs.h>

namespace platform {

// Whether windows pulse on their own timer (on by default). The test driver
// turns it off and sends pulses itself.
void set_automatic_pulses(bool on);
bool automatic_pulses();

// The clock of the windows' timers (a scroll bar's repeat): system_time()
// while pulses are automatic; otherwise a clock that only the test driver
// moves, firing the timers as it passes them.
bigtime_t timer_clock();
void set_manual_clock(bigtime_t now);

// Every beep() is counted, so tests can see the data pane refuse something.
void count_beep();
int32 beep_count();
void reset_beep_count();

}  // namespace platform
