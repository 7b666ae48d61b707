#pragma once

#include "engine/scene/Node.h"

class StickContainer;
class StickGame;

// Plays one side of a stick match with a synthetic finger through the event dispatcher, as a
// player would: it watches its launcher slide, picks the next moment the rocket will line up
// with a gap (far enough ahead to react to) and taps then, with a human timing error, so fast
// launchers make it miss more. When the speed or the direction changes under it, it looks
// again. Now and then it fires on impulse. Two bots on one match end it either way.
class StickBot : public eng::Node {
public:
    static constexpr float kMinLeadSeconds = 0.22f;  // it cannot aim at a crossing sooner
    static constexpr float kLookAheadSeconds = 2.5f;
    static constexpr int kTimingErrorMs = 60;   // either way
    static constexpr int kImpulsePerMille = 4;  // per frame with a ready rocket
    static constexpr int kTouchIdBase = 930;    // far from any real finger id

    // Adds a bot for one side to the game layer; it runs with the layer's per-frame step.
    // Null for no game.
    static StickBot* attach(StickGame* game, bool isTop);

    void update(float dt) override;
    int getTapCount() const { return tapCount_; }

protected:
    StickBot(StickGame* game, bool isTop);

private:
    StickContainer* getSide() const;
    // Seconds until the rocket's middle next passes a gap's middle, at least `lead` ahead;
    // negative when none comes within the look-ahead.
    float secondsToNextGap(float lead) const;
    void tap();

    StickGame* const game_;
    const bool isTop_;
    bool planned_ = false;
    float tapIn_ = 0;
    int plannedSpeed_ = 0;
    bool plannedLeft_ = false;
    int tapCount_ = 0;
};
