#pragma once

#include <memory>

#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Scene.h"

namespace eng {

// A scene with a physics world, stepped once per frame (after actions, before the game's
// own per-frame steps), and paused with the scene. The world dies with the scene.
class PhysicsScene : public Scene {
public:
    static PhysicsScene* create();
    bool init() override;

    // Subclasses that override the step call this one too.
    void update(float dt) override;

protected:
    PhysicsScene();
    ~PhysicsScene() override;

private:
    std::unique_ptr<PhysicsWorld> world_;
};

}  // namespace eng
