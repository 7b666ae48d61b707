#pragma once

#include <vector>

#include "match/SideContainer.h"

class CSNode;
class MarineGame;
namespace eng {
class LabelAtlas;
class Sprite;
class Timeline;
}  // namespace eng

// One player's sea: the ship with its cat and turret, the bomb (its tag is its state) and its
// flight, this side's ten submarines, hits and the score panel, and the computer player.
class MarineContainer : public SideContainer {
public:
    // The bomb's tag.
    static constexpr int kLoading = 0, kLoaded = 1, kFlying = 2, kSinking = 3;
    static constexpr int kRoleTag = 200, kTurretTag = 201;        // ship root children
    static constexpr int kSubRoleTag = 200, kSubNumberTag = 201;  // submarine root children
    static constexpr const char* kOtherName = "other";            // carries the other side's cat
    static constexpr const char* kSelfName = "self";              // carries this side's cat
    static constexpr int kOtherSubs = 6, kSelfSubs = 4;
    static constexpr float kOpeningDelay = 4;
    static constexpr float kShipY = 496;
    static constexpr float kShipSailSeconds = 3, kShipSettleSeconds = 0.5f;
    static constexpr float kShipStartGap = 16, kShipStopGap = 48;
    static constexpr float kRoleScale = 0.3f, kSubScale = 0.8f, kSubRoleScale = 0.3f;
    static constexpr int kShipHolderZOrder = 10, kSubsZOrder = 12, kScoreZOrder = 101;
    static constexpr float kUpperRowY = 360, kLowerRowY = 160;
    static constexpr float kSubLeaveMargin = 120;
    // The bomb: loaded along the barrel, then thrown; its velocity is per half-step (the
    // position moves by twice the velocity each frame).
    static constexpr float kLoadRotation = 58, kLoadDistance = 64, kLoadAngle = 32;
    static constexpr float kLoadSeconds = 0.8f;
    static constexpr float kThrowVx = 12.8f, kThrowVy = 4.8f, kPull = 12.8f;
    static constexpr float kGravity = 18;     // of vy, per second
    static constexpr float kSpinSpeed = 200;  // degrees per second, up to 180
    static constexpr float kSurfaceY = 500, kGoneY = -100;
    static constexpr float kSplashRaise = 40;
    static constexpr float kHitHalfWidth = 90, kHitHalfHeight = 80;
    // The computer: a submarine is in the line of fire when it will be this near the middle
    // after the bomb's time to its row.
    static constexpr float kLineOfFire = 90;
    static constexpr float kUpperRowSeconds = 0.94f, kLowerRowSeconds = 1.78f;
    static constexpr float kRowSplitY = 200;
    static constexpr float kRestSeconds = 3;

    static MarineContainer* create(bool isTop, MarineGame* game);

    void startAnim() override;
    void onAnimOver() override;
    void onReadyOver() override;
    void update(float dt) override;

    void onShipInPosition();
    void onTurretEnter();
    void reload();
    void onBallLoaded();
    bool tryLaunch();
    // Shows a free submarine of that kind: xAndSpeed is (its x, its signed speed).
    void addSub(const eng::Vec2& xAndSpeed, const std::string& name, bool upperRow);
    void addScore(bool ownSubHit);

    // The bomb's state (-1 with no bomb) and its point in fxLayer.
    int bombState() const;
    eng::Vec2 bombInFx() const;
    std::vector<CSNode*> visibleSubs() const;
    // The drift towards the middle for a bomb at x thrown from launchX: always towards W / 2,
    // on any width (none for a bomb thrown from the middle itself).
    float driftFor(float x) const;
    // Will this submarine be under the middle when a bomb thrown now reaches its row?
    bool isInLineOfFire(const CSNode* sub) const;
    eng::Vec2 tapPointInWindow() const;

    MarineGame* const game;
    SideContainer* const fxLayer;
    eng::Node* shipHolder = nullptr;
    CSNode* ship = nullptr;
    CSNode* role = nullptr;
    eng::Node* turret = nullptr;
    eng::Timeline* turretTimeline = nullptr;
    eng::Sprite* bomb = nullptr;
    float launchX = 0;
    eng::Vec2 bombVel;
    float bombPull = kPull;
    eng::Node* subsNode = nullptr;
    eng::LabelAtlas* scoreLabel = nullptr;
    std::vector<bool> aiPlan;
    int aiStep = 0;
    float aiCooldown = 0;

protected:
    MarineContainer(bool isTop, MarineGame* game);

private:
    void buildShip();
    void buildScorePanel();
    void buildSubs();
    void riseBubbles();
    void flyBomb(float dt);
    void moveSubsAndHit(float dt);
    void hitSub(CSNode* sub);
    void decideComputerShot();
    void randomMove();
    void playTurret(const char* animation);
    void watchTurretEnter();
    MarineContainer* other() const;

    bool turretEntering_ = false;  // waiting for "enter" to end, then onTurretEnter
};
