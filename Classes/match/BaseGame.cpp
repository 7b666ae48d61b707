/*
 * Holds what the matches share: background and foreground layers for both halves, touch listening
 * that respects dialogs, pausing, the opening and the end of a round. A game registers its
 * handlers with listenForTouches, starts its sides with startOpenings and polls startPlayWhenReady
 * from its update. When it calls gameSet, control runs on through gameSetBody and, after a wait,
 * onGameSetOver, with isDraw carrying the result from one to the other. Pausing works on the
 * running scene, where the dialog's tag marks that one is open.
 */
#include "match/BaseGame.h"

#include <algorithm>
#include <array>

#include "Controls/LayerColorSwallowTouch.h"
#include "Controls/MenuAdvance.h"
#include "Controls/MenuItemSpritePro.h"
#include "core/Global.h"
#include "core/NotificationNames.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/director/Transition.h"
#include "engine/notify/NotificationCenter.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/scene/Scene.h"
#include "match/PauseLayer.h"
#include "match/SideContainer.h"
#include "persistence/Utility.h"

namespace {

constexpr const char* kGameSetBodyKey = "BaseGame.gameSetBody";
constexpr const char* kGameSetOverKey = "BaseGame.onGameSetOver";
constexpr const char* kGameSetSound = "gameset.mp3";
constexpr float kPauseButtonSpan = 0.8f;  // of the button's size, from the edges
constexpr uint8_t kShadeOpacity = 180;
constexpr float kShadeFadeSeconds = 0.6f;
constexpr float kFlashSeconds = 0.2f;
constexpr float kShakeDelaySeconds = 1.0f / 30;
constexpr float kShakeStepSeconds = 0.05f;

eng::Director& director() {
    return *eng::Director::getInstance();
}

// A black shade over one side's half (in that side's own frame) that takes every touch.
void addShade(SideContainer* side) {
    const eng::Size win = director().getWinSize();
    LayerColorSwallowTouch* shade =
        LayerColorSwallowTouch::create({0, 0, 0, 0}, 3 * win.width, win.height);
    // Three windows wide and centred on the side's x origin: for a window 640 wide the shade runs
    // from -960 to 960.
    shade->setPosition(-1.5f * win.width, -0.5f * win.height);
    side->addChild(shade, BaseGame::kShadeTag, BaseGame::kShadeTag);
    shade->runAction(eng::FadeTo::create(kShadeFadeSeconds, kShadeOpacity));
}

}  // namespace

BaseGame* BaseGame::create() {
    return eng::createInited(new BaseGame());
}

BaseGame::BaseGame() {
    topBg = SideContainer::create(true);
    bottomBg = SideContainer::create(false);
    addChild(topBg, kBgZOrder);
    addChild(bottomBg, kBgZOrder);
    topFg = SideContainer::create(true);
    bottomFg = SideContainer::create(false);
    addChild(topFg, kFgZOrder);
    addChild(bottomFg, kFgZOrder);
    scheduleUpdate();

    // The callback captures this, so the destructor has to remove the observer; otherwise a later
    // notification would call into a destroyed game.
    eng::NotificationCenter::getInstance().addObserver(
        this, notification::kDidEnterBackground,
        [this](eng::Ref* object) { didEnterBackground(object); });
    keyboard_ = eng::KeyboardListener::create();
    keyboard_->onKeyReleased = [this](int keyCode) { onKeyReleased(keyCode); };
    director().getEventDispatcher().addEventListenerWithSceneGraphPriority(keyboard_, this);
}

BaseGame::~BaseGame() {
    eng::NotificationCenter::getInstance().removeAllObservers(this);
}

void BaseGame::update(float) {}

// --- the steps every match shares --------------------------------------------------------------

bool BaseGame::isTopHalf(const eng::Vec2& windowPoint) {
    // A point exactly on the middle line belongs to the bottom half.
    return windowPoint.y > director().getWinSize().height / 2;
}

bool BaseGame::isUnderDialog() {
    // Three separate signs of a dialog, any one of which is enough: a paused director, the global
    // count of open dialogs, or a pause dialog on the running scene.
    if (director().isPaused() || Global::GetInstance()->openDialogs > 0) return true;
    const eng::Scene* scene = director().getRunningScene();
    return scene && scene->getChildByTag(kPauseDialogTag);
}

void BaseGame::listenForTouches(TouchHandlers handlers) {
    // A second call replaces the earlier listener, so a touch is not delivered to two sets of
    // handlers.
    if (touches_) director().getEventDispatcher().removeEventListener(touches_.get());
    touches_ = eng::TouchAllAtOnceListener::create();
    // The touches of a batch that the game may see; a touch begun under a dialog stays out for
    // its whole life.
    auto playable = [this](const std::vector<eng::Touch*>& touches, bool lifting) {
        // Say touch 3 begins under a dialog that then closes. Its moves are left out, and its lift
        // is left out too but takes 3 off the list. Without that removal, a later finger given the
        // same id would be ignored as well.
        std::vector<eng::Touch*> kept;
        for (eng::Touch* touch : touches) {
            auto begun = std::find(touchesBegunUnderDialog_.begin(), touchesBegunUnderDialog_.end(),
                                   touch->getId());
            if (begun != touchesBegunUnderDialog_.end()) {
                if (lifting) touchesBegunUnderDialog_.erase(begun);
                continue;
            }
            kept.push_back(touch);
        }
        return kept;
    };
    touches_->onTouchesBegan =
        [this, began = std::move(handlers.began)](const std::vector<eng::Touch*>& touches) {
            if (isUnderDialog()) {
                for (const eng::Touch* touch : touches)
                    touchesBegunUnderDialog_.push_back(touch->getId());
                return;
            }
            if (began) began(touches);
        };
    touches_->onTouchesMoved = [this, playable, moved = std::move(handlers.moved)](
                                   const std::vector<eng::Touch*>& touches) {
        // Moves are dropped for everyone while a dialog is open, not just for the fingers that
        // began under it.
        if (isUnderDialog() || !moved) return;
        const std::vector<eng::Touch*> kept = playable(touches, false);
        if (!kept.empty()) moved(kept);
    };
    auto lifted = [playable](TouchesHandler handler) {
        return [playable, handler = std::move(handler)](const std::vector<eng::Touch*>& touches) {
            // Lifts are not held back by an open dialog. A finger that was down before the dialog
            // came up must still reach the game, or the game would go on holding its id.
            const std::vector<eng::Touch*> kept = playable(touches, true);
            if (handler && !kept.empty()) handler(kept);
        };
    };
    // Must come before the next line, which moves handlers.ended away: a game without a cancelled
    // handler gets a copy of the ended one.
    touches_->onTouchesCancelled = lifted(handlers.cancelled ? handlers.cancelled : handlers.ended);
    touches_->onTouchesEnded = lifted(std::move(handlers.ended));
    director().getEventDispatcher().addEventListenerWithSceneGraphPriority(touches_, this);
}

void BaseGame::startOpenings() {
    if (bottomSide_) bottomSide_->startAnim();
    if (topSide_) topSide_->startAnim();
}

void BaseGame::zoomIn(const ZoomIn& zoom) {
    // The starting scale is set at once, so the layer is already enlarged during the wait. The
    // action then brings it to 1, whatever it started from.
    setScale(zoom.from);
    eng::ActionInterval* back = eng::EaseSineOut::create(eng::ScaleTo::create(zoom.seconds, 1));
    if (zoom.wait > 0) {
        runAction(eng::Sequence::create({eng::DelayTime::create(zoom.wait), back}));
    } else {
        runAction(back);
    }
}

// True only on the call that switches the round from waiting to playing, so a caller can hang
// one-time work on it. One ready side is enough.
bool BaseGame::startPlayWhenReady() {
    if (roundState != kWaiting || !bottomSide_ || !topSide_) return false;
    if (!bottomSide_->isReady && !topSide_->isReady) return false;
    roundState = kPlaying;
    return true;
}

// --- pausing -----------------------------------------------------------------------------------

void BaseGame::onKeyReleased(int keyCode) {
    if (keyCode == eng::KeyCode::kBack) pauseCB();
}

void BaseGame::didEnterBackground(eng::Ref*) {
    pauseCB();
}

void BaseGame::pauseCB() {
    eng::Scene* scene = director().getRunningScene();
    // The back key, the move to the background and the buttons all come here, so the tag check
    // keeps a second dialog from being stacked on the first.
    if (!scene || scene->getChildByTag(kPauseDialogTag)) return;
    // A fade between scenes (into a replay, out of a draw) lasts a moment. A dialog on it would
    // stop the fade half way, and nothing on a fade hears a touch or a key: the dialog could
    // never be closed.
    if (dynamic_cast<eng::TransitionScene*>(scene)) return;
    // Without the dialog's picture loaded, a request to pause does nothing.
    if (!eng::SpriteFrameCache::getInstance().hasSpriteFrame(kPauseCheckFrame)) return;
    if (PauseLayer* dialog = PauseLayer::create())
        scene->addChild(dialog, kPauseDialogTag, kPauseDialogTag);
}

void BaseGame::addMenuPause(int kind) {
    // A repeated call changes nothing, not even the kind: the menu from the first call stays.
    if (getChildByTag(kPauseMenuTag)) return;
    std::array<MenuItemSpritePro*, 2> buttons{};
    for (MenuItemSpritePro*& button : buttons)
        button =
            MenuItemSpritePro::create(eng::Sprite::createWithSpriteFrameName(kPauseButtonFrame),
                                      [](eng::MenuItem*) { pauseCB(); });
    MenuAdvance* menu = MenuAdvance::create({buttons[0], buttons[1]});
    menu->setHitMargin({-4, -4, 4, 4});
    addChild(menu, kPauseMenuTag, kPauseMenuTag);

    const eng::Size win = director().getWinSize();
    const eng::Size button = buttons[0]->getContentSize();
    // With a button of 100 by 50 the insets are 80 and 40. In a window of 640 by 1136, kind 2 then
    // puts the bottom player's button at (80, 528) and the top player's at (560, 608), the same
    // spot turned half round.
    const float sw = kPauseButtonSpan * button.width, sh = kPauseButtonSpan * button.height;
    eng::Vec2 forBottom, forTop;  // any other kind leaves both at the origin
    switch (kind) {
        case 0:
            forBottom = {sw, sh};
            forTop = {win.width - sw, win.height - sh};
            break;
        case 1:
            forBottom = {sw, win.height / 2};
            forTop = {win.width - sw, win.height / 2};
            break;
        case 2:
            forBottom = {sw, win.height / 2 - sh};
            forTop = {win.width - sw, win.height / 2 + sh};
            break;
        default:
            break;
    }
    buttons[0]->setPosition(forBottom);
    buttons[1]->setPosition(forTop);
    // The base position is read from the button, so this has to follow the placing above.
    for (MenuItemSpritePro* b : buttons)
        b->setBasePos(b->getPosition());
}

// --- both sides' backgrounds -------------------------------------------------------------------

void BaseGame::setBgColor(const eng::Color4B& color, bool animate) {
    // Like the setters below, this reaches only the two background layers, not the foregrounds or
    // the game's own sides.
    bottomBg->setBgColor(color, animate);
    topBg->setBgColor(color, animate);
}

void BaseGame::setGradientBgColor(const eng::Color4B& color1, const eng::Color4B& color2,
                                  float height) {
    bottomBg->setGradientBgColor(color1, color2, height);
    topBg->setGradientBgColor(color1, color2, height);
}

void BaseGame::setBgCover(const SideContainer::BgCover& cover) {
    bottomBg->setBgCover(cover);
    topBg->setBgCover(cover);
}

void BaseGame::addParallelBg(const std::string& picture, int speed, const eng::Size& size,
                             int count, const eng::Size& jitter, bool front) {
    bottomBg->addParallelBg(picture, speed, size, count, jitter, front);
    topBg->addParallelBg(picture, speed, size, count, jitter, front);
}

void BaseGame::addParallelBg(const SideContainer::ParallaxStrip& strip) {
    bottomBg->addParallelBg(strip);
    topBg->addParallelBg(strip);
}

// --- the end of a match ------------------------------------------------------------------------

void BaseGame::gameSet(float delay) {
    // The banner is asked for at once even when the rest waits. With no delay the body runs inside
    // this call, so the shades are in place before it returns.
    Utility::showBanner(true);
    if (delay > 0) {
        scheduleOnce([this](float dt) { gameSetBody(dt); }, delay, kGameSetBodyKey);
    } else {
        gameSetBody(0);
    }
}

void BaseGame::gameSetBody(float) {
    Utility::playSFX(kGameSetSound);
    addShade(bottomFg);
    addShade(topFg);
    const Global* global = Global::GetInstance();
    // The result is fixed here, after any delay, so points scored during that delay still count.
    // onGameSetOver uses this flag and does not compare the scores again.
    isDraw = global->bottomScore == global->topScore;
    bottomFg->showGameSet(isDraw);
    topFg->showGameSet(isDraw);
    scheduleOnce([this](float) { onGameSetOver(); }, kGameSetSeconds, kGameSetOverKey);
}

void BaseGame::onGameSetOver() {
    // A draw is never shown as a result: the same game starts again and the banner is taken down.
    // Any other score goes on to the end layer.
    if (isDraw) {
        const Global* global = Global::GetInstance();
        eng::log("match drawn %d:%d, replaying", global->bottomScore, global->topScore);
        Global::GetInstance()->startCurGame();
        Utility::showBanner(false);
    } else {
        Global::GetInstance()->gotoEndLayer();
    }
}

void BaseGame::afterBomb() {
    const eng::Size win = director().getWinSize();
    // Three windows each way, from one window left of and below the layer's origin, so no edge
    // shows while the layer shakes. It is a child of the layer and moves with it, then removes
    // itself after the fade.
    eng::LayerColor* flash =
        eng::LayerColor::create({255, 255, 255, 255}, 3 * win.width, 3 * win.height);
    flash->setPosition(-win.width, -win.height);
    addChild(flash, kFlashZOrder);
    flash->runAction(
        eng::Sequence::create({eng::FadeOut::create(kFlashSeconds), eng::RemoveSelf::create()}));

    // Eight steps of 0.05 s after a delay of 1/30 s make about 0.43 s. The steps go to absolute
    // places, out to each corner and back, and the last is (0, 0), so the layer ends at the origin
    // wherever it stood before.
    std::vector<eng::FiniteTimeAction*> shake{eng::DelayTime::create(kShakeDelaySeconds)};
    const float x = SideContainer::kShakeReach.x, y = SideContainer::kShakeReach.y;
    for (eng::Vec2 to : {eng::Vec2{x, y}, eng::Vec2{0, 0}, eng::Vec2{-x, y}, eng::Vec2{0, 0},
                         eng::Vec2{x, -y}, eng::Vec2{0, 0}, eng::Vec2{-x, -y}, eng::Vec2{0, 0}})
        shake.push_back(eng::MoveTo::create(kShakeStepSeconds, to));
    runAction(eng::Sequence::create(shake));
}
