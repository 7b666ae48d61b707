/*
 * Runs the gift box window: it slides in, opens the box on a tap, grants the coins and slides out
 * again. The prize is drawn in init(), before the player does anything, and the tap only reveals
 * it. spinCB() starts the opening animation, whose end calls onGiftOpen() and endResult(), where
 * the credits are added and the phase turns to shown. From then on update() sets off fireworks and
 * a tap anywhere closes the window. backCB() is the shared way out, and action_over() removes the
 * window once it has slid away.
 */
#include "services/WheelLayer.h"

#include "Controls/MenuAdvance.h"
#include "Controls/MenuItemSpritePro.h"
#include "core/Global.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/render/Label.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "persistence/Utility.h"
#include "persistence/ValueSystem.h"
#include "services/WheelManager.h"

namespace {

constexpr uint8_t kBackdropOpacity = 200;
constexpr float kBackdropIn = 0.6f;
constexpr float kBackdropOut = 0.4f;
constexpr float kGiftRise = 64;  // above the window's middle
constexpr float kGiftScale = 2;
constexpr float kInfoBelowGift = 350;
constexpr float kInfoSize = 40;
constexpr float kOpenSeconds = 0.5f;
constexpr eng::Color3B kDisabledTint{130, 130, 130};
constexpr float kFireworkEvery = 1;
constexpr int kFireworkMargin = 30;
constexpr int kMessageKind = 10;
// What shows where the box was: the coins and the sum, springing up.
constexpr float kCoinsScale = 2;
constexpr float kSumSize = 120;
constexpr eng::Color4B kSumColor{255, 226, 74, 255};
constexpr eng::Color4B kSumOutline{150, 70, 20, 255};

eng::Size winSize() {
    return eng::Director::getInstance()->getWinSize();
}

// The frame name doubles as the node's name until the caller sets another.
MenuItemSpritePro* pictureButton(const char* frame, const eng::MenuItem::Callback& callback) {
    MenuItemSpritePro* button =
        MenuItemSpritePro::create(eng::Sprite::createWithSpriteFrameName(frame), callback);
    button->setName(frame);
    return button;
}

}  // namespace

WheelLayer* WheelLayer::create() {
    return eng::createInited(new WheelLayer());
}

WheelLayer::WheelLayer() {
    eng::EventDispatcher& input = eng::Director::getInstance()->getEventDispatcher();
    touches_ = eng::TouchOneByOneListener::create();
    touches_->setSwallowTouches(true);
    // Claims every touch so that nothing beneath the window reacts; before the prize is shown, a
    // tap beside the buttons simply has no effect.
    touches_->onTouchBegan = [](eng::Touch*) { return true; };
    touches_->onTouchEnded = [this](eng::Touch*) {
        if (phase == kPhaseShown) backCB();
    };
    input.addEventListenerWithSceneGraphPriority(touches_, this);
    // Kept from the dialog that hosts this window, which would close at once on the back key.
    keys_.listen(this, nullptr, [this](int keyCode) {
        // The listener is registered before init() has made the button, hence the null check. A
        // disabled button also blocks the key, so the window cannot be closed while the box is
        // opening.
        if (keyCode == eng::KeyCode::kBack && closeButton && closeButton->isEnabled()) backCB();
    });
    // Loaded here because init() builds its buttons from frames by name.
    eng::SpriteFrameCache::getInstance().addSpriteFramesWithFile(kSheet);
}

WheelLayer::~WheelLayer() {
    eng::SpriteFrameCache::getInstance().removeSpriteFramesFromFile(kSheet);
    eng::TextureCache::getInstance().removeUnusedTextures();
}

bool WheelLayer::init() {
    if (!Layer::init()) return false;
    const eng::Size win = winSize();
    eng::LayerColor* backdrop =
        eng::LayerColor::create({0, 0, 0, 0}, 3 * win.width, 3 * win.height);
    backdrop->setPosition(-1.5f * win.width, -1.5f * win.height);
    // Added to the layer and not to content, so the shade fades in place while the content slides.
    // The tag lets backCB() find it again.
    addChild(backdrop, kBackdropTag, kBackdropTag);
    backdrop->runAction(eng::FadeTo::create(kBackdropIn, kBackdropOpacity));

    content = eng::Node::create();
    addChild(content);
    MenuAdvance* menu = MenuAdvance::create();
    menu->setPosition(0, 0);
    content->addChild(menu);
    giftButton = pictureButton("wheelgift.png", [this](eng::MenuItem*) { spinCB(); });
    giftButton->setEffectFlags(MenuItemSpritePro::kEffectGrow);
    giftButton->setName("gift");  // where keys start (the hosting dialog's focus)
    giftButton->setPosition(win.width / 2, win.height / 2 + kGiftRise);
    giftButton->setScale(kGiftScale);
    giftButton->setBaseScale(kGiftScale);
    menu->addChild(giftButton);
    closeButton = pictureButton("wheelclose.png", [this](eng::MenuItem*) { backCB(); });
    closeButton->setPosition(0.8f * win.width, 0.8f * win.height);
    closeButton->setName("close");
    menu->addChild(closeButton);

    // Starts one window height below its resting place, out of sight, before the transition runs.
    content->setPosition(0, -win.height);
    content->runAction(Global::GetInstance()->genAction_transition_up());

    infoLabel = Global::genSysLabel(Global::GetInstance()->getString("Common_WheelIns"), kInfoSize,
                                    {win.width * 0.9f, 0});
    infoLabel->enableShadow({0, 0, 0, 255}, {2, -2});
    infoLabel->setPosition(win.width / 2, win.height / 2 + kGiftRise - kInfoBelowGift);
    content->addChild(infoLabel);

    beginResult();
    // Only in this phase does spinCB() accept a tap on the box.
    phase = kPhaseClosed;
    scheduleUpdate();
    return true;
}

// Walks the running sum of the weights and takes the first prize whose sum exceeds the draw. With
// weights 5 and 3, draws 0 to 4 would give the first prize and 5 to 7 the second. The comparison
// must stay strict, or draw 5 would fall to the first as well. A draw at or beyond the total falls
// back to prize 0.
int WheelLayer::prizeForDraw(int drawn) {
    int running = 0;
    for (int i = 0; i < kPrizeCount; ++i) {
        running += kPrizes[static_cast<size_t>(i)].weight;
        if (running > drawn) return i;
    }
    return 0;
}

void WheelLayer::beginResult() {
    // 0..total - 1: every prize has exactly its weight's share of the draws.
    prizeIndex = prizeForDraw(Utility::randomInt(0, kTotalWeight - 1));
}

void WheelLayer::spinCB() {
    if (phase != kPhaseClosed || closing_) return;
    // The phase stays closed until the animation ends, so disabling the button is what stops a
    // second tap from starting another opening. Closing is disabled too, which keeps the window up
    // until the prize has been granted.
    giftButton->setEnabled(false);
    closeButton->setEnabled(false);
    closeButton->setColor(kDisabledTint);
    giftButton->stopAllActions();
    // The three effects run together for half a second, and the callback follows only when all are
    // done. ScaleBy multiplies, so a box at its normal scale of 2 grows to 4.
    giftButton->runAction(eng::Sequence::create(
        {eng::Spawn::create({eng::MoveBy::create(kOpenSeconds, {0, 16}),
                             eng::FadeOut::create(kOpenSeconds),
                             eng::EaseBackOut::create(eng::ScaleBy::create(kOpenSeconds, 2))}),
         eng::CallFunc::create([this] { onGiftOpen(); })}));
}

void WheelLayer::onGiftOpen() {
    infoLabel->setString(
        Global::GetInstance()->getStringWithNumber("Common_WheelOpen", getPrizeCredits()));
    endResult();
}

void WheelLayer::endResult() {
    phase = kPhaseShown;
    closeButton->setEnabled(true);
    // Undoes the grey tint that spinCB() put on while closing was blocked.
    closeButton->setColor(closeButton->getBaseColor());
    // Granted and stored before anything else can happen.
    Global* global = Global::GetInstance();
    // Read once, so the amount added and the amount in the message are the same.
    const int credits = getPrizeCredits();
    global->addValueToSecureData(ValueSystem::kCredits, credits);
    WheelManager::getInstance()->didRollOver();
    showPrize();
    global->showInGameLayer(kMessageKind, 0, global->dialogSide, global->getString("Title_Coins"),
                            global->getStringWithNumber("Content_Coins", credits));
    global->showIntersOrVideo();
    Utility::playSFX("cash.mp3");
    firework();
    firework();
    Utility::playSFX("fireworks.mp3");
}

void WheelLayer::showPrize() {
    const eng::Size win = winSize();
    const eng::Vec2 at{win.width / 2, win.height / 2 + kGiftRise};
    // The coin picture is optional: if the sheet has no such frame, the sum below still appears.
    if (eng::SpriteFrameCache::getInstance().hasSpriteFrame("wheelcoins.png")) {
        eng::Sprite* coins = eng::Sprite::createWithSpriteFrameName("wheelcoins.png");
        coins->setPosition(at);
        coins->setScale(0.2f);
        content->addChild(coins);
        coins->runAction(eng::EaseBackOut::create(eng::ScaleTo::create(0.4f, kCoinsScale)));
    }
    // Added to content like the coins, so both leave with it when the window closes. The sum waits
    // 0.15 seconds and springs up in 0.35, settling at 0.5, just after the coins at 0.4.
    eng::Label* sum = Global::genSysLabel("+" + std::to_string(getPrizeCredits()), kSumSize);
    sum->setTextColor(kSumColor);
    sum->enableOutline(kSumOutline, 8);
    sum->setPosition(at.x, at.y - 190);
    sum->setScale(0.2f);
    content->addChild(sum);
    sum->runAction(eng::Sequence::create(
        {eng::DelayTime::create(0.15f), eng::EaseBackOut::create(eng::ScaleTo::create(0.35f, 1))}));
}

void WheelLayer::update(float dt) {
    if (phase != kPhaseShown) return;
    fireworkTimer += dt;
    if (fireworkTimer <= kFireworkEvery) return;
    // Reset to zero and not reduced by the interval, so one very long frame sets off a single
    // round and not a burst for each second missed.
    fireworkTimer = 0;
    firework();
    // Roughly one round in fifty gets a second burst.
    if (Utility::randomInt(0, 100) <= 1) firework();
}

void WheelLayer::firework() {
    eng::ParticleSystem* burst = eng::ParticleSystem::create(kParticleFile);
    // Without the particle file there is just no firework; the prize does not depend on it.
    if (!burst) return;
    burst->setTexture(eng::ParticleSystem::getDefaultTexture());
    const eng::Size win = winSize();
    // Keeps the centre of a burst 30 inside each edge: in a window 1080 wide, x lies between 30
    // and 1050. The window must be wider and higher than 60 for the range to hold.
    burst->setPosition(static_cast<float>(Utility::randomInt(
                           kFireworkMargin, static_cast<int>(win.width) - kFireworkMargin)),
                       static_cast<float>(Utility::randomInt(
                           kFireworkMargin, static_cast<int>(win.height) - kFireworkMargin)));
    // Bursts are made for as long as the window stays open, so each must remove itself when it has
    // played out.
    burst->setAutoRemoveOnFinish(true);
    addChild(burst, kFireworkZOrder);
}

void WheelLayer::backCB() {
    if (closing_) return;
    // The close button, a tap and the back key can all arrive here; the flag lets the first start
    // the exit and turns the rest away. It also stops spinCB() from opening the box while the
    // window leaves.
    closing_ = true;
    giftButton->setEnabled(false);
    closeButton->setEnabled(false);
    content->runAction(eng::Sequence::create({Global::GetInstance()->genAction_transition_down(),
                                              eng::CallFunc::create([this] { action_over(); })}));
    // Fades at the same time as the content slides; the removal waits for the slide alone.
    if (eng::Node* backdrop = getChildByTag(kBackdropTag))
        backdrop->runAction(eng::FadeTo::create(kBackdropOut, 0));
}

void WheelLayer::action_over() {
    // This layer sits in a side of the dialog that hosts it.
    eng::Node* side = getParent();
    eng::Node* dialog = side ? side->getParent() : nullptr;
    // Removing the dialog takes this layer with it, so an empty dialog is not left behind. When no
    // dialog is two levels up, or it is not on a parent itself, only this layer is removed. Either
    // removal may destroy this object, so nothing may follow it here.
    if (dialog && dialog->getParent()) {
        dialog->removeFromParent();
    } else if (getParent()) {
        removeFromParent();
    }
}
