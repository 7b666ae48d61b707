#pragma once

#include "match/SideContainer.h"

namespace eng {
class ParticleSystem;
class Sprite;
}  // namespace eng
class CSNode;
class HockeyGame;

// One player's end of the hockey field: the board with its five goal lights, the handle the
// player drags, the saucer that carries the cat, the hit flash and, on the computer's side,
// how long it keeps chasing the ball in a rally.
class HockeyContainer : public SideContainer {
public:
    // Children of the board's root.
    static constexpr int kLightsTag = 200;  // its children 200..204 mark the five lights
    static constexpr int kHolderTag = 201;
    static constexpr int kGoalFlashTag = 202;  // also the flash timeline's action tag
    static constexpr int kSaucerTag = 203;
    static constexpr float kHolderReach = 300;  // the handle slides this far either way
    static constexpr float kHitCentreRise = 80;
    static constexpr float kEntranceSeconds = 3;
    static constexpr float kRoleScale = 0.46f;
    static constexpr const char* kHoldFrame = "hockey_hold.png";
    static constexpr const char* kHoldHighlightFrame = "hockey_hold_highlight.png";

    static HockeyContainer* create(bool isTop, HockeyGame* game);

    void startAnim() override;
    void onAnimOver() override;
    void onReadyOver() override;

    // Only delta.x counts, in this side's own frame.
    void moveHoldAndRole(const eng::Vec2& delta);
    // The saucer's hit centre, in window points.
    eng::Vec2 getRoleCollideWorldPos() const;
    void roleScaleAnim();
    void showCollideAt(const eng::Vec2& worldPoint);
    void showParticleAt(const eng::Vec2& worldPoint);
    // This side let a goal in.
    void showScoreLight();
    // This side scored: a light comes on, and 2 s later the point counts.
    void addScore();
    void onIncrease();
    void onRoleInPosition();
    void refreshAiExtTime();
    void showHolderPressed(bool pressed);

    HockeyGame* const game;
    CSNode* board = nullptr;
    eng::Node* saucer = nullptr;
    eng::Sprite* holder = nullptr;
    CSNode* role = nullptr;
    CSNode* collideEffect = nullptr;
    eng::ParticleSystem* starParticle = nullptr;
    float aiExtTime = 0;  // seconds of a rally the computer keeps chasing the ball
    float rallyTime = 0;  // since the serve, counted on the computer's side only

protected:
    HockeyContainer(bool isTop, HockeyGame* game);

private:
    void buildSaucer();
    eng::Node* boardChild(int tag) const;
};
