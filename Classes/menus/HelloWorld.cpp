/*
 * Builds and runs the main menu layer. update() is a frame counter that hands each number to
 * runStage(), which does one step of the setup when the number matches. The sheets have to be
 * loaded first, because the carousel makes its sprites from frame names. The carousel, the tabs
 * and the side containers are null until their stage has run, and singleMode decides which of them
 * stay null, so the handlers test them before use. News of unlocked games and roles and of a wiped
 * record comes through the notification center and is passed to the pieces already built.
 */
#include "menus/HelloWorld.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Controls/CSNode.h"
#include "Controls/MenuItemSpritePro.h"
#include "core/BaseScene.h"
#include "core/Global.h"
#include "core/NotificationNames.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/director/Transition.h"
#include "engine/menu/MenuFocus.h"
#include "engine/notify/NotificationCenter.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/scene/Layer.h"
#include "engine/store/Settings.h"
#include "games/GameList.h"
#include "menus/AITabs.h"
#include "menus/CenterMenu.h"
#include "menus/IntroScene.h"
#include "menus/MMContainer.h"
#include "persistence/Utility.h"
#include "persistence/ValueSystem.h"
#include "services/TevroRate.h"

namespace {

constexpr eng::Color4B kColours[] = {
    {0, 169, 224, 255},
    {233, 118, 21, 255},
    {23, 84, 154, 255},
};
// Must match the length of kColours: cycleColour() takes its index modulo this number.
constexpr int kColourCount = 3;
constexpr int kCloudSpeed = 90;
constexpr eng::Size kCloudSize{1536, 700};
constexpr int kCloudCount = 3;
constexpr float kCarouselScale = 2;
constexpr float kCoverFadeSeconds = 0.3f;
constexpr float kTabsBelowMiddle = 60;
constexpr float kTabsHeightShare = 0.63f;
constexpr float kTabsWidth = 1120;
constexpr float kTabsMargin = 24;
// The lock label on a carousel picture.
constexpr float kLockTextSize = 44;
constexpr float kLockTextSpacing = 6;
constexpr eng::Color4B kLockOutline{44, 44, 33, 240};
constexpr float kLockOutlineWidth = 5;
constexpr int kOverlayZOrder = 100;
constexpr float kTopStarRise = 10;

eng::Director& director() {
    return *eng::Director::getInstance();
}

// The stages in the order they come; their index counts their runs.
constexpr int kStages[] = {HelloWorld::kSheetStage,  HelloWorld::kCloudStage,
                           HelloWorld::kCentreStage, HelloWorld::kSideStage,
                           HelloWorld::kBubbleStage, HelloWorld::kMusicStage};

}  // namespace

// The scene comes back even when the layer could not be created; it is then a BaseScene without a
// menu.
eng::Scene* HelloWorld::createScene() {
    BaseScene* scene = BaseScene::create();
    if (HelloWorld* layer = create()) scene->addChild(layer);
    return scene;
}

HelloWorld* HelloWorld::create() {
    return eng::createInited(new HelloWorld());
}

HelloWorld::~HelloWorld() = default;

bool HelloWorld::init() {
    if (!BaseGame::init()) return false;
    // addSides() is the one place here that shows the layer again, so a change that skips that
    // stage leaves the menu invisible.
    setVisible(false);
    setBgColor(kColours[0], false);
    eng::NotificationCenter::getInstance().addObserver(
        this, notification::kGameOrRoleChanged, [this](eng::Ref* o) { gameOrRoleChanged(o); });
    scheduleUpdate();
    // Keys start on what the mode is about: the carousel's game, or the shown level's first.
    eng::MenuFocus::attachTo(this)->setDefault([this](bool) -> eng::Node* {
        if (carousel) return carousel;
        return tabs ? tabs->getGameButton(tabs->getCurrentPage(), 0) : nullptr;
    });
    return true;
}

void HelloWorld::onEnter() {
    BaseGame::onEnter();
    Global* global = Global::GetInstance();
    ++global->mainMenuVisits;
    const int every = eng::Settings::getInstance().getInt(kIntersCountKey, kDefaultIntersCount);
    // The comparison is strict and the counter restarts at 0: with the default of 2 the visits
    // count 1, 2, 3 and the third asks for the ad. The settings window in IngameLayer raises the
    // same counter, so opening it brings the next ad closer.
    if (global->mainMenuVisits > every) {
        global->showInters();
        global->mainMenuVisits = 0;
    }
    TevroRate::getInstance()->addEvent();
}

void HelloWorld::onExit() {
    BaseGame::onExit();
    eng::SpriteFrameCache::getInstance().removeSpriteFramesFromFile(kSheet);
    eng::SpriteFrameCache::getInstance().removeSpriteFramesFromFile(kSideSheet);
}

// Looks the number up in kStages, whose order matches stageRuns_; a number that is not a stage
// gives 0. stageRuns_ has six places, so a seventh stage needs a larger array.
int HelloWorld::timesRan(int stageNumber) const {
    for (size_t i = 0; i < std::size(kStages); ++i)
        if (kStages[i] == stageNumber) return stageRuns_[i];
    return 0;
}

// --- the build-up ------------------------------------------------------------------------------

void HelloWorld::update(float dt) {
    BaseGame::update(dt);
    runStage(stage);
    ++stage;
    // When frame 100 is done, 101 becomes 50. The number to return to has to stay above the last
    // stage, 40, or that stage would run again.
    if (stage > kStageWrapAbove) stage = kStageWrapTo;
    cycleColour(dt);
}

void HelloWorld::runStage(int number) {
    for (size_t i = 0; i < std::size(kStages); ++i)
        if (kStages[i] == number) ++stageRuns_[i];
    switch (number) {
        case kSheetStage:
            eng::SpriteFrameCache::getInstance().addSpriteFramesWithFile(kSheet);
            eng::SpriteFrameCache::getInstance().addSpriteFramesWithFile(kSideSheet);
            break;
        case kCloudStage:
            addParallelBg(kCloudPicture, kCloudSpeed, kCloudSize, kCloudCount, {0, 0}, false);
            break;
        case kCentreStage:
            addCentre();
            break;
        case kSideStage:
            addSides();
            break;
        case kBubbleStage:
            showFirstRunBubbles();
            break;
        case kMusicStage:
            Utility::playBMG("bgm/mainmenu.mp3", true);
            break;
        default:
            break;
    }
}

void HelloWorld::addCentre() {
    if (Global::GetInstance()->singleMode) {
        addTabs();
    } else {
        addCarousel();
    }
}

// A window 1080 wide gives a scale of (1080 - 24) / 1120, about 0.94; from a width of 1144 upwards
// it stays at 1.
void HelloWorld::addTabs() {
    const eng::Size win = director().getWinSize();
    tabs = AITabs::create();
    tabs->setPosition(win.width / 2, win.height * kTabsHeightShare - kTabsBelowMiddle);
    // The pages and their arrows are 1120 wide; a narrow phone gets them smaller.
    tabs->setScale(std::min(1.0f, (win.width - kTabsMargin) / kTabsWidth));
    addChild(tabs, kTabsZOrder);
}

// Makes one sprite per game macro, from 0 up to and including the random entry, and hands the list
// to CenterMenu. Each sprite carries its macro as the tag and its frame name, without the ending,
// as the name.
void HelloWorld::addCarousel() {
    Global* global = Global::GetInstance();
    eng::SpriteFrameCache& frames = eng::SpriteFrameCache::getInstance();
    std::vector<eng::Node*> items;
    std::string coming;
    for (int macro = 0; macro <= Global::kRandomMacro; ++macro) {
        const std::string name = "mm_game_" + Global::chooseGameNameByGameMacro(macro);
        eng::Sprite* item = eng::Sprite::createWithSpriteFrameName(name + ".png");
        item->setTag(macro);
        item->setName(name);
        const bool notBuilt = CenterMenu::isComing(macro);
        if (notBuilt) coming += " " + Global::chooseGameNameByGameMacro(macro);
        // The overlay goes on wherever the sheet has a locked picture; this loop does not ask
        // whether the game is already unlocked. Overlay and label share one tag on different
        // levels: the overlay under the item, the label under the overlay.
        if (frames.hasSpriteFrame(name + "_locked.png")) {
            eng::Sprite* overlay = eng::Sprite::createWithSpriteFrameName(name + "_locked.png");
            const eng::Size size = item->getContentSize();
            overlay->setPosition(size.width / 2, size.height / 2);
            item->addChild(overlay, kOverlayZOrder, CenterMenu::kOverlayTag);
            eng::Label* label = Global::genSysLabel(
                global->getString(notBuilt ? "Common_Coming" : "Common_Unlock"), kLockTextSize);
            label->setLetterSpacing(kLockTextSpacing);
            label->enableOutline(kLockOutline, kLockOutlineWidth);
            const eng::Size lockSize = overlay->getContentSize();
            label->setPosition(lockSize.width / 2, lockSize.height / 2);
            overlay->addChild(label, kOverlayZOrder, CenterMenu::kOverlayTag);
        }
        items.push_back(item);
    }
    if (!coming.empty())
        eng::log("main menu: not in this build yet, shown locked:%s", coming.c_str());

    carousel = CenterMenu::create(items, kCarouselScale);
    if (!carousel) return;
    const eng::Size win = director().getWinSize();
    carousel->setPosition(win.width / 2, win.height / 2);
    carousel->setScale(Utility::getPhoneXScale());
    addChild(carousel, kCarouselZOrder);
    carousel->refreshItem(false);
}

void HelloWorld::addSides() {
    if (!Global::GetInstance()->singleMode) {
        topContainer = MMContainer::create(true, this);
        addChild(topContainer, kSideZOrder);
    }
    bottomContainer = MMContainer::create(false, this);
    addChild(bottomContainer, kSideZOrder);
    if (Global::GetInstance()->singleMode) bottomContainer->setPositionY(-kSingleModeDrop);

    const eng::Size win = director().getWinSize();
    // The black cover is in place before the layer is shown, so the menu appears out of black; the
    // cover fades for 0.3 seconds and then removes itself.
    eng::LayerColor* cover = eng::LayerColor::create({0, 0, 0, 255}, win.width, win.height);
    addChild(cover, kCoverZOrder);
    cover->runAction(eng::Sequence::create(
        {eng::FadeOut::create(kCoverFadeSeconds), eng::RemoveSelf::create()}));
    setVisible(true);
}

void HelloWorld::showFirstRunBubbles() {
    eng::Settings& settings = eng::Settings::getInstance();
    // A missing key reads as false, which marks the first run. It is written and flushed below, so
    // later menus find true and skip the bubbles.
    if (!settings.getBool(kFirstRunKey, false)) {
        for (MMContainer* side : {bottomContainer, topContainer})
            if (side) side->showBubble();
    }
    settings.setBool(kFirstRunKey, true);
    settings.flush();
}

void HelloWorld::cycleColour(float dt) {
    // The timer restarts at 0 and drops the time beyond six seconds, so a colour lasts slightly
    // longer than that. The index goes 0, 1, 2 and back to 0.
    if (colourTimer + dt > kColourSeconds) {
        colourTimer = 0;
        colourIndex = (colourIndex + 1) % kColourCount;
        setBgColor(kColours[colourIndex], true);
    } else {
        colourTimer += dt;
    }
}

// --- keys and news -----------------------------------------------------------------------------

void HelloWorld::onKeyReleased(int keyCode) {
    // A press that comes while a scene change is already waiting is dropped, so it cannot start a
    // second one.
    if (keyCode != eng::KeyCode::kBack || director().hasPendingScene()) return;
    // Both modes lead back to the intro, as the back button does.
    if (bottomContainer) {
        bottomContainer->backCB();
    } else {
        // The sides do not exist before their stage; until then the menu changes the scene itself.
        director().replaceScene(eng::TransitionFade::create(kBackFadeSeconds, IntroScene::scene()));
    }
}

// The news travels as a node: its name says what changed and, for a role, its tag holds the role
// id, as IngameLayer::unlockCB() fills them in. Objects that are not nodes and other names are
// ignored.
void HelloWorld::gameOrRoleChanged(eng::Ref* object) {
    auto* node = dynamic_cast<eng::Node*>(object);
    if (!node) return;
    if (node->getName() == "game") {
        onGameUnlocked();
    } else if (node->getName() == "role") {
        onRoleUnlocked(node->getTag());
    } else if (node->getName() == "clear") {
        onRecordCleared();
    }
}

void HelloWorld::onGameUnlocked() {
    Utility::playSFX("unlock.mp3");
    // The tabs rebuild themselves; only the carousel has overlays to fade.
    if (carousel) carousel->refreshItem(true);
    for (MMContainer* side : {bottomContainer, topContainer})
        if (side && side->getTitleLabel()) side->getTitleLabel()->setName("");
    const eng::Size win = director().getWinSize();
    if (bottomContainer) bottomContainer->showParticleAt({win.width / 2, win.height / 2});
}

// Role ids alternate between the two sides, and k is the place within a side. Role 259, taken as a
// top role, gives (259 - 257) / 2 = 1; role 260, taken as a bottom one, gives (260 - 256) / 2 = 2.
// The place, not the id, is stored as that player's role.
void HelloWorld::onRoleUnlocked(int roleId) {
    if (roleId < 0) return;
    Utility::playSFX("cat" + std::to_string(roleId - 255) + ".mp3");
    const bool top = (roleId - MMContainer::kFirstRoleId) % 2 != 0;
    const int k = top ? (roleId - 257) / 2 : (roleId - 256) / 2;
    // Stored before the side is tested, so the choice is kept even when that side does not exist.
    ValueSystem::GetInstance()->setSecureData(
        top ? ValueSystem::kRoleOfPlayer2 : ValueSystem::kRoleOfPlayer1, k);
    MMContainer* side = top ? topContainer : bottomContainer;
    if (!side || !side->getRoleBar()) return;
    side->refreshBottom();
    eng::Node* bar = side->getRoleBar();
    // Places spread out from the middle of the bar, odd ones to the left: k = 0 gives 0, 1 one
    // spacing left, 2 one right, 3 two left. The integer division of k + 1 makes these pairs.
    int x = static_cast<int>(static_cast<float>((k + 1) / 2) * MMContainer::kRoleSpacing *
                             bar->getScale());
    if (k % 2) x = -x;
    side->showParticleAt({bar->getPositionX() + static_cast<float>(x),
                          bar->getPositionY() + (top ? kTopStarRise : 0)});
}

// Puts a fresh node for 0 into each side that has a wins holder. The old children go first, or the
// zero would join them.
void HelloWorld::onRecordCleared() {
    for (MMContainer* side : {bottomContainer, topContainer}) {
        if (!side || !side->getWinsHolder()) continue;
        side->getWinsHolder()->removeAllChildren();
        side->getWinsHolder()->addChild(MMContainer::genLabelNode(0));
    }
}
