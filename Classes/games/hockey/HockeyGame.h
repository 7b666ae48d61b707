#pragma once

#include <optional>
#include <vector>

#include "match/BaseGame.h"
#include "match/GameRecord.h"

namespace eng {
class Scene;
class Touch;
}  // namespace eng
class CSNode;
class HockeyContainer;
class ScrollRectNode;

// Air hockey in space: each player slides a saucer with their cat in it along their own end
// of a vertical field; the ball bounces off the side walls and the saucers, a little faster
// with every hit, and a ball that leaves past one end scores for the other. First to 5 wins.
class HockeyGame : public BaseGame {
public:
    static constexpr int kMacro = 4;
    static constexpr int kStoreId = 4;
    static constexpr int kScored = 2;  // roundState after kWaiting and kPlaying (ball in play)
    static constexpr int kFieldZOrder = 101;
    static constexpr int kLastScoreBeforeWin = 4;  // a score above this ends the match
    static constexpr float kFieldHalfWidth = 430;
    static constexpr float kFieldHalfHeight = 580;  // times the phone-shape scale
    static constexpr float kBallSize = 192;
    static constexpr float kBallRadius = kBallSize / 2;
    static constexpr float kServeSpeed = 1000;
    static constexpr int kServeSpread = 110;  // most x speed of a serve
    static constexpr float kHitRangeSquared = 38000;
    static constexpr float kSpeedUpPerHit = 1.02f;
    static constexpr float kTopSpeed = 2600;  // per component
    static constexpr float kChaseRate = 20;   // the computer's pull towards the ball
    static constexpr float kGiveWayRate = 8;  // and its drift away once it tires

    static const GameRecord& record();
    // Left and right (A and D, or a stick) slide the saucer, as a finger dragged sideways.
    static ControlTable controls(const BaseGame& game);
    static constexpr float kKeySlideSpeed = 1400;  // points a second
    static eng::Scene* scene();
    static HockeyGame* create();
    bool init() override;
    void update(float dt) override;

    void startRound();
    void onBallEnter();
    void showCollideAt(const eng::Vec2& worldPoint);

    // The four touch phases, as the listener hands them over.
    void touchesBegan(const std::vector<eng::Touch*>& touches);
    void touchesMoved(const std::vector<eng::Touch*>& touches);
    void touchesEnded(const std::vector<eng::Touch*>& touches);

    HockeyContainer* bottomSide = nullptr;
    HockeyContainer* topSide = nullptr;
    eng::Rect fieldRect;
    // The ball as the rules move it, in the field's (the layer's) points; `ball` shows it.
    eng::Vec2 ballPosition;
    eng::Vec2 ballVelocity;
    CSNode* ball = nullptr;
    CSNode* collideEffect = nullptr;
    std::optional<int> topTouch, bottomTouch;  // the one touch steering each side

protected:
    HockeyGame();

private:
    void moveBall(float dt);
    bool bounceOffWalls();
    bool bounceOffSaucer(HockeyContainer* side);
    void steerComputer(float dt);
    void countGoal();
};
