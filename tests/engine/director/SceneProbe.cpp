/*
 * Records when a scene enters, exits and is cleaned up, with the director's frame number for the
 * first two. The record belongs to the caller and must outlive the scene, which writes to it.
 */
#include "SceneProbe.h"

#include "engine/director/Director.h"

namespace test {

namespace {
long currentFrame() {
    return static_cast<long>(eng::Director::getInstance()->getTotalFrames());
}
}  // namespace

ProbeScene* ProbeScene::create(SceneEvents& events) {
    return eng::createInited(new ProbeScene(events));
}

void ProbeScene::onEnter() {
    ++events_.enters;
    events_.enteredAtFrame = currentFrame();
    Scene::onEnter();
}

void ProbeScene::onExit() {
    ++events_.exits;
    events_.exitedAtFrame = currentFrame();
    Scene::onExit();
}

void ProbeScene::cleanup() {
    ++events_.cleanups;
    Scene::cleanup();
}

}  // namespace test
