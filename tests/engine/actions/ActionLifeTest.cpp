/*
 * Checks how running actions end, pause and restart, and how reversed and cloned actions play.
 * Each test puts actions on nodes, advances the fixture's frames with step and compares positions,
 * action counts or callbacks with values worked out by hand. Sixty frames make one second, so
 * step(15) is a quarter of a second. The two fixture classes add nothing to the shared one and
 * just group the tests.
 */
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "ActionsFixture.h"

namespace {

using eng::Action;
using eng::CallFunc;
using eng::DelayTime;
using eng::FiniteTimeAction;
using eng::MoveBy;
using eng::MoveTo;
using eng::Node;
using eng::RefPtr;
using eng::Sequence;
using eng::Vec2;

class ActionLife : public test::ActionsTest {};

// Fifteen frames are half of the move, so the stop arrives while the callback is still waiting its
// turn. The untagged rotation shows that the stop is limited to the tag: it gets its full second
// and reaches 90.
TEST_F(ActionLife, StopByTagMidSequenceStopsEverythingAfter) {
    Node* node = addNode();
    bool called = false;
    Action* sequence = Sequence::create(
        {MoveTo::create(0.5f, {100, 0}), CallFunc::create([&called] { called = true; })});
    sequence->setTag(7);
    node->runAction(sequence);
    node->runAction(eng::RotateBy::create(1, 90));  // untagged: keeps going
    step(15);
    EXPECT_EQ(node->getActionByTag(7), sequence);
    node->stopActionByTag(7);
    EXPECT_EQ(node->getActionByTag(7), nullptr);
    float x = node->getPositionX();
    step(60);
    EXPECT_EQ(node->getPositionX(), x);
    EXPECT_NEAR(node->getRotation(), 90, 1e-3);
    EXPECT_FALSE(called);
}

// RemoveSelf, however deep in a composite, removes the node, stops everything of it and lets
// the node go at the end of the frame.
TEST_F(ActionLife, RemoveSelfInsideCompositesRemovesTheNodeAndNothingRunsAfter) {
    using Wrap = std::function<Action*(eng::ActionInterval*)>;
    // Each case puts the same removing sequence inside a different parent action, because the
    // removal has to end the outer action too and not just the sequence around it.
    struct Case {
        const char* name;
        Wrap wrap;
    };
    const std::vector<Case> cases = {
        {"plain", [](eng::ActionInterval* a) -> Action* { return a; }},
        {"in a spawn",
         [](eng::ActionInterval* a) -> Action* {
             // This partner lasts 2 seconds, longer than the half second stepped below, so it is
             // still under way when the node is removed.
             return eng::Spawn::create({a, MoveBy::create(2, {50, 0})});
         }},
        {"in a repeat",
         [](eng::ActionInterval* a) -> Action* { return eng::Repeat::create(a, 3); }},
        {"in a repeat forever",
         [](eng::ActionInterval* a) -> Action* { return eng::RepeatForever::create(a); }},
        {"in an ease",
         [](eng::ActionInterval* a) -> Action* { return eng::EaseSineOut::create(a); }},
        {"in a nested sequence",
         [](eng::ActionInterval* a) -> Action* {
             // The removal comes at 0.1 + 0.2 = 0.3 seconds, inside the half second stepped below.
             // The delay of 1 second after it would keep the outer sequence alive if the removal
             // did not stop it.
             return Sequence::create({DelayTime::create(0.1f), a, DelayTime::create(1)});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool destroyed = false;
        int callsAfter = 0;
        // The probe reports its destruction through the flag. No RefPtr holds the node, so the raw
        // pointers to it and its child must not be used once the frames have run.
        Node* node = test::DeathProbe::create(&destroyed);
        Node* child = Node::create();
        node->addChild(child);
        scene()->addChild(node);
        // Neither this endless move nor the 2 second move on the node could finish by itself
        // within 30 frames. A total of zero actions at the end therefore shows that the removal
        // stopped them.
        child->runAction(eng::RepeatForever::create(MoveBy::create(0.1f, {1, 0})));
        node->runAction(MoveBy::create(2, {0, 100}));
        node->runAction(
            c.wrap(Sequence::create({DelayTime::create(0.2f), eng::RemoveSelf::create(),
                                     CallFunc::create([&callsAfter] { ++callsAfter; })})));
        step(30);
        EXPECT_TRUE(destroyed);
        EXPECT_EQ(callsAfter, 0);
        EXPECT_EQ(scene()->getChildrenCount(), 0u);
        EXPECT_EQ(director().getActionManager().getTotalActions(), 0u);
    }
}

// With false, the removal leaves the node's actions registered but held. The RefPtr is needed
// because the node has no parent to keep it alive while it is out of the scene.
TEST_F(ActionLife, RemoveSelfWithoutCleanupKeepsTheActionsForLater) {
    Node* parent = addNode();
    RefPtr<Node> node = Node::create();
    parent->addChild(node);
    node->runAction(
        Sequence::create({eng::RemoveSelf::create(false), MoveTo::create(0.5f, {100, 0})}));
    step();
    EXPECT_EQ(node->getParent(), nullptr);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    float x = node->getPositionX();  // the move has had the rest of the removal frame
    step(60);
    EXPECT_EQ(node->getPositionX(), x);  // held while it is out of the scene
    parent->addChild(node);
    // The move lasts 30 frames and has already had part of its time, so 30 more are enough to
    // finish it from where it was held.
    step(30);
    EXPECT_EQ(node->getPositionX(), 100);
}

// The 60 frames spent outside the scene must not count. Reaching 50 after 15 frames shows that the
// move starts from its beginning on entry, with no catching up.
TEST_F(ActionLife, ActionsOnANodeThatIsNotRunningWaitUntilItEnters) {
    Node* node = Node::create();
    node->runAction(MoveTo::create(0.5f, {100, 0}));
    step(60);
    EXPECT_EQ(node->getPositionX(), 0);
    scene()->addChild(node);
    step(15);
    EXPECT_NEAR(node->getPositionX(), 50, 1e-3);
    step(15);
    EXPECT_EQ(node->getPositionX(), 100);
}

// The RefPtr keeps the node, and through it the child, alive after the removal. Adding the node
// back and stepping a full second shows that the actions are gone and not merely paused.
TEST_F(ActionLife, RemovalWithCleanupStopsTheActionsOfTheWholeSubtree) {
    RefPtr<Node> node = addNode();
    Node* child = Node::create();
    node->addChild(child);
    node->runAction(eng::RepeatForever::create(MoveBy::create(0.5f, {10, 0})));
    child->runAction(eng::RotateBy::create(1, 90));
    step(15);
    node->removeFromParent();
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(child->getNumberOfRunningActions(), 0u);
    Vec2 position = node->getPosition();
    scene()->addChild(node);
    step(60);
    EXPECT_EQ(node->getPosition(), position);
}

// Two blinks in one second take half a second each. The cases rely on the node being hidden after
// 6 frames (0.1 s) and shown after 21 (0.35 s), so that the state at the stop is the opposite of
// the one to be restored.
TEST_F(ActionLife, BlinkGivesBackTheVisibilityItFound) {
    struct Case {
        const char* name;
        bool visibleBefore;
        std::function<void(Node*)> end;  // how the blink ends
    };
    const std::vector<Case> cases = {
        {"finished", true, [this](Node*) { step(60); }},
        {"finished, hidden before", false, [this](Node*) { step(60); }},
        {"stopped while hidden", true,
         [this](Node* n) {
             step(6);
             // A failed ASSERT returns from this lambda alone, so the loop still goes on to its
             // own check.
             ASSERT_FALSE(n->isVisible());
             n->stopAllActions();
         }},
        {"stopped while shown, hidden before", false,
         [this](Node* n) {
             step(21);
             ASSERT_TRUE(n->isVisible());
             n->stopAllActions();
         }},
        {"its sequence stopped", true,
         [this](Node* n) {
             // Frame 36 is 0.6 seconds, which is 0.1 seconds into the second blink.
             step(36);
             n->stopActionByTag(3);
         }},
        {"removed with clean-up", true,
         [this](Node* n) {
             step(6);
             n->removeFromParent();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RefPtr<Node> node = addNode();
        node->setVisible(c.visibleBefore);
        // The empty delay makes the blink the second part of a sequence, so a stop has to be
        // passed on to the action inside for the visibility to come back.
        Action* blink = Sequence::create({DelayTime::create(0), eng::Blink::create(1, 2)});
        blink->setTag(3);
        node->runAction(blink);
        c.end(node);
        EXPECT_EQ(node->isVisible(), c.visibleBefore);
        // The clean-up case has already taken its node out, so this call also runs on a node
        // without a parent.
        node->removeFromParent();
    }
}

TEST_F(ActionLife, ACallThatStopsItsOwnRepeatEndsIt) {
    Node* node = addNode();
    int calls = 0;
    // Held by a RefPtr so that it can still be examined after stopAllActions has let go of it.
    // Left alone, its five rounds of 0.1 seconds would finish within the 60 frames and give five
    // calls.
    RefPtr<eng::Repeat> repeat = eng::Repeat::create(
        Sequence::create({DelayTime::create(0.1f), CallFunc::create([&calls, node] {
                              ++calls;
                              node->stopAllActions();
                          })}),
        5);
    node->runAction(repeat);
    step(60);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(repeat->getInnerAction()->getTarget(), nullptr);  // not restarted once stopped
}

// Started again while it runs (the same object on a second node, or twice on one), an action
// would be stepped twice a frame; it is refused with a log line, and may run once it is done.
TEST_F(ActionLife, AnActionThatIsRunningIsNotStartedAgain) {
    Node* first = addNode();
    Node* second = addNode();
    test::LogCapture log;
    // The move covers 60 units in 60 frames, one per frame, so a second step in each frame would
    // show as 60 instead of 30 at the halfway check. The RefPtr keeps the action for its later run
    // on the other node.
    RefPtr<Action> move = MoveBy::create(1, {60, 0});
    first->runAction(move);
    second->runAction(move);
    first->runAction(move);
    step(30);
    EXPECT_NEAR(first->getPositionX(), 30, 1e-3);  // one step per frame, not two
    step(30);
    EXPECT_NEAR(first->getPositionX(), 60, 1e-3);
    EXPECT_EQ(second->getPositionX(), 0);
    EXPECT_EQ(second->getNumberOfRunningActions(), 0u);
    EXPECT_TRUE(log.contains("run a clone"));

    // The action is finished by now, so the same object may start on a new node. The first node
    // staying at 60 shows that the action has changed its target.
    second->runAction(move);
    step(60);
    EXPECT_NEAR(second->getPositionX(), 60, 1e-3);
    EXPECT_NEAR(first->getPositionX(), 60, 1e-3);
}

// --- reverse and clone
// ------------------------------------------------------------------------------

class ActionReverse : public test::ActionsTest {};

// Going forward ends at (100, 100). In reverse the last move comes first, so after 15 of its 30
// frames y is back to 50 while x has not moved.
TEST_F(ActionReverse, SequencePlaysBackwardsInReverseOrder) {
    Node* node = addNode();
    RefPtr<Sequence> forward =
        Sequence::create({MoveBy::create(0.5f, {100, 0}), MoveBy::create(0.5f, {0, 100})});
    node->runAction(forward);
    step(60);
    node->runAction(forward->reverse());
    step(15);  // the vertical part comes back first
    EXPECT_NEAR(node->getPositionX(), 100, 1e-3);
    EXPECT_NEAR(node->getPositionY(), 50, 1e-3);
    step(45);
    EXPECT_NEAR(node->getPositionX(), 0, 1e-3);
    EXPECT_NEAR(node->getPositionY(), 0, 1e-3);
}

// Going forward, the short move is done after half a second and then waits. In reverse the wait
// comes first: after 15 frames x is 100 - 25 = 75 and y is still 100, and after 45 frames the
// short move is half undone at 50.
TEST_F(ActionReverse, SpawnReverseEndsShortActionsTogetherWithTheLongest) {
    Node* node = addNode();
    RefPtr<eng::Spawn> forward =
        eng::Spawn::create({MoveBy::create(1, {100, 0}), MoveBy::create(0.5f, {0, 100})});
    node->runAction(forward);
    step(60);
    Action* backward = forward->reverse();
    ASSERT_NE(backward, nullptr);
    node->runAction(backward);
    step(15);  // the short move ran first going forward, so it runs last going back
    EXPECT_NEAR(node->getPositionX(), 75, 1e-3);
    EXPECT_NEAR(node->getPositionY(), 100, 1e-3);
    step(30);
    EXPECT_NEAR(node->getPositionY(), 50, 1e-3);
    step(15);
    EXPECT_NEAR(node->getPositionX(), 0, 1e-3);
    EXPECT_NEAR(node->getPositionY(), 0, 1e-3);
}

// The casts check the type of the reverse, since an ease has to turn into its opposite and not
// just wrap a reversed move in the same curve.
TEST_F(ActionReverse, ReverseOfCatalogueAndWrappers) {
    Node* node = addNode();
    EXPECT_NE(dynamic_cast<eng::FadeOut*>(eng::FadeIn::create(1)->reverse()), nullptr);
    EXPECT_NE(dynamic_cast<eng::Hide*>(eng::Show::create()->reverse()), nullptr);
    EXPECT_NE(dynamic_cast<eng::EaseSineOut*>(
                  eng::EaseSineIn::create(MoveBy::create(1, {1, 0}))->reverse()),
              nullptr);
    EXPECT_NE(
        dynamic_cast<eng::EaseOut*>(eng::EaseIn::create(MoveBy::create(1, {1, 0}), 2)->reverse()),
        nullptr);
    // "To" actions have no reverse, and neither has a composite that holds one.
    EXPECT_EQ(MoveTo::create(1, {})->reverse(), nullptr);
    EXPECT_EQ(Sequence::create({MoveBy::create(1, {}), MoveTo::create(1, {})})->reverse(), nullptr);
    EXPECT_EQ(eng::EaseBackOut::create(eng::ScaleTo::create(1, 2))->reverse(), nullptr);

    // The reverse of an eased move retraces it: sine in forward, sine out back.
    node->runAction(eng::EaseSineIn::create(MoveBy::create(1, {100, 0}))->reverse());
    // Half of the time under sine out gives sin(pi / 4), about 0.707, so x is near -70.7. A plain
    // move would be at -50, and one that kept the sine in curve near -29.3.
    step(30);
    EXPECT_NEAR(node->getPositionX(), -100 * std::sin(std::numbers::pi / 4), 0.05);
}

// Halfway along, the jump is at its peak of 40. The curve's two control points each weigh 3/8
// there and its end 1/8, so x is 37.5 + 12.5 = 50 and y is 37.5 + 37.5 = 75.
TEST_F(ActionReverse, CurvedPathsComeBackTheSameWay) {
    Node* jumper = addNode();
    Node* curve = addNode();
    auto* jump = eng::JumpBy::create(1, {100, 0}, 40, 1);
    auto* bezier = eng::BezierBy::create(1, {{0, 100}, {100, 100}, {100, 0}});
    jumper->runAction(Sequence::create({jump, jump->reverse()}));
    curve->runAction(Sequence::create({bezier, bezier->reverse()}));
    step(90);  // halfway back: the same point as halfway out
    EXPECT_NEAR(jumper->getPositionX(), 50, 1e-2);
    EXPECT_NEAR(jumper->getPositionY(), 40, 1e-2);
    EXPECT_NEAR(curve->getPositionX(), 50, 1e-2);
    EXPECT_NEAR(curve->getPositionY(), 75, 1e-2);
    step(30);
    EXPECT_NEAR(jumper->getPositionX(), 0, 1e-3);
    EXPECT_NEAR(curve->getPositionX(), 0, 1e-3);
    EXPECT_NEAR(curve->getPositionY(), 0, 1e-3);
}

// After 45 frames the original is halfway through its second round, at 15. The copy must not
// inherit that: 15 frames later the original ends at 20 while the copy stands at 5, half of its
// first move.
TEST_F(ActionReverse, CloneOfARunningCompositeStartsFromTheBeginning) {
    Node* first = addNode();
    Node* second = addNode();
    int calls = 0;
    auto* original = eng::Repeat::create(
        Sequence::create({MoveBy::create(0.5f, {10, 0}), CallFunc::create([&calls] { ++calls; })}),
        2);
    original->setTag(5);
    first->runAction(original);
    step(45);
    Action* copy = original->clone();
    EXPECT_EQ(copy->getTag(), Action::kInvalidTag);  // tags belong to the running instance
    second->runAction(copy);
    step(15);
    EXPECT_NEAR(first->getPositionX(), 20, 1e-3);
    EXPECT_NEAR(second->getPositionX(), 5, 1e-3);
    step(45);
    EXPECT_NEAR(second->getPositionX(), 20, 1e-3);
    // The copied callback still refers to the same counter, so the two rounds of the original and
    // the two of the copy add up to four.
    EXPECT_EQ(calls, 4);
}

}  // namespace
