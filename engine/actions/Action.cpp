/*
 * Base timing for actions: an interval's step turns accumulated seconds into a clamped 0 to 1
 * progress for update, an instant's step marks it done and updates once with 1, and stop clears
 * the current target but keeps the original one.
 */
#include "engine/actions/Action.h"

#include <algorithm>

namespace eng {

namespace {
constexpr double kTimeEpsilon = 1e-5;  // same tolerance as the scheduler
}

void Action::startWithTarget(Node* target) {
    target_ = target;
    originalTarget_ = target;
}

void Action::stop() { target_ = nullptr; }
void Action::step(float) {}
void Action::update(float) {}

void ActionInterval::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    elapsed_ = 0;
}

bool ActionInterval::isDone() const { return elapsed_ + kTimeEpsilon >= duration_; }

void ActionInterval::step(float dt) {
    elapsed_ += dt;
    float t = duration_ > 0 ? static_cast<float>(elapsed_ / duration_) : 1.0f;
    // Within the tolerance of the end, progress snaps to exactly 1 so that the last update lands
    // on the final state.
    if (isDone()) t = 1.0f;
    update(std::clamp(t, 0.0f, 1.0f));
}

void ActionInstant::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    done_ = false;
}

void ActionInstant::step(float) {
    done_ = true;
    update(1.0f);
}

}  // namespace eng
