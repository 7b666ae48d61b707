#include "match/StartLayer.h"

#include "core/Global.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/scene/Scene.h"
#include "match/StartContainer.h"
#include "persistence/Utility.h"

namespace {

// The loading steps, by the frame they run on.
constexpr int kSheetFrame = 1;
constexpr int kSidesFrame = 2;
constexpr int kGameDataFrame = 3;
constexpr int kLoadedFrame = 4;
// The count stays small: past this it goes back to 50, still well over the start frame.
constexpr int kFrameCountCeiling = 100;
constexpr int kFrameCountRestart = 50;

}  // namespace

eng::Scene* StartLayer::scene() {
    eng::Scene* scene = eng::Scene::create();
    if (StartLayer* layer = create()) scene->addChild(layer);
    return scene;
}

StartLayer* StartLayer::create() {
    return eng::createInited(new StartLayer());
}

StartLayer::StartLayer() : viewSize(eng::Director::getInstance()->getWinSize()) {
    eng::EventDispatcher& events = eng::Director::getInstance()->getEventDispatcher();
    touchListener_ = eng::TouchAllAtOnceListener::create();
    touchListener_->onTouchesBegan = [this](const auto& touches) { onTouchesBegan(touches); };
    touchListener_->onTouchesMoved = [](const auto&) {};
    touchListener_->onTouchesEnded = [this](const auto& touches) { onTouchesEnded(touches); };
    touchListener_->onTouchesCancelled = [this](const auto& touches) {
        onTouchesCancelled(touches);
    };
    events.addEventListenerWithSceneGraphPriority(touchListener_, this);

    keyboard_ = eng::KeyboardListener::create();
    keyboard_->onKeyReleased = [this](int keyCode) { onKeyReleased(keyCode); };
    events.addEventListenerWithSceneGraphPriority(keyboard_, this);

    Utility::playBMG(kMusic, true);
}

StartLayer::~StartLayer() {
    eng::SpriteFrameCache::getInstance().removeSpriteFramesFromFile(kSheet);
}

bool StartLayer::init() {
    if (!Layer::init()) return false;
    scheduleUpdate();
    return true;
}

void StartLayer::update(float) {
    switch (frameCount) {
        case kSheetFrame:
            eng::SpriteFrameCache::getInstance().addSpriteFramesWithFile(kSheet);
            break;
        case kSidesFrame:
            topSide = StartContainer::create(true);
            bottomSide = StartContainer::create(false);
            addChild(topSide, kSideZOrder);
            addChild(bottomSide, kSideZOrder);
            break;
        case kGameDataFrame:
            Global::GetInstance()->loadRes();
            break;
        case kLoadedFrame:
            topSide->removeLoading();
            bottomSide->removeLoading();
            break;
        default:
            if (frameCount >= kFirstStartFrame) tryStart();
            break;
    }
    ++frameCount;
    if (frameCount > kFrameCountCeiling) frameCount = kFrameCountRestart;
    showKeyHints();
}

// Players on keys or controllers see theirs beside the tutorial, from the first press on.
void StartLayer::showKeyHints() {
    if (!hasSides()) return;
    const eng::InputKind kind =
        eng::Director::getInstance()->getEventDispatcher().getLastInputKind();
    if (kind == hintsFor_) return;
    hintsFor_ = kind;
    eng::log("start: key hints %s", kind == eng::InputKind::Keyboard     ? "for the keyboard"
                                    : kind == eng::InputKind::Controller ? "for controllers"
                                                                         : "off");
    topSide->showKeyHints(kind);
    bottomSide->showKeyHints(kind);
}

// The back key in the first frames leaves for the menu through a fade, and endGame has already
// dropped the game's data by then: a loading step still to come would bring it back into the
// menu (with the in-game sheet that lets a pause dialog open there).
void StartLayer::onExitTransitionDidStart() {
    Layer::onExitTransitionDidStart();
    unscheduleUpdate();
}

// Asked once: the game's scene takes this one's place within the frame, and asking again for a
// game that has no scene would only say so again on every frame.
void StartLayer::tryStart() {
    if (startAsked_ || !hasSides() || !topSide->isGotReady || !bottomSide->isGotReady) return;
    startAsked_ = true;
    Global* global = Global::GetInstance();
    global->startGame(global->curGameMacro, global->aiLevel, false);
}

void StartLayer::onKeyReleased(int keyCode) {
    if (keyCode == eng::KeyCode::kBack) Global::GetInstance()->endGame(true);
}

// --- touches: one finger per half counts, from touching down to lifting ------------------------

void StartLayer::onTouchesBegan(const std::vector<eng::Touch*>& touches) {
    if (!hasSides()) return;
    for (eng::Touch* touch : touches) {
        const bool inBottomHalf = touch->getLocation().y < viewSize.height / 2;
        eng::RefPtr<eng::Touch>& held = inBottomHalf ? bottomTouch : topTouch;
        if (!held.get()) held = touch;
    }
}

void StartLayer::onTouchesEnded(const std::vector<eng::Touch*>& touches) {
    if (!hasSides()) return;
    for (eng::Touch* touch : touches) {
        if (touch == bottomTouch.get()) {
            bottomTouch.reset();
            onSideTapped(bottomSide);
        } else if (touch == topTouch.get()) {
            topTouch.reset();
            onSideTapped(topSide);
        }
    }
}

void StartLayer::onTouchesCancelled(const std::vector<eng::Touch*>& touches) {
    for (eng::Touch* touch : touches) {
        if (touch == bottomTouch.get()) bottomTouch.reset();
        if (touch == topTouch.get()) topTouch.reset();
    }
}

// A tap during the slides skips straight to the tutorial; one on the tutorial makes ready.
void StartLayer::onSideTapped(StartContainer* side) {
    if (side->isTapReady) {
        side->enterGotReady();
    } else {
        side->onEnterTapReady();
    }
}
