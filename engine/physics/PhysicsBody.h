#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "engine/base/Math.h"
#include "engine/base/Ref.h"

struct cpBody;
struct cpShape;

namespace eng {

class Node;
class PhysicsWorld;

struct PhysicsMaterial {
    float density = 0.1f;
    float restitution = 0.5f;  // bounciness, 0 to 1
    float friction = 0.5f;
};

// A rigid body with its shapes. Made on its own, then handed to a world together with the
// node it moves: world->addBody(body, node).
//
// Everything a body reports is in scene space (the window, design units, y up), and angles
// speak the node's language: degrees, clockwise. Shapes keep their size when their node is
// scaled.
//
// A dynamic body moves its node after every physics step. A static body (infinite mass and
// moment) does the opposite: it follows its node, so moving the node moves the body.
class PhysicsBody : public Ref {
public:
    static constexpr uint32_t kAllBits = 0xFFFFFFFFu;

    // A dynamic circle around the body's centre (offset moves it off the centre).
    static PhysicsBody* createCircle(float radius, const PhysicsMaterial& material = {},
                                     const Vec2& offset = {});
    // A static hollow rectangle of four segments centred on the body: walls to keep things in.
    static PhysicsBody* createEdgeBox(const Size& size, const PhysicsMaterial& material = {},
                                      float borderWidth = 1, const Vec2& offset = {});
    // A static body without shapes: a handle that joints can pull towards.
    static PhysicsBody* createStatic();

    void setDynamic(bool dynamic);
    bool isDynamic() const { return dynamic_; }
    // Infinite for static bodies.
    float getMass() const;
    float getMoment() const;

    // Moving a body also moves its node, so the two stay in line.
    Vec2 getPosition() const;
    void setPosition(const Vec2& scenePosition);
    float getRotation() const;
    void setRotation(float degrees);

    Vec2 getVelocity() const;
    void setVelocity(const Vec2& velocity);
    float getAngularVelocity() const;  // degrees per second, clockwise
    void setAngularVelocity(float degreesPerSecond);

    // The share of velocity lost per second is about `damping` for small values: the speed
    // falls by a factor of e every 1 / damping seconds. 0 means no damping.
    void setLinearDamping(float damping) { linearDamping_ = damping; }
    float getLinearDamping() const { return linearDamping_; }
    void setAngularDamping(float damping) { angularDamping_ = damping; }
    float getAngularDamping() const { return angularDamping_; }
    // The fastest the body may go, in design units per second (unlimited by default). The
    // world steps in fixed slices and does not sweep shapes between them, so a body faster
    // than about its own size per step could pass through a thin wall; a limit keeps it from
    // that. Applied to setVelocity and at every step, after gravity and damping (a joint's pull
    // within the step comes on top, at most its maximum force over one step).
    void setVelocityLimit(float speed);
    float getVelocityLimit() const { return velocityLimit_; }

    // Two bodies collide when each one's category is in the other's collision mask. A
    // contact is reported to the listeners when one's category is in the other's
    // contact-test mask. Defaults: every category, collide with all, report nothing.
    void setCategoryBitmask(uint32_t bits);
    uint32_t getCategoryBitmask() const { return category_; }
    void setCollisionBitmask(uint32_t bits);
    uint32_t getCollisionBitmask() const { return collision_; }
    void setContactTestBitmask(uint32_t bits) { contactTest_ = bits; }
    uint32_t getContactTestBitmask() const { return contactTest_; }

    // The node this body moves (or follows), and the world it lives in; null when detached.
    Node* getNode() const { return node_.get(); }
    PhysicsWorld* getWorld() const { return world_; }

private:
    friend class PhysicsWorld;
    friend class PhysicsJoint;

    PhysicsBody();
    ~PhysicsBody() override;

    void addShape(cpShape* shape, float mass, float moment, const PhysicsMaterial& material);
    void applyType();
    void applyFilter();
    bool isSpaceLocked() const;
    void reindexIfStatic();

    cpBody* body_ = nullptr;
    std::vector<cpShape*> shapes_;
    float mass_ = 0;  // what the shapes weigh; used while dynamic
    float moment_ = 0;
    bool dynamic_ = true;
    bool typeChangePending_ = false;  // asked for while the world was stepping
    bool reindexPending_ = false;     // a static body moved while the world was stepping
    float linearDamping_ = 0;
    float angularDamping_ = 0;
    float velocityLimit_ = std::numeric_limits<float>::infinity();
    uint32_t category_ = kAllBits;
    uint32_t collision_ = kAllBits;
    uint32_t contactTest_ = 0;

    // Kept by the world.
    PhysicsWorld* world_ = nullptr;
    RefPtr<Node> node_;
    bool inSpace_ = false;
    bool removed_ = false;        // removal waits for the running step to end
    Vec2 nodePositionSeen_;       // the node's position and rotation when last synced,
    float nodeRotationSeen_ = 0;  // to tell when the game moved a dynamic body's node
};

}  // namespace eng
