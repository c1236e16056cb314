/*
 * Reads a steady clock, so setting the wall clock never makes time jump. Sleeping for zero or less
 * returns at once.
 */
#include "OS.h"

#include <chrono>
#include <thread>

bigtime_t system_time() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

status_t snooze(bigtime_t microseconds) {
    if (microseconds > 0) std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
    return B_OK;
}
