#pragma once

#include <optional>
#include <vector>

#include "match/BaseGame.h"
#include "match/GameRecord.h"

namespace eng {
class Scene;
class Touch;
}  // namespace eng
class StickContainer;

// A rocket duel across a barrier. Each player's train carries five of their cats (the lives)
// and a launcher that slides from end to end at a speed that keeps changing, the same for both
// sides. A tap fires the rocket straight up. The barrier across the middle has three narrow
// gaps: a rocket lined up with one flies through and blows a cat off the other train (a point
// for the shooter); any other rocket bursts on the barrier. Two rockets that meet in flight
// destroy each other. The first side past 4 points wins. Against the computer the top side
// follows a shuffled plan of aimed and wasted shots.
class StickGame : public BaseGame {
public:
    static constexpr int kMacro = 0;
    static constexpr int kStoreId = 5;
    static constexpr int kOver = 2;                // roundState after kWaiting and kPlaying
    static constexpr int kLastScoreBeforeWin = 4;  // a score above this ends the match
    static constexpr float kGameSetDelay = 1.4f;
    static constexpr int kOpeningSpeed = 850;  // points per second, as play starts
    static constexpr int kRushSpeed = 1500;    // every third change
    static constexpr int kMinSpeed = 600, kMaxSpeed = 1400;
    static constexpr int kRandomChangesBeforeRush = 2;
    static constexpr float kFirstSpeedInterval = 2;                   // seconds
    static constexpr int kMinIntervalCs = 100, kMaxIntervalCs = 300;  // hundredths of a second
    // Rockets meet when they are closer than this in height and in line.
    static constexpr float kMeetHeight = 360;
    static constexpr float kMeetHalfWidth = 16;

    static const GameRecord& record();
    static ControlTable controls(const BaseGame& game);
    static eng::Scene* scene();
    static StickGame* create();
    bool init() override;
    void update(float dt) override;

    void touchesBegan(const std::vector<eng::Touch*>& touches);
    void touchesEnded(const std::vector<eng::Touch*>& touches);

    StickContainer* bottomSide = nullptr;
    StickContainer* topSide = nullptr;
    std::optional<int> topTouch, bottomTouch;   // the one touch held on each half
    int launcherSpeed = 0;                      // points per second, both launchers
    float speedTimer = 0;                       // seconds since the last change
    float speedInterval = kFirstSpeedInterval;  // seconds until the next one
    int speedStep = 0;                          // random changes since the last rush

protected:
    StickGame();

private:
    void changeLauncherSpeed(float dt);
    void meetRockets();
    void endIfWon();
};
