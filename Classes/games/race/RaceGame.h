#pragma once

#include <optional>
#include <vector>

#include "match/BaseGame.h"
#include "match/GameRecord.h"

namespace eng {
class Scene;
class Touch;
}  // namespace eng
class RaceContainer;

// Lane dash: on each half the player's cat rides a board near the left edge while the road
// scrolls, in one of two lanes. Cars rush in from the right, the same stream on both halves at
// the same moments; a tap on one's own half switches lanes. Every car that gets past the board
// scores a point for that side; touching one crashes the board, which is flung off, and that
// side scores no more while its half slows to a standstill. The match ends when both boards
// have crashed (against the computer: as soon as the human's has), and the scores decide.
class RaceGame : public BaseGame {
public:
    static constexpr int kMacro = 2;
    static constexpr int kStoreId = 6;
    static constexpr int kOver = 2;  // roundState after kWaiting and kPlaying
    static constexpr float kNearLaneY = 166;
    static constexpr float kFarLaneY = 426;
    static constexpr float kCarSpeed = 1300;   // points per second, leftwards
    static constexpr float kSpawnAhead = 100;  // a car is added once the last is this near
    static constexpr int kMinCarGap = 560;     // points between one car and the next
    static constexpr int kMaxCarGap = 800;
    static constexpr int kKeepLanePercent = 20;  // of new cars, in the last car's lane
    static constexpr float kGoneX = -200;        // a car past this has left both halves
    static constexpr int kCarKinds = 4;

    // One car of the stream both halves share, in window x and the lane's y.
    struct Car {
        float x = 0;
        float y = kNearLaneY;
    };

    static const GameRecord& record();
    static ControlTable controls(const BaseGame& game);
    static eng::Scene* scene();
    static RaceGame* create();
    bool init() override;
    void update(float dt) override;

    void touchesBegan(const std::vector<eng::Touch*>& touches);
    void touchesEnded(const std::vector<eng::Touch*>& touches);

    // The lane a new car takes after a car in `lastLaneY`, given a roll of 0..100.
    static float laneAfter(float lastLaneY, int roll);

    RaceContainer* bottomSide = nullptr;
    RaceContainer* topSide = nullptr;
    std::optional<int> topTouch, bottomTouch;  // the one touch held on each half
    std::vector<Car> cars;                     // oldest first

protected:
    RaceGame();

private:
    void spawnCar();
    void moveCars(float dt);
    void endIfBothCrashed();
};
