/*
 * Composite actions run their children from one clock. A sequence, spawn or repeat is itself an
 * interval; its update maps progress back to seconds and calls update on the children, whose own
 * elapsed time stays unused. The endless loop and the speed wrapper forward step to their inner
 * action instead. Children must be started before they are updated and are stopped once they
 * finish. A callback reached through an update can stop the composite, so the loops recheck
 * target_ and hold a reference to themselves while they work.
 */
#include "engine/actions/ActionsBasic.h"

#include <algorithm>

namespace eng {

namespace {
constexpr double kTimeEpsilon = 1e-5;

// Hands out a successfully initialised action through autoreleased; when init refused, it drops
// the reference and returns null, so create can return null.
template <class T>
T* adopt(T* action, bool ok) {
    if (ok) return autoreleased(action);
    action->release();
    return nullptr;
}

// Clones every action of a list; null if any clone fails.
std::vector<FiniteTimeAction*> cloneAll(const ActionList& list) {
    std::vector<FiniteTimeAction*> out;
    for (const auto& a : list) out.push_back(a->clone());
    return out;
}

// Reverses in opposite order; empty if any action has no reverse.
std::vector<FiniteTimeAction*> reverseAll(const ActionList& list) {
    std::vector<FiniteTimeAction*> out;
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        Action* r = (*it)->reverse();
        auto* finite = dynamic_cast<FiniteTimeAction*>(r);
        if (!finite) return {};
        out.push_back(finite);
    }
    return out;
}
}  // namespace

// --- Sequence ----------------------------------------------------------------------------------

Sequence* Sequence::create(std::initializer_list<FiniteTimeAction*> actions) {
    return create(std::vector<FiniteTimeAction*>(actions));
}

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions) {
    auto* s = new Sequence();
    return adopt(s, s->init(actions));
}

// Records each action's start as the sum of the durations before it: lengths 1, 2 and 0.5 give
// starts 0, 1 and 3 and a total of 3.5. actions_ and starts_ stay index-aligned because both grow
// only for non-null entries. Fails when no action is left.
bool Sequence::init(const std::vector<FiniteTimeAction*>& actions) {
    double total = 0;
    for (FiniteTimeAction* a : actions) {
        if (!a) continue;  // a missing step is skipped rather than breaking the chain
        actions_.emplace_back(a);
        starts_.push_back(total);
        total += a->getDuration();
    }
    duration_ = static_cast<float>(total);
    return !actions_.empty();
}

// Children carry their own target and progress, so the copy needs clones of them rather than
// shared pointers.
Sequence* Sequence::clone() const { return create(cloneAll(actions_)); }

Sequence* Sequence::reverse() const {
    // A sequence that passed init holds at least one action, so an empty list here means that some
    // action had no reverse.
    auto reversed = reverseAll(actions_);
    return reversed.empty() ? nullptr : create(reversed);
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    current_ = 0;
    currentStarted_ = false;
}

void Sequence::stop() {
    // Only the child in progress needs stopping: earlier ones were stopped as they finished and
    // later ones have not started.
    if (current_ < actions_.size() && currentStarted_) actions_[current_]->stop();
    currentStarted_ = false;
    ActionInterval::stop();
}

void Sequence::startChild(size_t index) {
    actions_[index]->startWithTarget(target_);
    currentStarted_ = true;
}

void Sequence::finishChild(size_t index) {
    FiniteTimeAction* a = actions_[index];
    // The final update comes before stop, because stop clears the child's target and property
    // actions do nothing without one.
    a->update(1.0f);
    a->stop();
}

// Finishes every child whose end has been reached, then gives the one in progress its local share.
// With lengths 1 and 3, t = 0.5 means 2 seconds: the first child is finished and the second gets
// (2 - 1) / 3, about 0.33. A long frame can finish several children in order.
void Sequence::update(float t) {
    Node* target = target_;
    double now = static_cast<double>(t) * duration_;
    while (current_ < actions_.size() && target_ == target) {
        FiniteTimeAction* a = actions_[current_];
        double end = starts_[current_] + a->getDuration();
        // A child that is passed within a single frame is still started first, so it captures its
        // start values after the previous child's final state.
        if (!currentStarted_) startChild(current_);
        // At t = 1 everything left is finished whatever the sum says, since duration_ is a float
        // and may differ slightly from the double starts. Once its start is reached, a zero-length
        // child is finished here, ahead of the division below.
        if (t >= 1.0f || now + kTimeEpsilon >= end) {
            RefPtr<Sequence> keep(this);  // a call may stop us
            finishChild(current_);
            ++current_;
            currentStarted_ = false;
            continue;
        }
        double local = (now - starts_[current_]) / a->getDuration();
        a->update(static_cast<float>(std::max(0.0, local)));
        break;
    }
}

// --- Spawn ------------------------------------------------------------------------------------------

Spawn* Spawn::create(std::initializer_list<FiniteTimeAction*> actions) {
    return create(std::vector<FiniteTimeAction*>(actions));
}

Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& actions) {
    auto* s = new Spawn();
    return adopt(s, s->init(actions));
}

bool Spawn::init(const std::vector<FiniteTimeAction*>& actions) {
    float longest = 0;
    for (FiniteTimeAction* a : actions) {
        if (!a) continue;
        actions_.emplace_back(a);
        longest = std::max(longest, a->getDuration());
    }
    duration_ = longest;
    return !actions_.empty();
}

Spawn* Spawn::clone() const { return create(cloneAll(actions_)); }

Spawn* Spawn::reverse() const {
    // Played backwards, a shorter action ends together with the spawn instead of starting
    // with it, so it waits for the difference first.
    std::vector<FiniteTimeAction*> reversed;
    for (const auto& a : actions_) {
        auto* back = dynamic_cast<FiniteTimeAction*>(a->reverse());
        if (!back) return nullptr;
        // In a 3 second spawn, a 1 second action waits 2 seconds and then plays; the longest one
        // needs no wait.
        float wait = duration_ - a->getDuration();
        reversed.push_back(wait > 0 ? Sequence::create({DelayTime::create(wait), back}) : back);
    }
    return create(reversed);
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    finished_.assign(actions_.size(), false);
    for (auto& a : actions_) a->startWithTarget(target);
}

void Spawn::stop() {
    for (size_t i = 0; i < actions_.size(); ++i)
        if (!finished_[i]) actions_[i]->stop();
    ActionInterval::stop();
}

void Spawn::update(float t) {
    RefPtr<Spawn> keep(this);
    double now = static_cast<double>(t) * duration_;
    for (size_t i = 0; i < actions_.size() && target_; ++i) {
        if (finished_[i]) continue;
        FiniteTimeAction* a = actions_[i];
        double d = a->getDuration();
        // Zero-length children finish on the first update, which also keeps the division below
        // away from zero.
        if (t >= 1.0f || d <= 0 || now + kTimeEpsilon >= d) {
            // Marked finished only after its last update: if that update stops us (a removal
            // inside), our stop must still reach this action so it ends where it is.
            a->update(1.0f);
            if (!target_) break;
            finished_[i] = true;
            a->stop();
        } else {
            a->update(static_cast<float>(now / d));
        }
    }
}

// --- Repeat -----------------------------------------------------------------------------------------

Repeat* Repeat::create(FiniteTimeAction* action, unsigned times) {
    if (!action) return nullptr;
    auto* r = new Repeat();
    r->inner_ = action;
    r->times_ = std::max(1u, times);
    r->duration_ = action->getDuration() * static_cast<float>(r->times_);
    return autoreleased(r);
}

Repeat* Repeat::clone() const { return create(inner_->clone(), times_); }

Repeat* Repeat::reverse() const {
    auto* r = dynamic_cast<FiniteTimeAction*>(inner_->reverse());
    return r ? create(r, times_) : nullptr;
}

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    completed_ = 0;
    inner_->startWithTarget(target);
}

void Repeat::stop() {
    // After the last round the inner action has been stopped already.
    if (completed_ < times_) inner_->stop();
    ActionInterval::stop();
}

// Finishes every round the clock has passed, restarting the inner action between rounds, then sets
// the progress within the open round. For a 2 second action repeated 3 times, t = 0.5 is 3
// seconds: one round is completed and the second is at (3 - 2) / 2 = 0.5.
void Repeat::update(float t) {
    RefPtr<Repeat> keep(this);
    Node* target = target_;
    double now = static_cast<double>(t) * duration_;
    double each = inner_->getDuration();
    while (completed_ < times_ && target_ == target) {
        bool cycleDone = t >= 1.0f || each <= 0 || now + kTimeEpsilon >= (completed_ + 1) * each;
        if (!cycleDone) break;
        inner_->update(1.0f);
        inner_->stop();
        ++completed_;
        // The last step of a round may have stopped us (a call that stops the node's actions).
        if (completed_ < times_ && target_ == target) inner_->startWithTarget(target);
    }
    if (completed_ < times_ && target_ == target && each > 0) {
        inner_->update(static_cast<float>((now - completed_ * each) / each));
    }
}

// --- RepeatForever ------------------------------------------------------------------------------------

RepeatForever* RepeatForever::create(ActionInterval* action) {
    if (!action) return nullptr;
    auto* r = new RepeatForever();
    r->inner_ = action;
    return autoreleased(r);
}

RepeatForever* RepeatForever::clone() const { return create(inner_->clone()); }

RepeatForever* RepeatForever::reverse() const {
    auto* r = dynamic_cast<ActionInterval*>(inner_->reverse());
    return r ? create(r) : nullptr;
}

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    inner_->startWithTarget(target);
}

void RepeatForever::stop() {
    inner_->stop();
    Action::stop();
}

// The inner action is stepped, not updated, because its elapsed time shows how far it ran past its
// end. With length 1 and 1.05 elapsed, it restarts and is stepped by 0.05 at once.
void RepeatForever::step(float dt) {
    RefPtr<RepeatForever> keep(this);
    Node* target = target_;
    inner_->step(dt);
    // Carry the overshoot into the next round so the loop keeps its rhythm. The carry may be
    // a hair below zero (the done test forgives rounding); dropping it would make the loop
    // run ahead a little every round.
    for (int rounds = 0; rounds < 256 && target_ == target && inner_->isDone(); ++rounds) {
        double over = inner_->getElapsed() - inner_->getDuration();
        inner_->stop();
        inner_->startWithTarget(target);
        // A zero-length action would be done again immediately, so it gets one round per frame.
        if (inner_->getDuration() <= 0) break;
        inner_->step(static_cast<float>(over));
    }
}

// --- DelayTime, CallFunc ------------------------------------------------------------------------------

DelayTime* DelayTime::create(float duration) { return autoreleased(new DelayTime(duration)); }

CallFunc* CallFunc::create(std::function<void()> function) {
    auto* c = new CallFunc();
    c->function_ = std::move(function);
    return autoreleased(c);
}

void CallFunc::update(float) {
    if (function_) function_();
}

// --- Speed --------------------------------------------------------------------------------------------

Speed* Speed::create(ActionInterval* action, float speed) {
    if (!action) return nullptr;
    auto* s = new Speed();
    s->inner_ = action;
    s->speed_ = speed;
    return autoreleased(s);
}

Speed* Speed::clone() const { return create(inner_->clone(), speed_); }

Speed* Speed::reverse() const {
    auto* r = dynamic_cast<ActionInterval*>(inner_->reverse());
    return r ? create(r, speed_) : nullptr;
}

void Speed::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    inner_->startWithTarget(target);
}

void Speed::stop() {
    inner_->stop();
    Action::stop();
}

// Only the time is scaled: speed 2 with dt 0.1 advances the inner action by 0.2. A changed speed
// applies from the next step on.
void Speed::step(float dt) { inner_->step(dt * speed_); }
bool Speed::isDone() const { return inner_->isDone(); }

}  // namespace eng
