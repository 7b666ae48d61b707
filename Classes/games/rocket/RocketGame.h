#pragma once

#include <vector>

#include "match/BaseGame.h"
#include "match/GameRecord.h"

namespace eng {
class Scene;
}  // namespace eng
class RocketContainer;

// A matching race. Each player's ship carries five of their cats (the lives) and the shadow
// of a target rocket; the panel below shows a rocket built of three pieces and two buttons:
// change shows another rocket, launch fires the one shown. The right rocket flies off and
// blows a cat off the other ship (a point for the shooter); a wrong one locks the buttons
// for a second. How many changes it takes before the target comes up is read from one list
// both sides share, each at its own place in it. Rockets launched at about the same time meet
// and cancel out. The first side past 4 points wins. The computer presses at a fixed pace per
// level and never launches a wrong rocket.
class RocketGame : public BaseGame {
public:
    static constexpr int kMacro = 3;
    static constexpr int kStoreId = 2;
    static constexpr int kOver = 2;  // roundState after kWaiting and kPlaying
    static constexpr int kLastScoreBeforeWin = 4;
    static constexpr int kRoundCountSize = 256;
    static constexpr int kMinChanges = 3, kMaxChanges = 8;
    static constexpr float kMeetGap = 8;            // window points between the two rockets
    static constexpr float kNeutralSeconds = 0.8f;  // rockets met -> both sides start again
    static constexpr int kMeetZOrder = 3001;

    static const GameRecord& record();
    static ControlTable controls(const BaseGame& game);
    static eng::Scene* scene();
    static RocketGame* create();
    bool init() override;
    void update(float dt) override;
    void onNeutralFin(float dt);

    RocketContainer* bottomSide = nullptr;
    RocketContainer* topSide = nullptr;
    std::vector<int> roundCounts;  // changes before the target shows, round after round

protected:
    RocketGame();

private:
    void meetRockets();
    void endIfWon();
};
