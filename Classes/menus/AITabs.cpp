/*
 * Builds the challenge pages from the stored cups and locks, and turns taps on them into games or
 * dialogs. addTabs makes every page anew, and addPage fixes each button's state in its name, which
 * gameCB later branches on. No button is updated in place: a change arrives as a notification and
 * rebuilds everything. All paging goes through gotoTab, which shows one page and stores its index;
 * a rebuild sets no page's visibility, so gotoTab has to follow it.
 */
#include "menus/AITabs.h"

#include <algorithm>
#include <cstdio>

#include "Controls/CSNode.h"
#include "Controls/MenuAdvance.h"
#include "Controls/MenuItemSpritePro.h"
#include "core/Global.h"
#include "core/NotificationNames.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/notify/NotificationCenter.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/store/Settings.h"
#include "menus/CenterMenu.h"
#include "persistence/Utility.h"
#include "persistence/ValueSystem.h"

namespace {

constexpr const char* kArrowFile = "mainmenu/mm_ai_arrow.csb";
constexpr const char* kCupFrame = "mm_ai_cup.png";
constexpr float kMenuMargin = 32;
constexpr float kCaptionScale = 2;
constexpr int kCaptionEffects = 4;
constexpr int kCaptionDepth = 8;
constexpr float kLockTextSize = 44;
constexpr float kLockTextSpacing = 6;
constexpr eng::Color4B kLockOutline{44, 44, 33, 240};
constexpr float kLockOutlineWidth = 5;
// Cup slots start at 1 and each level takes 16, of which the nine games use the first nine: level
// 0 has 1 to 9, level 1 has 17 to 25. Game 8 at level 2 is 1 + 32 + 8 = 41.
constexpr int kCupSlotBase = 1;
constexpr int kCupSlotsPerLevel = 16;

}  // namespace

AITabs* AITabs::create() {
    return eng::createInited(new AITabs());
}

// The observer's callback captures this, so it must be removed before the object is gone.
AITabs::~AITabs() {
    eng::NotificationCenter::getInstance().removeAllObservers(this);
}

bool AITabs::init() {
    eng::NotificationCenter::getInstance().addObserver(
        this, notification::kGameOrRoleChanged, [this](eng::Ref* o) { gameOrRoleChanged(o); });
    keys_ = eng::KeyboardListener::create();
    keys_->onKeyReleased = [this](int keyCode) {
        if (keyCode == eng::KeyCode::kLeft || keyCode == eng::KeyCode::kPageLeft)
            gotoTab(std::max(0, currentPage - 1));
        // The clamp matters here: gotoTab sends an index past the end to page 0, so without it the
        // right key on the last page would jump back to the first.
        if (keyCode == eng::KeyCode::kRight || keyCode == eng::KeyCode::kPageRight)
            gotoTab(std::min(kLevels - 1, currentPage + 1));
    };
    eng::Director::getInstance()->getEventDispatcher().addEventListenerWithSceneGraphPriority(keys_,
                                                                                              this);
    // Pages first: with none, gotoTab would treat any saved index as out of range and store 0 over
    // it.
    addTabs();
    gotoTab(eng::Settings::getInstance().getInt(kSavedPageKey, 0));
    return true;
}

// A slot outside the progress data counts as not won, so it is checked before the array is read.
bool AITabs::isCupWon(int level, int gameMacro) {
    const int slot = kCupSlotBase + kCupSlotsPerLevel * level + gameMacro;
    if (level < 0 || gameMacro < 0 || slot >= ValueSystem::kProgressSize) return false;
    return ValueSystem::GetInstance()->progressData[static_cast<size_t>(slot)] != 0;
}

bool AITabs::isLevelOpen(int level) {
    // Only the level directly below is checked. Level 2 needs the nine cups of level 1 and does
    // not look at level 0 again.
    if (level <= 0) return true;
    for (int g = 0; g < kGamesPerPage; ++g)
        if (!isCupWon(level - 1, g)) return false;
    return true;
}

void AITabs::addTabs() {
    removeAllChildren();
    // These are plain pointers to the children just removed, so they are dropped with them;
    // addPage and addArrows fill them again.
    tabPages.clear();
    nextArrow = previousArrow = nullptr;
    for (int level = 0; level < kLevels; ++level)
        addPage(level);
    addArrows();
}

void AITabs::addPage(int level) {
    char file[48];
    std::snprintf(file, sizeof file, "mainmenu/mm_ai_level%d.csb", level + 1);
    CSNode* page = CSNode::create(file, "", true);
    addChild(page);
    tabPages.push_back(page);

    MenuAdvance* menu = MenuAdvance::create();
    menu->setPosition(0, 0);
    menu->setHitMargin({-kMenuMargin, -kMenuMargin, kMenuMargin, kMenuMargin});
    // In the page file's own coordinates, where its caption placeholder is.
    eng::Node* holder = page->getDecorHolder() ? page->getDecorHolder() : page;
    holder->addChild(menu);

    char caption[32];
    std::snprintf(caption, sizeof caption, "mm_level_%d_sel", level + 1);
    auto* title = MenuItemSpritePro::create(
        eng::Sprite::createWithSpriteFrameName(Utility::genLanSpec(caption, "png")),
        [this](eng::MenuItem* b) { tabCB(b); });
    // The tag is the page index that tabCB hands to gotoTab.
    title->setTag(level);
    title->setScale(kCaptionScale);
    title->setBaseScale(kCaptionScale);
    eng::Node* root = page->getRootNode();
    if (eng::Node* place = root ? root->getChildByTag(kCaptionTag) : nullptr)
        title->setPosition(place->getPosition());
    title->setBasePos(title->getPosition());
    title->setEffectFlags(kCaptionEffects);
    title->setPressDepth(kCaptionDepth);
    title->setEnabled(false);
    // The caption's tag (0 to 2) equals that of a game button in the same menu, so getGameButton
    // tells them apart by this name.
    title->setName("caption");
    menu->addChild(title);

    const bool open = isLevelOpen(level);
    Global* global = Global::GetInstance();
    for (int g = 0; g < kGamesPerPage; ++g) {
        const std::string name = Global::chooseGameNameByGameMacro(g);
        const bool coming = CenterMenu::isComing(g);
        const bool unlocked = CenterMenu::isUnlocked(g);
        // The locked picture covers all three obstacles, but the text below is added only for a
        // locked or coming game. An unlocked game on a closed level therefore shows the locked
        // picture without words.
        const bool playable = unlocked && open && !coming;
        eng::Sprite* picture = eng::Sprite::createWithSpriteFrameName(
            "mm_game_" + name + (playable ? ".png" : "_locked.png"));
        auto* button = MenuItemSpritePro::create(picture, [this](eng::MenuItem* b) { gameCB(b); });
        button->setTag(g);
        // The order decides: a game that is not built is "coming" even if it is unlocked, and a
        // locked one is "locked" even on an open level. gameCB compares these exact strings.
        button->setName(coming      ? "coming"
                        : !unlocked ? "locked"
                        : open      ? "unlock"
                                    : "cantchallenge");
        const eng::Size size = picture->getContentSize();
        if (isCupWon(level, g)) {
            eng::Sprite* cup = eng::Sprite::createWithSpriteFrameName(kCupFrame);
            cup->setPosition(size.width / 2, size.height / 2);
            picture->addChild(cup);
            button->addTintNode(cup);
        }
        if (!unlocked || coming) {
            eng::Label* label = Global::genSysLabel(
                global->getString(coming ? "Common_Coming" : "Common_Unlock"), kLockTextSize);
            label->setLetterSpacing(kLockTextSpacing);
            label->enableOutline(kLockOutline, kLockOutlineWidth);
            label->setPosition(size.width / 2, size.height / 2);
            picture->addChild(label);
        }
        // Rows fill from the top left around the centre: game 0 lies at (-280, 300), game 4 at (0,
        // 0), game 5 at (280, 0) and game 8 at (280, -300).
        button->setPosition(static_cast<float>(g % 3) * kColumnStep - kColumnStep,
                            kRowStep - static_cast<float>(g / 3) * kRowStep);
        button->setBasePos(button->getPosition());
        menu->addChild(button);
    }
}

void AITabs::addArrows() {
    MenuAdvance* menu = MenuAdvance::create();
    menu->setPosition(0, 0);
    menu->setReachableByKeys(false);  // left and right page already
    addChild(menu);
    for (bool next : {true, false}) {
        CSNode* arrow = CSNode::create(kArrowFile, "", true);
        if (next) arrow->setFlippedX(true);
        auto* button = MenuItemSpritePro::create(arrow, [this](eng::MenuItem* b) { arrowCB(b); });
        button->setPosition(next ? kArrowX : -kArrowX, 0);
        button->setBasePos(button->getPosition());
        button->setName(next ? "next" : "previous");
        menu->addChild(button);
        (next ? nextArrow : previousArrow) = button;
    }
}

void AITabs::gotoTab(int index) {
    const int count = static_cast<int>(tabPages.size());
    // A stored index that no longer fits falls back to the first page, and the corrected value is
    // what gets stored below.
    if (index < 0 || index >= count) index = 0;
    currentPage = index;
    if (previousArrow) previousArrow->setVisible(index != 0);
    if (nextArrow) nextArrow->setVisible(index != count - 1);
    for (int i = 0; i < count; ++i)
        tabPages[static_cast<size_t>(i)]->setVisible(i == index);
    eng::Settings::getInstance().setInt(kSavedPageKey, index);
}

void AITabs::arrowCB(eng::MenuItem* button) {
    if (button == previousArrow) {
        gotoTab(std::max(0, currentPage - 1));
    } else {
        gotoTab(std::min(static_cast<int>(tabPages.size()) - 1, currentPage + 1));
    }
    Utility::playSFX("change.mp3");
}

void AITabs::tabCB(eng::MenuItem* button) {
    gotoTab(button->getTag());
}

// The button carries only the game; the level is currentPage, which matches because only the shown
// page is visible.
void AITabs::gameCB(eng::MenuItem* button) {
    const int g = button->getTag();
    Global* global = Global::GetInstance();
    Utility::playSFX("btn.mp3");
    if (button->getName() == "unlock") {
        global->startGame(g, currentPage, false);
    } else if (button->getName() == "locked") {
        global->showInGameLayer(kUnlockGameDialog, g, false, "", "");
    } else if (button->getName() == "coming") {
        eng::log("challenge: %s comes in a later version; it cannot be played yet",
                 Global::chooseGameNameByGameMacro(g).c_str());
        Utility::playSFX("error.mp3");
    } else {
        global->showInGameLayer(kCannotChallengeDialog, 0, false, "", "");
    }
}

void AITabs::gameOrRoleChanged(eng::Ref* object) {
    auto* node = dynamic_cast<eng::Node*>(object);
    // The cast gives null for a null object or one that is not a node, so only a node named "game"
    // causes a rebuild. gotoTab stored the shown page on every turn, so reading it back keeps the
    // player where they were.
    if (!node || node->getName() != "game") return;
    addTabs();
    gotoTab(eng::Settings::getInstance().getInt(kSavedPageKey, 0));
}

MenuItemSpritePro* AITabs::getGameButton(int level, int gameMacro) const {
    if (level < 0 || level >= static_cast<int>(tabPages.size())) return nullptr;
    CSNode* page = tabPages[static_cast<size_t>(level)];
    // Must pick the same parent as addPage did, or the menu is not found. Hidden pages are
    // searched too.
    eng::Node* holder = page->getDecorHolder() ? page->getDecorHolder() : page;
    for (eng::Node* child : holder->getChildren())
        if (auto* menu = dynamic_cast<MenuAdvance*>(child))
            for (eng::Node* item : menu->getChildren())
                if (item->getName() != "caption" && item->getTag() == gameMacro)
                    return dynamic_cast<MenuItemSpritePro*>(item);
    return nullptr;
}
