#pragma once

#include <vector>

#include "engine/base/Ref.h"
#include "match/SideContainer.h"

namespace eng {
class LabelAtlas;
}  // namespace eng
class CSNode;
class RaceGame;

// One player's road: the scenery strips, the board with the cat, this side's view of the
// shared car stream, the passing score, the crash and, on the computer's side, its dodging.
class RaceContainer : public SideContainer {
public:
    // In the board's file: root -> 200 (the rider) -> 200 (the cat's parent) -> 200 (its place).
    static constexpr int kBoardPlaceTag = 200;
    static constexpr int kShadeTag = 3001;  // the crash's darkening, also its z-order
    static constexpr int kSignZOrder = 10;
    static constexpr int kBoardZOrder = 20;
    static constexpr int kNearCarZOrder = 21;  // in front of the board
    static constexpr int kFarCarZOrder = 19;   // behind it
    static constexpr int kScoreZOrder = 102;
    static constexpr int kCollideZOrder = 2001;
    static constexpr int kPoolPerKind = 4;
    static constexpr float kOpeningDelay = 4;     // seconds to the countdown
    static constexpr float kBoardHomeShare = 0.17f;  // of the window's width
    static constexpr float kLaneMiddleY = 296;    // between the lanes; the tilt peaks here
    static constexpr float kGlideRate = 10;       // per second, towards the target lane
    static constexpr float kMostTilt = 10;        // degrees, halfway between the lanes
    static constexpr float kTiltSpan = 130;       // from the middle to a lane
    static constexpr float kCrashReachX = 300;    // a car this near in x ...
    static constexpr float kCrashReachY = 40;     // ... and in y hits the board
    static constexpr float kSpeedDropPerFrame = 0.04f;
    static constexpr float kSignSpeed = 480;      // points per second
    static constexpr float kShadeOpacity = 160;
    static constexpr float kRoleScale = 0.8f;
    static constexpr float kBoardScale = 0.75f;
    // The computer changes lanes for a car this far ahead of its board.
    static constexpr float kDodgeNear = 260;
    static constexpr float kDodgeFar = 500;
    static constexpr const char* kScoredName = "scored";

    static RaceContainer* create(bool isTop, RaceGame* game);

    void startAnim() override;
    void onAnimOver() override;
    void onReadyOver() override;
    void update(float dt) override;

    void changeLane();
    void addCar(const eng::Vec2& position, int kind);
    void moveCar(size_t index, float dx);
    void eraseCarAt(size_t index);
    void onBoardOver();
    void refreshAIThres();

    float targetLaneY() const;
    // The board's place in this side's frame, or where it was when it crashed.
    eng::Vec2 getBoardPosition() const;

    RaceGame* const game;
    eng::RefPtr<CSNode> board;
    const eng::Vec2 boardHome;
    const float nearLaneY;
    bool inNearLane = false;
    CSNode* role = nullptr;
    CSNode* sign = nullptr;
    std::vector<CSNode*> carPool;
    // Index-aligned with the game's cars. An entry is null where this side shows no car (its
    // board was over when the car came, or every pool car was in use).
    std::vector<CSNode*> activeCars;
    bool crashed = false;
    bool boardOver = false;
    float speedFactor = 1;
    eng::LabelAtlas* scoreLabel = nullptr;
    CSNode* collideEffect = nullptr;
    int aiThreshold = 0;

protected:
    RaceContainer(bool isTop, RaceGame* game);

private:
    void buildScenery();
    void buildBoard();
    void showRoleBubble();
    void buildCarPool();
    void moveSign(float dt);
    void glideAndTilt(float dt);
    void scoreOrCrash();
    void crash();
    void steerComputer();

    eng::Vec2 crashedAt_;
};
