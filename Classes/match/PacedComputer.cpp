/*
 * Adds up frame time and grants one press when the interval is exceeded, dropping the overshoot
 * rather than carrying it over.
 */
#include "match/PacedComputer.h"

float PacedComputer::Pace::forLevel(int level) const {
    switch (level) {
        case 0:
            return level0;
        case 2:
            return level2;
        default:
            return level1;
    }
}

bool PacedComputer::tick(float dt) {
    sinceLastPress_ += dt;
    if (sinceLastPress_ <= interval_) return false;
    sinceLastPress_ = 0;
    return true;
}
