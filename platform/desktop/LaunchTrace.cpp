/*
 * Logs launch steps with monotonic times; until enable(true) is called, mark returns before
 * reading the clock.
 */
#include "LaunchTrace.h"

#include <time.h>

#include "engine/base/Log.h"

namespace launch_trace {

namespace {
bool on = false;
}

void enable(bool enabled) {
    on = enabled;
}

bool enabled() {
    return on;
}

void mark(const char* step) {
    if (!on) return;
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    // Nanoseconds are cut to whole microseconds and zero-padded to six digits: 5000 ns prints as
    // .000005.
    eng::log("launch step: %s at %ld.%06ld", step, static_cast<long>(t.tv_sec),
             static_cast<long>(t.tv_nsec / 1000));
}

}  // namespace launch_trace
