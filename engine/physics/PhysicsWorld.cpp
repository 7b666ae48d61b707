#include "engine/physics/PhysicsWorld.h"

#include <chipmunk/chipmunk.h>

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/physics/NodePlacement.h"
#include "engine/scene/Scene.h"

namespace eng {

namespace {

Vec2 fromCp(cpVect v) {
    return {static_cast<float>(v.x), static_cast<float>(v.y)};
}

PhysicsBody* bodyOf(cpBody* body) {
    return static_cast<PhysicsBody*>(cpBodyGetUserData(body));
}

// Frame times summed in floats do not land exactly on step boundaries.
constexpr double kStepTolerance = 1e-7;

}  // namespace

PhysicsWorld::PhysicsWorld(Scene* scene) : scene_(scene), space_(cpSpaceNew()) {
    cpCollisionHandler* handler = cpSpaceAddDefaultCollisionHandler(space_);
    handler->beginFunc = &PhysicsWorld::beginContact;
    handler->userData = this;
}

PhysicsWorld::~PhysicsWorld() {
    // Everything leaves the space first: bodies and joints the game still holds must not
    // point into a freed space. Nodes are let go last, when the world is already empty.
    std::vector<RefPtr<Node>> nodes;
    for (auto& joint : joints_) {
        if (joint->inSpace_) leaveSpace(*joint);
        joint->world_ = nullptr;
    }
    for (auto& body : bodies_) {
        if (body->inSpace_) leaveSpace(*body);
        body->world_ = nullptr;
        nodes.push_back(std::move(body->node_));
    }
    joints_.clear();
    bodies_.clear();
    listeners_.clear();
    cpSpaceFree(space_);
}

void PhysicsWorld::setGravity(const Vec2& gravity) {
    cpSpaceSetGravity(space_, cpv(gravity.x, gravity.y));
}

Vec2 PhysicsWorld::getGravity() const {
    return fromCp(cpSpaceGetGravity(space_));
}

bool PhysicsWorld::isLocked() const {
    return cpSpaceIsLocked(space_);
}

bool PhysicsWorld::isInScene(const Node* node) const {
    return node->getScene() == scene_;
}

// Nothing outside the world holds the node: it can never come back into the scene.
bool PhysicsWorld::isAbandoned(const Node* node) const {
    if (isInScene(node)) return false;
    auto held = std::count_if(bodies_.begin(), bodies_.end(),
                              [node](const auto& body) { return body->node_ == node; });
    held += std::count_if(listeners_.begin(), listeners_.end(),
                          [node](const Listener& l) { return l.owner == node; });
    return node->referenceCount() <= held;
}

bool PhysicsWorld::isTakingPart(const PhysicsBody& body) const {
    return body.world_ == this && !body.removed_ && (!body.node_ || isInScene(body.node_));
}

// --- bodies ---------------------------------------------------------------------------------

void PhysicsWorld::addBody(PhysicsBody* body, Node* node) {
    if (!body) return;
    if (body->world_) {
        log("physics: a body can be in one world only");
        return;
    }
    if (node == scene_) {
        // The scene owns the world; the world holding the scene would keep both alive.
        log("physics: the scene itself cannot carry a body");
        return;
    }
    if (node && getBody(node)) {
        log("physics: node already has a body");
        return;
    }
    body->world_ = this;
    body->node_ = node;
    body->removed_ = false;
    bodies_.emplace_back(body);
    // It joins the space at the next step; placed now so that it reads right at once.
    if (node && isInScene(node)) followNode(*body);
}

void PhysicsWorld::removeBody(PhysicsBody* body) {
    if (!body || body->world_ != this) return;
    body->removed_ = true;
    if (!isLocked() && !settling_) settle();
}

PhysicsBody* PhysicsWorld::getBody(const Node* node) const {
    if (!node) return nullptr;
    for (const auto& body : bodies_)
        if (body->node_ == node && !body->removed_) return body.get();
    return nullptr;
}

void PhysicsWorld::enterSpace(PhysicsBody& body) {
    cpSpaceAddBody(space_, body.body_);
    for (cpShape* shape : body.shapes_)
        cpSpaceAddShape(space_, shape);
    body.inSpace_ = true;
}

void PhysicsWorld::leaveSpace(PhysicsBody& body) {
    for (auto& joint : joints_) {
        bool attached = joint->bodyA_ == &body || joint->bodyB_ == &body;
        if (attached && joint->inSpace_) leaveSpace(*joint);
    }
    for (cpShape* shape : body.shapes_)
        cpSpaceRemoveShape(space_, shape);
    cpSpaceRemoveBody(space_, body.body_);
    body.inSpace_ = false;
}

// The body takes the node's place in the scene.
void PhysicsWorld::followNode(PhysicsBody& body) {
    const Node& node = *body.node_;
    Vec2 position = getScenePosition(node);
    float angle = -degToRad(getSceneRotation(node));
    // Chipmunk stops the program on a body without a proper place.
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(angle)) return;
    bool moved = fromCp(cpBodyGetPosition(body.body_)).distanceSquared(position) > 1e-8f ||
                 std::abs(cpBodyGetAngle(body.body_) - angle) > 1e-6;
    if (moved) {
        cpBodySetPosition(body.body_, cpv(position.x, position.y));
        cpBodySetAngle(body.body_, angle);
        if (body.inSpace_ && !body.dynamic_) cpSpaceReindexShapesForBody(space_, body.body_);
    }
    body.nodePositionSeen_ = node.getPosition();
    body.nodeRotationSeen_ = node.getRotation();
}

void PhysicsWorld::moveNodesToBodies() {
    for (auto& body : bodies_) {
        if (!body->inSpace_ || !body->dynamic_ || !body->node_ || body->removed_) continue;
        Node& node = *body->node_;
        placeNodeInScene(node, body->getPosition(), body->getRotation());
        body->nodePositionSeen_ = node.getPosition();
        body->nodeRotationSeen_ = node.getRotation();
    }
}

// --- joints -----------------------------------------------------------------------------------

void PhysicsWorld::addJoint(PhysicsJoint* joint) {
    if (!joint) return;
    if (joint->world_) {
        log("physics: a joint can be in one world only");
        return;
    }
    if (joint->bodyA_->world_ != this || joint->bodyB_->world_ != this) {
        log("physics: a joint's bodies must be in its world first");
        return;
    }
    joint->world_ = this;
    joint->removed_ = false;
    joints_.emplace_back(joint);
    // It takes hold at the next step, when static bodies have caught up with their nodes.
}

void PhysicsWorld::removeJoint(PhysicsJoint* joint) {
    if (!joint || joint->world_ != this) return;
    joint->removed_ = true;
    if (!isLocked() && !settling_) settle();
}

void PhysicsWorld::enterSpace(PhysicsJoint& joint) {
    if (!joint.constraint_) {
        joint.constraint_ = joint.makeConstraint();
        cpConstraintSetMaxForce(joint.constraint_, joint.maxForce_);
    }
    cpSpaceAddConstraint(space_, joint.constraint_);
    joint.inSpace_ = true;
}

void PhysicsWorld::leaveSpace(PhysicsJoint& joint) {
    cpSpaceRemoveConstraint(space_, joint.constraint_);
    joint.inSpace_ = false;
}

// --- contact listeners ------------------------------------------------------------------------

PhysicsWorld::ListenerId PhysicsWorld::addContactBeginListener(ContactBeginCallback callback,
                                                               Node* owner) {
    if (!callback) return 0;
    ListenerId id = nextListenerId_++;
    // The scene outlives its world anyway, and holding it would keep both alive.
    if (owner == scene_) owner = nullptr;
    listeners_.push_back({id, std::move(callback), RefPtr<Node>(owner)});
    return id;
}

void PhysicsWorld::removeContactListener(ListenerId id) {
    for (Listener& listener : listeners_)
        if (listener.id == id) listener.removed = true;
    if (!isLocked() && !settling_ && dispatching_ == 0) settle();
}

cpBool PhysicsWorld::beginContact(cpArbiter* arbiter, cpSpace*, void* world) {
    return static_cast<PhysicsWorld*>(world)->onContactBegin(arbiter) ? cpTrue : cpFalse;
}

bool PhysicsWorld::wantsReport(const PhysicsBody& a, const PhysicsBody& b) const {
    return (a.category_ & b.contactTest_) != 0 || (b.category_ & a.contactTest_) != 0;
}

bool PhysicsWorld::onContactBegin(cpArbiter* arbiter) {
    CP_ARBITER_GET_BODIES(arbiter, a, b);
    PhysicsBody& bodyA = *bodyOf(a);
    PhysicsBody& bodyB = *bodyOf(b);
    // A body removed earlier in this step no longer touches anything.
    if (!isTakingPart(bodyA) || !isTakingPart(bodyB)) return false;
    if (!wantsReport(bodyA, bodyB)) return true;

    PhysicsContact contact{&bodyA, &bodyB, bodyA.getVelocity(), bodyB.getVelocity(), {}};
    if (cpArbiterGetCount(arbiter) > 0) contact.point = fromCp(cpArbiterGetPointA(arbiter, 0));
    bool accept = true;
    ++dispatching_;
    // By index and by copy: a listener may add or remove listeners.
    for (size_t i = 0, count = listeners_.size(); i < count; ++i) {
        if (listeners_[i].removed) continue;
        if (listeners_[i].owner && !isInScene(listeners_[i].owner)) continue;
        ContactBeginCallback callback = listeners_[i].callback;
        if (!callback(contact)) accept = false;
    }
    --dispatching_;
    return accept && isTakingPart(bodyA) && isTakingPart(bodyB);
}

// --- stepping -----------------------------------------------------------------------------------

void PhysicsWorld::step(float dt) {
    pendingTime_ += dt;
    int steps = 0;
    while (pendingTime_ + kStepTolerance >= fixedStep_) {
        if (steps == maxStepsPerFrame_) {
            // Far behind (a long frame): drop the backlog rather than spiral.
            pendingTime_ = std::fmod(pendingTime_, static_cast<double>(fixedStep_));
            break;
        }
        simulateOneStep();
        pendingTime_ -= fixedStep_;
        ++steps;
    }
    settle();
    moveNodesToBodies();
}

void PhysicsWorld::simulateOneStep() {
    settle();
    cpSpaceStep(space_, fixedStep_);
}

// Brings the space in line with what happened outside it: nodes that came or went or were
// moved, removals asked for during a step, joints whose bodies came or went.
void PhysicsWorld::settle() {
    LetGo letGo;
    settling_ = true;
    settleBodies(letGo);
    settleJoints(letGo);
    settleListeners(letGo);
    settling_ = false;
}

void PhysicsWorld::settleBodies(LetGo& letGo) {
    for (auto& body : bodies_) {
        if (!body->removed_ && body->node_ && isAbandoned(body->node_)) body->removed_ = true;
        if (!body->removed_) {
            settleBody(*body);
            continue;
        }
        if (body->inSpace_) leaveSpace(*body);
        body->world_ = nullptr;
        letGo.emplace_back(body->node_.get());
        body->node_.reset();
        letGo.emplace_back(body.get());
    }
    std::erase_if(bodies_, [this](const auto& body) { return body->world_ != this; });
}

void PhysicsWorld::settleBody(PhysicsBody& body) {
    if (body.typeChangePending_) body.applyType();
    if (body.reindexPending_ && body.inSpace_) cpSpaceReindexShapesForBody(space_, body.body_);
    body.reindexPending_ = false;

    bool wanted = !body.node_ || isInScene(body.node_);
    if (wanted && !body.inSpace_) {
        if (body.node_) followNode(body);
        enterSpace(body);
    } else if (!wanted && body.inSpace_) {
        leaveSpace(body);
    } else if (wanted && body.node_) {
        // Static bodies always follow their nodes; dynamic ones only when the game moved
        // the node itself (a parent moving carries nothing: the body keeps its place).
        const Node& node = *body.node_;
        bool movedByGame = node.getPosition() != body.nodePositionSeen_ ||
                           node.getRotation() != body.nodeRotationSeen_;
        if (!body.dynamic_ || movedByGame) followNode(body);
    }
}

void PhysicsWorld::settleJoints(LetGo& letGo) {
    for (auto& joint : joints_) {
        bool keep =
            !joint->removed_ && joint->bodyA_->world_ == this && joint->bodyB_->world_ == this;
        const PhysicsBody& a = *joint->bodyA_;
        const PhysicsBody& b = *joint->bodyB_;
        // Between two static bodies there is nothing to solve (Chipmunk gives up on it).
        bool wanted = keep && a.inSpace_ && b.inSpace_ && (a.dynamic_ || b.dynamic_);
        if (wanted && !joint->inSpace_) enterSpace(*joint);
        if (!wanted && joint->inSpace_) leaveSpace(*joint);
        if (!keep) {
            joint->world_ = nullptr;
            letGo.emplace_back(joint.get());
        }
    }
    std::erase_if(joints_, [this](const auto& joint) { return joint->world_ != this; });
}

void PhysicsWorld::settleListeners(LetGo& letGo) {
    if (dispatching_ > 0) return;
    for (Listener& listener : listeners_) {
        if (listener.owner && isAbandoned(listener.owner)) listener.removed = true;
        if (listener.removed && listener.owner) letGo.emplace_back(listener.owner.get());
    }
    std::erase_if(listeners_, [](const Listener& listener) { return listener.removed; });
}

}  // namespace eng
