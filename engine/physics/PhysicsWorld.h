#pragma once

#include <functional>
#include <vector>

#include "engine/base/Math.h"
#include "engine/base/Ref.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsJoint.h"

struct cpSpace;
struct cpArbiter;

namespace eng {

class Node;
class Scene;

// Two bodies that just started touching, and how fast each moved before they met.
struct PhysicsContact {
    PhysicsBody* bodyA = nullptr;
    PhysicsBody* bodyB = nullptr;
    Vec2 velocityA, velocityB;
    Vec2 point;  // where they touch, in scene space
};

// The simulation of one scene (see PhysicsScene, which owns it and steps it every frame).
//
// Bodies belong to nodes: a body takes part while its node is in the scene, sits out while
// the node is elsewhere, and leaves the world for good when nothing but the world holds the
// node any more (removing a node with clean-up and dropping it does that). The world keeps
// such nodes alive until it has let go of their bodies, so nothing dangles in between.
//
// Time advances in fixed steps whatever the frame rate: frame times are added up and spent
// in steps of getFixedStep(), at most getMaxStepsPerFrame() per frame (the rest of a long
// frame is dropped rather than caught up).
//
// Changes asked for during a step (from a contact listener) wait for the step to end.
class PhysicsWorld {
public:
    using ListenerId = int;
    // Answer true to let the bodies collide, false to let them pass through each other
    // (until they have come apart again).
    using ContactBeginCallback = std::function<bool(const PhysicsContact& contact)>;

    static constexpr float kDefaultFixedStep = 1.0f / 120;
    static constexpr int kDefaultMaxStepsPerFrame = 8;

    explicit PhysicsWorld(Scene* scene);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    void setGravity(const Vec2& gravity);
    Vec2 getGravity() const;

    // The body starts where the node is (null node: where the body is). A body belongs to
    // one world and one node at a time.
    void addBody(PhysicsBody* body, Node* node);
    void addBody(PhysicsBody* body) { addBody(body, nullptr); }
    // Also removes the body's joints.
    void removeBody(PhysicsBody* body);
    PhysicsBody* getBody(const Node* node) const;
    size_t getBodyCount() const { return bodies_.size(); }

    void addJoint(PhysicsJoint* joint);
    void removeJoint(PhysicsJoint* joint);
    size_t getJointCount() const { return joints_.size(); }

    // Called for every contact that begins between two bodies whose masks ask for it (see
    // PhysicsBody). With an owner, the listener is quiet while the owner is not in the scene
    // and goes when the owner does. The bodies collide only if every listener agrees.
    ListenerId addContactBeginListener(ContactBeginCallback callback, Node* owner = nullptr);
    void removeContactListener(ListenerId id);

    // Advances by one frame of dt seconds.
    void step(float dt);
    void setFixedStep(float seconds) { fixedStep_ = seconds > 0 ? seconds : kDefaultFixedStep; }
    float getFixedStep() const { return fixedStep_; }
    void setMaxStepsPerFrame(int steps) { maxStepsPerFrame_ = steps > 0 ? steps : 1; }
    int getMaxStepsPerFrame() const { return maxStepsPerFrame_; }

    Scene* getScene() const { return scene_; }

private:
    struct Listener {
        ListenerId id;
        ContactBeginCallback callback;
        RefPtr<Node> owner;
        bool removed = false;
    };

    using LetGo = std::vector<RefPtr<Ref>>;  // released once the world is consistent again

    bool isLocked() const;
    bool isInScene(const Node* node) const;
    bool isAbandoned(const Node* node) const;
    bool isTakingPart(const PhysicsBody& body) const;

    void simulateOneStep();
    void settle();
    void settleBodies(LetGo& letGo);
    void settleBody(PhysicsBody& body);
    void settleJoints(LetGo& letGo);
    void settleListeners(LetGo& letGo);
    void followNode(PhysicsBody& body);
    void moveNodesToBodies();

    void enterSpace(PhysicsBody& body);
    void leaveSpace(PhysicsBody& body);
    void enterSpace(PhysicsJoint& joint);
    void leaveSpace(PhysicsJoint& joint);

    static unsigned char beginContact(cpArbiter* arbiter, cpSpace* space, void* world);
    bool onContactBegin(cpArbiter* arbiter);
    bool wantsReport(const PhysicsBody& a, const PhysicsBody& b) const;

    Scene* scene_;  // the owner
    cpSpace* space_;
    std::vector<RefPtr<PhysicsBody>> bodies_;
    std::vector<RefPtr<PhysicsJoint>> joints_;
    std::vector<Listener> listeners_;
    ListenerId nextListenerId_ = 1;
    int dispatching_ = 0;
    bool settling_ = false;
    double pendingTime_ = 0;
    float fixedStep_ = kDefaultFixedStep;
    int maxStepsPerFrame_ = kDefaultMaxStepsPerFrame;
};

}  // namespace eng
