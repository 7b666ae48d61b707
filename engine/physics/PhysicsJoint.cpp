#include "engine/physics/PhysicsJoint.h"

#include <chipmunk/chipmunk.h>

namespace eng {

PhysicsJoint::PhysicsJoint(PhysicsBody* a, PhysicsBody* b) : bodyA_(a), bodyB_(b) {}

PhysicsJoint::~PhysicsJoint() {
    // The world takes the joint out of its space before letting go of it.
    if (constraint_) cpConstraintFree(constraint_);
}

void PhysicsJoint::setMaxForce(float force) {
    maxForce_ = force;
    if (constraint_) cpConstraintSetMaxForce(constraint_, force);
}

PhysicsPinJoint* PhysicsPinJoint::create(PhysicsBody* a, PhysicsBody* b, const Vec2& anchor) {
    if (!a || !b || a == b) return nullptr;
    return autoreleased(new PhysicsPinJoint(a, b, anchor));
}

PhysicsPinJoint::PhysicsPinJoint(PhysicsBody* a, PhysicsBody* b, const Vec2& anchor)
    : PhysicsJoint(a, b), anchor_(anchor) {}

cpConstraint* PhysicsPinJoint::makeConstraint() const {
    // Chipmunk calls this a pivot; its own pin joint keeps a distance instead.
    return cpPivotJointNew(handleOf(*getBodyA()), handleOf(*getBodyB()), cpv(anchor_.x, anchor_.y));
}

}  // namespace eng
