/*
 * Plays a scene change as a scene of its own, with a fade through a colour as the concrete case.
 * onEnter switches input off, enters the incoming scene and schedules tick, which turns elapsed
 * time into progress(t) until finish ends the outgoing scene, switches input on and queues the
 * incoming one. Both scenes are held by a reference here; whoever releases one early also clears
 * its pointer, so the destructor cannot release it twice.
 */
#include "engine/director/Transition.h"

#include <algorithm>

#include "engine/director/Director.h"

namespace eng {

TransitionScene::~TransitionScene() {
    if (inScene_) inScene_->release();
    if (outScene_) outScene_->release();
}

bool TransitionScene::initWithDuration(float duration, Scene* incoming) {
    if (!incoming || !Scene::init()) return false;
    duration_ = std::max(0.0f, duration);
    inScene_ = incoming;
    inScene_->retain();
    return true;
}

void TransitionScene::setOutScene(Scene* scene) {
    // Retaining first keeps the scene alive when the one already held is passed again.
    if (scene) scene->retain();
    if (outScene_) outScene_->release();
    outScene_ = scene;
}

void TransitionScene::onEnter() {
    Scene::onEnter();
    Director::getInstance()->getEventDispatcher().setEnabled(false);
    if (outScene_) outScene_->onExitTransitionDidStart();
    inScene_->onEnter();
    progress(0);
    schedule([this](float dt) { tick(dt); }, 0, "transition");
}

void TransitionScene::tick(float dt) {
    if (finished_) return;
    elapsed_ += dt;
    // A zero duration would divide by zero; it counts as complete on the first tick instead.
    float t = duration_ > 0 ? static_cast<float>(elapsed_ / duration_) : 1.0f;
    progress(std::min(t, 1.0f));
    // The small tolerance absorbs rounding in the summed steps: with a duration of 0.5, an elapsed
    // 0.499995 finishes now and not a frame later.
    if (elapsed_ + 1e-5 >= duration_) finish();
}

void TransitionScene::finish() {
    finished_ = true;
    unschedule("transition");
    if (outScene_) {
        if (outScene_->isRunning()) outScene_->onExit();
        outScene_->cleanup();
        outScene_->release();
        outScene_ = nullptr;
    }
    Director* director = Director::getInstance();
    director->getEventDispatcher().setEnabled(true);
    // A scene asked for during this frame wins; the director then ends our incoming one.
    if (!director->hasPendingScene()) director->replaceScene(inScene_);
}

void TransitionScene::detachScenes() {
    // The base class's exit, for this scene alone: the incoming scene is only released below,
    // never exited.
    if (isRunning()) Scene::onExit();
    cleanup();
    if (outScene_) {  // cut short: the outgoing scene is still on
        if (outScene_->isRunning()) outScene_->onExit();
        outScene_->cleanup();
    }
    if (inScene_) {
        inScene_->release();
        inScene_ = nullptr;
    }
    if (outScene_) {
        outScene_->release();
        outScene_ = nullptr;
    }
}

void TransitionScene::abandon() {
    Director::getInstance()->getEventDispatcher().setEnabled(true);
    for (Scene** scene : {&outScene_, &inScene_}) {
        if (!*scene) continue;
        if ((*scene)->isRunning()) (*scene)->onExit();
        (*scene)->cleanup();
        (*scene)->release();
        *scene = nullptr;
    }
}

void TransitionScene::visit(Renderer& renderer, const AffineTransform& parentToWorld) {
    if (Scene* shown = sceneOnScreen()) shown->visit(renderer, parentToWorld);
    Scene::visit(renderer, parentToWorld);
}

TransitionFade* TransitionFade::create(float duration, Scene* incoming, const Color3B& color) {
    auto* fade = new TransitionFade();
    if (!fade->initWithDuration(duration, incoming)) {
        fade->release();
        return nullptr;
    }
    fade->cover_ = LayerColor::create(Color4B(color, 0));
    fade->addChild(fade->cover_, 1);
    return autoreleased(fade);
}

void TransitionFade::progress(float t) {
    // The scenes swap at t = 0.5, where the cover is fully opaque (255). At 0.25 and at 0.75 the
    // opacity is 0.5, stored as 128.
    secondHalf_ = t >= 0.5f;
    float opacity = secondHalf_ ? (1.0f - t) * 2.0f : t * 2.0f;
    cover_->setOpacity(static_cast<uint8_t>(std::clamp(opacity, 0.0f, 1.0f) * 255.0f + 0.5f));
}

uint8_t TransitionFade::getCoverOpacity() const { return cover_->getOpacity(); }

Scene* TransitionFade::sceneOnScreen() const {
    return secondHalf_ ? getInScene() : getOutScene();
}

}  // namespace eng
