#pragma once

#include <string>
#include <vector>

#include "engine/input/EventDispatcher.h"
#include "match/SideContainer.h"

class CSNode;
class HelloWorld;
class MenuItemSpritePro;

namespace eng {
class Label;
class MenuItem;
class ParticleSystem;
class Sprite;
class Touch;
}  // namespace eng

// One player's half of the main menu, in the side's own frame (y = 0 at the player's edge):
// the player's cat on a hill (tap it and it talks), the back, credits and settings buttons,
// the name of the game the carousel shows, and with two players a blackboard of this side's
// wins and the role bar along the edge where the player picks one of five cats.
//
// Roles: button i (0..4) of side s is the role with store id 256 + s + 2i, drawn from skin
// 1 + s + 2i; the side's chosen-role value (266 + s) holds i. A locked role opens the unlock
// window; an unlocked one becomes the side's cat at once.
class MMContainer : public SideContainer {
public:
    static constexpr int kPlayerZOrder = 2;
    static constexpr int kShadowZOrder = 0;
    static constexpr int kBarZOrder = 10;
    static constexpr int kTitleZOrder = 1001;
    static constexpr int kBubbleTag = 200;
    static constexpr int kBubbleZOrder = 200;
    static constexpr float kRoleSpacing = 250;
    static constexpr float kBarShownY = 130;
    static constexpr float kBarHiddenY = -120;
    static constexpr float kHolderY = 390;
    static constexpr float kPlayerY = 300;
    static constexpr int kRoleCount = 5;
    static constexpr int kFirstRoleId = 256;
    // Dialog kinds this side opens.
    static constexpr int kUnlockRoleDialog = 4;
    static constexpr int kSettingsDialog = 5;
    static constexpr int kCreditsDialog = 6;
    static constexpr int kClearDialog = 11;

    static MMContainer* create(bool isTop, HelloWorld* owner);

    void backCB();
    void creditsCB();
    void settingsCB();
    void rankCB();
    void clearCB();
    void roleCB(eng::MenuItem* button);
    void bubbleCB(CSNode* bubble);
    void jumpForever(eng::Node* node);
    void showBubble();
    void showParticleAt(const eng::Vec2& position);
    void addBottom();
    void refreshBottom();
    // n (at most 99) in the 70-point digit font, centred on the node's origin.
    static eng::Node* genLabelNode(int n);

    void update(float dt) override;

    // The role id of button i on this side, and whether it is unlocked.
    int roleIdOf(int button) const;
    bool isRoleUnlocked(int button) const;
    int chosenRole() const;
    // Matches of the two-player history this side won.
    int countWins() const;

    CSNode* getPlayer() const { return player; }
    eng::Node* getRoleBar() const { return roleBar; }
    eng::Label* getTitleLabel() const { return titleLabel; }
    CSNode* getBlackboard() const { return blackboard; }
    eng::Node* getWinsHolder() const { return winsHolder; }
    eng::Node* getButtonHolder() const { return buttonHolder; }
    MenuItemSpritePro* getRoleButton(int i) const;
    eng::Node* getRoleFrame(int i) const;
    eng::ParticleSystem* getStars() const { return stars; }

protected:
    MMContainer(bool isTop, HelloWorld* owner);

private:
    struct RoleRecord {
        MenuItemSpritePro* button = nullptr;
        eng::Sprite* icon = nullptr;
        eng::Node* outerFrame = nullptr;
    };

    bool twoPlayers() const;
    void addButtons();
    void addBlackboard();
    void addPlayer();
    void addTitle();
    std::string roleFrameName(int button) const;
    bool onTouchBegan(eng::Touch* touch);
    void refreshTitle();

    std::vector<RoleRecord> roles;
    HelloWorld* owner = nullptr;
    CSNode* background = nullptr;
    CSNode* blackboard = nullptr;
    eng::Node* winsHolder = nullptr;
    eng::Node* buttonHolder = nullptr;
    CSNode* player = nullptr;
    eng::Sprite* shadow = nullptr;
    eng::Node* roleBar = nullptr;
    eng::Label* titleLabel = nullptr;
    eng::ParticleSystem* stars = nullptr;
    SideContainer* foreground = nullptr;
    eng::RefPtr<eng::TouchOneByOneListener> touches_;
};
