#include "engine/director/Director.h"

#include <cmath>

#include "engine/director/Transition.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Scene.h"

namespace eng {

namespace {
Director* g_director = nullptr;
}

Director* Director::getInstance() {
    if (!g_director) g_director = new Director();
    return g_director;
}

bool Director::exists() {
    return g_director != nullptr;
}

void Director::destroy() {
    if (!g_director) return;
    g_director->endRunningScene();
    AutoreleasePool::drain();
    delete g_director;
    g_director = nullptr;
    AutoreleasePool::drain();
}

Director::Director() {
    // The action manager is the first thing stepped each frame.
    scheduler_.scheduleUpdate(&actionManager_, Scheduler::kSystemPriority,
                              [this](float dt) { actionManager_.update(dt); });
    setDesignResolution(designSize_.width, designSize_.height);
}

Director::~Director() {
    // Nodes still alive (retained elsewhere) unschedule from us in their destructors, which
    // look for the director; keep it findable while everything goes.
    actionManager_.removeAllActions();
    dispatcher_.removeAllEventListeners();
    scheduler_.unscheduleAll();
}

void Director::endRunningScene() {
    if (nextScene_) {
        nextScene_->release();
        nextScene_ = nullptr;
    }
    if (runningScene_) {
        Scene* scene = runningScene_;
        runningScene_ = nullptr;
        if (auto* transition = dynamic_cast<TransitionScene*>(scene)) transition->abandon();
        endScene(scene);
        scene->release();
    }
    actionManager_.removeAllActions();
    dispatcher_.removeAllEventListeners();
}

void Director::setFrameSize(const Size& pixels) {
    if (pixels.width <= 0 || pixels.height <= 0) return;
    frameSize_ = pixels;
    setDesignResolution(designSize_.width, designSize_.height);
}

void Director::setDesignResolution(float width, float height) {
    designSize_ = {width, height};
    contentScale_ = frameSize_.height / height;
    winSize_ = {std::ceil(frameSize_.width / contentScale_), height};
}

Vec2 Director::pixelsToDesign(const Vec2& pixel) const {
    return {pixel.x / contentScale_, winSize_.height - pixel.y / contentScale_};
}

void Director::runWithScene(Scene* scene) {
    if (!scene) return;
    if (runningScene_ || nextScene_) {
        replaceScene(scene);
        return;
    }
    scene->retain();
    nextScene_ = scene;
    switchToNextScene();
}

void Director::replaceScene(Scene* scene) {
    if (!scene || scene == nextScene_) return;
    scene->retain();
    if (nextScene_) nextScene_->release();
    nextScene_ = scene;
}

void Director::switchToNextScene() {
    Scene* next = nextScene_;
    nextScene_ = nullptr;
    Scene* old = runningScene_;  // stays the running scene while it exits

    auto* oldTransition = dynamic_cast<TransitionScene*>(old);
    auto* newTransition = dynamic_cast<TransitionScene*>(next);
    // A transition that finished hands over its incoming scene, which is already running.
    bool handOver =
        oldTransition && oldTransition->getInScene() == next && oldTransition->isFinished();
    bool fadingOut = false;

    if (handOver) {
        oldTransition->detachScenes();
    } else if (newTransition && oldTransition) {
        // A fade during a fade: the new one starts from the scene the old one was bringing in.
        RefPtr<Scene> current = oldTransition->getInScene();
        oldTransition->detachScenes();
        if (current != newTransition->getInScene()) newTransition->setOutScene(current);
    } else if (newTransition) {
        // The outgoing scene stays on screen while the transition plays; the transition
        // ends it.
        if (old && old != newTransition->getInScene()) newTransition->setOutScene(old);
        fadingOut = true;
    } else if (old) {
        if (oldTransition) oldTransition->abandon();
        endScene(old);
    }
    runningScene_ = next;
    if (old) old->release();
    if (old && !fadingOut) {
        // At once, before the incoming scene draws (and uploads) its own pictures; again at
        // the end of the frame for the nodes the autorelease pool still held.
        TextureCache::getInstance().removeUnusedTextures();
        sceneWent_ = true;
    }

    if (!handOver) next->onEnter();
    next->onEnterTransitionDidFinish();
}

void Director::endScene(Scene* scene) {
    if (scene->isRunning()) {
        scene->onExitTransitionDidStart();
        scene->onExit();
    }
    scene->cleanup();
}

void Director::pause() {
    paused_ = true;
}
void Director::resume() {
    paused_ = false;
}

void Director::step(float dt, bool draw) {
    ++frames_;
    if (nextScene_) switchToNextScene();
    if (!paused_) {
        totalTime_ += dt;
        scheduler_.update(dt);
    } else {
        scheduler_.runPendingMainThreadWork();
    }
    // A switch asked for during this frame happens now, so the frame ends on the new scene.
    if (nextScene_) switchToNextScene();
    if (draw && drawHook_ && runningScene_) drawHook_(runningScene_);
    AutoreleasePool::drain();
    // A screen that went leaves its pictures behind: once its nodes are gone, drop the
    // textures nothing draws any more (the next screen has loaded what it needs by now).
    if (sceneWent_) {
        sceneWent_ = false;
        TextureCache::getInstance().removeUnusedTextures();
    }
}

}  // namespace eng
