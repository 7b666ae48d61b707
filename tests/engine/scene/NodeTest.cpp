/*
 * Checks the scene tree: child order, look-up, entering and leaving, actions and timed callbacks,
 * inherited opacity and colour, and the conversions between node and world space. The timing tests
 * put nodes on the running scene, advance the clock by fixed steps and compare tick counts. The
 * placement tests set up a parent and a child and compare converted points with results worked out
 * by hand. Nodes are autoreleased and stepping drains the pool, so a node that must outlive a step
 * while it has no parent is held by a RefPtr.
 */
#include <cmath>
#include <string>
#include <vector>

#include "engine/actions/ActionsBasic.h"
#include "engine/scene/Layer.h"
#include "support/Harness.h"

namespace {

using eng::Node;
using eng::Vec2;

class NodeTest : public test::EngineTest {
protected:
    // A node on the running scene.
    Node* addToScene(int z = 0) {
        // The scene's reference keeps the node alive after the pool is drained, so callers can use
        // the plain pointer while it stays on the scene.
        Node* n = Node::create();
        scene()->addChild(n, z);
        return n;
    }
};

// A tick counter driven by an action: one tick every 0.1 s.
eng::Action* tickEveryTenth(int& ticks) {
    // The counter is captured by reference and must outlive the action. The delay comes first in
    // the sequence, so the first tick falls at 0.1 s and not at once.
    return eng::RepeatForever::create(eng::Sequence::create(
        {eng::DelayTime::create(0.1f), eng::CallFunc::create([&ticks] { ++ticks; })}));
}

std::string tagsInOrder(Node* parent) {
    // Sorts explicitly before reading, so the result does not depend on whether adding or
    // reordering has already sorted the list.
    parent->sortAllChildren();
    std::string out;
    for (Node* child : parent->getChildren())
        out += std::to_string(child->getTag()) + " ";
    // A space follows each tag, the last one too, so the expected strings end in a space.
    return out;
}

TEST_F(NodeTest, ChildrenSortByZThenArrival) {
    Node* parent = Node::create();
    // The index is also the tag. Tags 1 and 4 have z -1, tags 3 and 5 have 0, and tags 0 and 2
    // have 3; within each pair the earlier arrival stays first.
    const int zs[] = {3, -1, 3, 0, -1, 0};
    for (int i = 0; i < 6; ++i)
        parent->addChild(Node::create(), zs[i], i);
    EXPECT_EQ(tagsInOrder(parent), "1 4 3 5 0 2 ");

    // Reordering counts as a new arrival among equals.
    parent->reorderChild(parent->getChildByTag(0), 3);
    // Tag 0 keeps z 3 but now counts as arriving after tag 2, so the last two change places.
    EXPECT_EQ(tagsInOrder(parent), "1 4 3 5 2 0 ");
    parent->getChildByTag(4)->setLocalZOrder(-5);
    parent->reorderChild(parent->getChildByTag(3), 0);
    // Tag 4 moves to the front with z -5, and tag 3, put at z 0 again, falls behind tag 5.
    EXPECT_EQ(tagsInOrder(parent), "4 1 5 3 2 0 ");
    EXPECT_EQ(parent->getChildByTag(4)->getLocalZOrder(), -5);
}

TEST_F(NodeTest, TagsNamesAndUserValue) {
    Node* parent = Node::create();
    Node* a = Node::create();
    Node* b = Node::create();
    b->setTag(7);
    parent->addChild(a, 0, 3);
    parent->addChild(b, 0, "board");  // a name keeps the tag the node had
    b->setUserValue(40);

    EXPECT_EQ(parent->getChildByTag(3), a);
    EXPECT_EQ(parent->getChildByTag(7), b);
    EXPECT_EQ(parent->getChildByName("board"), b);
    // An empty name matches nothing, although the first child was added without a name.
    EXPECT_EQ(parent->getChildByName(""), nullptr);
    EXPECT_EQ(parent->getChildByTag(Node::kInvalidTag), nullptr);
    EXPECT_EQ(b->getUserValue(), 40);
    EXPECT_EQ(test::findNode(parent, {"board"}), b);

    parent->removeChildByName("board");
    parent->removeChildByTag(3);
    parent->removeChildByTag(99);  // nothing there: no-op
    EXPECT_EQ(parent->getChildrenCount(), 0u);
}

// Writes its life-cycle calls to a log shared by a whole tree. Each override logs before it calls
// the base, which passes the call on to the children, so a parent's line comes before those of its
// children. The log is held by reference and must outlive any call made on the node.
struct LifeLog : Node {
    static LifeLog* make(std::string name, std::vector<std::string>& log) {
        auto* n = new LifeLog(std::move(name), log);
        n->init();
        // The pool takes over the reference made by new, so the caller owns nothing and must add
        // the node to a parent or retain it.
        return eng::autoreleased(n);
    }
    void onEnter() override {
        log_.push_back("enter " + name_);
        Node::onEnter();
    }
    void onExit() override {
        log_.push_back("exit " + name_);
        Node::onExit();
    }
    void cleanup() override {
        log_.push_back("cleanup " + name_);
        Node::cleanup();
    }

private:
    LifeLog(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
    std::string name_;
    std::vector<std::string>& log_;
};

TEST_F(NodeTest, EnterAndExitReachTheWholeTree) {
    std::vector<std::string> log;
    LifeLog* root = LifeLog::make("root", log);
    LifeLog* a = LifeLog::make("a", log);
    LifeLog* b = LifeLog::make("b", log);
    LifeLog* c = LifeLog::make("c", log);
    root->addChild(a);
    a->addChild(b);
    root->addChild(c);
    EXPECT_TRUE(log.empty()) << "nothing enters off-scene";
    EXPECT_FALSE(b->isRunning());

    scene()->addChild(root);
    // Depth first: the whole branch under a is entered before its sibling c.
    EXPECT_EQ(log, (std::vector<std::string>{"enter root", "enter a", "enter b", "enter c"}));
    EXPECT_TRUE(b->isRunning());

    log.clear();
    root->removeChild(a, false);
    // Passing false leaves out the clean-up, so only exit lines appear, the parent's before the
    // child's.
    EXPECT_EQ(log, (std::vector<std::string>{"exit a", "exit b"}));
    EXPECT_FALSE(a->isRunning());
    EXPECT_FALSE(b->isRunning());
    EXPECT_TRUE(c->isRunning());

    log.clear();
    root->removeFromParent();
    // The whole tree exits before any of it is cleaned up. Nodes a and b are absent because they
    // were taken out above.
    EXPECT_EQ(log, (std::vector<std::string>{"exit root", "exit c", "cleanup root", "cleanup c"}));
}

TEST_F(NodeTest, ExitCallbackThatRemovesASiblingIsSafe) {
    Node* parent = addToScene();
    Node* leaving = Node::create();
    Node* sibling = Node::create();
    Node* kept = Node::create();
    parent->addChild(sibling, 0, 1);
    parent->addChild(leaving, 0, 2);
    parent->addChild(kept, 0, 3);
    // The leaving node takes the node before it in the list with it.
    struct Remover : Node {
        // A plain pointer, good only while the parent still holds the victim. It is null unless
        // the test sets it, and then onExit removes nothing else.
        Node* victim = nullptr;
        void onExit() override {
            Node::onExit();
            if (victim) victim->removeFromParent();
        }
    };
    auto* remover = new Remover();
    remover->victim = sibling;
    parent->addChild(eng::autoreleased(remover), 0, 4);
    // The list changes during this call: removing the sibling at index 0 moves the remover from
    // index 3 to 2. An index found before onExit would therefore point past the end, and the right
    // node must still be the one removed.
    parent->removeChild(remover);
    EXPECT_EQ(parent->getChildByTag(1), nullptr);
    // In spite of its name this node stays; the ones that go are the remover and its victim.
    EXPECT_EQ(parent->getChildByTag(2), leaving);
    EXPECT_EQ(parent->getChildByTag(3), kept);
    EXPECT_EQ(parent->getChildByTag(4), nullptr);
    EXPECT_EQ(parent->getChildrenCount(), 2u);
}

TEST_F(NodeTest, RemovalWithoutCleanupKeepsActionsAndCallbacksForLater) {
    Node* home = addToScene();
    Node* n = Node::create();
    home->addChild(n);
    int actionTicks = 0, timerTicks = 0, steps = 0;
    n->runAction(tickEveryTenth(actionTicks));
    n->schedule([&](float) { ++timerTicks; }, 0.1f, "tick");
    // Counts the per-step updates. The pointer must be set before a step runs, since update writes
    // through it unchecked.
    struct Stepper : Node {
        int* steps = nullptr;
        void update(float) override { ++*steps; }
    };
    auto* stepper = new Stepper();
    stepper->steps = &steps;
    stepper->scheduleUpdate();
    n->addChild(eng::autoreleased(stepper));

    // Ticks fall at 0.1, 0.2 and 0.3 s, which leaves 0.05 s of the next interval already spent.
    stepSeconds(0.35);
    EXPECT_EQ(actionTicks, 3);
    EXPECT_EQ(timerTicks, 3);
    // The number of updates depends on the step length, so later checks compare with this count
    // and not with a fixed number.
    int stepsBefore = steps;

    // The parent's reference goes with the removal and the steps drain the pool, so without this
    // the node would be destroyed while off-scene.
    eng::RefPtr<Node> keep = n;
    n->removeFromParentAndCleanup(false);
    stepSeconds(1);
    EXPECT_EQ(actionTicks, 3) << "held while off-scene";
    EXPECT_EQ(timerTicks, 3);
    EXPECT_EQ(steps, stepsBefore);
    EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
    EXPECT_TRUE(n->isScheduled("tick"));

    addToScene()->addChild(n);
    stepSeconds(0.1);
    // The 0.05 s kept from before and these 0.1 s reach 0.45 s of running time, which passes the
    // 0.4 s mark once. The second spent off-scene adds nothing.
    EXPECT_EQ(actionTicks, 4) << "resumes where it stopped";
    EXPECT_EQ(timerTicks, 4);
    EXPECT_GT(steps, stepsBefore);

    n->removeFromParent();  // with clean-up
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
    EXPECT_FALSE(n->isScheduled("tick"));
    // The stepper is a child of the removed node, so this shows that clean-up goes down the tree.
    // The child is still alive, held through its parent.
    EXPECT_FALSE(director().getScheduler().hasUpdate(stepper));
    // Entering a scene again does not bring back what the clean-up dropped.
    addToScene()->addChild(n);
    stepSeconds(0.5);
    EXPECT_EQ(actionTicks, 4);
    EXPECT_EQ(timerTicks, 4);
}

TEST_F(NodeTest, PauseHoldsActionsStepsAndCallbacksIncludingNewOnes) {
    Node* n = addToScene();
    int actionTicks = 0, timerTicks = 0, laterTicks = 0;
    n->runAction(tickEveryTenth(actionTicks));
    n->schedule([&](float) { ++timerTicks; }, 0.1f, "tick");
    n->pause();
    stepSeconds(1);
    EXPECT_EQ(actionTicks, 0);
    EXPECT_EQ(timerTicks, 0);

    // Things started on a paused node wait too.
    Node* fresh = addToScene();
    fresh->pause();
    fresh->runAction(tickEveryTenth(laterTicks));
    stepSeconds(1);
    EXPECT_EQ(laterTicks, 0);

    n->resume();
    fresh->resume();
    stepSeconds(0.1);
    // One tick and not eleven: the second spent paused is not made up for on resuming.
    EXPECT_EQ(actionTicks, 1);
    EXPECT_EQ(timerTicks, 1);
    EXPECT_EQ(laterTicks, 1);
}

TEST_F(NodeTest, ScheduledBeforeEnteringWaitsUntilItEnters) {
    Node* n = Node::create();
    int ticks = 0, actionTicks = 0;
    n->scheduleOnce([&](float) { ++ticks; }, 0.2f, "once");
    n->runAction(tickEveryTenth(actionTicks));
    // The node has no parent while time passes, and stepping drains the pool that holds its other
    // reference.
    eng::RefPtr<Node> keep = n;
    stepSeconds(1);
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(actionTicks, 0);
    scene()->addChild(n);
    stepSeconds(0.2);
    // The delay is counted from entering. Had the second before it counted, the action would have
    // ticked far more than twice in 0.2 s.
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(actionTicks, 2);
}

TEST_F(NodeTest, DestroyedNodeLeavesNothingScheduled) {
    int ticks = 0;
    Node* n = Node::create();  // never added: the pool holds the only reference
    n->schedule([&](float) { ++ticks; }, 0, "tick");
    n->scheduleUpdate();
    // Kept only to look up the scheduler's entries. The node is gone after the next step, so the
    // address must never be followed.
    const void* address = n;
    step(1);  // drains the pool, which destroys the node
    EXPECT_FALSE(director().getScheduler().isScheduled("tick", address));
    EXPECT_FALSE(director().getScheduler().hasUpdate(address));
    EXPECT_FALSE(director().getScheduler().isTargetPaused(address));
    step(3);
    EXPECT_EQ(ticks, 0);
}

// Which values the parent passes down, and what its descendants should then display. The expected
// values depend on the opacity and colours set in the test body.
struct CascadeCase {
    const char* name;
    bool cascadeOpacity, cascadeColor;
    uint8_t childOpacity;
    eng::Color3B childColor;
};

class NodeCascadeTest : public NodeTest, public ::testing::WithParamInterface<CascadeCase> {};

TEST_P(NodeCascadeTest, DisplayedValuesFollowTheParentOnlyWhenEnabled) {
    const CascadeCase& c = GetParam();
    Node* parent = Node::create();
    Node* child = Node::create();
    Node* grandchild = Node::create();
    parent->setCascadeOpacityEnabled(c.cascadeOpacity);
    parent->setCascadeColorEnabled(c.cascadeColor);
    // The child always passes its values on, so the grandchild shows whatever reaches the child,
    // and the parent's switches alone decide the outcome.
    child->setCascadeOpacityEnabled(true);
    child->setCascadeColorEnabled(true);
    parent->addChild(child);
    child->addChild(grandchild);
    parent->setOpacity(128);
    parent->setColor({255, 0, 128});
    // Set after the parent's colour on purpose: giving the child its own colour must work out the
    // displayed one afresh without losing the parent's share. White leaves that share unchanged,
    // so with cascading on the child displays 255, 0, 128.
    child->setColor({255, 255, 255});

    EXPECT_EQ(child->getOpacity(), 255) << "own value untouched";
    EXPECT_EQ(child->getDisplayedOpacity(), c.childOpacity);
    EXPECT_EQ(child->getDisplayedColor(), c.childColor);
    EXPECT_EQ(grandchild->getDisplayedOpacity(), c.childOpacity);
    EXPECT_EQ(grandchild->getDisplayedColor(), c.childColor);

    // A child added later gets the same; switching cascading off restores own values.
    Node* late = Node::create();
    parent->addChild(late);
    EXPECT_EQ(late->getDisplayedOpacity(), c.childOpacity);
    // The parent still has opacity 128 and its own colour. Only the switches change, and the
    // grandchild two levels down must go back to full values.
    parent->setCascadeOpacityEnabled(false);
    parent->setCascadeColorEnabled(false);
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 255);
    EXPECT_EQ(grandchild->getDisplayedColor(), eng::Color3B::white());
}

INSTANTIATE_TEST_SUITE_P(
    Cascade, NodeCascadeTest,
    ::testing::Values(CascadeCase{"Off", false, false, 255, {255, 255, 255}},
                      CascadeCase{"OpacityOnly", true, false, 128, {255, 255, 255}},
                      CascadeCase{"ColorOnly", false, true, 255, {255, 0, 128}},
                      CascadeCase{"Both", true, true, 128, {255, 0, 128}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(NodeTest, RemovedChildStopsShowingTheParentsColour) {
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->setCascadeOpacityEnabled(true);
    parent->setOpacity(100);
    parent->addChild(child);
    EXPECT_EQ(child->getDisplayedOpacity(), 100);
    // Removal takes away the parent's reference, and the child is still read afterwards.
    eng::RefPtr<Node> keep = child;
    child->removeFromParentAndCleanup(false);
    EXPECT_EQ(child->getDisplayedOpacity(), 255);
}

// --- space conversions ---------------------------------------------------------------------

// How a node is placed; built by chaining so that each case names only what it sets.
struct Pose {
    Vec2 position;
    Vec2 anchor;
    eng::Size size;
    float scaleX = 1, scaleY = 1;
    eng::Vec3 rotation;  // z is the ordinary rotation
    bool ignoreAnchor = false;

    static Pose at(float x, float y) {
        Pose p;
        p.position = {x, y};
        return p;
    }
    // Like the other chained calls, works on a copy and returns it, so one shared pose can be the
    // start of several cases without being changed by them.
    Pose box(Vec2 a, eng::Size s) const {
        Pose p = *this;
        p.anchor = a;
        p.size = s;
        return p;
    }
    Pose scaled(float x, float y) const {
        Pose p = *this;
        p.scaleX = x;
        p.scaleY = y;
        return p;
    }
    Pose turned(float x, float y, float z) const {
        Pose p = *this;
        p.rotation = {x, y, z};
        return p;
    }
    Pose byCorner() const {
        Pose p = *this;
        p.ignoreAnchor = true;
        return p;
    }
};

// The test reads each row both ways: local must convert to world, and world back to local.
struct ConversionCase {
    const char* name;
    Pose parent;
    Pose child;
    Vec2 local;  // a point of the child
    Vec2 world;  // where it is drawn
};

class NodeConversionTest : public NodeTest, public ::testing::WithParamInterface<ConversionCase> {};

// Writes every part of the pose, so what a case leaves out is set to the Pose defaults and not
// left at whatever the node had.
void apply(Node* n, const Pose& p) {
    n->setContentSize(p.size);
    n->setAnchorPoint(p.anchor);
    n->setIgnoreAnchorPointForPosition(p.ignoreAnchor);
    n->setPosition(p.position);
    n->setScale(p.scaleX, p.scaleY);
    n->setRotation3D(p.rotation);
}

TEST_P(NodeConversionTest, NodeToWorldAndBack) {
    const ConversionCase& c = GetParam();
    Node* parent = addToScene();
    Node* child = Node::create();
    parent->addChild(child);
    apply(parent, c.parent);
    apply(child, c.child);

    Vec2 world = child->convertToWorldSpace(c.local);
    EXPECT_NEAR(world.x, c.world.x, 1e-3);
    EXPECT_NEAR(world.y, c.world.y, 1e-3);
    // Starts from the expected world point, not from the one just computed, so that two errors
    // which cancel each other out still show.
    Vec2 back = child->convertToNodeSpace(c.world);
    EXPECT_NEAR(back.x, c.local.x, 1e-3);
    EXPECT_NEAR(back.y, c.local.y, 1e-3);
}

constexpr eng::Size kBox{100, 50};
constexpr Vec2 kCentre{0.5f, 0.5f};

const Pose kOrigin = Pose::at(0, 0);
// A 100 by 50 box centred on (200, 100), so its lower left corner lies at (150, 75) unless the
// case scales, turns or places it otherwise.
const Pose kCentredBox = Pose::at(200, 100).box({0.5f, 0.5f}, {100, 50});

// Results are found by measuring the point from the anchor, scaling, turning, then adding the
// position. ScaleAboutTheAnchor: (100, 50) is (50, 25) from the centre, (100, 75) once scaled, so
// (300, 175). RotationAboutTheAnchor: (50, 0) from the centre turns clockwise to (0, -50), so
// (200, 50). ParentScaleAndRotation: the child gives (11, 21), doubled to (22, 42), turned to
// (-22, -42), so (478, 458). ParentAnchorAndChild: the parent's corner is at (100, 200) and the
// child's point at (20, 20) inside it, so (120, 220).
INSTANTIATE_TEST_SUITE_P(
    Conversions, NodeConversionTest,
    ::testing::Values(
        ConversionCase{"Translation", Pose::at(10, 20), Pose::at(5, 5), {1, 2}, {16, 27}},
        ConversionCase{"AnchorShiftsTheBox", kOrigin, kCentredBox, {0, 0}, {150, 75}},
        ConversionCase{
            "IgnoreAnchorPositionsTheCorner", kOrigin, kCentredBox.byCorner(), {0, 0}, {200, 100}},
        ConversionCase{
            "ScaleAboutTheAnchor", kOrigin, kCentredBox.scaled(2, 3), {100, 50}, {300, 175}},
        ConversionCase{"RotationIsClockwise", kOrigin, kOrigin.turned(0, 0, 90), {10, 0}, {0, -10}},
        ConversionCase{
            "RotationAboutTheAnchor", kOrigin, kCentredBox.turned(0, 0, 90), {100, 25}, {200, 50}},
        ConversionCase{
            "FlipAboutYMirrorsX", kOrigin, kCentredBox.turned(0, 180, 0), {0, 0}, {250, 75}},
        ConversionCase{
            "FlipAboutXMirrorsY", kOrigin, kCentredBox.turned(180, 0, 0), {0, 0}, {150, 125}},
        ConversionCase{"ParentScaleAndRotation",
                       Pose::at(500, 500).scaled(2, 2).turned(0, 0, 180),
                       Pose::at(10, 20),
                       {1, 1},
                       {478, 458}},
        ConversionCase{"ParentAnchorAndChild",
                       Pose::at(300, 300).box({1, 1}, {200, 100}),
                       Pose::at(10, 10).scaled(0.5f, 0.5f),
                       {20, 20},
                       {120, 220}}),
    [](const auto& p) { return std::string(p.param.name); });

// Whole quarter turns give exact matrices (flips and turned containers land on whole units);
// every other angle is its cosine and sine, as drawing has always had it. The cases go past
// one turn both ways, to where every float is whole, and to angles near a quarter.
TEST_F(NodeTest, QuarterTurnsAreExactAndOtherAnglesTheirCosineAndSine) {
    struct Case {
        float degrees;
        int quarter;  // -1: not a quarter turn
    };
    // The quarter is the angle divided by 90, modulo 4 and never negative: -450 is -5 quarters,
    // hence 3, and 9000090 is 25000 turns and one quarter. 17777216 and 3.0e7 are whole numbers
    // but not multiples of 90, so being whole must not be enough to count as a quarter.
    const Case cases[] = {
        {0, 0},       {-0.0f, 0},    {90, 1},        {180, 2},        {270, 3},
        {360, 0},     {450, 1},      {-90, 3},       {-180, 2},       {-450, 3},
        {-720, 0},    {9000090, 1},  {36000000, 0},  {36000180, 2},   {-36000180, 2},
        {1, -1},      {45, -1},      {-30, -1},      {89.99999f, -1}, {90.00001f, -1},
        {0.001f, -1}, {-359.5f, -1}, {17777216, -1}, {3.0e7f, -1},    {-123456.75f, -1},
    };
    const float kCos[4] = {1, 0, -1, 0};
    const float kSin[4] = {0, 1, 0, -1};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rotation " << c.degrees);
        eng::RefPtr<Node> n(Node::create());
        n->setRotation(c.degrees);
        const eng::AffineTransform& t = n->getNodeToParentTransform();
        // Clockwise: the maths angle is the negated one.
        float cosine, sine;
        if (c.quarter >= 0) {
            // Turns a clockwise quarter into a counter-clockwise one: 1 becomes 3, with cosine 0
            // and sine -1. The modulo brings 0 back to 0 and not to 4, which would be outside the
            // tables.
            int maths = (4 - c.quarter) % 4;
            cosine = kCos[maths];
            sine = kSin[maths];
        } else {
            float radians = eng::degToRad(-c.degrees);
            cosine = std::cos(radians);
            sine = std::sin(radians);
        }
        if (c.quarter >= 0) {
            // Compared exactly, since a cosine worked out from a float 90 degrees is a tiny number
            // and not 0. Where the sine is 0 its negation is -0, which still compares equal.
            EXPECT_EQ(t.a, cosine);
            EXPECT_EQ(t.b, sine);
            EXPECT_EQ(t.c, -sine);
            EXPECT_EQ(t.d, cosine);
        } else {
            // Allows a few units in the last place, as these values come from rounded radians.
            EXPECT_FLOAT_EQ(t.a, cosine);
            EXPECT_FLOAT_EQ(t.b, sine);
            EXPECT_FLOAT_EQ(t.c, -sine);
            EXPECT_FLOAT_EQ(t.d, cosine);
        }
    }
}

TEST_F(NodeTest, TurnedContainerDrawsPointsAtTheOppositeCorner) {
    const float W = winSize().width, H = winSize().height;
    Node* top = addToScene(100);
    // A half turn about the window's far corner sends (x, y) to (W - x, H - y), so the container
    // covers the window again, upside down.
    top->setRotation(180);
    top->setPosition(W, H);
    Node* piece = Node::create();
    piece->setPosition(100, 200);
    top->addChild(piece);

    // The point (W, H) must land on 0, where EXPECT_FLOAT_EQ leaves almost no room. A half turn
    // with a slightly wrong sine would fail there.
    const Vec2 samples[] = {{100, 200}, {0, 0}, {W, H}, {W / 2, H / 4}};
    for (Vec2 p : samples) {
        Vec2 drawn = top->convertToWorldSpace(p);
        EXPECT_FLOAT_EQ(drawn.x, W - p.x);
        EXPECT_FLOAT_EQ(drawn.y, H - p.y);
    }
    Vec2 pieceAt = piece->convertToWorldSpace({0, 0});
    EXPECT_FLOAT_EQ(pieceAt.x, W - 100);
    EXPECT_FLOAT_EQ(pieceAt.y, H - 200);
    // A touch in the window comes back into the container's own frame.
    Vec2 touch = top->convertToNodeSpace({W - 100, H - 200});
    EXPECT_FLOAT_EQ(touch.x, 100);
    EXPECT_FLOAT_EQ(touch.y, 200);
}

TEST_F(NodeTest, ConversionsMeasuredFromTheAnchor) {
    Node* n = addToScene();
    n->setContentSize({100, 50});
    n->setAnchorPoint({0.5f, 0.5f});
    n->setPosition(200, 100);
    EXPECT_EQ(n->convertToWorldSpaceAR({0, 0}), Vec2(200, 100));
    // Measured from the anchor at (200, 100). From the box's corner at (150, 75) the same point
    // would be (60, 15).
    EXPECT_EQ(n->convertToNodeSpaceAR({210, 90}), Vec2(10, -10));
}

TEST_F(NodeTest, BoundingBoxInTheParentsSpace) {
    Node* n = Node::create();
    n->setContentSize({100, 50});
    n->setAnchorPoint({0.5f, 0.5f});
    n->setPosition(200, 100);
    EXPECT_EQ(n->getBoundingBox(), eng::Rect(150, 75, 100, 50));
    n->setScale(2);
    // The doubled box stays centred on (200, 100), so its origin moves out to (100, 50).
    EXPECT_EQ(n->getBoundingBox(), eng::Rect(100, 50, 200, 100));
    n->setScale(1);
    n->setRotation(90);
    eng::Rect turned = n->getBoundingBox();
    // After a quarter turn the box is 50 wide and 100 high about the same centre: 200 - 25 = 175
    // and 100 - 50 = 50.
    EXPECT_NEAR(turned.origin.x, 175, 1e-3);
    EXPECT_NEAR(turned.origin.y, 50, 1e-3);
    EXPECT_NEAR(turned.size.width, 50, 1e-3);
    EXPECT_NEAR(turned.size.height, 100, 1e-3);
    // Sets all three angles, so the quarter turn above is undone as well.
    n->setRotation3D({0, 180, 0});  // a mirror keeps the box
    EXPECT_EQ(n->getBoundingBox(), eng::Rect(150, 75, 100, 50));
}

TEST_F(NodeTest, LayersAndScenesCoverTheWindowFromTheCorner) {
    eng::Layer* layer = eng::Layer::create();
    scene()->addChild(layer);
    EXPECT_EQ(layer->getContentSize(), winSize());
    EXPECT_EQ(layer->getBoundingBox(), eng::Rect(eng::Vec2{}, winSize()));
    layer->setScale(0.5f);  // scales about the centre
    // The centre stays put and the corner comes halfway towards it, from 0 to a quarter of the
    // window each way.
    EXPECT_EQ(layer->convertToWorldSpace({0, 0}), Vec2(winSize().width / 4, winSize().height / 4));
    EXPECT_EQ(scene()->convertToWorldSpace({10, 10}), Vec2(10, 10));
    EXPECT_EQ(layer->getScene(), scene());
}

}  // namespace
