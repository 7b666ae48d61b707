#pragma once

#include "engine/scene/Node.h"

class RocketContainer;
class RocketGame;

// Plays one side of a rocket match with a synthetic finger through the event dispatcher, as a
// player would: it looks at the shown rocket against the target's shadow, which takes it a
// moment each time, then presses change or launch. Now and then it launches a wrong rocket
// (and sits out the lock-out) or changes past the target. Two bots on one match end it either
// way; the computer's level 0 is slower than it, level 2 faster.
class RocketBot : public eng::Node {
public:
    static constexpr int kMinLookMs = 700, kMaxLookMs = 1100;  // per rocket shown
    static constexpr int kWrongLaunchPercent = 4;
    static constexpr int kChangePastPercent = 7;
    static constexpr int kTouchIdBase = 940;  // far from any real finger id

    // Adds a bot for one side to the game layer; it runs with the layer's per-frame step.
    // Null for no game.
    static RocketBot* attach(RocketGame* game, bool isTop);

    void update(float dt) override;
    int getPressCount() const { return pressCount_; }

protected:
    RocketBot(RocketGame* game, bool isTop);

private:
    RocketContainer* getSide() const;
    void press(const eng::Vec2& windowPoint);

    RocketGame* const game_;
    const bool isTop_;
    float lookLeft_ = -1;  // negative: not looking yet
    int pressCount_ = 0;
};
