/*
 * Builds one player's half of the main menu and keeps it current. The constructor assembles
 * everything in a fixed order, and the blackboard hangs on the node that holds the buttons. After
 * that, three things drive it: the frame update, which renames the title when the carousel centres
 * another game; the callbacks of the buttons; and touches on the cat, which bring up a speech
 * bubble. Picking a role writes the choice to the value store, and the bar and the cat are then
 * redrawn from what the store says, so the store is the source of truth and the nodes only follow
 * it.
 */
#include "menus/MMContainer.h"

#include <algorithm>
#include <cstdio>

#include "Controls/CSNode.h"
#include "Controls/MenuAdvance.h"
#include "Controls/MenuItemSpritePro.h"
#include "core/Global.h"
#include "engine/actions/Actions.h"
#include "engine/director/Director.h"
#include "engine/director/Transition.h"
#include "engine/render/ClippingNodes.h"
#include "engine/render/Label.h"
#include "engine/render/LabelAtlas.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/ShapeNode.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "menus/CenterMenu.h"
#include "menus/HelloWorld.h"
#include "menus/IntroScene.h"
#include "persistence/Utility.h"
#include "persistence/ValueSystem.h"

namespace {

constexpr const char* kBackground = "mainmenu/mm_bg.csb";
constexpr const char* kBackButton = "mainmenu/mm_btn_back.csb";
constexpr const char* kCreditsButton = "mainmenu/mm_cat.csb";
constexpr const char* kSettingsButton = "mainmenu/mm_settings.csb";
constexpr const char* kBlackboardFile = "mainmenu/mm_blackboard.csb";
constexpr const char* kRankButton = "mainmenu/mm_btn_rank.csb";
constexpr const char* kBrushButton = "mainmenu/mm_btn_brush.csb";
constexpr const char* kBubbleFile = "mainmenu/mm_role_bubble.csb";
constexpr const char* kShadowFrame = "mm_catshadow2.png";
constexpr const char* kLeaderboard = "com.torvane.dralo.leaderboard.ai";

constexpr eng::Vec2 kBackAt{-572, -33};
constexpr eng::Vec2 kCreditsAt{-290, -14};
constexpr eng::Vec2 kSettingsAt{264, 0};
// Without the second player there is no blackboard, so the settings button moves right into the
// free room: x goes from 264 to 464.
constexpr float kSingleSettingsShift = 200;
// Beside the settings button, clear of the role bar under it.
constexpr eng::Vec2 kBlackboardAt{560, 20};
constexpr float kBoardMenuMargin = 64;
// Tags of child nodes inside the blackboard's scene file. They must match that file, since a place
// that isn't found gets no label or button.
constexpr int kWinsTag = 200, kRankTag = 201, kBrushTag = 202;
// The cat stands between the buttons and the game's title; at this size its ears stay clear of
// the title under the carousel.
constexpr float kPlayerScale = 0.7f;
constexpr float kShadowScale = 2;
constexpr float kShadowRise = 8;
constexpr float kTitleSize = 50;
constexpr float kTitleDrop = 32;
constexpr float kTitleBelowCentre = 300;
constexpr eng::Color4B kTitleOutline{8, 13, 30, 240};
constexpr float kTitleOutlineWidth = 8;
constexpr float kTitleSpacing = 10;
// A new title starts its fade at this opacity rather than at zero, so the name is faintly there
// from the first frame.
constexpr uint8_t kTitleFadeFrom = 50;
constexpr float kTitleFadeSeconds = 0.4f;
constexpr int kStarsZOrder = 2;
// Jumping.
constexpr int kJumpWaitLow = 200, kJumpWaitHigh = 900;  // hundredths of a second
constexpr int kJumpHeightLow = 80, kJumpHeightHigh = 110;
constexpr float kJumpSeconds = 0.4f;
// The speech bubble.
constexpr eng::Vec2 kBubbleAt{-120, 260};
constexpr float kBubbleSeconds = 5;
constexpr float kBubbleTextSize = 22;
constexpr float kBubbleTextWidth = 160;
constexpr eng::Color4B kBubbleInk{71, 165, 200, 255};
constexpr eng::Rect kCatBox{-150, 0, 300, 400};  // around the cat's feet
// The role bar.
constexpr float kTallScreen = 1.334f;
constexpr float kBarRise = 0.9f;
// The icon is cut to a slightly smaller circle than the covers, so the covers reach 5 units past
// its edge on every side.
constexpr float kIconRadius = 100;
constexpr float kCoverRadius = 105;
constexpr int kCircleSegments = 32;
// Longer than the 0.9 s the bar takes to rise. The refresh at the end of the rise hides the icons
// of locked roles, and the covers must still be shut at that moment or those icons would show.
constexpr float kCoverWait = 1;
constexpr float kCoverSeconds = 0.8f;
constexpr float kCoverSlide = 96;
constexpr int kCoverZOrder = 2;
constexpr float kTopParticleRise = 10;

eng::Director& director() {
    return *eng::Director::getInstance();
}

ValueSystem& store() {
    return *ValueSystem::GetInstance();
}

// The position is given twice, as the current place and as the button's base position. Both must
// agree, so code that moves a button made here has to set both, as the settings shift does by
// changing the point beforehand.
MenuItemSpritePro* animatedButton(const char* file, const eng::Vec2& at,
                                  const eng::MenuItem::Callback& callback) {
    MenuItemSpritePro* button = MenuItemSpritePro::create(CSNode::create(file, "", true), callback);
    button->setPosition(at);
    button->setBasePos(at);
    return button;
}

// A filled disc centred on its own origin, used as the stencil of the clipping nodes in the role
// bar. The caller moves the clipping node, not the disc.
eng::Node* circle(float radius) {
    auto* shape = eng::ShapeNode::create();
    shape->drawSolidCircle({0, 0}, radius, kCircleSegments, {255, 255, 255, 255});
    return shape;
}

}  // namespace

MMContainer* MMContainer::create(bool isTop, HelloWorld* owner) {
    return eng::createInited(new MMContainer(isTop, owner));
}

MMContainer::MMContainer(bool top, HelloWorld* menu) : SideContainer(top), owner(menu) {
    // Without an owner there is no foreground and no carousel. The half is still built, but its
    // title stays empty.
    foreground = owner ? (isTop ? owner->topFg : owner->bottomFg) : nullptr;
    const float w = viewSize.width;

    touches_ = eng::TouchOneByOneListener::create();
    touches_->onTouchBegan = [this](eng::Touch* t) { return onTouchBegan(t); };
    director().getEventDispatcher().addEventListenerWithSceneGraphPriority(touches_, this);

    background = CSNode::create(kBackground, "", true);
    background->setPosition(w / 2, 0);
    addChild(background);

    // The order matters: the blackboard is added to buttonHolder, which addButtons creates. The
    // role bar comes after the cat, because its refresh compares the stored role with the cat
    // already standing there.
    addButtons();
    if (twoPlayers()) addBlackboard();
    addPlayer();
    if (twoPlayers()) addBottom();
    addTitle();

    stars = Global::GetInstance()->genParticle_star();
    stars->setScale(1);
    // The stars are a child of the owner's foreground layer and not of this node, so positions
    // given to showParticleAt are in that layer's frame.
    if (foreground) foreground->addChild(stars, kStarsZOrder);
}

bool MMContainer::twoPlayers() const {
    return !Global::GetInstance()->singleMode;
}

// All three buttons share one holder, scaled by the horizontal factor, so their spacing and size
// shrink or grow together. The blackboard joins the same holder later and scales with them.
void MMContainer::addButtons() {
    buttonHolder = eng::Node::create();
    buttonHolder->setPosition(viewSize.width / 2, kHolderY);
    buttonHolder->setScale(getHoriScaleFactor());
    addChild(buttonHolder);
    MenuAdvance* menu = MenuAdvance::create();
    menu->setPosition(0, 0);
    buttonHolder->addChild(menu);

    MenuItemSpritePro* back = animatedButton(kBackButton, kBackAt, [this](auto*) { backCB(); });
    back->setName("back");
    MenuItemSpritePro* credits =
        animatedButton(kCreditsButton, kCreditsAt, [this](auto*) { creditsCB(); });
    credits->setName("credits");
    eng::Vec2 settingsAt = kSettingsAt;
    if (!twoPlayers()) settingsAt.x += kSingleSettingsShift;
    MenuItemSpritePro* settings =
        animatedButton(kSettingsButton, settingsAt, [this](auto*) { settingsCB(); });
    settings->setName("settings");
    for (MenuItemSpritePro* button : {back, credits, settings})
        menu->addChild(button);
}

// Two-player mode only. The wins are counted once, when the board is built, and the label isn't
// updated afterwards by this class. Each lookup in the scene file may fail, and then that part is
// left out while the rest still works.
void MMContainer::addBlackboard() {
    blackboard = CSNode::create(kBlackboardFile, "", true);
    blackboard->setPosition(kBlackboardAt);
    buttonHolder->addChild(blackboard);
    eng::Node* root = blackboard->getRootNode();
    winsHolder = root ? root->getChildByTag(kWinsTag) : nullptr;
    if (winsHolder) winsHolder->addChild(genLabelNode(countWins()));

    const auto boardButton = [&](int tag, const char* file, const char* name,
                                 const eng::MenuItem::Callback& callback) {
        // The button goes into a menu at the place's own origin, so the scene file alone decides
        // where it appears on the board.
        eng::Node* place = root ? root->getChildByTag(tag) : nullptr;
        if (!place) return;
        MenuAdvance* menu = MenuAdvance::create();
        menu->setPosition(0, 0);
        menu->setHitMargin(
            {-kBoardMenuMargin, -kBoardMenuMargin, kBoardMenuMargin, kBoardMenuMargin});
        MenuItemSpritePro* button = animatedButton(file, {0, 0}, callback);
        button->setName(name);
        menu->addChild(button);
        place->addChild(menu);
    };
    boardButton(kRankTag, kRankButton, "rank", [this](auto*) { rankCB(); });
    boardButton(kBrushTag, kBrushButton, "clear", [this](auto*) { clearCB(); });
}

// Called at construction and again whenever the chosen role changes. It expects that the old cat
// has already been removed, since it overwrites the pointer without looking at it.
void MMContainer::addPlayer() {
    player = Global::GetInstance()->genPlayer(isTop, "idle", "idle-random", true);
    player->setScale(Utility::getPhoneXScale() * kPlayerScale);
    player->setPosition(viewSize.width / 2, kPlayerY);
    addChild(player, kPlayerZOrder);
    jumpForever(player);
    // The shadow is made once and outlives a change of cat. It is a sibling of the cat and not its
    // child, so it stays on the ground while the cat jumps.
    if (!shadow) {
        shadow = eng::Sprite::createWithSpriteFrameName(kShadowFrame);
        shadow->setScale(kShadowScale);
        shadow->setPosition(player->getPositionX(), player->getPositionY() + kShadowRise);
        addChild(shadow, kShadowZOrder);
    }
}

void MMContainer::addTitle() {
    const float phone = Utility::getPhoneXScale();
    titleLabel = Global::genSysLabel("", kTitleSize, {}, eng::TextHAlignment::Center,
                                     eng::TextVAlignment::Top);
    titleLabel->setScale(phone);
    // The drop below the centre is partly fixed and partly scaled: with a phone scale of 1 the
    // label sits 32 + 300 = 332 under the middle of the view, and with 0.8 it sits 272 under it.
    titleLabel->setPosition(viewSize.width / 2,
                            viewSize.height / 2 - kTitleDrop - kTitleBelowCentre * phone);
    titleLabel->enableOutline(kTitleOutline, kTitleOutlineWidth);
    titleLabel->setLetterSpacing(kTitleSpacing);
    addChild(titleLabel, kTitleZOrder);
}

// A single digit is centred on the origin. Two digits meet at the origin instead, the tens ending
// there and the units starting there: 42 puts the 4 to the left and the 2 to the right. Values
// outside 0 to 99 are clamped, so 120 wins show as 99.
eng::Node* MMContainer::genLabelNode(int n) {
    n = std::clamp(n, 0, 99);
    eng::Node* node = eng::Node::create();
    if (n < 10) {
        eng::LabelAtlas* digit = Global::genFont_70(std::to_string(n));
        digit->setAnchorPoint({0.5f, 0.5f});
        node->addChild(digit);
        return node;
    }
    eng::LabelAtlas* tens = Global::genFont_70(std::to_string(n / 10));
    tens->setAnchorPoint({1, 0.5f});
    node->addChild(tens);
    eng::LabelAtlas* units = Global::genFont_70(std::to_string(n % 10));
    units->setAnchorPoint({0, 0.5f});
    units->setPosition(0, -6);
    node->addChild(units);
    return node;
}

// Scores are read from this side's point of view, so the same record can count for one half only.
// A draw such as 3 to 3 counts for neither.
int MMContainer::countWins() const {
    int wins = 0;
    for (const MatchRecord& record : Global::GetInstance()->matchHistory) {
        const int mine = isTop ? record.topScore : record.bottomScore;
        const int theirs = isTop ? record.bottomScore : record.topScore;
        if (mine > theirs) ++wins;
    }
    return wins;
}

// --- the cat -----------------------------------------------------------------------------------

void MMContainer::jumpForever(eng::Node* node) {
    if (!node) return;
    const float wait = static_cast<float>(Utility::randomInt(kJumpWaitLow, kJumpWaitHigh)) / 100;
    const float height = static_cast<float>(Utility::randomInt(kJumpHeightLow, kJumpHeightHigh));
    eng::Action* jump = eng::Sequence::create({
        eng::DelayTime::create(wait),
        eng::JumpBy::create(kJumpSeconds, {0, 0}, height, 1),
        eng::CallFunc::create([this, node] { jumpForever(node); }),
    });
    // The tag lets other code find this action on the node, for example to stop the idle jumping.
    jump->setTag(Global::kIdleJumpActionTag);
    node->runAction(jump);
}

void MMContainer::showBubble() {
    if (!player) return;
    CSNode* bubble = CSNode::create(kBubbleFile, "enter", false);
    bubble->setPosition(kBubbleAt);
    // The bubble is a child of the cat, so it jumps along with it and goes when the cat is
    // replaced. Callers remove an older bubble first, as this method adds a new one without
    // checking.
    player->addChild(bubble, kBubbleZOrder, kBubbleTag);
    // The timer runs on the bubble itself, so each bubble has its own five seconds and a new one
    // doesn't inherit the time left of the last.
    bubble->runAction(eng::Sequence::create({
        eng::DelayTime::create(kBubbleSeconds),
        eng::CallFunc::create([this, bubble] { bubbleCB(bubble); }),
    }));

    char key[32];
    std::snprintf(key, sizeof key, "RoleBubble_%d", player->playerIndex);
    // One string holds all phrases of a cat, separated by underscores, so a phrase can't contain
    // an underscore itself.
    const std::vector<std::string> phrases =
        Utility::splitString(Global::GetInstance()->getString(key), "_");
    // The cat's tag remembers the phrase last shown, so taps walk through them in order. With
    // three phrases, tag 1 gives 2, and tag 2 gives 3, which is past the end and wraps to 0. Any
    // other use of the cat's tag would upset this. With no phrases the index is 0 and the text
    // below falls back to an empty string.
    int next = player->getTag() + 1;
    if (next < 0 || next >= static_cast<int>(phrases.size())) next = 0;
    player->setTag(next);

    eng::Label* text =
        Global::genSysLabel(phrases.empty() ? "" : phrases[static_cast<size_t>(next)],
                            kBubbleTextSize, {kBubbleTextWidth, 0});
    text->setTextColor(kBubbleInk);
    eng::Node* root = bubble->getRootNode();
    // The text belongs two levels down in the scene file, in a node whose parent carries the same
    // tag. If either is absent, the text goes straight on the bubble.
    eng::Node* outer = root ? root->getChildByTag(kBubbleTag) : nullptr;
    eng::Node* place = outer ? outer->getChildByTag(kBubbleTag) : nullptr;
    (place ? place : bubble)->addChild(text);
}

// The bubble isn't taken away at once: the exit animation plays first, once, and the flag asks for
// removal when it ends.
void MMContainer::bubbleCB(CSNode* bubble) {
    bubble->play("exit", false);
    bubble->removeAtEnd = true;
}

bool MMContainer::onTouchBegan(eng::Touch* touch) {
    if (!player) return true;
    const eng::Vec2 at = convertToNodeSpace(touch->getLocation());
    // The box is built from the cat's current position, so it follows a jump. At rest it spans y
    // 300 to 700 and 150 to each side of the middle, whatever the cat's scale.
    const eng::Rect box(player->getPositionX() + kCatBox.origin.x,
                        player->getPositionY() + kCatBox.origin.y, kCatBox.size.width,
                        kCatBox.size.height);
    if (box.contains(at)) {
        // Removing the current bubble first keeps at most one on the cat, and a quick second tap
        // brings the next phrase at once.
        player->removeChildByTag(kBubbleTag);
        showBubble();
    }
    return true;
}

void MMContainer::showParticleAt(const eng::Vec2& position) {
    if (!stars) return;
    // The system is restarted for each call, so one particle node serves every burst.
    stars->resetSystem();
    stars->setPosition(position);
}

// --- the title of the centred game --------------------------------------------------------------

void MMContainer::update(float dt) {
    SideContainer::update(dt);
    refreshTitle();
}

// Runs every frame, so it must be cheap when nothing has changed. The label's own name holds the
// name of the item it was last set for; equal names mean there is nothing to do. Items of the
// carousel therefore need distinct names, or a change between them would go unnoticed.
void MMContainer::refreshTitle() {
    CenterMenu* carousel = owner ? owner->getCarousel() : nullptr;
    eng::Node* item = carousel ? carousel->getCentre() : nullptr;
    if (!item || !titleLabel || item->getName() == titleLabel->getName()) return;
    const int macro = item->getTag();
    std::string key;
    if (macro < CenterMenu::kRandomMacro && !CenterMenu::isUnlocked(macro)) {
        key = "Game_Name_Question";
    } else {
        // Titles are numbered from 1 and tags from 0, so the item with tag 4 reads "Game_Name_5".
        key = "Game_Name_" + std::to_string(macro + 1);
    }
    // A game still to come is named: its picture already says it is not here yet.
    if (CenterMenu::isComing(macro)) key = "Game_Name_" + std::to_string(macro + 1);
    titleLabel->setString(Global::GetInstance()->getString(key));
    titleLabel->setOpacity(kTitleFadeFrom);
    // An earlier fade may still be running if the carousel moves on quickly. It is stopped so that
    // two fades don't both drive the opacity.
    titleLabel->stopAllActions();
    titleLabel->runAction(eng::FadeIn::create(kTitleFadeSeconds));
    titleLabel->setName(item->getName());
}

// --- the role bar ------------------------------------------------------------------------------

int MMContainer::roleIdOf(int button) const {
    // The ids of the two sides alternate: the bottom side has 256, 258, 260 and so on, the top
    // side 257, 259, 261. Button 3 on top gives 256 + 1 + 6 = 263.
    return kFirstRoleId + (isTop ? 1 : 0) + 2 * button;
}

bool MMContainer::isRoleUnlocked(int button) const {
    return store().isUnlock(roleIdOf(button));
}

int MMContainer::chosenRole() const {
    const int value =
        store().getSecureData(isTop ? ValueSystem::kRoleOfPlayer2 : ValueSystem::kRoleOfPlayer1);
    // The stored value is clamped to 0 to 4, so an out-of-range value still names a real button.
    return std::clamp(value, 0, kRoleCount - 1);
}

std::string MMContainer::roleFrameName(int button) const {
    // The lock is checked before the choice, so a locked role looks locked even if the store names
    // it as chosen.
    if (!isRoleUnlocked(button)) return "mm_btn_role_locked.png";
    return button == chosenRole() ? "mm_btn_role_border.png" : "mm_btn_role_border_dark.png";
}

void MMContainer::addBottom() {
    roleBar = eng::Node::create();
    roleBar->setPosition(viewSize.width / 2, kBarHiddenY);
    addChild(roleBar, kBarZOrder);
    const eng::Size frame = director().getFrameSize();
    // The width test guards the division. On frames taller than about 4:3 the bar is scaled to the
    // phone factor less 0.1; otherwise it keeps its full size.
    if (frame.width > 0 && frame.height / frame.width > kTallScreen)
        roleBar->setScale(Utility::getPhoneXScale() - 0.1f);

    MenuAdvance* menu = MenuAdvance::create();
    // The menu's click is silenced because roleCB plays the cat's own voice for an unlocked role.
    menu->setClickSound("");
    menu->setPosition(0, 0);
    roleBar->addChild(menu);

    const int s = isTop ? 1 : 0;
    for (int i = 0; i < kRoleCount; ++i) {
        eng::Sprite* picture = eng::Sprite::createWithSpriteFrameName(roleFrameName(i));
        const eng::Size size = picture->getContentSize();
        const eng::Vec2 middle{size.width / 2, size.height / 2};

        eng::ClippingNode* iconClip = eng::ClippingNode::create(circle(kIconRadius));
        iconClip->setPosition(middle);
        picture->addChild(iconClip);
        char iconName[32];
        // Skins alternate between the sides like the ids do: button 2 is icon 5 for the bottom
        // side and icon 6 for the top.
        std::snprintf(iconName, sizeof iconName, "mm_roleicon_%d.png", 1 + s + 2 * i);
        eng::Sprite* icon = eng::Sprite::createWithSpriteFrameName(iconName);
        iconClip->addChild(icon);

        eng::ClippingNode* coverClip = eng::ClippingNode::create(circle(kCoverRadius));
        coverClip->setPosition(middle);
        picture->addChild(coverClip, kCoverZOrder);
        // Two halves of a lid meet in the middle, the right one being the left one mirrored. After
        // the wait they slide 96 apart, clipped to the circle, and remove themselves.
        for (bool left : {true, false}) {
            eng::Sprite* cover = eng::Sprite::createWithSpriteFrameName("mm_role_cover.png");
            cover->setAnchorPoint(left ? eng::Vec2{1, 0.5f} : eng::Vec2{0, 0.5f});
            if (!left) cover->setFlippedX(true);
            coverClip->addChild(cover);
            cover->runAction(eng::Sequence::create({
                eng::DelayTime::create(kCoverWait),
                eng::EaseSineOut::create(
                    eng::MoveBy::create(kCoverSeconds, {left ? -kCoverSlide : kCoverSlide, 0})),
                eng::RemoveSelf::create(),
            }));
        }

        auto* button = MenuItemSpritePro::create(picture, [this](eng::MenuItem* b) { roleCB(b); });
        button->setTag(i);
        // Button 0 stands in the middle and the others go out alternately to the left and right:
        // buttons 0 to 4 land at x 0, -250, 250, -500 and 500. Integer division makes the pairs 1
        // and 2, then 3 and 4, share a distance.
        const float x = static_cast<float>((i + 1) / 2) * kRoleSpacing * (i % 2 ? -1.0f : 1.0f);
        button->setPosition(x, 0);
        button->setBasePos(button->getPosition());
        button->setName("role" + std::to_string(i));
        menu->addChild(button);
        // The outer frame starts as null; refreshBottom adds it once the bar has risen.
        roles.push_back({button, icon, nullptr});
    }

    roleBar->runAction(eng::Sequence::create({
        eng::MoveTo::create(0.9f, {viewSize.width / 2, kBarShownY}),
        eng::CallFunc::create([this] { refreshBottom(); }),
    }));
}

// Brings the cat and the bar in line with the store. It can be called any number of times, as it
// replaces what it built before, but the new choice must be stored first.
void MMContainer::refreshBottom() {
    const int chosen = chosenRole();
    // The cat is rebuilt only if its role differs, so a refresh for other reasons doesn't
    // interrupt its animation or its bubble.
    if (player && player->roleChoice != chosen) {
        player->removeFromParent();
        player = nullptr;
    }
    if (!player) addPlayer();

    for (size_t i = 0; i < roles.size(); ++i) {
        RoleRecord& record = roles[i];
        const int button = static_cast<int>(i);
        if (auto* picture = dynamic_cast<eng::Sprite*>(record.button->getPicture()))
            picture->setSpriteFrame(roleFrameName(button));
        const bool unlocked = isRoleUnlocked(button);
        record.icon->setVisible(unlocked);
        // The frame is dropped even if the role is unchanged, since the chosen and unchosen kinds
        // are different node types and can't be swapped in place.
        if (record.outerFrame) {
            record.outerFrame->removeFromParent();
            record.outerFrame = nullptr;
        }
        if (!unlocked) continue;
        // The size is read after the picture has taken its new frame, so the outer frame is
        // centred on what is now shown.
        eng::Node* picture = record.button->getPicture();
        const eng::Size size = picture->getContentSize();
        if (button == chosen) {
            record.outerFrame = CSNode::create(isTop ? "mainmenu/mm_roleborder_outer_2p.csb"
                                                     : "mainmenu/mm_roleborder_outer_1p.csb",
                                               "", true);
        } else {
            record.outerFrame =
                eng::Sprite::createWithSpriteFrameName("mm_btn_role_border_outer_unsel.png");
        }
        record.outerFrame->setPosition(size.width / 2, size.height / 2);
        picture->addChild(record.outerFrame, -1);
    }
}

MenuItemSpritePro* MMContainer::getRoleButton(int i) const {
    return i >= 0 && i < static_cast<int>(roles.size()) ? roles[static_cast<size_t>(i)].button
                                                        : nullptr;
}

// Null for an index out of range, and also for a locked role or before the first refresh, so
// callers must check the result.
eng::Node* MMContainer::getRoleFrame(int i) const {
    return i >= 0 && i < static_cast<int>(roles.size()) ? roles[static_cast<size_t>(i)].outerFrame
                                                        : nullptr;
}

void MMContainer::roleCB(eng::MenuItem* button) {
    const int i = button->getTag();
    const int id = roleIdOf(i);
    Global* global = Global::GetInstance();
    if (isRoleUnlocked(i)) {
        // Voices are numbered like the skins, from 1: button 1 on top has id 259 and plays
        // cat4.mp3.
        Utility::playSFX("cat" + std::to_string(id - 255) + ".mp3");
        if (i != chosenRole()) {
            // The store is written before the refresh, which reads the choice back from there. A
            // tap on the role already chosen only plays the voice.
            store().setSecureData(isTop ? ValueSystem::kRoleOfPlayer2 : ValueSystem::kRoleOfPlayer1,
                                  i);
            refreshBottom();
        }
    } else {
        global->showInGameLayer(kUnlockRoleDialog, id, isTop, "", "");
    }
    // Set for locked and unlocked roles alike, so the last side to touch its role bar is the one
    // remembered.
    global->nextRoleSide = isTop;
}

// --- the other buttons -------------------------------------------------------------------------

void MMContainer::backCB() {
    Utility::playSFX("btn.mp3");
    director().replaceScene(
        eng::TransitionFade::create(HelloWorld::kBackFadeSeconds, IntroScene::scene()));
}

void MMContainer::creditsCB() {
    Global::GetInstance()->showInGameLayer(kCreditsDialog, 0, isTop, "", "");
}

void MMContainer::settingsCB() {
    Global::GetInstance()->showInGameLayer(kSettingsDialog, 0, isTop, "", "");
}

void MMContainer::clearCB() {
    Global::GetInstance()->showInGameLayer(kClearDialog, 0, isTop, "", "");
}

void MMContainer::rankCB() {
    Utility::showLeaderboard(kLeaderboard);
}
