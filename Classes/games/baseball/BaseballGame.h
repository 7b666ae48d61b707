#pragma once

#include "match/BaseGame.h"
#include "match/GameRecord.h"

namespace eng {
class Scene;
}  // namespace eng
class BaseballContainer;

// Batting duel: each side has three lane buttons. The serving side taps one: its cat steps
// into that lane and bats the ball away up the screen, where it vanishes in a flash at the
// middle and comes down one of three random lanes of the other side, growing as it nears.
// The receiver must tap the button of the ball's lane while the ball is in the hitting zone
// (0 < y < 600 of its side); a hit sends it back, faster each time. A ball that gets through
// explodes at the receiver's edge, blows the receiver's cat off the screen and scores a point
// for the other side; the next round is served by the other side. The first side past 4
// points ends the match when the next round would start. The computer returns every ball
// until the round's hit count reaches a number drawn for its level, then always swings at a
// neighbouring lane.
class BaseballGame : public BaseGame {
public:
    static constexpr int kMacro = 1;
    static constexpr int kStoreId = 10;
    static constexpr int kOver = 2;                // roundState after kWaiting and kPlaying
    static constexpr int kWinAbove = 4;            // a score above this ends the match
    static constexpr float kFirstBallTime = 1.4f;  // seconds of flight, the match's first round
    static constexpr float kBallTime = 1.0f;       // ... and every later round
    static constexpr float kBallTimeStep = 0.08f;  // each hit takes this off
    static constexpr float kShortestBallTime = 0.67f;
    static constexpr float kOutFlightShare = 0.8f;  // a batted ball flies out in this * ballTime
    static constexpr float kRoundFlashSeconds = 0.8f;
    static constexpr int kRoundFlashZOrder = 1001;
    static constexpr int kBandZOrder = 101;
    static constexpr float kBandHeight = 30;

    static const GameRecord& record();
    // The three lane buttons of a side: Left, Right and Press (also Up) tap them.
    static ControlTable controls(const BaseGame& game);
    static eng::Scene* scene();
    static BaseballGame* create();
    bool init() override;
    void update(float dt) override;

    // A new round, or the end of the match once a score has passed 4.
    void startRound();
    // ballTime after a hit: shorter by a step, never below the shortest.
    static float ballTimeAfterHit(float ballTime);
    BaseballContainer* sideOf(bool isTop) const { return isTop ? topSide : bottomSide; }
    BaseballContainer* otherSide(const BaseballContainer* side) const {
        return side == topSide ? bottomSide : topSide;
    }

    BaseballContainer* bottomSide = nullptr;
    BaseballContainer* topSide = nullptr;
    bool serveToggle = false;  // after its flip at a round start: true, the top side serves
    float ballTime = kFirstBallTime;
    bool firstRound = true;
    int hitCount = 0;  // the serve and every hit of the round

protected:
    BaseballGame();

private:
    void flashRoundStart();
};
