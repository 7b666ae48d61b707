#pragma once

#include "engine/scene/Node.h"

class CrazyhitGame;

// Plays one side of a crazyhit match with a synthetic finger through the event dispatcher, as
// a player would: when a round opens it takes a human moment to start, then drums on its own
// half at a pace of its own for the round, never quite even, and now and then stops for
// breath. Paces differ from round to round, so two bots on one match end it either way.
class CrazyhitBot : public eng::Node {
public:
    static constexpr float kMinReactSeconds = 0.15f;
    static constexpr float kMaxReactSeconds = 0.45f;
    static constexpr int kMinTapsPerTenSeconds = 55;  // the slowest pace of a round
    static constexpr int kMaxTapsPerTenSeconds = 95;  // and the fastest
    static constexpr int kUnevenPercent = 30;         // each gap is off the pace by this much
    static constexpr int kBreatherPercent = 4;        // of the taps, followed by a breather
    static constexpr float kMinBreatherSeconds = 0.25f;
    static constexpr float kMaxBreatherSeconds = 0.7f;
    // Where it taps, in its side's own frame: clear of the middle line and the edges.
    static constexpr float kMarginFraction = 0.12f;  // of W, off each side edge
    static constexpr float kLowestY = 160;
    static constexpr float kHighestY = 900;
    static constexpr int kTouchIdBase = 940;  // far from any real finger id

    // Adds a bot for one side to the game layer; it runs with the layer's per-frame step.
    // Null for no game.
    static CrazyhitBot* attach(CrazyhitGame* game, bool isTop);

    void update(float dt) override;
    int getTapCount() const { return tapCount_; }
    // The pace it keeps this round, in taps a second.
    float getPace() const { return pace_; }

protected:
    CrazyhitBot(CrazyhitGame* game, bool isTop);

private:
    void startRound();
    float nextGap();
    void tap();

    CrazyhitGame* const game_;
    const bool isTop_;
    bool playing_ = false;
    float pace_ = 0;
    float waitLeft_ = 0;
    int tapCount_ = 0;
};
