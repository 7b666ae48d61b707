#pragma once

#include <vector>

#include "match/PacedComputer.h"
#include "match/SideContainer.h"

namespace eng {
class LabelAtlas;
class MenuItem;
class ParticleSystem;
}  // namespace eng
class ButterflyGame;
class CSNode;
class MenuAdvance;
class MenuItemSpritePro;

// One player's meadow: the bottle shelf (one bottle per point, a trophy butterfly in each one
// won), this round's butterflies of the side, the cat, and the number panel along the player's
// edge. On the computer's side the panel looks the same but takes no touches: the computer
// steps the number itself.
class ButterflyContainer : public SideContainer {
public:
    static constexpr const char* kBgFile = "butterfly_bg.csb";
    static constexpr const char* kButterflyFile = "butterfly_%d.csb";  // 1..4
    static constexpr int kButterflyKinds = 4;
    static constexpr int kBottleRowTag = 200;  // in the board's root; bottles 200..204 in it
    static constexpr int kButterflyLayerTag = 201;
    static constexpr int kFirstBottleTag = 200;
    static constexpr int kTrophyHolderTag = 205;
    static constexpr int kMinusTag = 0, kPlusTag = 1, kAnswerTag = 2;
    static constexpr int kPenaltyActionTag = 1001;
    static constexpr int kFlutterActionTag = 2001;
    static constexpr int kPanelZOrder = 20;
    static constexpr int kStarZOrder = 9999;
    static constexpr float kBottleRowX = -0.19f;  // of W, from the middle
    static constexpr float kBottleRowScale = 2;   // times the phone scale
    static constexpr float kRoleX = 0.8f;         // of W
    static constexpr float kRoleY = 300;
    static constexpr float kPanelHiddenY = -180;
    static constexpr float kPanelY = 190;  // times the phone scale
    static constexpr float kPanelRiseSeconds = 0.6f;
    static constexpr float kArrowX = 320;
    static constexpr float kArrowScale = 2;
    static constexpr float kAnswerScale = 1.8f;
    static constexpr eng::Size kAnswerBox{200, 120};  // before its scale: the sign's window
    static constexpr float kHintY = 180;
    static constexpr float kHintAfterSeconds = 2;  // idle before the arrow points at the number
    static constexpr float kButterflyY = 860;
    static constexpr float kJitter = 80;      // times the phone scale
    static constexpr float kEntryDrift = 40;  // times the phone scale
    static constexpr int kEntryDropLow = 400, kEntryDropHigh = 500;
    static constexpr float kEntrySeconds = 0.3f;
    static constexpr float kPenaltySeconds = 1;
    static constexpr float kFlightSeconds = 0.9f;
    static constexpr float kFlightScale = 0.3f;
    static constexpr float kScoreWaitSeconds = 0.2f;  // trophy -> point
    static constexpr float kTrophyWidth = 30;
    static constexpr float kTrophyFallbackScale = 0.25f;  // for a butterfly without its size
    static constexpr float kOpeningDelay = 2;
    static constexpr PacedComputer::Pace kComputerPace{.level0 = 1, .level1 = 0.5f, .level2 = 0.3f};

    static ButterflyContainer* create(bool isTop, ButterflyGame* game);

    void startAnim() override;
    void onAnimOver() override;
    void onReadyOver() override;
    void update(float dt) override;

    // This round's share: k butterflies fly in and the panel opens at 0.
    void enterButterflys(int k);
    void butterSwash(eng::Node* node);
    void arrowCB(eng::Node* button);
    void confirmCB(eng::Node* button);
    void recoverMenu();
    // Every butterfly of this side flies to the window point; the side that answered scores.
    void buttersGotoBottle(const eng::Vec2& windowPoint);
    void onButtersOnBottle();
    void onIncrease();
    void genParticle();

    // The number dialled, as countLabel shows it.
    int getDialled() const;
    // Takes presses: any of the panel's buttons is enabled.
    bool isPanelOpen() const;
    MenuItemSpritePro* getButton(int tag) const;

    ButterflyGame* const game;
    SideContainer* const fgContainer;
    CSNode* bg = nullptr;
    eng::Node* bottleRow = nullptr;
    eng::Node* butterflyLayer = nullptr;
    CSNode* role = nullptr;
    eng::Node* panel = nullptr;
    CSNode* hintArrow = nullptr;
    MenuAdvance* panelMenu = nullptr;
    eng::LabelAtlas* countLabel = nullptr;
    eng::ParticleSystem* star = nullptr;
    std::vector<CSNode*> butterflies;
    bool answered = false;
    float idleTime = 0;
    bool counting = false;
    PacedComputer aiTime;  // the time since the computer's last step, at its level's pace

protected:
    ButterflyContainer(bool isTop, ButterflyGame* game);

private:
    void buildBoard();
    void buildRole();
    void buildPanel();
    void stepHint(float dt);
    void stepComputer(float dt);
    void greyOut();
    // The panel opens for a person; on the computer's side it stays untouchable but bright.
    void openPanel();
    void setDialled(int value);
    eng::Node* bottleFor(int score) const;
    void keepTrophy(const eng::Vec2& windowPoint);

    int jitter_ = -1;  // of the first round, kept for the match
    std::vector<MenuItemSpritePro*> buttons_;
};
