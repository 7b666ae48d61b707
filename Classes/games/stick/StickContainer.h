#pragma once

#include <vector>

#include "match/SideContainer.h"

class CSNode;
class ScrollRectNode;
class StickGame;
namespace eng {
class Sprite;
class Timeline;
}  // namespace eng

// One player's end: the train with the five lives and the sliding launcher, the rocket (its
// tag is its state), the player's half of the barrier, and the computer player on its side.
class StickContainer : public SideContainer {
public:
    // The rocket's tag.
    static constexpr int kLoading = 0, kLoaded = 1, kReady = 2, kFlying = 3, kExploded = 4;
    static constexpr int kLifeCount = 5;
    static constexpr int kLivesTag = 200;      // train root child; its children 200..204 the places
    static constexpr int kLauncherTag = 201;   // train root child, and its timeline's action tag
    static constexpr int kMountTag = 201;      // the launcher's child the rocket rises from
    static constexpr float kOpeningDelay = 6;  // seconds
    static constexpr float kTrainY = 260;
    static constexpr float kTrainStartX = -3190;
    static constexpr float kTrainRollDelay = 0.5f, kTrainRollSeconds = 4;
    static constexpr float kTrainOvershoot = 30, kTrainSettleSeconds = 0.5f;
    static constexpr float kLifeScale = 0.4f;
    static constexpr float kBarrierRiseSeconds = 1.2f;
    static constexpr float kBarrierStartY = -84;
    static constexpr float kSmallBarrierX = 178, kBigBarrierX = -587;  // from the middle
    static constexpr float kRocketScale = 2;
    static constexpr float kRocketLoadY = -236;
    static constexpr float kRocketLoadSeconds = 0.6f;
    static constexpr float kRocketCatchSeconds = 0.1f;  // loaded -> ready
    static constexpr float kFireDelay = 0.3f;  // no shot this soon after the side's go moment
    static constexpr float kFireScale = 0.2f;
    static constexpr float kRocketSpeed = 1300;         // points per second
    static constexpr float kHandOverBelowMiddle = 360;  // into fxLayer above H/2 - this
    static constexpr float kBurstBelowMiddle = 280;     // on the barrier above H/2 - this
    static constexpr float kHitBelowTop = 820;          // on the other train above H - this
    static constexpr float kExplosionRaise = 118;
    static constexpr float kReloadDelay = 0.4f;
    static constexpr float kLauncherReach = 440;  // either way from the middle of the train
    // The barrier's gaps: centred at the middle and this far either side of it; a rocket of
    // this half width goes through where its centre is within kGapHalfWidth - kRocketHalfWidth.
    static constexpr float kGapSpacing = 356;
    static constexpr float kGapHalfWidth = 50, kRocketHalfWidth = 16;
    static constexpr float kAimMargin = 16;  // the computer's aimed shots keep this far inside
    static constexpr float kFlingX = 360, kFlingY = -800;
    static constexpr int kFlyingTag = kFlying;  // the rocket in fxLayer, also its z-order

    static StickContainer* create(bool isTop, StickGame* game);

    void startAnim() override;
    void onAnimOver() override;
    void onReadyOver() override;
    void update(float dt) override;

    void onTrainInPosition();
    void blockFromBottomToCenter(eng::Node* node);
    void reloadRocket();
    void onRocketLoaded();
    void onLauncherCanMove();
    bool tryLaunch();
    void rocketExplode(bool passed);
    void reduceLife();
    void onReduce();
    // A rocket at x (this side's points) goes through a gap, kept `margin` inside its edges.
    static bool isPosXCanThrough(float x, float margin);

    // The rocket's state (-1 with no rocket) and its point in this container and the window.
    int rocketState() const;
    eng::Vec2 rocketInContainer() const;
    eng::Vec2 rocketInWindow() const;
    // Where the player's finger would fire from: the middle of this side's half, in window points.
    eng::Vec2 tapPointInWindow() const;

    StickGame* const game;
    SideContainer* const fxLayer;
    CSNode* train = nullptr;
    eng::Node* launcher = nullptr;
    eng::Timeline* launcherTimeline = nullptr;
    ScrollRectNode* rocketClip = nullptr;
    eng::Sprite* rocket = nullptr;
    std::vector<CSNode*> lives;
    bool movingLeft = false;
    float readyTime = 0;
    std::vector<bool> aiPlan;
    int aiStep = 0;

protected:
    StickContainer(bool isTop, StickGame* game);

private:
    void buildTrain();
    void placeLives();
    void buildRocketClip();
    void flyRocket(float dt);
    void slideLauncher(float dt);
    void decideComputerShot();
    void wastedShot(float x);
    void playLauncher(const char* animation, bool loop);
};
