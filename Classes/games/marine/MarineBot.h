#pragma once

#include "engine/scene/Node.h"

class MarineContainer;
class MarineGame;

// Plays one side of a marine match with a synthetic finger through the event dispatcher, as a
// player would: with a bomb loaded it watches the submarines and taps when one with the other
// player's cat looks set to pass under the middle as the bomb gets there, holding back while a
// submarine with its own cat is about to pass there. It looks only every so often and its
// sense of timing is off by a little each shot, so it misses some, and now and then it fires
// on impulse. Two bots on one match end it either way.
class MarineBot : public eng::Node {
public:
    static constexpr int kTimingErrorMs = 420;   // either way, drawn for each bomb
    static constexpr float kLookSeconds = 0.4f;  // it takes in the scene this often
    static constexpr float kAimHalfWidth = 60;
    // It holds back while its own cat's submarine would cross the middle this long before or
    // after the bomb gets to its row.
    static constexpr float kWaryBeforeSeconds = 0.3f, kWaryAfterSeconds = 0.3f;
    static constexpr int kImpulsePerMille = 5;  // per frame with a bomb loaded
    static constexpr int kTouchIdBase = 960;    // far from any real finger id

    // Adds a bot for one side to the game layer; it runs with the layer's per-frame step.
    // Null for no game.
    static MarineBot* attach(MarineGame* game, bool isTop);

    void update(float dt) override;
    int getTapCount() const { return tapCount_; }

protected:
    MarineBot(MarineGame* game, bool isTop);

private:
    MarineContainer* getSide() const;
    bool seesAShot() const;
    void tap();

    MarineGame* const game_;
    const bool isTop_;
    bool hasBias_ = false;
    float lookLeft_ = 0;
    float bias_ = 0;  // seconds its timing is off for this bomb
    int tapCount_ = 0;
};
