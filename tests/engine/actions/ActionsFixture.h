#pragma once

#include "engine/actions/Actions.h"
#include "support/Harness.h"

namespace test {

// A running scene with helpers to hang nodes on it and to watch progress values.
class ActionsTest : public EngineTest {
protected:
    eng::Node* addNode(eng::Vec2 at = {}) {
        eng::Node* node = eng::Node::create();
        node->setPosition(at);
        scene()->addChild(node);
        return node;
    }
    // The frame counter as the director sees it: frame 1 is the first step after set-up.
    uint64_t frame() { return director().getTotalFrames(); }
};

// An interval that only remembers the last progress it was given (to read eases directly).
class ProgressProbe : public eng::ActionInterval {
public:
    static ProgressProbe* create(float duration = 1) {
        return eng::autoreleased(new ProgressProbe(duration));
    }
    ProgressProbe* clone() const override { return create(duration_); }
    void update(float t) override { last = t; }
    float last = -100;

private:
    explicit ProgressProbe(float duration) : ActionInterval(duration) {}
};

// A node that reports its own destruction, to see when (and that) removal frees it.
class DeathProbe : public eng::Node {
public:
    static DeathProbe* create(bool* destroyed) {
        auto* node = new DeathProbe();
        node->destroyed_ = destroyed;
        return eng::createInited(node);
    }

protected:
    ~DeathProbe() override { *destroyed_ = true; }

private:
    bool* destroyed_ = nullptr;
};

}  // namespace test
