#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "match/BaseGame.h"
#include "match/GameRecord.h"

namespace eng {
class Scene;
class Touch;
}  // namespace eng
class MarineContainer;

// Bombing from the surface. Each player's ship has a turret that lobs one bomb at a time; the
// bomb always drifts towards the middle of the screen, so a shot has to be timed for a
// submarine passing under the middle. Submarines cross in two rows, in waves both halves see
// at the same moments. A submarine with the other player's cat aboard scores for the shooter;
// one with the shooter's own cat gives the other player the point. The first side past 7 (at
// 8) wins. Against the computer the top side follows a shuffled plan of aimed and random shots.
class MarineGame : public BaseGame {
public:
    static constexpr int kMacro = 5;
    static constexpr int kStoreId = 7;
    static constexpr int kOver = 2;  // roundState after kWaiting and kPlaying
    static constexpr int kLastScoreBeforeWin = 7;
    static constexpr float kGameSetDelay = 1.5f;

    // One row of submarines: how many a wave holds at most and their base speeds.
    struct Row {
        int maxCount;
        int minSpeed, maxSpeed;  // points per second on a 1536-wide screen
    };
    static constexpr Row kUpperRow{2, 400, 800};
    static constexpr Row kLowerRow{3, 250, 500};
    static constexpr float kEntryMargin = 140;  // a wave starts this far off the screen
    static constexpr int kMinSpacing = 560, kMaxSpacing = 800;
    static constexpr int kSpeedJitter = 20, kPlaceJitter = 30;
    static constexpr int kSelfPercent = 35;  // of the submarines, carrying one's own cat
    // A wave is over once every submarine moving right is past 80 % of the width and every one
    // moving left past 30 %.
    static constexpr float kRightDoneAt = 0.8f, kLeftDoneAt = 0.3f;

    // The expected place of one submarine of a wave and its signed speed.
    using Entry = std::pair<float, float>;  // (x, speed)

    static const GameRecord& record();
    static ControlTable controls(const BaseGame& game);
    static eng::Scene* scene();
    static MarineGame* create();
    bool init() override;
    void update(float dt) override;
    void checkSubs(bool upperRow, float dt);

    void touchesBegan(const std::vector<eng::Touch*>& touches);
    void touchesEnded(const std::vector<eng::Touch*>& touches);

    MarineContainer* bottomSide = nullptr;
    MarineContainer* topSide = nullptr;
    std::optional<int> topTouch, bottomTouch;  // the one touch held on each half
    std::vector<Entry> upperWave, lowerWave;
    bool gameOver = false;  // the match is decided: no more play, only bubbles

protected:
    MarineGame();

private:
    void startWave(bool upperRow);
    void endIfWon();
};
