#pragma once

#include <vector>

#include "match/SideContainer.h"

namespace eng {
class Node;
class ParticleSystem;
class Sprite;
}  // namespace eng
class CSNode;
class CrazyhitGame;

// One player's end of the duel: the backdrop with the three round lights, the tin can with the
// fish that every tap pushes higher, the bomb with its button hanging above the cat, the pow
// marks where the player taps and the bang when the other fish gets to the button.
//
// Heights of the fish are in the space of its clip holder under the can's mouth (the can is
// scaled by the phone-shape factor s, and so is everything in it): 0 is the mouth.
class CrazyhitContainer : public SideContainer {
public:
    // Children of the files' roots.
    static constexpr int kLightsTag = 100;     // board: its children 100..102 mark the lights
    static constexpr int kMouthTag = 100;      // can: the fish's clip holder
    static constexpr int kTapMarkerTag = 101;  // can: flips at every tap
    static constexpr int kButtonTag = 100;     // bomb: the button sprite

    static constexpr float kCanXFraction = 0.3f;  // of W
    static constexpr float kCanY = 70;
    static constexpr float kBombXFraction = 0.7f;  // of W; straight over the opponent's can
    static constexpr float kBombY = 520;           // times s
    static constexpr float kBombOffScreen = 80;    // past the right edge while it waits
    static constexpr float kRoleXOffset = -4;      // from the bomb's x
    static constexpr float kRoleY = 128;
    static constexpr float kRoleScale = 0.7f;  // times s
    static constexpr int kPowCount = 10;       // marks made up front
    static constexpr int kPowZOrder = 201;
    static constexpr int kParticleZOrder = 2;
    static constexpr float kParticleScale = 0.4f;
    static constexpr float kLightScale = 2;

    static constexpr float kStartDelay = 2;        // s, from startAnim to the ready-go
    static constexpr float kEnterRoleDelay = 1;    // s, from startAnim to enterRole
    static constexpr float kEnterSeconds = 1;      // the fish peeps out, the bomb slides in
    static constexpr float kFishRestHeight = 100;  // peeping out of the can between taps
    static constexpr float kRisePerTap = 10;       // divided by s: the same window height
    static constexpr float kPressDepth = 6;        // a set-off button sinks this far
    static constexpr float kBangDelay = 0.1f;      // s, from the knock to the explosion
    static constexpr float kBangScale = 2;
    static constexpr float kBangDrop = 16;
    static constexpr int kBangZOrder = 1001;
    static constexpr float kTapPitchBase = 0.5f;
    static constexpr float kTapPitchStep = 1.0f / 80;  // per tap of the round

    static CrazyhitContainer* create(bool isTop, CrazyhitGame* game);

    // Each round: a 2 s opening, the fish back in its can and, 1 s in, enterRole.
    void startAnim() override;
    void onAnimOver() override;
    // On the top side also the go moment of the round.
    void onReadyOver() override;
    // Draws the fish towards its target; past the limit it sets off the opponent's bomb.
    void update(float dt) override;

    // This side's cat, unless it still has one (the winner of a round keeps it).
    void createRole();
    void enterRole();
    void enterRoleSch(float dt);
    eng::Sprite* genAPow();
    eng::Sprite* getAvailPow();
    // A tap at a window point.
    void dart(const eng::Vec2& windowPoint);
    // The other fish reached this side's button.
    void bombExplode();
    void onBomb(float dt);
    // This side won a round: a light comes on.
    void addScore();
    void showParticleAt(const eng::Vec2& windowPoint);

    // The height of the fish's nose above the can's mouth, as drawn now.
    float getFishHeight() const;
    // The pitch of the tap sound for the tapCount-th tap.
    static float tapPitch(int tapCount);

    CrazyhitGame* const game;
    SideContainer* const bgContainer;
    SideContainer* const fgContainer;
    CrazyhitContainer* opponent = nullptr;
    int tapCount = 0;
    CSNode* board = nullptr;
    CSNode* can = nullptr;
    CSNode* fish = nullptr;
    eng::Node* tapMarker = nullptr;
    CSNode* bomb = nullptr;
    eng::Sprite* button = nullptr;
    CSNode* role = nullptr;
    CSNode* lostFigure = nullptr;
    eng::Vec2 buttonRest;
    float fishLimit = 0;
    float fishTarget = 0;
    std::vector<eng::Sprite*> pows;
    CSNode* collideEffect = nullptr;
    eng::ParticleSystem* starParticle = nullptr;

protected:
    CrazyhitContainer(bool isTop, CrazyhitGame* game);

private:
    void buildCan(float phoneScale);
    void buildBomb(float phoneScale);
    float readFishLimit() const;
    eng::Vec2 bombPlace(bool waiting) const;
    void addShadow(CSNode* figure) const;
};
