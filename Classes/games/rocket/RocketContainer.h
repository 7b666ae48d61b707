#pragma once

#include <vector>

#include "match/SideContainer.h"

class CSNode;
class MenuAdvance;
class RocketGame;

// One player's side: the ship with the lives and the target's shadow, the panel with the
// shown rocket and the two buttons, launches, and the computer player on its side.
class RocketContainer : public SideContainer {
public:
    // A rocket design: the top, middle and bottom piece, each 1..5 (-1 when cleared).
    struct tRocketPara {
        int32_t top = -1;
        int32_t mid = -1;
        int32_t bottom = -1;
        bool operator==(const tRocketPara&) const = default;
    };
    static constexpr int kDesigns = 5;
    static constexpr int kLifeCount = 5;
    static constexpr int kPlacesTag = 100;  // ship root child; its children 100..104 the cats
    static constexpr int kTargetPlaceTag = 200;
    static constexpr const char* kBehindPlaceName = "Node_5";  // that cat stands behind the ship
    static constexpr int kShownTag = 1001;  // the shown rocket on the panel, also its z-order
    static constexpr int kPanelZOrder = 20;
    static constexpr float kPanelStartY = -180;
    static constexpr float kPanelY = 190;  // times the phone-shape scale
    static constexpr float kPanelRiseSeconds = 0.8f;
    static constexpr float kButtonX = 340;
    static constexpr float kOpeningDelay = 2;
    static constexpr float kShipSailSeconds = 2;
    static constexpr float kShipRise = 80;
    static constexpr float kLifeScale = 0.5f;
    static constexpr float kTargetScale =
        0.8f;  // the shadow on the ship, so the two ships clear the middle
    static constexpr float kFlightSeconds = 0.6f;
    static constexpr float kFlightHeight = 800;
    static constexpr float kFireY = -120;
    static constexpr int kFlyingZOrder = 101, kBangZOrder = 102;
    static constexpr float kRestartAfterBang = 0.8f;
    static constexpr float kLockOutSeconds = 1;
    static constexpr float kFlingX = -360, kFlingY = -800;

    static RocketContainer* create(bool isTop, RocketGame* game);

    void startAnim() override;
    void onAnimOver() override;
    void onReadyOver() override;
    void update(float dt) override;

    void startRound();
    void addRound();
    void clearParas();
    tRocketPara genRocketPara() const;
    static eng::Node* genRocketByPara(const tRocketPara& para, bool shadow);
    void change();
    void launch();
    void recoverMenu();
    void onRocOver();
    void reduceLife();
    void onReduce();

    // The computer's pace for a level: seconds between two presses.
    static float computerPace(int aiLevel);
    // The buttons' middles in window points, for fingers and bots.
    eng::Vec2 changeButtonInWindow() const;
    eng::Vec2 launchButtonInWindow() const;
    bool isShowingTarget() const { return shownPara == targetPara && targetPara.top > 0; }

    RocketGame* const game;
    SideContainer* const fxLayer;
    CSNode* ship = nullptr;
    std::vector<CSNode*> lives;
    eng::Node* targetHolder = nullptr;
    eng::Node* panel = nullptr;
    MenuAdvance* buttonMenu = nullptr;
    eng::Node* flyingRocket = nullptr;
    tRocketPara targetPara, shownPara;
    int roundIndex = 0;
    int changesLeft = 0;
    bool lockedOut = false;
    float aiTimer = 0;

protected:
    RocketContainer(bool isTop, RocketGame* game);

private:
    void buildPanel();
    void boardShip();
    void enableButtons();
    void pressForComputer(float dt);
    RocketContainer* other() const;
};
