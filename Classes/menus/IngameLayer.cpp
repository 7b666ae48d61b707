/*
 * Shows the windows that open over another screen: settings, unlock offers, free credits,
 * questions and messages. A table row per kind says which frame, texts and buttons it has; the
 * constructor takes over touches and the back key, and buildContent() fills the window a moment
 * later, guided by placeholders in the frame file. Button callbacks change the stored credits,
 * settings or record, post news for other screens and close through backCB(). Windows are counted
 * in Global's openDialogs from constructor to destructor, and that count switches the banner on
 * and off.
 */
#include "menus/IngameLayer.h"

#include <algorithm>

#include "Controls/CSNode.h"
#include "Controls/MenuAdvance.h"
#include "Controls/MenuItemCheckBox.h"
#include "Controls/MenuItemSpritePro.h"
#include "core/BuildSettings.h"
#include "core/Global.h"
#include "core/NotificationNames.h"
#include "engine/actions/Actions.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/notify/NotificationCenter.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/store/Settings.h"
#include "match/SideContainer.h"
#include "persistence/Utility.h"
#include "persistence/ValueSystem.h"
#include "services/AdMediation.h"
#include "services/WheelLayer.h"
#include "services/WheelManager.h"

namespace {

constexpr const char* kDialogFrame = "mainmenu/mm_border_dialog.csb";
constexpr const char* kUnlockFrame = "mainmenu/mm_border_unlock.csb";
constexpr const char* kAboutFrame = "intro/intro_border_dialog.csb";
constexpr const char* kCloseFrame = "mm_btn_close.png";
constexpr const char* kOkFrame = "mm_btn_ok.png";
constexpr const char* kNoFrame = "mm_btn_no.png";
constexpr const char* kYesFrame = "mm_btn_yes.png";
constexpr const char* kClickSound = "btn.mp3";

constexpr float kBuildDelay = 0.04f;
constexpr float kVideoRebuildDelay = 0.1f;
constexpr float kOpenScale = 0.8f;
constexpr float kOpenSeconds = 0.2f;
constexpr uint8_t kDimFrom = 30;
constexpr uint8_t kDimTo = 200;
constexpr float kDimSeconds = 0.14f;
constexpr float kCloseScale = 2;
constexpr float kTitleSize = 64;
constexpr float kTitleSpacing = 12;
constexpr eng::Color4B kTitleOutline{0, 0, 0, 60};
constexpr float kTitleOutlineWidth = 8;
constexpr float kContentSizeChinese = 54;
constexpr float kContentSizeOther = 49;
constexpr float kContentLineHeight = 94;
constexpr float kContentWidth = 880;  // wraps inside the frame
constexpr eng::Color4B kInk{144, 150, 121, 255};
constexpr float kCreditsSize = 50;
constexpr float kCreditsLeft = 300;
constexpr float kCreditsRight = 290;
constexpr float kPictureScale = 1.8f;
constexpr float kButtonScale = 1.8f;
constexpr eng::Vec2 kPairOffset{240, 60};
// Settings.
constexpr float kSwitchScale = 2;
constexpr eng::Vec2 kSfxLabelAt{-450, 140};
constexpr eng::Vec2 kMusicLabelAt{-450, 320};
constexpr eng::Vec2 kSfxSwitchAt{128, 140};
constexpr eng::Vec2 kMusicSwitchAt{128, 320};
constexpr eng::Vec2 kPrivacyAt{0, -300};
constexpr eng::Color4B kPrivacyColor{255, 127, 0, 255};
constexpr const char* kSfxKey = "UD_SFX";
constexpr const char* kMusicKey = "UD_BMG";
constexpr float kMusicVolumeOn = 0.3f;
// The unlock offer.
constexpr float kPriceAbove = 136;
constexpr float kOfferSide = 240;
constexpr float kPulseScale = 2.02f;
constexpr float kPulseSeconds = 0.6f;
constexpr float kRaise = 160;
// Free credits.
constexpr float kWheelScale = 2;
constexpr eng::Vec2 kWheelAt{0, -180};
constexpr int kWheelZOrder = 100;
constexpr eng::Vec2 kVideoAt{0, 60};
constexpr float kVideoScale = 2;
constexpr eng::Color4B kRewardColor{255, 247, 21, 255};
constexpr eng::Color4B kRewardOutline{167, 92, 55, 240};
constexpr float kRewardOutlineWidth = 3;

eng::Director& director() {
    return *eng::Director::getInstance();
}

Global* global() {
    return Global::GetInstance();
}

// Names the button after its picture. btnCB() tells yes from no by that name and several table
// rows find their starting button by it, so a renamed picture must still fit both.
MenuItemSpritePro* spriteButton(const std::string& frame, float scale,
                                const eng::MenuItem::Callback& callback) {
    MenuItemSpritePro* button =
        MenuItemSpritePro::create(eng::Sprite::createWithSpriteFrameName(frame), callback);
    button->setScale(scale);
    button->setBaseScale(scale);
    button->setName(frame);
    return button;
}

constexpr int kWheelEntryMenuTag = 101;  // the lucky wheel entry's button menu

// Searches depth first below the given node, which is not tested itself. The first match wins, so
// a name used twice in a window hides the later node; null means no match.
eng::Node* findByName(const eng::Node* from, const std::string& name) {
    for (eng::Node* child : from->getChildren()) {
        if (child->getName() == name) return child;
        if (eng::Node* found = findByName(child, name)) return found;
    }
    return nullptr;
}

MenuAdvance* quietMenu() {
    MenuAdvance* menu = MenuAdvance::create();
    menu->setClickSound("");
    menu->setPosition(0, 0);
    return menu;
}

eng::Label* inkLabel(const std::string& text, float size) {
    eng::Label* label = Global::genSysLabel(text, size);
    label->setTextColor(kInk);
    return label;
}

}  // namespace

// One window kind: what it is built from.
struct IngameLayer::KindRow {
    int kind;
    const char* frameFile;   // null: no frame (the wheel's host)
    eng::Size halfSize;      // zero: the whole window (touches outside do not close it)
    const char* titleKey;    // null: the handed-in title
    const char* contentKey;  // null: the handed-in text, "" none
    bool hasPicture;
    // Picture names in order from the left. addButtons() spreads only a pair, so three in a row
    // would land on the same spot.
    std::vector<const char*> buttons;
    bool hasClose;
    // The button keys start on: what a player most likely wants, or a question's safe answer
    // (null: the lucky wheel's entry, the free gift).
    const char* keysStart;
};

// Searches a table that is built on the first call and then stays put, so the returned pointer
// remains good for the whole run. Null means the kind is unknown.
const IngameLayer::KindRow* IngameLayer::rowOf(int kind) {
    static const KindRow kRows[] = {
        {kCannotChallenge,
         kDialogFrame,
         {550, 500},
         "Title_AICantChallenge",
         "Content_AICantChallenge",
         false,
         {kOkFrame},
         true,
         kOkFrame},
        {kUnlockGame, kUnlockFrame, {550, 650}, "Title_UnlockGame", "", true, {}, true, "unlock"},
        {kUnlockRole, kUnlockFrame, {550, 650}, "Title_UnlockRole", "", true, {}, true, "unlock"},
        {kSettings, kDialogFrame, {550, 500}, "Title_Settings", "", false, {}, true, "sfx"},
        {kFreeCredits, kDialogFrame, {550, 500}, "Title_FreeCredits", "", false, {}, true, nullptr},
        {kNotEnoughCredits,
         kDialogFrame,
         {},
         "Title_NotEnoughCredits",
         "Content_NotEnoughCredits",
         false,
         {kNoFrame, kYesFrame},
         false,
         kYesFrame},
        {kWheel, nullptr, {}, "", "", false, {}, false, "gift"},
        {kMessage, kDialogFrame, {550, 500}, nullptr, nullptr, false, {kOkFrame}, true, kOkFrame},
        {kClearRecord,
         kDialogFrame,
         {},
         "Title_Clear",
         "Content_Clear",
         false,
         {kNoFrame, kYesFrame},
         false,
         kNoFrame},  // the record stays unless asked twice
        {kAbout, kAboutFrame, {550, 800}, nullptr, nullptr, false, {}, true, kCloseFrame},
    };
    for (const KindRow& row : kRows)
        if (row.kind == kind) return &row;
    return nullptr;
}

bool IngameLayer::isKind(int kind) {
    return rowOf(kind) != nullptr;
}

// An unknown kind ends here before a window is constructed, so the count of open windows is not
// touched. Title and text are taken together: without a text the title is dropped too.
IngameLayer* IngameLayer::create(int kind, int value, bool side, const std::string& title,
                                 const std::string& text) {
    if (!isKind(kind)) {
        eng::log("dialog: there is no window of kind %d", kind);
        return nullptr;
    }
    auto* layer = new IngameLayer(kind, value, side);
    if (!text.empty()) {
        layer->title = title;
        layer->text = text;
    }
    return eng::createInited(layer);
}

IngameLayer::IngameLayer(int kindToShow, int valueOfKind, bool sideFacing)
    : kind(kindToShow), value(valueOfKind), side(sideFacing) {
    // A kind without a size of its own gets the full window as its half size. In a window 1080
    // wide that reaches from -540 to 1620, so a touch on the screen never counts as outside.
    halfSize = director().getWinSize();
    if (const KindRow* row = rowOf(kind); row && row->halfSize.width > 0) halfSize = row->halfSize;

    eng::EventDispatcher& input = director().getEventDispatcher();
    touches_ = eng::TouchOneByOneListener::create();
    // Touches are claimed when they begin and swallowed, so the screens underneath do not get
    // them; whether to close is decided when the touch ends.
    touches_->setSwallowTouches(true);
    touches_->onTouchBegan = [](eng::Touch*) { return true; };
    touches_->onTouchEnded = [this](eng::Touch* touch) { onTouchEnded(touch); };
    input.addEventListenerWithSceneGraphPriority(touches_, this);
    // Taken from the screens below: one press closes this window and nothing under it.
    keys_.listen(this, nullptr, [this](int keyCode) {
        if (keyCode == eng::KeyCode::kBack && kind != kWheel) backCB();
    });

    eng::NotificationCenter& news = eng::NotificationCenter::getInstance();
    // Windows of every kind subscribe, even those without a credits line or a video button; the
    // handlers sort that out themselves.
    news.addObserver(this, notification::kCredit, [this](eng::Ref* o) { creditChanged(o); });
    news.addObserver(this, notification::kVideoChanged, [this](eng::Ref* o) { videoChange(o); });

    Global* g = global();
    // Only the step from 0 to 1 shows the banner; a window opened over another one just raises the
    // count.
    if (g->openDialogs == 0) Utility::showBanner(true);
    ++g->openDialogs;

    // The dialog pictures are their own small sheet, kept once loaded: a window may open over
    // any screen (the about window over the intro), whatever that screen has loaded.
    eng::SpriteFrameCache::getInstance().addSpriteFramesWithFile(kSheet);
    // create() returns before there is any content, so methods that can be called in between have
    // to cope with a missing frame.
    scheduleOnce([this](float) { buildContent(); }, kBuildDelay, "IngameLayer.buildContent");
}

IngameLayer::~IngameLayer() {
    eng::NotificationCenter::getInstance().removeAllObservers(this);
    if (!Global::hasInstance()) return;  // the program is ending
    Global* g = global();
    --g->openDialogs;
    if (g->openDialogs == 0) Utility::showBanner(false);
    // Brings a count that fell below zero back to 0; otherwise the next window would not meet the
    // 0 that makes it show the banner.
    g->openDialogs = std::max(0, g->openDialogs);
}

// Full-window kinds keep their size unscaled, so a small layer scale cannot open a border where a
// touch would close them. Framed kinds shrink with the layer: {550, 500} at a scale of 0.8 becomes
// {440, 400}.
eng::Size IngameLayer::getHalfSize() const {
    // The frame is drawn at the layer's scale; so is the part of the window it covers.
    const float scale = getScale();
    const eng::Size win = director().getWinSize();
    if (halfSize.width >= win.width && halfSize.height >= win.height) return halfSize;
    return {halfSize.width * scale, halfSize.height * scale};
}

// Judged by where the finger lifts, not where it came down; a point exactly on the edge is still
// inside. In a window 1080 wide with a half width of 440, x below 100 or above 980 closes it.
void IngameLayer::onTouchEnded(eng::Touch* touch) {
    const eng::Size win = director().getWinSize();
    const eng::Size half = getHalfSize();
    const eng::Vec2 at = touch->getLocation();
    const bool outside = at.x < win.width / 2 - half.width || at.x > win.width / 2 + half.width ||
                         at.y < win.height / 2 - half.height || at.y > win.height / 2 + half.height;
    if (outside) backCB();
}

void IngameLayer::onKeyReleased(int) {
    // The window's own key listener answers (and keeps the key from the screens below).
}

// Shared exit for the close button, the back key, outside touches and answered questions. closing_
// makes a second call do nothing, and a window that has no parent is left alone.
void IngameLayer::backCB() {
    if (closing_ || !getParent()) return;
    closing_ = true;
    Utility::playSFX(kClickSound);
    // removeFromParent() may drop the last reference while this method is still running; the extra
    // one holds the object until the end. After that the window may be gone, so callers must make
    // backCB() their last step.
    eng::RefPtr<IngameLayer> keepAlive(this);
    removeFromParent();
}

eng::Node* IngameLayer::keysStartOn() const {
    const KindRow* row = rowOf(kind);
    if (row && row->keysStart) return findByName(this, row->keysStart);
    // The lucky wheel's entry, else the reward video.
    if (eng::Node* holder = frameNode ? onFrame() : nullptr)
        for (eng::Node* child : holder->getChildren())
            if (eng::Node* entry = child->getChildByTag(kWheelEntryMenuTag))
                if (!entry->getChildren().empty()) return entry->getChildren().front();
    return videoMenu && !videoMenu->getChildren().empty() ? videoMenu->getChildren().front()
                                                          : nullptr;
}

// Opens the next window facing the same player as this one. The value is passed as 0, so this
// suits only kinds that do not name a game or a role.
void IngameLayer::openFollowUp(int followKind, const std::string& followTitle,
                               const std::string& followText) const {
    global()->showInGameLayer(followKind, 0, side, followTitle, followText);
}

// --- building ----------------------------------------------------------------------------------

eng::Node* IngameLayer::onFrame() const {
    // Things stand in the frame file's own coordinates (the animation's origin at the window's
    // middle), where its placeholders are; the frame node's box is centred on that origin.
    eng::Node* holder = frameNode ? frameNode->getDecorHolder() : nullptr;
    return holder ? holder : frameNode;
}

// Looks only among the direct children of the frame file's root. Null means the frame is not built
// or has no such mark; the builders then skip the part or leave it at its default place.
eng::Node* IngameLayer::placeholder(int tag) const {
    if (!frameNode || !frameNode->getRootNode()) return nullptr;
    return frameNode->getRootNode()->getChildByTag(tag);
}

// The order matters: the frame and mainMenu come first because the add methods hang their nodes on
// them, and addButtons() has to run before addSettingsSwitches(), which reuses its menu.
void IngameLayer::buildContent() {
    setScale(Utility::getPhoneXScale());
    // The pointer can be followed without a test because create() turns away kinds that have no
    // row.
    const KindRow& row = *rowOf(kind);
    SideContainer* facing = getFacingSide();
    eng::MenuFocus::attachTo(this)->setDefault([this](bool) { return keysStartOn(); });
    // The wheel brings its own layer and its row has a null frame file, so this branch must return
    // before the frame is created.
    if (kind == kWheel) {
        facing->addChild(WheelLayer::create());
        return;
    }
    const eng::Size win = director().getWinSize();
    frameNode = CSNode::create(row.frameFile, "", true);
    frameNode->setPosition(win.width / 2, win.height / 2);
    facing->addChild(frameNode, 0, kFrameTag);
    frameNode->setScale(kOpenScale);
    frameNode->runAction(eng::EaseBackOut::create(eng::ScaleTo::create(kOpenSeconds, 1)));

    mainMenu = quietMenu();
    onFrame()->addChild(mainMenu);
    if (row.hasClose) addCloseButton(row);
    addDim();
    addTexts(row);
    addCreditsLine();
    if (row.hasPicture) addPicture(row);
    addButtons(row);
    if (kind == kSettings) addSettingsSwitches();
    if (kind == kUnlockGame || kind == kUnlockRole) addUnlockOffer();
    if (kind == kFreeCredits) addFreeCreditsExtras();
}

void IngameLayer::addCloseButton(const KindRow&) {
    MenuItemSpritePro* close =
        spriteButton(kCloseFrame, kCloseScale, [this](eng::MenuItem*) { backCB(); });
    if (eng::Node* at = placeholder(kCloseTag)) close->setPosition(at->getPosition());
    // Copies the present position, so it has to come after setPosition(); the other buttons follow
    // the same order.
    close->setBasePos(close->getPosition());
    mainMenu->addChild(close);
}

// Three windows wide and high, set back by one and a half: for a width of 1080 it spans -1620 to
// 1620, which leaves spare cover when the layer is scaled down. The tag doubles as the z order, so
// a changed tag also moves the dim among its siblings.
void IngameLayer::addDim() {
    const eng::Size win = director().getWinSize();
    eng::LayerColor* dim =
        eng::LayerColor::create({0, 0, 0, kDimFrom}, 3 * win.width, 3 * win.height);
    dim->setPosition(-1.5f * win.width, -1.5f * win.height);
    addChild(dim, kDimTag, kDimTag);
    dim->runAction(eng::FadeTo::create(kDimSeconds, kDimTo));
}

void IngameLayer::addTexts(const KindRow& row) {
    Global* g = global();
    const std::string shownTitle = row.titleKey ? g->getString(row.titleKey) : title;
    // The null test has to come before the look at the first character. That look lets an empty
    // key give no text without asking getString() for it.
    const std::string shownText =
        row.contentKey ? (*row.contentKey ? g->getString(row.contentKey) : "") : text;
    if (!shownTitle.empty()) {
        eng::Label* label = Global::genSysLabel(shownTitle, kTitleSize);
        label->setLetterSpacing(kTitleSpacing);
        label->enableOutline(kTitleOutline, kTitleOutlineWidth);
        if (eng::Node* at = placeholder(kTitleTag)) label->setPosition(at->getPosition());
        onFrame()->addChild(label, 1, kTitleTag);
    }
    if (!shownText.empty()) {
        eng::Label* label = Global::genSysLabel(
            shownText, Utility::isChinese() ? kContentSizeChinese : kContentSizeOther,
            {kContentWidth, 0});
        label->setLineHeight(kContentLineHeight);
        label->setTextColor(kInk);
        label->setPosition(0, 0);
        onFrame()->addChild(label, 1);
    }
}

// A frame without a credits mark gets no line; creditsLabel then stays null, which creditChanged()
// allows for.
void IngameLayer::addCreditsLine() {
    eng::Node* at = placeholder(kCreditsTag);
    if (!at) return;
    const eng::Vec2 line = at->getPosition();
    eng::Label* name =
        Global::genSysLabel(global()->getString("Common_CurrentCredits"), kCreditsSize);
    name->setAnchorPoint({0, 0.5f});
    name->setPosition(line.x - kCreditsLeft, line.y);
    onFrame()->addChild(name, 1);
    // Anchored at its right end, so extra digits grow to the left and the number keeps ending 290
    // to the right of the mark.
    creditsLabel = Global::genSysLabel("", kCreditsSize);
    creditsLabel->setAnchorPoint({1, 0.5f});
    creditsLabel->setPosition(line.x + kCreditsRight, line.y);
    onFrame()->addChild(creditsLabel, 1);
    // Fills the empty label the same way as later news does; the argument is not used.
    creditChanged(nullptr);
}

// Games are named from their macro, as in HelloWorld::addCarousel(). Roles are numbered from 1:
// the first role's value gives mm_roleshadow_1.png, the next one mm_roleshadow_2.png.
void IngameLayer::addPicture(const KindRow&) {
    std::string frame;
    if (kind == kUnlockGame) {
        frame = "mm_game_" + Global::chooseGameNameByGameMacro(value) + ".png";
    } else {
        frame = "mm_roleshadow_" + std::to_string(value - ValueSystem::kFirstRole + 1) + ".png";
    }
    eng::Sprite* picture = eng::Sprite::createWithSpriteFrameName(frame);
    picture->setScale(kPictureScale);
    if (eng::Node* at = placeholder(kPictureTag)) picture->setPosition(at->getPosition());
    onFrame()->addChild(picture, 1, kPictureTag);
}

void IngameLayer::addButtons(const KindRow& row) {
    eng::Node* at = placeholder(kButtonsTag);
    if (!at) return;
    // Made even for a row without buttons, because addSettingsSwitches() puts its switches in this
    // menu.
    buttonMenu = quietMenu();
    buttonMenu->setPosition(at->getPosition());
    onFrame()->addChild(buttonMenu, 1);
    const size_t count = row.buttons.size();
    for (size_t i = 0; i < count; ++i) {
        MenuItemSpritePro* button =
            spriteButton(row.buttons[i], kButtonScale, [this](eng::MenuItem* b) { btnCB(b); });
        button->setTag(static_cast<int>(i));
        // A pair stands 240 to either side, the row's first button on the left; a single button
        // stays on the mark.
        if (count == 2) button->setPosition(i == 0 ? -kPairOffset.x : kPairOffset.x, kPairOffset.y);
        button->setBasePos(button->getPosition());
        buttonMenu->addChild(button);
    }
}

void IngameLayer::addSettingsSwitches() {
    Global* g = global();
    // Opening the settings counts like an entry to the main menu: it raises the counter that
    // HelloWorld::onEnter() uses, and the call that passes the limit asks for the ad and starts
    // again from 0.
    if (++g->mainMenuVisits >
        eng::Settings::getInstance().getInt(ads::kIntersCountMainMenu, ads::kDefaultIntersCount)) {
        g->showInters();
        g->mainMenuVisits = 0;
    }
    eng::Settings& settings = eng::Settings::getInstance();
    // Both settings store whether the sound is off. A missing key reads as false, so sound is on
    // at first, and a checked box means muted.
    const bool sfxMuted = settings.getBool(kSfxKey, false);
    const bool musicMuted = settings.getBool(kMusicKey, false);

    eng::Node* at = placeholder(kButtonsTag);
    if (at && buttonMenu) {
        for (auto [key, where] :
             {std::pair{"Common_SFX", kSfxLabelAt}, std::pair{"Common_Music", kMusicLabelAt}}) {
            // The labels hang on the mark itself and the switches in buttonMenu, which
            // addButtons() put at the mark's position, so both sets of offsets start from there.
            eng::Label* label = inkLabel(g->getString(key), kCreditsSize);
            label->setAnchorPoint({0, 0.5f});
            label->setPosition(where);
            at->addChild(label);
        }
        for (auto [name, where, muted] : {std::tuple{"sfx", kSfxSwitchAt, sfxMuted},
                                          std::tuple{"music", kMusicSwitchAt, musicMuted}}) {
            MenuItemCheckBox* box =
                MenuItemCheckBox::create(eng::Sprite::createWithSpriteFrameName("mm_btn_on.png"),
                                         eng::Sprite::createWithSpriteFrameName("mm_btn_off.png"),
                                         [this](eng::MenuItem* item) { soundCB(item); });
            box->setScale(kSwitchScale);
            box->setName(name);
            box->setPosition(where);
            box->setIsChecked(muted);
            buttonMenu->addChild(box);
        }
    }
    eng::Label* privacy = Global::genSysLabel(g->getString("Common_Privacy"), kCreditsSize);
    privacy->setTextColor(kPrivacyColor);
    MenuItemSpritePro* link =
        MenuItemSpritePro::create(privacy, [this](eng::MenuItem*) { privacyCB(); });
    link->setName("privacy");
    link->setPosition(kPrivacyAt);
    link->setBasePos(kPrivacyAt);
    mainMenu->addChild(link);
}

void IngameLayer::soundCB(eng::MenuItem* item) {
    auto* box = dynamic_cast<MenuItemCheckBox*>(item);
    if (!box) return;
    const bool muted = box->isChecked();
    eng::Settings& settings = eng::Settings::getInstance();
    if (box->getName() == "sfx") {
        settings.setBool(kSfxKey, muted);
        settings.flush();
        Utility::setSFXVolume(muted ? 0 : 1);
    } else {
        settings.setBool(kMusicKey, muted);
        settings.flush();
        // Music comes back at 0.3, while the effects return to 1.
        Utility::setBMGVolume(muted ? 0 : kMusicVolumeOn);
    }
    // Played after the volume change, so switching the effects off silences this click and
    // switching them on makes it heard.
    Utility::playSFX(kClickSound);
}

void IngameLayer::privacyCB() {
    Utility::gotoURL(build::kPrivacyUrl);
}

void IngameLayer::addUnlockOffer() {
    eng::Node* at = placeholder(kButtonsTag);
    const eng::Vec2 offer = at ? at->getPosition() : eng::Vec2{};
    Global* g = global();
    eng::Label* priceLine = inkLabel(
        g->getStringWithNumber(kind == kUnlockGame ? "Common_CreGame" : "Common_CreRole", price),
        kCreditsSize);
    priceLine->setPosition(offer.x, offer.y + kPriceAbove);
    onFrame()->addChild(priceLine, 1);

    const std::string unlockFrame =
        Utility::isChinese()
            ? (kind == kUnlockGame ? "mm_btn_unlockgame_cn.png" : "mm_btn_unlockrole_cn.png")
            : "mm_btn_unlock_en.png";
    MenuItemSpritePro* unlock =
        spriteButton(unlockFrame, kButtonScale, [this](eng::MenuItem*) { unlockCB(); });
    unlock->setPosition(offer.x - kOfferSide, offer.y);
    unlock->setBasePos(unlock->getPosition());
    // Replaces the picture's name, which depends on the language, with the one the unlock rows
    // give as the keys' start.
    unlock->setName("unlock");
    mainMenu->addChild(unlock);

    MenuItemSpritePro* freeCredits =
        spriteButton(Utility::genLanSpec("mm_btn_freecredits", "png"), kButtonScale,
                     [this](eng::MenuItem*) { freeCreditsCB(); });
    freeCredits->setPosition(offer.x + kOfferSide, offer.y);
    freeCredits->setBasePos(freeCredits->getPosition());
    freeCredits->setName("freecredits");
    // Swings between 1.8 and 2.02, 0.6 seconds each way. Ending on the button's own scale lets the
    // loop repeat without a jump.
    freeCredits->runAction(eng::RepeatForever::create(
        eng::Sequence::create({eng::ScaleTo::create(kPulseSeconds, kPulseScale),
                               eng::ScaleTo::create(kPulseSeconds, kButtonScale)})));
    mainMenu->addChild(freeCredits);

    if (eng::Node* raised = placeholder(kRaisedTag))
        raised->setPosition(raised->getPosition() + eng::Vec2{0, kRaise});
    price = kPrice;
}

// Pays, unlocks, tells the other screens and closes, in that order. The test of closing_ keeps a
// second press from paying twice.
void IngameLayer::unlockCB() {
    if (closing_) return;
    ValueSystem* store = ValueSystem::GetInstance();
    const int credits = store->getSecureData(ValueSystem::kCredits);
    // Credits equal to the price are enough. With too few, this window stays open while the
    // follow-up is shown, so the player can return to the offer.
    if (credits < price) {
        openFollowUp(kNotEnoughCredits);
        Utility::playSFX(kClickSound);
        return;
    }
    store->setSecureData(ValueSystem::kCredits, credits - price);
    eng::RefPtr<eng::Node> news(eng::Node::create());
    if (kind == kUnlockGame) {
        // A game is unlocked under an index worked out from its macro, while a role's value is
        // used as it is.
        store->unlock(Global::getGDIndexByGameMacro(value));
        news->setName("game");
    } else {
        store->unlock(value);
        news->setName("role");
    }
    // The tag carries the value as it was handed in; HelloWorld::onRoleUnlocked() receives it as
    // the role id.
    news->setTag(value);
    eng::NotificationCenter::getInstance().post(notification::kGameOrRoleChanged, news.get());
    Utility::playSFX("unlock.mp3");
    backCB();
}

void IngameLayer::freeCreditsCB() {
    openFollowUp(kFreeCredits);
}

void IngameLayer::addFreeCreditsExtras() {
    Utility::checkVideo();
    eng::Node* wheel = WheelManager::getInstance()->getWheelNode();
    wheel->setScale(kWheelScale);
    wheel->setPosition(kWheelAt);
    onFrame()->addChild(wheel, kWheelZOrder);
    videoChangeSch();
    global()->netReq_time();
}

void IngameLayer::videoChangeSch() {
    // News about videos reaches windows of other kinds too and may come before the frame is built,
    // so both are checked.
    if (kind != kFreeCredits || !frameNode) return;
    if (videoMenu) {
        // The menu is replaced as a whole, since the picture and the reward label both depend on
        // whether a video is ready.
        videoMenu->removeFromParent();
        videoMenu = nullptr;
    }
    videoMenu = MenuAdvance::create();
    videoMenu->setPosition(kVideoAt);
    onFrame()->addChild(videoMenu, 1);
    const bool ready = global()->hasVideo();
    MenuItemSpritePro* button =
        spriteButton(Utility::genLanSpec(ready ? "mm_btn_watchvideo" : "mm_btn_novideo", "png"),
                     kVideoScale, [this](eng::MenuItem*) { videoCB(); });
    videoMenu->addChild(button);
    if (!ready) return;
    // Sixteen characters are enough for a 32-bit number: -2147483648 takes eleven, plus the
    // closing zero.
    char amount[16];
    std::snprintf(amount, sizeof amount, "%d", ads::videoReward());
    const bool chinese = Utility::isChinese();
    eng::Label* reward = Global::genSysLabel(amount, chinese ? 30 : 22);
    reward->setTextColor(kRewardColor);
    reward->enableOutline(kRewardOutline, kRewardOutlineWidth);
    const eng::Size size = button->getContentSize();
    reward->setPosition(chinese ? eng::Vec2{190, size.height / 2} : eng::Vec2{140, 18});
    button->addChild(reward, 1);
}

// Rebuilds 0.1 seconds later, so the menu is not removed inside the post() call that brings the
// news.
void IngameLayer::videoChange(eng::Ref*) {
    scheduleOnce([this](float) { videoChangeSch(); }, kVideoRebuildDelay,
                 "IngameLayer.videoChangeSch");
}

// Asks again whether a video is ready, since that may have changed after the button was drawn. The
// message kind has no texts in its row, so both are handed in.
void IngameLayer::videoCB() {
    Global* g = global();
    if (g->hasVideo()) {
        g->showVideo();
        return;
    }
    openFollowUp(kMessage, g->getString("Title_AICantChallenge"),
                 g->getString("Common_VideoUnavail"));
}

void IngameLayer::creditChanged(eng::Ref*) {
    // Null until the content is built, and for good in frames without a credits mark.
    if (!creditsLabel) return;
    creditsLabel->setString(
        std::to_string(ValueSystem::GetInstance()->getSecureData(ValueSystem::kCredits)));
}

// Answers the buttons listed in the table. The window closes in the end whichever was pressed;
// only a yes to one of the two questions does something first.
void IngameLayer::btnCB(eng::MenuItem* button) {
    if (closing_) return;
    const std::string& name = button->getName();
    const bool yes = name.find("mm_btn_yes") != std::string::npos;
    switch (kind) {
        case kNotEnoughCredits:
            // Has to run before backCB(): the follow-up reads this window's side, and closing may
            // destroy the window.
            if (yes) openFollowUp(kFreeCredits);
            break;
        case kClearRecord:
            if (yes) {
                // Emptied before the news is posted, so an observer that reads the history already
                // finds it empty. The name "clear" leads to HelloWorld::onRecordCleared().
                global()->matchHistory.clear();
                eng::RefPtr<eng::Node> news(eng::Node::create());
                news->setName("clear");
                eng::NotificationCenter::getInstance().post(notification::kGameOrRoleChanged,
                                                            news.get());
            }
            break;
        default:
            break;
    }
    backCB();
}
