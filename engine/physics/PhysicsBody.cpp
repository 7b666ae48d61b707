/*
 * Wraps one Chipmunk body and its shapes, turning the engine's clockwise degrees and float vectors
 * into Chipmunk's radians and cpVect and back. The factories make the body, add any shapes while
 * summing their mass and moment, then call applyType, which hands the sums to Chipmunk if the body
 * is dynamic. Setting position or rotation also moves the node, if there is one. A type change or
 * static reindex asked for during a step is only flagged here.
 */
#include "engine/physics/PhysicsBody.h"

#include <chipmunk/chipmunk.h>

#include <cmath>
#include <limits>

#include "engine/physics/NodePlacement.h"
#include "engine/scene/Node.h"

namespace eng {

namespace {

cpVect toCp(const Vec2& v) {
    return cpv(v.x, v.y);
}
// Chipmunk stops the program on a body with a position or speed that is not a number.
bool isFinite(const Vec2& v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}
Vec2 fromCp(cpVect v) {
    return {static_cast<float>(v.x), static_cast<float>(v.y)};
}

// Chipmunk only knows one damping for the whole space; ours is per body.
void dampedVelocity(cpBody* body, cpVect gravity, cpFloat damping, cpFloat dt) {
    // Chipmunk's own update adds gravity and forces first; damping and then the speed limit act on
    // the result, so the velocity left here is within the limit.
    cpBodyUpdateVelocity(body, gravity, damping, dt);
    const auto* self = static_cast<const PhysicsBody*>(cpBodyGetUserData(body));
    // Exponential decay does not depend on how time is cut up: with damping 1, two steps of 0.5 s
    // give 0.607 * 0.607 = 0.368, the same as one step of 1 s.
    cpFloat linear = std::exp(-self->getLinearDamping() * dt);
    cpFloat angular = std::exp(-self->getAngularDamping() * dt);
    cpVect velocity = cpvmult(cpBodyGetVelocity(body), linear);
    cpFloat limit = self->getVelocityLimit();
    if (cpvlengthsq(velocity) > limit * limit) velocity = cpvclamp(velocity, limit);
    cpBodySetVelocity(body, velocity);
    cpBodySetAngularVelocity(body, cpBodyGetAngularVelocity(body) * angular);
}

}  // namespace

// This mass and moment of 1 hold only until applyType runs.
PhysicsBody::PhysicsBody() : body_(cpBodyNew(1, 1)) {
    cpBodySetUserData(body_, this);
    cpBodySetVelocityUpdateFunc(body_, dampedVelocity);
}

PhysicsBody::~PhysicsBody() {
    // The world lets go of a body only after taking it out of its space.
    for (cpShape* shape : shapes_)
        cpShapeFree(shape);
    cpBodyFree(body_);
}

PhysicsBody* PhysicsBody::createCircle(float radius, const PhysicsMaterial& material,
                                       const Vec2& offset) {
    auto* body = new PhysicsBody();
    float mass = material.density * kPi * radius * radius;
    // Inner radius 0 means a solid disc, and an offset adds mass times its squared length: density
    // 1, radius 2 and offset (3, 0) give mass 12.57 and moment 12.57 * (2 + 9) = 138.2.
    float moment = static_cast<float>(cpMomentForCircle(mass, 0, radius, toCp(offset)));
    body->addShape(cpCircleShapeNew(body->body_, radius, toCp(offset)), mass, moment, material);
    body->applyType();
    return autoreleased(body);
}

PhysicsBody* PhysicsBody::createEdgeBox(const Size& size, const PhysicsMaterial& material,
                                        float borderWidth, const Vec2& offset) {
    auto* body = new PhysicsBody();
    float halfW = size.width / 2, halfH = size.height / 2;
    const Vec2 corners[4] = {offset + Vec2{-halfW, -halfH}, offset + Vec2{halfW, -halfH},
                             offset + Vec2{halfW, halfH}, offset + Vec2{-halfW, halfH}};
    float radius = borderWidth / 2;
    for (int i = 0; i < 4; ++i) {
        // The modulo closes the loop: side 3 runs from corner 3 back to corner 0.
        cpVect a = toCp(corners[i]), b = toCp(corners[(i + 1) % 4]);
        float mass = material.density * static_cast<float>(cpAreaForSegment(a, b, radius));
        float moment = static_cast<float>(cpMomentForSegment(mass, a, b, radius));
        body->addShape(cpSegmentShapeNew(body->body_, a, b, radius), mass, moment, material);
    }
    // The summed mass and moment stay stored while the body is static, so setDynamic(true) can use
    // them later.
    body->dynamic_ = false;
    body->applyType();
    return autoreleased(body);
}

PhysicsBody* PhysicsBody::createStatic() {
    auto* body = new PhysicsBody();
    body->dynamic_ = false;
    body->applyType();
    return autoreleased(body);
}

// Takes over the shape, which the destructor frees. Mass and moment only add up here, so a factory
// must call applyType after its last shape.
void PhysicsBody::addShape(cpShape* shape, float mass, float moment,
                           const PhysicsMaterial& material) {
    cpShapeSetElasticity(shape, material.restitution);
    cpShapeSetFriction(shape, material.friction);
    cpShapeSetUserData(shape, this);
    shapes_.push_back(shape);
    mass_ += mass;
    moment_ += moment;
    applyFilter();
}

// --- type -----------------------------------------------------------------------------------

void PhysicsBody::setDynamic(bool dynamic) {
    if (dynamic == dynamic_) return;
    dynamic_ = dynamic;
    // Chipmunk will not retype a body in the middle of a step; the world does it after.
    if (isSpaceLocked()) {
        // dynamic_ already holds the new value, so several flips within one step settle on the
        // last one.
        typeChangePending_ = true;
        return;
    }
    applyType();
}

void PhysicsBody::applyType() {
    typeChangePending_ = false;
    if (!dynamic_) {
        cpBodySetType(body_, CP_BODY_TYPE_STATIC);
        return;
    }
    // The type must change first: Chipmunk refuses a mass on a static body, and turning dynamic
    // resets mass and moment.
    cpBodySetType(body_, CP_BODY_TYPE_DYNAMIC);
    // A body without shapes still needs some mass to be pushed around by joints.
    cpBodySetMass(body_, mass_ > 0 ? mass_ : 1);
    cpBodySetMoment(body_, moment_ > 0 ? moment_ : 1);
}

float PhysicsBody::getMass() const {
    return dynamic_ ? static_cast<float>(cpBodyGetMass(body_))
                    : std::numeric_limits<float>::infinity();
}

float PhysicsBody::getMoment() const {
    return dynamic_ ? static_cast<float>(cpBodyGetMoment(body_))
                    : std::numeric_limits<float>::infinity();
}

bool PhysicsBody::isSpaceLocked() const {
    cpSpace* space = cpBodyGetSpace(body_);
    return space && cpSpaceIsLocked(space);
}

// --- placement --------------------------------------------------------------------------------

Vec2 PhysicsBody::getPosition() const {
    return fromCp(cpBodyGetPosition(body_));
}

void PhysicsBody::setPosition(const Vec2& scenePosition) {
    if (!isFinite(scenePosition)) return;
    cpBodySetPosition(body_, toCp(scenePosition));
    reindexIfStatic();
    if (node_) placeNodeInScene(*node_, scenePosition, getRotation());
}

float PhysicsBody::getRotation() const {
    // Chipmunk counts radians counterclockwise, hence the sign: 90 degrees clockwise is stored as
    // about -1.571.
    return -radToDeg(static_cast<float>(cpBodyGetAngle(body_)));
}

void PhysicsBody::setRotation(float degrees) {
    if (!std::isfinite(degrees)) return;
    cpBodySetAngle(body_, -degToRad(degrees));
    reindexIfStatic();
    if (node_) placeNodeInScene(*node_, getPosition(), degrees);
}

void PhysicsBody::reindexIfStatic() {
    // Static shapes sit in a tree of their own that only changes when asked to; while the
    // space steps, the world does it once the step is over.
    cpSpace* space = cpBodyGetSpace(body_);
    if (dynamic_ || !space) return;
    if (cpSpaceIsLocked(space)) {
        reindexPending_ = true;
        return;
    }
    cpSpaceReindexShapesForBody(space, body_);
}

// --- motion -------------------------------------------------------------------------------------

Vec2 PhysicsBody::getVelocity() const {
    return fromCp(cpBodyGetVelocity(body_));
}

void PhysicsBody::setVelocity(const Vec2& velocity) {
    if (!dynamic_ || !isFinite(velocity)) return;
    cpVect v = toCp(velocity);
    // Comparing squares spares a square root, and the cast keeps the product in cpFloat. With
    // limit 25, (30, 40) gives 2500 > 625 and becomes (15, 20); an infinite limit never cuts.
    if (cpvlengthsq(v) > static_cast<cpFloat>(velocityLimit_) * velocityLimit_)
        v = cpvclamp(v, velocityLimit_);
    cpBodySetVelocity(body_, v);
}

float PhysicsBody::getAngularVelocity() const {
    return -radToDeg(static_cast<float>(cpBodyGetAngularVelocity(body_)));
}

void PhysicsBody::setAngularVelocity(float degreesPerSecond) {
    if (dynamic_ && std::isfinite(degreesPerSecond))
        cpBodySetAngularVelocity(body_, -degToRad(degreesPerSecond));
}

void PhysicsBody::setVelocityLimit(float speed) {
    // Not a number, or below nothing, means no limit rather than a body that cannot move.
    velocityLimit_ =
        std::isnan(speed) || speed < 0 ? std::numeric_limits<float>::infinity() : speed;
    // Puts the current velocity through the new limit at once instead of at the next step; a
    // static body is left as it is.
    setVelocity(getVelocity());
}

// --- filtering
// ------------------------------------------------------------------------------------

void PhysicsBody::setCategoryBitmask(uint32_t bits) {
    category_ = bits;
    applyFilter();
}

void PhysicsBody::setCollisionBitmask(uint32_t bits) {
    collision_ = bits;
    applyFilter();
}

void PhysicsBody::applyFilter() {
    // Chipmunk lets two shapes collide only if each one's category shares a bit with the other's
    // mask: category 1 with mask 2 meets category 2 with mask 1, but not category 2 with mask 4.
    cpShapeFilter filter = cpShapeFilterNew(CP_NO_GROUP, category_, collision_);
    for (cpShape* shape : shapes_)
        cpShapeSetFilter(shape, filter);
}

}  // namespace eng
