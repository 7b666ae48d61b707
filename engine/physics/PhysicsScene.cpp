#include "engine/physics/PhysicsScene.h"

#include "engine/time/Scheduler.h"

namespace eng {

PhysicsScene* PhysicsScene::create() {
    return createInited(new PhysicsScene());
}

PhysicsScene::PhysicsScene() : world_(std::make_unique<PhysicsWorld>(this)) {
    setPhysicsWorld(world_.get());
}

PhysicsScene::~PhysicsScene() {
    // Before the children go: the world lets go of the nodes it kept alive.
    setPhysicsWorld(nullptr);
    world_.reset();
}

bool PhysicsScene::init() {
    if (!Scene::init()) return false;
    // Right after the actions, so nodes they moved carry their static bodies along in the
    // same frame, and game steps see where everything ended up.
    scheduleUpdateWithPriority(Scheduler::kSystemPriority + 1);
    return true;
}

void PhysicsScene::update(float dt) {
    world_->step(dt);
}

}  // namespace eng
