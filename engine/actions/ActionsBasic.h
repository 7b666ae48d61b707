#pragma once

// Composition and timing actions: sequence, spawn, repeat, repeat forever, delay, call, speed.
#include <functional>
#include <initializer_list>

#include "engine/actions/Action.h"

namespace eng {

// Runs its actions one after another. Time left over when one finishes goes to the next.
class Sequence : public ActionInterval {
public:
    static Sequence* create(std::initializer_list<FiniteTimeAction*> actions);
    static Sequence* create(const std::vector<FiniteTimeAction*>& actions);

    Sequence* clone() const override;
    Sequence* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

private:
    Sequence() = default;
    bool init(const std::vector<FiniteTimeAction*>& actions);
    void startChild(size_t index);
    void finishChild(size_t index);

    ActionList actions_;
    std::vector<double> starts_;  // start time of each action within the sequence
    size_t current_ = 0;
    bool currentStarted_ = false;
};

// Runs its actions side by side; lasts as long as the longest.
class Spawn : public ActionInterval {
public:
    static Spawn* create(std::initializer_list<FiniteTimeAction*> actions);
    static Spawn* create(const std::vector<FiniteTimeAction*>& actions);

    Spawn* clone() const override;
    Spawn* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

private:
    Spawn() = default;
    bool init(const std::vector<FiniteTimeAction*>& actions);

    ActionList actions_;
    std::vector<bool> finished_;
};

// Runs an action `times` times in a row.
class Repeat : public ActionInterval {
public:
    static Repeat* create(FiniteTimeAction* action, unsigned times);

    Repeat* clone() const override;
    Repeat* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    FiniteTimeAction* getInnerAction() const { return inner_.get(); }

private:
    Repeat() = default;

    RefPtr<FiniteTimeAction> inner_;
    unsigned times_ = 1;
    unsigned completed_ = 0;
};

// Runs an interval action again and again until stopped; never done.
class RepeatForever : public Action {
public:
    static RepeatForever* create(ActionInterval* action);

    RepeatForever* clone() const override;
    RepeatForever* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    bool isDone() const override { return false; }
    ActionInterval* getInnerAction() const { return inner_.get(); }

private:
    RepeatForever() = default;
    RefPtr<ActionInterval> inner_;
};

class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float duration);
    DelayTime* clone() const override { return create(duration_); }
    DelayTime* reverse() const override { return create(duration_); }
    void update(float) override {}

private:
    using ActionInterval::ActionInterval;
};

// Calls a function once.
class CallFunc : public ActionInstant {
public:
    static CallFunc* create(std::function<void()> function);
    CallFunc* clone() const override { return create(function_); }
    CallFunc* reverse() const override { return create(function_); }
    void update(float) override;

private:
    CallFunc() = default;
    std::function<void()> function_;
};

// Plays an action faster or slower (speed 2 = twice as fast). Never done by its own
// duration; done when the inner action is.
class Speed : public Action {
public:
    static Speed* create(ActionInterval* action, float speed);

    Speed* clone() const override;
    Speed* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    bool isDone() const override;
    void setSpeed(float speed) { speed_ = speed; }
    float getSpeed() const { return speed_; }
    ActionInterval* getInnerAction() const { return inner_.get(); }

private:
    Speed() = default;
    RefPtr<ActionInterval> inner_;
    float speed_ = 1;
};

}  // namespace eng
