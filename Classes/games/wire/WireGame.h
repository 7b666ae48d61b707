#pragma once

#include <optional>
#include <vector>

#include "match/BaseGame.h"
#include "match/GameRecord.h"

namespace eng {
class Scene;
class Sprite;
class Touch;
}  // namespace eng
class WireContainer;

// Wire ride: on each half the player's cat rides a segway back and forth along a wire near
// their own edge, turning by itself at the ends of its track. A turret slides along the middle
// line and every so often drops a bomb on both halves at once. A tap on one's own half (it
// counts when the finger lifts) turns the segway round. Every bomb that falls past a rider
// still on the wire scores a point for that side; a bomb that hits the segway blows the rider
// off and that side scores no more. The match ends when both riders are down (against the
// computer: as soon as the human is), and the scores decide. The computer's rider dodges
// perfectly and cannot be hit until its score passes its level's threshold.
class WireGame : public BaseGame {
public:
    static constexpr int kMacro = 7;
    static constexpr int kStoreId = 9;
    static constexpr int kOver = 2;  // roundState after kWaiting and kPlaying
    static constexpr int kTurretZOrder = 100;
    // The turret speeds up by this many points per frame every second, up to its top speed
    // (points per frame: its motion follows the frame rate).
    static constexpr float kTurretPull = 26;
    static constexpr float kTurretTopSpeed = 10;
    static constexpr float kTurretReach = 380;  // from the middle, either way
    static constexpr int kStartDropDistance = 280;
    static constexpr int kLeastDropDistance = 100;
    static constexpr float kStartDropTime = 0.7f;  // seconds
    static constexpr float kDropTimeStep = 0.001f;

    static const GameRecord& record();
    static ControlTable controls(const BaseGame& game);
    static eng::Scene* scene();
    static WireGame* create();
    bool init() override;
    void update(float dt) override;

    void touchesBegan(const std::vector<eng::Touch*>& touches);
    void touchesEnded(const std::vector<eng::Touch*>& touches);
    void touchesCancelled(const std::vector<eng::Touch*>& touches);

    // Per frame once the turret may drop: a bomb falls with (dropDistance / 2 + 10) chances
    // in 1001.
    static bool rollDrop(float dropDistance);

    WireContainer* bottomSide = nullptr;
    WireContainer* topSide = nullptr;
    std::optional<int> topTouch, bottomTouch;  // the one touch held on each half
    eng::Sprite* turretBody = nullptr;
    bool turretRight = false;
    float turretSpeed = 0;
    float dropDistance = 0;
    float dropTimer = 0;
    int minDropDistance = kStartDropDistance;
    float minDropTime = kStartDropTime;

protected:
    WireGame();

private:
    void moveTurret(float dt);
    void dropBombs(float dt);
    void endIfRidersDown();
};
