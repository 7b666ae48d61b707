/*
 * Steps whole physics scenes and checks where bodies, nodes, joints and listeners end up.
 * PhysicsTest runs a scene without gravity; tests place balls with addBall, advance frames with
 * step() and compare the outcome with values that can be worked out by hand. Nodes and bodies move
 * each other, so several tests change one side and read the other. The filter and pin fixtures run
 * one test over a table of cases, and another fixture adds a rotated container. The last tests
 * remove things during a contact or end the scene while references are still held.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/physics/PhysicsScene.h"
#include "support/Harness.h"

namespace {

using eng::Node;
using eng::PhysicsBody;
using eng::PhysicsContact;
using eng::PhysicsPinJoint;
using eng::PhysicsScene;
using eng::PhysicsWorld;
using eng::Vec2;

constexpr uint32_t kAll = PhysicsBody::kAllBits;

// Tells the test when it is freed.
class WatchedNode : public Node {
public:
    static WatchedNode* create(bool* gone) { return eng::autoreleased(new WatchedNode(gone)); }

private:
    // The flag belongs to the test and must outlive the node, because the destructor writes to it.
    explicit WatchedNode(bool* gone) : gone_(gone) {}
    ~WatchedNode() override { *gone_ = true; }
    bool* gone_;
};

void expectNear(Vec2 actual, Vec2 expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

// Angles that mean the same turn.
void expectSameTurn(float degrees, float expected) {
    // remainder brings the difference into -180 to 180, so whole turns drop out: -90 against 270
    // differs by -360, which becomes 0.
    EXPECT_NEAR(std::remainder(degrees - expected, 360.0f), 0, 0.01f) << degrees;
}

// Names the generated tests after their case. GoogleTest wants such names unique and free of
// spaces and punctuation, which limits what `name` may hold.
template <class Case>
std::string caseName(const ::testing::TestParamInfo<Case>& param) {
    return param.param.name;
}

// A running physics scene without gravity, and two balls rolling at each other.
class PhysicsTest : public test::EngineTest {
protected:
    // The base SetUp comes first, as director() and the rest of the engine harness belong to it.
    void SetUp() override {
        EngineTest::SetUp();
        physicsScene = makeScene();
        director().runWithScene(physicsScene);
        world = physicsScene->getPhysicsWorld();
    }

    // Does not run the scene, so a test can fill a second one and hand it to replaceScene later.
    static PhysicsScene* makeScene() {
        PhysicsScene* made = PhysicsScene::create();
        made->getPhysicsWorld()->setGravity({0, 0});
        return made;
    }

    // The node is placed and added to the scene before addBody, because a body starts where its
    // node is. The full contact test mask makes the ball's contacts reportable by default; tests
    // that need other masks or no damping change them afterwards.
    static PhysicsBody* addBall(PhysicsScene* into, Vec2 at, Vec2 velocity, Node* node = nullptr) {
        if (!node) node = Node::create();
        node->setPosition(at);
        into->addChild(node);
        PhysicsBody* body = PhysicsBody::createCircle(50);
        body->setLinearDamping(1);
        body->setAngularDamping(1);
        body->setContactTestBitmask(kAll);
        into->getPhysicsWorld()->addBody(body, node);
        body->setVelocity(velocity);
        return body;
    }

    // 700 apart, 600 per second each, so they meet after about 0.7 s.
    void addPairOfBalls() {
        left = addBall(physicsScene, {400, 1000}, {600, 0});
        right = addBall(physicsScene, {1100, 1000}, {-600, 0});
    }

    static bool isResting(const PhysicsBody* body) {
        // 16 is 4 squared, so a ball rests at a speed of 4 units a second or less; comparing
        // squares avoids the root.
        return body->getVelocity().lengthSquared() <= 16;
    }

    PhysicsScene* physicsScene = nullptr;
    PhysicsWorld* world = nullptr;
    // Both stay null until a test adds the balls.
    PhysicsBody* left = nullptr;
    PhysicsBody* right = nullptr;
};

// With a damping of 1 a ball loses as much speed as the distance it covers. Two balls of radius 50
// touch when their centres are 100 apart, so from 700 apart each rolls 300 and arrives at 600 -
// 300 = 300. The centres are then at 700 and 800, with the contact point midway at 750.
TEST_F(PhysicsTest, BallsBounceOffEachOtherAndComeToRestReportingTheContactOnce) {
    addPairOfBalls();
    std::vector<PhysicsContact> contacts;
    world->addContactBeginListener([&](const PhysicsContact& contact) {
        contacts.push_back(contact);
        return true;
    });

    ASSERT_TRUE(stepUntil([&] { return isResting(left) && isResting(right); }, 60 * 20));
    // The extra second would bring out a late second report, which the size check below would
    // catch.
    step(60);

    ASSERT_EQ(contacts.size(), 1u);
    const PhysicsContact& contact = contacts[0];
    EXPECT_EQ(contact.bodyA->getNode()->getParent(), physicsScene);
    // Speeds from just before they met: 600 damped over about 0.7 s, heading at each other.
    bool leftFirst = contact.bodyA == left;
    // Either ball may come as bodyA, so the speeds are sorted by ball before they are compared.
    Vec2 leftVelocity = leftFirst ? contact.velocityA : contact.velocityB;
    Vec2 rightVelocity = leftFirst ? contact.velocityB : contact.velocityA;
    EXPECT_NEAR(leftVelocity.x, 300, 30);
    EXPECT_NEAR(rightVelocity.x, -300, 30);
    EXPECT_NEAR(contact.point.x, 750, 5);

    // They bounced apart (no overlap) and their nodes sit where the bodies are.
    EXPECT_GT(right->getPosition().x - left->getPosition().x, 100);
    // The left ball's centre was at 700 when they met, so ending below that means it was thrown
    // back.
    EXPECT_LT(left->getPosition().x, 700);
    expectNear(left->getNode()->getPosition(), left->getPosition(), 0.01f);
    expectNear(right->getNode()->getPosition(), right->getPosition(), 0.01f);
}

// Whether a contact is reported and whether the balls collide, by masks and answer.
struct FilterCase {
    const char* name;
    // The category says what a ball is, the collision mask which categories it may hit, and the
    // test mask which categories it wants reported.
    uint32_t leftCategory, leftCollision, leftTest;
    uint32_t rightCategory, rightCollision, rightTest;
    // What the listener returns: true lets the balls collide, false lets them pass through. It has
    // no effect when the contact is not reported.
    bool answer;
    bool reported;
    bool collide;
};

class PhysicsFilterTest : public PhysicsTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(PhysicsFilterTest, MasksAndListenerAnswerDecideReportAndCollision) {
    const FilterCase& c = GetParam();
    addPairOfBalls();
    left->setCategoryBitmask(c.leftCategory);
    left->setCollisionBitmask(c.leftCollision);
    left->setContactTestBitmask(c.leftTest);
    right->setCategoryBitmask(c.rightCategory);
    right->setCollisionBitmask(c.rightCollision);
    right->setContactTestBitmask(c.rightTest);
    int reports = 0;
    world->addContactBeginListener([&](const PhysicsContact&) {
        ++reports;
        return c.answer;
    });

    // Three seconds are enough to tell the outcomes apart. Without a collision each ball covers
    // about 570 of its possible 600, so the left one ends near 970 and the right one near 530, in
    // swapped order.
    step(60 * 3);

    EXPECT_EQ(reports, c.reported ? 1 : 0);
    bool passedThrough = left->getPosition().x > right->getPosition().x;
    EXPECT_EQ(passedThrough, !c.collide);
}

// One side asking is enough for a report: in `oneSideAsks` the right test mask 1 matches the left
// category 1. In `testMissesCategory` mask 4 matches neither 1 nor 2, so the false answer is never
// asked for and the balls collide. In `collisionMaskExcludes` the left collision mask 1 misses the
// right category 2; one such miss stops the collision and also the report, although both test
// masks are full.
INSTANTIATE_TEST_SUITE_P(
    Cases, PhysicsFilterTest,
    ::testing::Values(
        FilterCase{"accepted", kAll, kAll, kAll, kAll, kAll, kAll, true, true, true},
        FilterCase{"rejected", kAll, kAll, kAll, kAll, kAll, kAll, false, true, false},
        FilterCase{"nobodyAsks", kAll, kAll, 0, kAll, kAll, 0, false, false, true},
        FilterCase{"oneSideAsks", 1, kAll, 0, 2, kAll, 1, false, true, false},
        FilterCase{"testMissesCategory", 1, kAll, 4, 2, kAll, 4, false, false, true},
        FilterCase{"collisionMaskExcludes", 1, 1, kAll, 2, kAll, kAll, true, false, false}),
    caseName<FilterCase>);

TEST_F(PhysicsTest, RemovedListenerHearsNothing) {
    addPairOfBalls();
    int heard = 0;
    // `++heard > 0` counts the call and returns true in one expression. The balls meet after about
    // 0.7 s, well within the two seconds stepped below.
    auto id = world->addContactBeginListener([&](const PhysicsContact&) { return ++heard > 0; });
    world->removeContactListener(id);
    step(60 * 2);
    EXPECT_EQ(heard, 0);
}

TEST_F(PhysicsTest, ListenerWithOwnerGoesWithTheOwner) {
    addPairOfBalls();
    Node* owner = Node::create();
    physicsScene->addChild(owner);
    int heard = 0;
    world->addContactBeginListener([&](const PhysicsContact&) { return ++heard > 0; }, owner);
    // Taking the owner out of the scene has to end the listener too, without a call to
    // removeContactListener.
    owner->removeFromParent();
    step(60 * 2);
    EXPECT_EQ(heard, 0);
}

// --- pin joint ---------------------------------------------------------------------------------

struct PullCase {
    const char* name;
    // The force limit divided by the stone's mass, which makes it the greatest acceleration the
    // joint can give, whatever the stone weighs.
    float forcePerMass;
    float expectedTravel;
    float tolerance;
};

class PhysicsPinTest : public PhysicsTest, public ::testing::WithParamInterface<PullCase> {};

// The handle's body is static and is moved through its node; the joint alone has to bring the
// stone along.
TEST_P(PhysicsPinTest, JointPullsTheStoneTowardsTheMovedHandleWithinItsForce) {
    const PullCase& c = GetParam();
    Node* handle = Node::create();
    handle->setPosition(400, 1000);
    physicsScene->addChild(handle);
    PhysicsBody* handleBody = PhysicsBody::createStatic();
    world->addBody(handleBody, handle);
    PhysicsBody* stone = addBall(physicsScene, {400, 1000}, {0, 0});

    // The way the game grabs: move the handle onto the stone, then pin them there.
    handle->setPosition(stone->getPosition());
    // Handle and stone are at the same spot when pinned, so the joint starts out with nothing to
    // correct. The pull comes only from moving the handle later.
    PhysicsPinJoint* pin = PhysicsPinJoint::create(handleBody, stone, stone->getPosition());
    pin->setMaxForce(stone->getMass() * c.forcePerMass);
    world->addJoint(pin);
    step();
    handle->setPosition(800, 1000);
    step(60);

    // The handle moved from 400 to 800, so a joint that is strong enough brings the stone the full
    // 400.
    EXPECT_NEAR(stone->getPosition().x - 400, c.expectedTravel, c.tolerance);
    EXPECT_NEAR(stone->getPosition().y, 1000, 1);
}

// `tiny` allows an acceleration of 1, which over one second moves the stone at most 1 * 1 / 2 =
// 0.5, inside the tolerance of 1.
INSTANTIATE_TEST_SUITE_P(Cases, PhysicsPinTest,
                         ::testing::Values(PullCase{"strong", 40000, 400, 10},
                                           PullCase{"tiny", 1, 0, 1}),
                         caseName<PullCase>);

TEST_F(PhysicsTest, RemovingAJointOrABodyLetsTheStoneGo) {
    Node* handle = Node::create();
    handle->setPosition(400, 1000);
    physicsScene->addChild(handle);
    PhysicsBody* handleBody = PhysicsBody::createStatic();
    world->addBody(handleBody, handle);
    PhysicsBody* stone = addBall(physicsScene, {400, 1000}, {0, 0});
    // Held by a RefPtr so that the joint can still be asked for its world after removeJoint.
    eng::RefPtr<PhysicsPinJoint> pin = PhysicsPinJoint::create(handleBody, stone, {400, 1000});
    world->addJoint(pin);
    step();

    world->removeJoint(pin);
    EXPECT_EQ(world->getJointCount(), 0u);
    EXPECT_EQ(pin->getWorld(), nullptr);
    // With the joint gone the handle moves off alone, and the stone must not follow.
    handle->setPosition(800, 1000);
    step(30);
    EXPECT_NEAR(stone->getPosition().x, 400, 0.01f);

    // Pinned again and pulled, but the handle's body goes first: its joint goes with it.
    pin = PhysicsPinJoint::create(handleBody, stone, stone->getPosition());
    world->addJoint(pin);
    step();
    handle->setPosition(1000, 1000);
    // No step runs between moving the handle and removing its body, so the joint gets no chance to
    // pull the stone.
    world->removeBody(handleBody);
    EXPECT_EQ(world->getJointCount(), 0u);
    step(30);
    EXPECT_NEAR(stone->getPosition().x, 400, 0.01f);
}

// --- nodes and bodies ----------------------------------------------------------------------------

// The top side's container: half the window, turned by 180 degrees about its centre.
class PhysicsTurnedParentTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        container = Node::create();
        // With its anchor in the centre, the container covers the upper half of the window. Turned
        // by 180 degrees, it puts a local point (x, y) at (width - x, height - y) on screen, so
        // {200, 300} lands 200 from the right edge and 300 from the top.
        container->setContentSize({winSize().width, winSize().height / 2});
        container->setAnchorPoint({0.5f, 0.5f});
        container->setPosition(winSize().width / 2, winSize().height * 0.75f);
        container->setRotation(180);
        physicsScene->addChild(container);
    }

    Node* addChildAt(Vec2 local) {
        Node* node = Node::create();
        node->setPosition(local);
        container->addChild(node);
        return node;
    }

    Node* container = nullptr;
};

TEST_F(PhysicsTurnedParentTest, NodeFollowsItsBodyInsideTheTurnedParent) {
    Node* node = addChildAt({200, 300});
    PhysicsBody* body = PhysicsBody::createCircle(40);
    world->addBody(body, node);
    // Starts where the node is on screen, facing the way the turned parent faces it.
    expectNear(body->getPosition(), container->convertToWorldSpace({200, 300}), 0.01f);
    // The node has no rotation of its own, so the body's 180 comes entirely from the parent.
    expectSameTurn(body->getRotation(), 180);

    body->setVelocity({100, 0});
    // Set after addBody, so the checks above see the starting place before anything moves.
    body->setAngularVelocity(90);
    step(60);

    // A step to the right on screen is a step to the left inside the turned parent.
    expectNear(node->getPosition(), {100, 300}, 0.5f);
    expectNear(container->convertToWorldSpace(node->getPosition()), body->getPosition(), 0.01f);
    // The body turns 90 degrees in one second, from 180 to 270. The node stores its angle relative
    // to the parent, so it gets 270 - 180 = 90.
    expectSameTurn(body->getRotation(), 270);
    expectSameTurn(node->getRotation(), 90);
}

// A static body takes its place from its node at each step, through whatever parents the node has.
TEST_F(PhysicsTurnedParentTest, MovingTheNodeOfAStaticBodyMovesTheBody) {
    Node* node = addChildAt({200, 300});
    PhysicsBody* body = PhysicsBody::createCircle(40);
    body->setDynamic(false);
    EXPECT_TRUE(std::isinf(body->getMass()));
    world->addBody(body, node);
    step();

    node->setPosition(250, 300);
    step();
    expectNear(body->getPosition(), container->convertToWorldSpace({250, 300}), 0.01f);

    // Moving the parent carries the static body along as well.
    container->setPosition(container->getPosition() + Vec2{0, -100});
    step();
    expectNear(body->getPosition(), container->convertToWorldSpace({250, 300}), 0.01f);

    // And the body on it is solid: a ball rolling in bounces off.
    PhysicsBody* ball = addBall(physicsScene, body->getPosition() + Vec2{-300, 0}, {400, 0});
    // The radii are 40 and 50, so the centres cannot come closer than 90, and the 80 checked below
    // leaves 10 of slack. Starting 300 away at 400 a second, the damped ball could cover about 345
    // in this time and would end past the centre if nothing stopped it.
    step(60 * 2);
    EXPECT_LT(ball->getPosition().x, body->getPosition().x - 80);
    expectNear(body->getPosition(), container->convertToWorldSpace({250, 300}), 0.01f);
}

// The two directions differ in timing: a moved node reaches the body at the next step, while
// setPosition on the body moves the node at once.
TEST_F(PhysicsTest, MovingTheNodeOfADynamicBodyPlacesTheBody) {
    PhysicsBody* ball = addBall(physicsScene, {400, 1000}, {0, 0});
    step();
    ball->getNode()->setPosition(900, 600);
    step();
    expectNear(ball->getPosition(), {900, 600}, 0.01f);
    ball->setPosition({300, 300});
    expectNear(ball->getNode()->getPosition(), {300, 300}, 0.01f);
}

TEST_F(PhysicsTest, EdgeBoxKeepsABallInside) {
    Node* frame = Node::create();
    frame->setPosition(winSize().width / 2, winSize().height / 2);
    physicsScene->addChild(frame);
    // The box is 8 smaller than the window in each direction and centred in it, so its left wall
    // stands at x = 4.
    PhysicsBody* walls =
        PhysicsBody::createEdgeBox({winSize().width - 8, winSize().height - 8}, {}, 3);
    EXPECT_FALSE(walls->isDynamic());
    world->addBody(walls, frame);
    PhysicsBody* ball = addBall(physicsScene, {400, 1000}, {-3000, 0});
    // Without damping the ball keeps its speed and is still quick when it reaches the wall.
    ball->setLinearDamping(0);

    step(60);
    // Wall at 4 plus radius 50 is the closest a resting centre could be; the 2 allows for slight
    // overlap in the solver.
    EXPECT_GT(ball->getPosition().x, 4 + 50 - 2);
    EXPECT_LT(ball->getPosition().x, winSize().width);
}

TEST_F(PhysicsTest, SpeedLimitKeepsAFastBallFromTunnellingThroughTheEdgeBox) {
    struct Case {
        const char* name;
        float limit;
        bool staysInside;
    };
    PhysicsBody* still = addBall(physicsScene, {400, 1000}, {0, 0});
    // NaN compares false with everything and could not work as a limit, so it has to turn into
    // infinity.
    still->setVelocityLimit(std::nanf(""));
    EXPECT_TRUE(std::isinf(still->getVelocityLimit())) << "no number is no limit";

    // 60000 a second is 500 a step: far more than the ball's size, so without a limit it
    // jumps over the wall between two steps.
    for (const Case& c : {Case{"unlimited", INFINITY, false}, Case{"limited", 6000, true}}) {
        SCOPED_TRACE(c.name);
        // Each case gets its own scene, so a ball that escaped in the first cannot affect the
        // second.
        PhysicsScene* fresh = makeScene();
        Node* frame = Node::create();
        frame->setPosition(winSize().width / 2, winSize().height / 2);
        fresh->addChild(frame);
        fresh->getPhysicsWorld()->addBody(
            PhysicsBody::createEdgeBox({winSize().width - 8, winSize().height - 8}, {}, 3), frame);
        PhysicsBody* ball = addBall(fresh, {400, 1000}, {-60000, 0});
        ball->setLinearDamping(0);
        ball->setVelocityLimit(c.limit);
        EXPECT_FLOAT_EQ(ball->getVelocityLimit(), c.limit);
        director().replaceScene(fresh);
        float fastest = 0;
        bool inside = true;
        for (int frameIndex = 0; frameIndex < 120; ++frameIndex) {
            step();
            fastest = std::max(fastest, ball->getVelocity().length());
            const float x = ball->getPosition().x;
            // Once false, `inside` stays false, so a ball that left and came back still counts as
            // having escaped.
            inside = inside && x > 0 && x < winSize().width;
        }
        EXPECT_EQ(inside, c.staysInside);
        if (c.staysInside) {
            EXPECT_LE(fastest, c.limit + 1);
        }
    }
}

// --- time
// ------------------------------------------------------------------------------------------

TEST_F(PhysicsTest, FixedStepGivesTheSameRunAtAnyFrameRate) {
    // Both runs cover two seconds, as 60 frames of 1/30 s and as 240 of 1/120 s. The slight upward
    // speed of the first ball makes the hit oblique, so differences in stepping would show in both
    // axes.
    auto runFor = [&](float dt, int frames) {
        PhysicsScene* fresh = makeScene();
        PhysicsBody* a = addBall(fresh, {400, 1000}, {600, 50});
        PhysicsBody* b = addBall(fresh, {1100, 1000}, {-600, 0});
        director().replaceScene(fresh);
        step(frames, dt);
        return std::vector<Vec2>{a->getPosition(), b->getPosition()};
    };
    std::vector<Vec2> slow = runFor(1.0f / 30, 60);
    std::vector<Vec2> fast = runFor(1.0f / 120, 240);
    expectNear(slow[0], fast[0], 0.01f);
    expectNear(slow[1], fast[1], 0.01f);
    // Guards against passing for the wrong reason: two runs in which nothing moved would also
    // match.
    EXPECT_NE(slow[0], (Vec2{400, 1000}));
}

// One frame of a full second would carry the ball 120 if it were all simulated. Only
// getMaxStepsPerFrame() fixed steps may run, and the remaining time does not move the ball in this
// frame.
TEST_F(PhysicsTest, LongFrameIsCappedInsteadOfCaughtUp) {
    PhysicsBody* ball = addBall(physicsScene, {400, 1000}, {120, 0});
    ball->setLinearDamping(0);
    step(1, 1.0f);
    float simulated = world->getMaxStepsPerFrame() * world->getFixedStep();
    EXPECT_NEAR(ball->getPosition().x - 400, 120 * simulated, 0.01f);
}

TEST_F(PhysicsTest, PausedSceneStandsStill) {
    PhysicsBody* ball = addBall(physicsScene, {400, 1000}, {600, 0});
    physicsScene->pause();
    step(30);
    // Compared exactly, because a paused world must not run even one step.
    EXPECT_EQ(ball->getPosition(), (Vec2{400, 1000}));
    physicsScene->resume();
    step(30);
    EXPECT_GT(ball->getPosition().x, 400);
}

// --- life
// ----------------------------------------------------------------------------------------------

TEST_F(PhysicsTest, RemovingNodesAndBodiesInsideAContactIsSafe) {
    bool rightGone = false;
    left = addBall(physicsScene, {400, 1000}, {600, 0});
    right = addBall(physicsScene, {1100, 1000}, {-600, 0}, WatchedNode::create(&rightGone));
    step();
    // Declared before the listener is added, because the lambda refers to it and needs the value
    // that is assigned once addContactBeginListener has returned.
    PhysicsWorld::ListenerId id = 0;
    id = world->addContactBeginListener([&](const PhysicsContact& contact) {
        for (PhysicsBody* body : {contact.bodyA, contact.bodyB}) {
            // The order of bodyA and bodyB is not fixed, so the choice goes by which ball it is.
            if (body == left)
                world->removeBody(body);
            else
                body->getNode()->removeFromParent();
        }
        world->removeContactListener(id);
        world->addContactBeginListener([](const PhysicsContact&) { return true; });
        return true;
    });

    step(60 * 2);

    EXPECT_TRUE(rightGone);
    EXPECT_EQ(world->getBodyCount(), 0u);
    // The node that kept its place in the scene stays where its body left it.
    ASSERT_EQ(physicsScene->getChildrenCount(), 1u);
    // The left ball had reached 700 when the two met, and its node no longer moves after that.
    EXPECT_NEAR(physicsScene->getChildren()[0]->getPositionX(), 700, 10);
}

TEST_F(PhysicsTest, NodeOutsideTheSceneSitsOutUntilItComesBack) {
    // The RefPtr keeps the node alive while no parent holds it.
    eng::RefPtr<Node> parked = Node::create();
    PhysicsBody* ball = addBall(physicsScene, {400, 1000}, {600, 0}, parked);
    parked->removeFromParentAndCleanup(false);
    step(30);
    EXPECT_EQ(ball->getPosition(), (Vec2{400, 1000}));
    // The body stays registered with its node while the node is out of the scene; it is only left
    // out of the simulation.
    EXPECT_EQ(world->getBody(parked), ball);

    physicsScene->addChild(parked);
    step(30);
    // Moving on without a new setVelocity shows that the ball kept its speed while it sat out.
    EXPECT_GT(ball->getPosition().x, 400);
}

TEST_F(PhysicsTest, DegenerateInputIsIgnoredRatherThanFatal) {
    // Chipmunk aborts on bodies without a proper place or on joints it cannot solve.
    Node* squashed = Node::create();
    // A scale of 0 cannot be inverted, so no place inside this parent matches a body's place in
    // the world.
    squashed->setScale(0);
    physicsScene->addChild(squashed);
    PhysicsBody* ball = addBall(physicsScene, {0, 0}, {100, 0}, Node::create());
    ball->getNode()->removeFromParentAndCleanup(false);
    squashed->addChild(ball->getNode());
    // Both values must be dropped and the earlier ones kept: the ball still needs its speed of 100
    // for the last check.
    ball->setVelocity({std::nanf(""), 0});
    ball->setPosition({INFINITY, 0});
    PhysicsBody* handleA = PhysicsBody::createStatic();
    PhysicsBody* handleB = PhysicsBody::createStatic();
    world->addBody(handleA);
    world->addBody(handleB);
    // Two static bodies have infinite mass, so no force could bring them together.
    world->addJoint(PhysicsPinJoint::create(handleA, handleB, {0, 0}));
    step(30);
    // With a usable scale again the ball takes part once more, and it has to move right from a
    // finite place.
    squashed->setScale(1);
    step(30);
    EXPECT_TRUE(std::isfinite(ball->getPosition().x));
    EXPECT_GT(ball->getPosition().x, 0);
}

TEST_F(PhysicsTest, EndingTheSceneFreesTheWorldEvenWithBodiesStillHeld) {
    addPairOfBalls();
    // These references outlive the scene, so the body and the joint still exist when their world
    // goes and must have been detached from it.
    eng::RefPtr<PhysicsBody> kept = left;
    eng::RefPtr<PhysicsPinJoint> pin = PhysicsPinJoint::create(left, right, {750, 1000});
    world->addJoint(pin);
    // Here the owner is the scene that holds the world, so listener, owner and world all go in the
    // same teardown.
    world->addContactBeginListener([](const PhysicsContact&) { return true; }, physicsScene);
    step(10);

    director().replaceScene(eng::Scene::create());
    // Gives the director frames in which to make the switch and let go of the old scene.
    step(2);

    EXPECT_EQ(kept->getWorld(), nullptr);
    EXPECT_EQ(kept->getNode(), nullptr);
    EXPECT_EQ(pin->getWorld(), nullptr);
    kept->setVelocity({10, 0});  // still a usable object, just outside any world
}

}  // namespace
