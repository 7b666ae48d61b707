#pragma once

// Marks the steps of the launch in the log, with CLOCK_MONOTONIC's time in seconds, which
// another process (the launch benchmark) can set against its own clock. Off unless switched
// on, then one line a step: "launch step: <what> at <seconds>".
namespace launch_trace {

void enable(bool on);
bool enabled();
void mark(const char* step);

}  // namespace launch_trace
