#pragma once

#include <memory>

#include "engine/scene/Scene.h"

namespace eng {
class PhysicsWorld;
}

// The plain scene that hosts one game layer (or one screen). The curling game's scene also
// carries a physics world, stepped every frame right after the actions.
class BaseScene : public eng::Scene {
public:
    static BaseScene* create();
    static BaseScene* createWithPhysics();

    bool initWithPhysics();
    void update(float dt) override;

protected:
    BaseScene();
    ~BaseScene() override;

private:
    std::unique_ptr<eng::PhysicsWorld> world_;
};
