#pragma once

#include <vector>

#include "engine/base/Ref.h"

namespace eng {

class Node;

// Something that changes a node over time. Actions run through the action manager: the node's
// runAction hands one over, the manager steps it every frame until it is done.
//
// Timing: an action of duration d started at time t finishes on the first frame whose time
// reaches t + d. Composite actions pass the unused rest of a frame on to the next step, so a
// sequence of delays loses nothing between its steps.
class Action : public Ref {
public:
    static constexpr int kInvalidTag = -1;

    // A fresh copy that has not started (the tag stays with the original).
    virtual Action* clone() const = 0;
    // The opposite motion; null when an action has no meaningful reverse.
    virtual Action* reverse() const { return nullptr; }

    virtual void startWithTarget(Node* target);
    // Called when the action ends or is removed. Leaves the target as it is.
    virtual void stop();
    virtual bool isDone() const { return true; }
    // Advances the action by dt seconds.
    virtual void step(float dt);
    // Sets the action to progress t (0..1; eases may overshoot). Where the work happens.
    virtual void update(float t);

    Node* getTarget() const { return target_; }
    Node* getOriginalTarget() const { return originalTarget_; }
    int getTag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

protected:
    Action() = default;

    Node* target_ = nullptr;
    Node* originalTarget_ = nullptr;
    int tag_ = kInvalidTag;
};

// An action with a length in seconds.
class FiniteTimeAction : public Action {
public:
    float getDuration() const { return duration_; }
    void setDuration(float duration) { duration_ = duration; }
    FiniteTimeAction* clone() const override = 0;

protected:
    float duration_ = 0;
};

// Runs over `duration` seconds; `update` sees the progress from 0 to 1.
class ActionInterval : public FiniteTimeAction {
public:
    bool isDone() const override;
    void step(float dt) override;
    void startWithTarget(Node* target) override;
    ActionInterval* clone() const override = 0;

    double getElapsed() const { return elapsed_; }

protected:
    explicit ActionInterval(float duration = 0) { duration_ = duration > 0 ? duration : 0; }
    double elapsed_ = 0;
};

// Happens at once: the first step finishes it.
class ActionInstant : public FiniteTimeAction {
public:
    bool isDone() const override { return done_; }
    void step(float dt) override;
    void startWithTarget(Node* target) override;
    ActionInstant* clone() const override = 0;

protected:
    bool done_ = false;
};

// Makes sure every action of a list is kept alive while composites hold them.
using ActionList = std::vector<RefPtr<FiniteTimeAction>>;

}  // namespace eng
