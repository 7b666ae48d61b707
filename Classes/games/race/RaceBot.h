#pragma once

#include "engine/scene/Node.h"

class RaceContainer;
class RaceGame;

// Plays one side of a race with a synthetic finger through the event dispatcher, as a player
// would: it watches the next car in its board's lane and taps its half to switch lanes when
// that car is near, at a distance of its own for each car (a human moment, some early, some
// late), once the other lane is clear by the board. Now and then it misjudges a car and
// switches too late, so every run ends in a crash.
class RaceBot : public eng::Node {
public:
    // A car within this of the board in x hits it (RaceContainer::kCrashReachX), so a car in
    // the board's lane is left between these distances ahead of it.
    static constexpr int kEarliestReach = 620;
    static constexpr int kLatestReach = 340;
    static constexpr int kTooLateReach = 250;  // a misjudged car is left this late
    // The other lane is clear once its last car is this far behind the board: the glide over
    // takes about a fifth of a second.
    static constexpr float kClearBehind = -70;
    static constexpr int kMisjudgePercent = 4;  // of the cars it meets
    static constexpr int kTouchIdBase = 930;    // far from any real finger id

    // Adds a bot for one side to the game layer. Null for no game.
    static RaceBot* attach(RaceGame* game, bool isTop);

    void update(float dt) override;
    int getTapCount() const { return tapCount_; }

protected:
    RaceBot(RaceGame* game, bool isTop);

private:
    RaceContainer* getSide() const;
    void tap();

    RaceGame* const game_;
    const bool isTop_;
    const void* watched_ = nullptr;  // the car it has picked a reach for
    float reach_ = 0;
    int tapCount_ = 0;
};
