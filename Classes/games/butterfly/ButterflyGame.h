#pragma once

#include "match/BaseGame.h"
#include "match/GameRecord.h"

namespace eng {
class Scene;
}  // namespace eng
class ButterflyContainer;

// A counting race. Each round 6 to 15 butterflies are shared out between the two halves; both
// players count all of them, dial the total on their own panel (minus, plus, 0 to 15) and tap
// the number to answer. The first right answer takes the round: every butterfly flies into
// that player's bottle, one stays there as a trophy, and the point is theirs. A wrong answer
// greys the panel out for a second. The first side past 4 points wins, at the next round's
// start. Against the computer the top side counts up by itself, one step per interval.
class ButterflyGame : public BaseGame {
public:
    static constexpr int kMacro = 6;
    static constexpr int kStoreId = 3;
    static constexpr int kOver = 2;                // roundState after kWaiting and kPlaying
    static constexpr int kLastScoreBeforeWin = 4;  // a score above this ends the match
    static constexpr int kFewestButterflies = 6;
    static constexpr int kMostButterflies = 15;  // also the panel's highest number
    static constexpr int kHeadsPercent = 50;     // randomInt(0, 100) below this: heads
    static constexpr eng::Color4B kSky{62, 216, 244, 255};

    static const GameRecord& record();
    static ControlTable controls(const BaseGame& game);
    static eng::Scene* scene();
    static ButterflyGame* create();
    bool init() override;
    void update(float dt) override;

    // The next round, or the end of the match when a score is past kLastScoreBeforeWin.
    void startRound();
    // Sends every butterfly of both sides to a window point (the winner's bottle).
    void buttersGotoBottle(const eng::Vec2& windowPoint);
    // How a round's butterflies are shared: heads gives the bottom side the smaller half.
    struct Share {
        int bottom = 0, top = 0;
    };
    static Share shareOut(int total, bool heads);

    ButterflyContainer* bottomSide = nullptr;
    ButterflyContainer* topSide = nullptr;
    int butterflyTotal = 0;  // of the current round, both sides together
    int roundsStarted = 0;

protected:
    ButterflyGame();
};
