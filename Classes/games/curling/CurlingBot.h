#pragma once

#include "engine/base/Math.h"
#include "engine/scene/Node.h"

class CurlingGame;

// Plays one side of a curling match with a synthetic finger through the event dispatcher, as
// a player would. On its turn it takes a moment to size up the ice, puts a finger on its
// stone and pushes it out of the zone at the speed that should carry it to where it aims:
// the middle of the house, or now and then a rival stone that scores, hit harder to knock it
// away. Its aim wanders and some throws come out too soft or too hard, so two bots on one
// match end it either way.
class CurlingBot : public eng::Node {
public:
    static constexpr float kMinReactSeconds = 0.45f;
    static constexpr float kMaxReactSeconds = 1.3f;
    static constexpr int kAimError = 150;         // points either way, round the aim
    static constexpr int kTakeoutPercent = 40;    // of the throws with a rival stone to hit
    static constexpr float kTakeoutPower = 1.7f;  // times the speed that would stop on it
    static constexpr int kMisjudgePercent = 18;   // of the throws, far too soft or too hard
    static constexpr int kPowerErrorPercent = 8;  // of the speed, on every throw
    static constexpr int kGrabJitter = 30;        // how far off the stone's middle it presses
    static constexpr int kTouchIdBase = 960;      // far from any real finger id

    // Adds a bot for one side to the game layer; it runs with the layer's per-frame step.
    // Null for no game.
    static CurlingBot* attach(CurlingGame* game, bool isTop);

    void update(float dt) override;
    bool isPressing() const { return pressing_; }
    int getThrowCount() const { return throwCount_; }
    // Where the last throw was meant to stop, in window points.
    eng::Vec2 getAim() const { return aim_; }

    // The release speed (window points a second) that leaves a stone at rest `distance`
    // further on (with a damping of k per second a free stone slides speed / k; the finger
    // lets it go a little slower than it moves).
    static float speedToSlide(float distance);

protected:
    CurlingBot(CurlingGame* game, bool isTop);

private:
    bool isMyTurn() const;
    void planThrow();
    void press();
    void push(float dt);
    void lift();

    CurlingGame* const game_;
    const bool isTop_;
    const int touchId_;
    bool pressing_ = false;
    float waitLeft_ = -1;  // below zero: not counting down
    eng::Vec2 finger_;
    eng::Vec2 way_;    // unit vector of the push
    float speed_ = 0;  // of the finger, window points a second
    eng::Vec2 aim_;
    int throwCount_ = 0;
};
