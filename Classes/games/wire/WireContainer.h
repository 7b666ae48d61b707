#pragma once

#include "match/SideContainer.h"

namespace eng {
class LabelAtlas;
}  // namespace eng
class CSNode;
class WireGame;

// One player's wire: the backdrop with this side's view of the turret and its falling bombs,
// the segway with the cat, the score, the hits and, on the computer's side, its dodging.
class WireContainer : public SideContainer {
public:
    // In the backdrop's file: the turret's image (its timeline has "enter" and "launch" under
    // the same action tag) and the holder of the bombs.
    static constexpr int kTurretTag = 300;
    static constexpr int kBombHolderTag = 301;
    // In the segway's file: the rider group (its child 200 is the cat's place) and the wheel.
    static constexpr int kRiderTag = 200;
    static constexpr int kWheelTag = 201;
    static constexpr int kOnWire = 0, kKnockedOff = 1;  // the segway's tag
    static constexpr int kBombCount = 16;
    static constexpr int kScoreZOrder = 102;
    static constexpr float kOpeningDelay = 3.5f;
    static constexpr float kSegwayY = 198;
    static constexpr float kRoleScale = 0.6f;
    static constexpr float kSegwayPull = 26;     // points per frame, gained per second
    static constexpr float kSegwayTopSpeed = 7;  // points per frame
    static constexpr float kTrackReach = 360;    // from the middle, either way
    static constexpr float kTiltDegrees = 5;
    static constexpr float kTiltSeconds = 0.26f;
    static constexpr float kBombDrop = 80;       // below the turret
    static constexpr float kBombFallSpeed = 460;  // points per second
    static constexpr float kBombSpinRate = 5;     // degrees per second for each unit of spin
    static constexpr float kBombGoneY = -300;
    // The hit box about the segway, in the bomb holder's points.
    static constexpr float kHitHalfWidth = 70;
    static constexpr float kHitBelow = 16;
    static constexpr float kHitHeight = 280;
    static constexpr eng::Vec2 kFallBy{-180, -800};
    // The computer turns round for a bomb in this window about its segway.
    static constexpr float kDodgeBelow = -320, kDodgeAbove = 80, kDodgeRise = 300;
    static constexpr float kDodgeAhead = 160;

    static WireContainer* create(bool isTop, WireGame* game);

    void startAnim() override;
    void onAnimOver() override;
    void onReadyOver() override;
    void update(float dt) override;

    void changeDirection();
    void boardRotAnim(float delay);
    void launch(int spin);
    void refreshAIThres();
    void onBoardOver();

    // The box a bomb must fall into to hit, in the bomb holder's points; empty while the
    // computer cannot be hit.
    eng::Rect getHitBox() const;
    bool isOnWire() const;

    WireGame* const game;
    CSNode* board = nullptr;
    eng::Node* turretNode = nullptr;
    eng::Node* bombHolder = nullptr;
    CSNode* segway = nullptr;
    CSNode* role = nullptr;
    bool movingRight;
    float segwaySpeed = 0;
    bool boardOver = false;
    eng::LabelAtlas* scoreLabel = nullptr;
    int aiThreshold = 0;

protected:
    WireContainer(bool isTop, WireGame* game);

private:
    eng::Node* boardChild(int tag);
    void buildSegway();
    void steerComputer();
    void rideSegway(float dt);
    void dropBombs(float dt);
    void hitIfBombInBox();
};
