#pragma once

#include "engine/scene/Node.h"

class BaseballContainer;
class BaseballGame;

// Plays one side of a baseball match with a synthetic finger through the event dispatcher, as
// a player would: it serves after a moment's thought into a lane of its choice, and when a
// ball comes down and turns red it reads its lane and times a tap on that lane's button for
// the middle of the hitting zone, give or take a human error that matters more the faster
// the ball comes. Now and then it misreads the lane. Rallies end once the ball is fast.
class BaseballBot : public eng::Node {
public:
    static constexpr float kLeastServeWait = 0.5f;  // seconds
    static constexpr float kMostServeWait = 1.4f;
    // From the ball turning red to the middle of the zone: this share of its flight time.
    static constexpr float kZoneMiddleShare = 0.24f;
    static constexpr float kTimingSpread = 0.1f;  // seconds either way
    static constexpr int kMisreadPercent = 4;     // of the balls it meets
    static constexpr float kAimSpread = 40;       // points off the button's middle
    static constexpr int kTouchIdBase = 940;      // far from any real finger id

    // Adds a bot for one side to the game layer. Null for no game.
    static BaseballBot* attach(BaseballGame* game, bool isTop);

    void update(float dt) override;
    int getTapCount() const { return tapCount_; }

protected:
    BaseballBot(BaseballGame* game, bool isTop);

private:
    BaseballContainer* getSide() const;
    void planServe();
    void planSwing(const BaseballContainer& side);
    void tap(int lane);

    BaseballGame* const game_;
    const bool isTop_;
    const void* watched_ = nullptr;  // the ball it has timed a swing for
    bool planned_ = false;
    float waitLeft_ = 0;
    int lane_ = 0;
    int tapCount_ = 0;
};
