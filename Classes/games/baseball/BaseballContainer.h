#pragma once

#include <string>
#include <vector>

#include "match/SideContainer.h"

namespace eng {
class ParticleSystem;
class Sprite;
}  // namespace eng
class BaseballGame;
class CSNode;
class MenuAdvance;

// One player's end of the ball park: the board with its score lights and slogan banner, the
// cat at the plate (from the front while it serves or swings, from behind while it waits for
// the ball), the three lane buttons, the ball while it is on this side, the round's end, and
// on the computer's side its serves and swings.
//
// The swing state is roleAnchor's name and the ball's state its name, as the rest of the game
// reads them: kReady / kServe / kDrive, and kBallHit / kBallAppear / kBallCanHit / kBallBomb.
class BaseballContainer : public SideContainer {
public:
    // In the board's file: the score sockets (children 200..204) and the banner's place.
    static constexpr int kLightsTag = 200;
    static constexpr int kBannerTag = 300;
    // In the batter's file: root -> 200 -> 200 -> 200 is the bat.
    static constexpr int kPropTag = 200;
    static constexpr int kBandTag = 344;             // the round's end: the black band, also its z
    static constexpr int kResultRoleTag = 331;       // the winner's or loser's figure, also its z
    static constexpr int kWinTag = 1, kLostTag = 0;  // in resultNode
    static constexpr int kRoleZOrder = 2;
    static constexpr int kBallZOrder = 3;
    static constexpr int kArrowZOrder = 3;
    static constexpr int kSpotlightZOrder = 4;
    static constexpr int kMenuZOrder = 101;
    static constexpr int kCollideZOrder = 2001;
    static constexpr int kExplosionZOrder = 1001;
    static constexpr float kOpeningDelay = 2.8f;
    static constexpr float kRoleY = 160;
    // The cats' scale, times the tall-screen factor; on a narrow screen they shrink with its
    // width, to this share at least, so a cat in a side lane stays on the screen.
    static constexpr float kFigureScale = 0.86f;
    static constexpr float kNarrowestFigureShare = 0.75f;
    static constexpr float kMenuY = 140;
    static constexpr float kLaneSpacing = 360;      // between the buttons, and the cat's lanes
    static constexpr float kBallLaneSpacing = 262;  // where the lanes meet the player's edge
    static constexpr float kArrowRise = 160;        // over the buttons
    // The ball is in reach between these heights (both excluded) ...
    static constexpr float kHitLow = 0, kHitHigh = 600;
    // ... and flashes from this height down.
    static constexpr float kCanHitBelow = 800;
    static constexpr float kComputerSwingBelow = 550;
    static constexpr float kArriveScale = 2.4f;
    static constexpr float kAppearScale = 0.2f;
    static constexpr float kAppearRise = 128;  // over the middle of the window
    static constexpr float kBallEndY = -180;
    static constexpr float kOutEndBelowMiddle = 80;
    static constexpr float kGhostFollowRate = 9;  // per second
    static constexpr float kGhostShowsFrom = 6;   // points behind the cat
    static constexpr float kBlastSpacing = 250;   // where a bomb goes off, per lane
    // The serve: the ball leaves the bat after this frame of the batter's timeline ...
    static constexpr int kServeHitFrame = 304;
    // ... or, with a file whose serve never gets there, when the serve ends or after this.
    static constexpr float kServeLongest = 2.5f;  // seconds
    static constexpr float kLoserFlySeconds = 3.2f;
    static constexpr float kLoserWait = 0.4f;
    static constexpr float kSloganSeconds = 5;
    static constexpr float kSloganWidth = 250;

    static constexpr const char* kReady = "";
    static constexpr const char* kServe = "serve";
    static constexpr const char* kDrive = "drive";
    static constexpr const char* kBallHit = "hit";
    static constexpr const char* kBallAppear = "appear";
    static constexpr const char* kBallCanHit = "canhit";
    static constexpr const char* kBallBomb = "bomb";

    static BaseballContainer* create(bool isTop, BaseballGame* game);

    void startAnim() override;
    void onAnimOver() override;
    void onReadyOver() override;
    void update(float dt) override;

    void enterRole(bool isServer);
    // A lane button (or the computer's stand-in node): its tag is the lane, -1, 0 or 1.
    void batCB(eng::Node* item);
    void anim_role();
    void roleShowBack();
    void kickBallSch(float dt);
    void hitTheBall();
    void onSpotlight();
    void onBallDisappear();
    void appearBall();
    void onBomb();
    void anim_clear(bool won);
    void onRoleOutSide();
    void addScore();
    void showParticleAt(const eng::Vec2& worldPoint);
    void refreshAIThres();
    void sloganSch(float dt);

    // The ball can be batted back now from `lane`.
    bool canHitFrom(int lane) const;
    bool isServing() const { return kicking_; }
    // The lane button's centre in window points.
    eng::Vec2 getButtonInWindow(int lane) const;

    BaseballGame* const game;
    CSNode* board = nullptr;
    eng::Node* roleAnchor = nullptr;
    CSNode* batter = nullptr;
    CSNode* backRole = nullptr;
    eng::Node* batterProp = nullptr;
    eng::Sprite* ghost = nullptr;
    MenuAdvance* batMenu = nullptr;
    eng::Node* arrowNode = nullptr;
    eng::Node* hintNode = nullptr;
    std::vector<eng::Sprite*> slogans;
    eng::Node* resultNode = nullptr;
    eng::Sprite* ball = nullptr;
    CSNode* collideEffect = nullptr;
    eng::ParticleSystem* starParticle = nullptr;
    int aiThreshold = 0;

protected:
    BaseballContainer(bool isTop, BaseballGame* game);

private:
    eng::Node* boardChild(int tag);
    void buildRole();
    void buildBanner();
    void buildButtons();
    void followWithGhost(float dt);
    void markInReach();
    void playComputer();
    void removeBall();
    // The ball leaves the bat at the serve (once, whatever the file does).
    void kickBall();

    eng::Node* figures_ = nullptr;  // holds batter and backRole in roleAnchor
    bool kicking_ = false;
    float kickWait_ = 0;
};
