#include "core/BaseScene.h"

#include "engine/physics/PhysicsWorld.h"
#include "engine/time/Scheduler.h"

BaseScene::BaseScene() = default;

BaseScene::~BaseScene() {
    // Before the children go: the world lets go of the nodes it kept alive.
    setPhysicsWorld(nullptr);
    world_.reset();
}

BaseScene* BaseScene::create() {
    return eng::createInited(new BaseScene());
}

BaseScene* BaseScene::createWithPhysics() {
    auto* scene = new BaseScene();
    if (!scene->initWithPhysics()) {
        scene->release();
        return nullptr;
    }
    scene->autorelease();
    return scene;
}

bool BaseScene::initWithPhysics() {
    if (!Scene::init()) return false;
    world_ = std::make_unique<eng::PhysicsWorld>(this);
    setPhysicsWorld(world_.get());
    // Right after the actions, so bodies follow the nodes that actions moved in this frame.
    scheduleUpdateWithPriority(eng::Scheduler::kSystemPriority + 1);
    return true;
}

void BaseScene::update(float dt) {
    if (world_) world_->step(dt);
}
