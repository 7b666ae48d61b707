#pragma once

#include <array>

// A computer player that presses the same buttons as a person, one press at a fixed pace:
// the pace is one interval per computer level (0, 1, 2), read once for the match. It only
// keeps the time; the game says when it may press and what it presses.
//
//     PacedComputer computer({.level0 = 1.0f, .level1 = 0.5f, .level2 = 0.3f}, aiLevel);
//     if (mayPress && computer.tick(dt)) pressTheNextButton();
class PacedComputer {
public:
    // Seconds between two presses, per level.
    struct Pace {
        float level0 = 1;
        float level1 = 1;
        float level2 = 1;
        // Levels outside 0..2 take level 1's pace.
        float forLevel(int level) const;
    };

    PacedComputer() = default;
    PacedComputer(const Pace& pace, int level) : interval_(pace.forLevel(level)) {}

    // Adds dt; true (and the clock starts again from 0) once the time since the last press
    // is more than the interval.
    bool tick(float dt);
    void restart() { sinceLastPress_ = 0; }

    float getInterval() const { return interval_; }
    float getTimeSinceLastPress() const { return sinceLastPress_; }

private:
    float interval_ = 1;
    float sinceLastPress_ = 0;
};
