#pragma once

#include <limits>

#include "engine/base/Math.h"
#include "engine/base/Ref.h"
#include "engine/physics/PhysicsBody.h"

struct cpConstraint;

namespace eng {

class PhysicsWorld;

// Ties two bodies together; made on its own, then given to the world with addJoint. It
// holds on to both bodies, and goes away with either of them when it leaves the world.
class PhysicsJoint : public Ref {
public:
    PhysicsBody* getBodyA() const { return bodyA_.get(); }
    PhysicsBody* getBodyB() const { return bodyB_.get(); }
    PhysicsWorld* getWorld() const { return world_; }

    // The strongest pull the joint may use to hold itself together (force units: mass times
    // design units per second squared). Unlimited by default.
    void setMaxForce(float force);
    float getMaxForce() const { return maxForce_; }

protected:
    PhysicsJoint(PhysicsBody* a, PhysicsBody* b);
    ~PhysicsJoint() override;

    // Built when the joint first joins the space, from where the bodies are at that moment.
    virtual cpConstraint* makeConstraint() const = 0;
    static cpBody* handleOf(const PhysicsBody& body) { return body.body_; }

private:
    friend class PhysicsWorld;

    RefPtr<PhysicsBody> bodyA_, bodyB_;
    float maxForce_ = std::numeric_limits<float>::infinity();
    cpConstraint* constraint_ = nullptr;

    // Kept by the world.
    PhysicsWorld* world_ = nullptr;
    bool inSpace_ = false;
    bool removed_ = false;
};

// Pins two bodies together at one point and pulls them back together when they drift
// apart. The anchor, in scene space, is fastened to each body as the bodies stand at the
// next physics step, so a node moved just before making the joint already counts.
class PhysicsPinJoint : public PhysicsJoint {
public:
    static PhysicsPinJoint* create(PhysicsBody* a, PhysicsBody* b, const Vec2& anchor);

private:
    PhysicsPinJoint(PhysicsBody* a, PhysicsBody* b, const Vec2& anchor);
    cpConstraint* makeConstraint() const override;

    Vec2 anchor_;
};

}  // namespace eng
