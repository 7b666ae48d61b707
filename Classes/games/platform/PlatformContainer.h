#pragma once

#include <vector>

#include "match/SideContainer.h"

namespace eng {
class Sprite;
}  // namespace eng
class CSNode;
class PlatformGame;

// One player's run: the sky with its clouds and mountains, the track of platforms that
// scrolls left under the cat as it jumps, the side's three cats (one per run) and the three
// colour buttons in a dark band along the player's edge. A tap anywhere in a third of the half
// is that third's button.
class PlatformContainer : public SideContainer {
public:
    static constexpr const char* kPlatformFile = "platform_platform.csb";
    static constexpr const char* kStartFile = "platform_platform_start.csb";
    static constexpr int kSupportTag = 100;  // in a platform's root: hidden as it drops
    static constexpr int kPlateHolderTag = 101;
    static constexpr int kPlateTag = 1;  // the colour plate in its holder
    static constexpr int kPlateZOrder = 101;
    static constexpr float kPlateWidth = 193, kPlateHeight = 44;
    static constexpr float kTrackY = 560;
    static constexpr int kTrackZOrder = 11;
    static constexpr float kSpacing = 300;  // between platforms, times the phone scale
    static constexpr float kStartX = 230;
    static constexpr float kFirstX = 310;
    static constexpr float kFinishPast = 120;  // the finish platform, past one more spacing
    static constexpr float kRoleScale = 0.4f;
    static constexpr float kWaitingX[3] = {146, 0, -146};
    static constexpr float kFinishedStep = 130;  // finished cats at 130, 0, -130
    static constexpr int kRisingPlatforms = 5;
    static constexpr float kRiseFrom = -620;
    static constexpr float kDropTo = -720;  // after a wrong step
    static constexpr float kJumpSeconds = 0.25f;
    static constexpr float kJumpHeight = 100;
    static constexpr float kTrackLead = 28;  // the spot left ends this far past the edge
    static constexpr float kLostTrackWait = 1.2f;
    static constexpr float kLostRestartPast = 0.85f;  // after the track's move back
    static constexpr float kFinishJumpSeconds = 0.4f;
    static constexpr int kButtonZOrder = 41;
    static constexpr float kButtonY = 70;
    static constexpr float kButtonScale = 2;
    static constexpr float kOpeningDelay = 3;

    static PlatformContainer* create(bool isTop, PlatformGame* game);

    void startAnim() override;
    void onAnimOver() override;
    void onReadyOver() override;
    void update(float dt) override;

    void startRound();
    void startAnotherRound(float dt);
    void setBgMove(bool moving);
    // A tap on button `index` (0..2): queues its colour for the run.
    void jump(int index);
    void doJump(int index);
    void jumpOver();
    void onLastPlatform();

    // The track is moving back to its start; taps wait for it.
    bool isTrackReturning() const { return trackReturning_; }
    // Where button k is drawn, in window points.
    eng::Vec2 buttonInWindow(int k) const;

    PlatformGame* const game;
    bool roundStarted = false;
    CSNode* runner = nullptr;
    CSNode* lostFigure = nullptr;
    bool runLocked = false;
    std::vector<CSNode*> roles;
    std::vector<eng::Sprite*> buttons;
    CSNode* startPlatform = nullptr;
    CSNode* finishPlatform = nullptr;
    std::vector<CSNode*> platforms;
    eng::Node* cloudLayer = nullptr;
    eng::Node* mountainLayer = nullptr;
    eng::Node* track = nullptr;
    std::vector<int> tapQueue;
    int runsStarted = 0;

private:
    PlatformContainer(bool isTop, PlatformGame* game);

    void buildButtons();
    void layColour(CSNode* platform, int value);
    // Moves a node to another parent, keeping where it is on the screen.
    static void moveKeepingPlace(eng::Node* node, eng::Node* parent);
    // Back to x 0 after `wait`, over `seconds`; taps unlock when it is there.
    void moveTrackBack(float wait, float seconds);
    void lock();

    bool trackReturning_ = false;
    bool runLaidOut_ = false;  // startRound has run since the last lock
};
