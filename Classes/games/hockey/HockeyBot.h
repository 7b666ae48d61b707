#pragma once

#include "engine/scene/Node.h"

class HockeyContainer;
class HockeyGame;

// Plays one side of a hockey match with a synthetic finger through the event dispatcher, as a
// player would: it presses in its own half, then drags to put the saucer where it reckons the
// ball will cross its end. It looks again only every so often (a human reaction time), aims
// with an error that grows with the ball's speed, and now and then misjudges a ball badly, so
// two bots on one match end it either way.
class HockeyBot : public eng::Node {
public:
    static constexpr float kMinReactSeconds = 0.14f;
    static constexpr float kMaxReactSeconds = 0.34f;
    static constexpr float kFingerSpeed = 2200;  // most window points a second
    static constexpr int kAimErrorAtRest = 50;   // points either way
    static constexpr int kMisjudgePercent = 14;  // of the looks, way off
    static constexpr int kTouchIdBase = 950;     // far from any real finger id

    // Adds a bot for one side to the game layer; it runs with the layer's per-frame step.
    // Null for no game.
    static HockeyBot* attach(HockeyGame* game, bool isTop);

    void update(float dt) override;
    bool isPressing() const { return pressing_; }
    int getLookCount() const { return lookCount_; }

protected:
    HockeyBot(HockeyGame* game, bool isTop);

private:
    HockeyContainer* getSide() const;
    void pressFinger();
    void liftFinger();
    void look();
    void dragTowardsAim(float dt);
    // Where the ball will cross this side's saucer line, walls included, in window x.
    float predictCrossingX() const;

    HockeyGame* const game_;
    const bool isTop_;
    const int touchId_;
    bool pressing_ = false;
    eng::Vec2 finger_;
    float aimX_ = 0;
    float lookLeft_ = 0;
    int lookCount_ = 0;
};
