#pragma once

#include "engine/scene/Node.h"

namespace eng {

class PhysicsWorld;

// The root of what is on screen. Has the window's size; its origin is the window's
// lower-left corner.
class Scene : public Node {
public:
    static Scene* create();
    bool init() override;

    // Set by scenes that simulate physics; null otherwise.
    PhysicsWorld* getPhysicsWorld() const { return physicsWorld_; }

protected:
    Scene();
    ~Scene() override;
    void setPhysicsWorld(PhysicsWorld* world) { physicsWorld_ = world; }

private:
    PhysicsWorld* physicsWorld_ = nullptr;
};

}  // namespace eng
