/*
 * Checks which listeners hear a touch or key, in what order, and what becomes of a delivery when
 * nodes, listeners or the dispatcher change around it. Helpers hang listeners on real nodes of a
 * running scene; their handlers append short strings to one shared list, and a test compares that
 * list with the exact sequence it expects, so a missing, extra or misplaced call shows up. Input
 * goes in through the fixture's finger and key helpers or straight into the dispatcher. The order
 * in which nodes are drawn decides who is asked first, so the order in which tests add nodes
 * matters.
 */
#include "engine/input/EventDispatcher.h"

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/director/Transition.h"
#include "support/Harness.h"

namespace {

using eng::EventDispatcher;
using eng::KeyboardListener;
using eng::Node;
using eng::Touch;
using eng::TouchAllAtOnceListener;
using eng::TouchOneByOneListener;
using eng::Vec2;
using Heard = std::vector<std::string>;

// Joins the touch ids in the order they were delivered, so fingers 10 and 12 give "10,12" and no
// touches give an empty string.
std::string ids(const std::vector<Touch*>& touches) {
    std::string text;
    for (const Touch* touch : touches)
        text += (text.empty() ? "" : ",") + std::to_string(touch->getId());
    return text;
}

// Real nodes in a running scene, each with a listener that writes what it hears into
// `heard` as "<name> <phase>".
class InputTest : public test::EngineTest {
protected:
    EventDispatcher& dispatcher() { return director().getEventDispatcher(); }

    // The parent holds the node from here on. Among siblings of equal z the one added later is
    // drawn on top and asked first, so swapping two calls changes what a test expects.
    Node* addNode(Node* parent, int z = 0) {
        Node* node = Node::create();
        parent->addChild(node, z);
        return node;
    }

    // Not attached to anything yet: callers register it.
    TouchOneByOneListener* oneByOne(const std::string& name, bool claims = true,
                                    bool swallows = false) {
        // The name and the claim are copied into the handlers, which run long after this call. The
        // began handler records before it returns its answer, so a listener that declines with
        // false still leaves a "began" and the list shows who was asked.
        auto* listener = TouchOneByOneListener::create();
        listener->setSwallowTouches(swallows);
        listener->onTouchBegan = [this, name, claims](Touch*) {
            heard.push_back(name + " began");
            return claims;
        };
        listener->onTouchMoved = [this, name](Touch*) { heard.push_back(name + " moved"); };
        listener->onTouchEnded = [this, name](Touch*) { heard.push_back(name + " ended"); };
        listener->onTouchCancelled = [this, name](Touch*) { heard.push_back(name + " cancelled"); };
        return listener;
    }

    TouchOneByOneListener* listen(Node* owner, const std::string& name, bool claims = true,
                                  bool swallows = false) {
        TouchOneByOneListener* listener = oneByOne(name, claims, swallows);
        dispatcher().addEventListenerWithSceneGraphPriority(listener, owner);
        return listener;
    }

    TouchAllAtOnceListener* listenAll(Node* owner, const std::string& name) {
        auto* listener = TouchAllAtOnceListener::create();
        // Makes one handler per phase. The inner lambda copies name and phase, since the outer one
        // is gone by the time a touch arrives; phase is a string literal, so copying the pointer
        // is enough.
        auto record = [this, name](const char* phase) {
            return [this, name, phase](const std::vector<Touch*>& touches) {
                heard.push_back(name + " " + phase + " " + ids(touches));
            };
        };
        listener->onTouchesBegan = record("began");
        listener->onTouchesMoved = record("moved");
        listener->onTouchesEnded = record("ended");
        listener->onTouchesCancelled = record("cancelled");
        dispatcher().addEventListenerWithSceneGraphPriority(listener, owner);
        return listener;
    }

    KeyboardListener* listenKeys(Node* owner, const std::string& name, bool swallows = false) {
        auto* listener = KeyboardListener::create();
        listener->setSwallowKeys(swallows);
        listener->onKeyPressed = [this, name](int code) {
            heard.push_back(name + " pressed " + std::to_string(code));
        };
        listener->onKeyReleased = [this, name](int code) {
            heard.push_back(name + " released " + std::to_string(code));
        };
        dispatcher().addEventListenerWithSceneGraphPriority(listener, owner);
        return listener;
    }

    // Down, one move, up: the whole life of a finger.
    void drag(int id = 1) {
        touchDown(id, {100, 100});
        touchMove(id, {120, 100});
        touchUp(id, {130, 100});
    }

    // Hands over the list and leaves it empty, so the next comparison covers just what came after
    // this call.
    Heard takeHeard() { return std::exchange(heard, {}); }

    Heard heard;
};

// --- claiming and swallowing ------------------------------------------------------------------

struct ClaimCase {
    const char* what;
    bool topClaims, topSwallows, bottomSwallows;
    Heard expected;
};

// Found by GoogleTest through argument-dependent lookup, so it must stay in the namespace of
// ClaimCase; a failing case then prints its name instead of raw bytes.
void PrintTo(const ClaimCase& c, std::ostream* out) {
    *out << c.what;
}

class ClaimTest : public InputTest, public ::testing::WithParamInterface<ClaimCase> {};

TEST_P(ClaimTest, OverlappingListenersShareOrKeepATouch) {
    const ClaimCase& c = GetParam();
    // Drawn first (asked last): the scene's all-at-once listener, then bottom, then top.
    listenAll(scene(), "all");
    listen(addNode(scene()), "bottom", true, c.bottomSwallows);
    listen(addNode(scene()), "top", c.topClaims, c.topSwallows);
    drag();
    EXPECT_EQ(heard, c.expected) << c.what;
}

// Swallowing takes effect only together with a claim. In the third case top has the swallow flag
// but declines, so bottom and the all-at-once listener both get the touch; in the fourth bottom
// claims and swallows, so "all" hears nothing. One event reaches its listeners before the next is
// sent, hence the interleaved order in the shared cases.
INSTANTIATE_TEST_SUITE_P(
    Touches, ClaimTest,
    ::testing::Values(
        ClaimCase{"top swallows", true, true, false, {"top began", "top moved", "top ended"}},
        ClaimCase{"top claims without swallowing",
                  true,
                  false,
                  false,
                  {"top began", "bottom began", "all began 1", "top moved", "bottom moved",
                   "all moved 1", "top ended", "bottom ended", "all ended 1"}},
        ClaimCase{"top declines, bottom shares",
                  false,
                  true,
                  false,
                  {"top began", "bottom began", "all began 1", "bottom moved", "all moved 1",
                   "bottom ended", "all ended 1"}},
        ClaimCase{"top declines, bottom swallows",
                  false,
                  true,
                  true,
                  {"top began", "bottom began", "bottom moved", "bottom ended"}}));

// Keys played as fingers and the bots' taps go down the touch path: they must not make the
// game think the player picked up a finger or the mouse.
TEST_F(InputTest, LastInputKindIsWhatThePlatformSaidNotWhatSyntheticInputDid) {
    EXPECT_EQ(dispatcher().getLastInputKind(), eng::InputKind::Touch) << "until told otherwise";
    for (eng::InputKind kind : {eng::InputKind::Keyboard, eng::InputKind::Controller}) {
        dispatcher().setLastInputKind(kind);
        dispatcher().touchDown(700, {100, 100});
        dispatcher().touchUp(700, {100, 100});
        dispatcher().keyPressed(eng::KeyCode::kEnter);
        dispatcher().keyReleased(eng::KeyCode::kEnter);
        EXPECT_EQ(dispatcher().getLastInputKind(), kind);
    }
}

TEST_F(InputTest, ListenerWithoutBeganClaimsNothing) {
    // With no began handler there is nobody to claim the touch, so the swallow flag stays without
    // effect: bottom, drawn below, gets it, and the ended handler is not called.
    auto* deaf = TouchOneByOneListener::create();
    deaf->setSwallowTouches(true);
    deaf->onTouchEnded = [this](Touch*) { heard.push_back("deaf ended"); };
    listen(addNode(scene()), "bottom");
    dispatcher().addEventListenerWithSceneGraphPriority(deaf, addNode(scene()));
    tap({10, 10});
    EXPECT_EQ(heard, (Heard{"bottom began", "bottom ended"}));
}

TEST_F(InputTest, CancelledTouchEndsWithCancelOnly) {
    listen(scene(), "menu");
    listenAll(scene(), "all");
    touchDown(1, {10, 10});
    touchCancel(1);
    touchUp(1, {10, 10});  // the finger is already gone
    EXPECT_EQ(heard, (Heard{"menu began", "all began 1", "menu cancelled", "all cancelled 1"}));
}

// --- fingers -------------------------------------------------------------------------------------

TEST_F(InputTest, EachFingerIsOneTouchWithItsPath) {
    std::vector<Vec2> seen;  // location, previous, start at the end
    auto* listener = TouchOneByOneListener::create();
    listener->onTouchBegan = [](Touch*) { return true; };
    // Read at the end: the up moved the finger to {40, 40}, the last move left {25, 35} as the
    // previous place, and the start stays at {10, 10}. Finger 99 did not go down, so its move and
    // up change neither this touch nor the count.
    listener->onTouchEnded = [&seen](Touch* t) {
        seen = {t->getLocation(), t->getPreviousLocation(), t->getStartLocation()};
    };
    dispatcher().addEventListenerWithSceneGraphPriority(listener, scene());

    touchDown(7, {10, 10});
    touchMove(7, {20, 30});
    touchMove(7, {25, 35});
    touchMove(99, {0, 0});  // unknown finger
    touchUp(99, {0, 0});
    EXPECT_EQ(dispatcher().getActiveTouchCount(), 1u);
    touchUp(7, {40, 40});
    EXPECT_EQ(seen, (std::vector<Vec2>{{40, 40}, {25, 35}, {10, 10}}));
    EXPECT_EQ(dispatcher().getActiveTouchCount(), 0u);
}

TEST_F(InputTest, SecondDownOfTheSameFingerCancelsTheFirst) {
    listen(scene(), "menu");
    touchDown(1, {10, 10});
    // No up came for the first press. It is called off before the new one begins, so each began is
    // matched by a cancel or an end, and the count stays at 1.
    touchDown(1, {50, 50});
    EXPECT_EQ(dispatcher().getActiveTouchCount(), 1u);
    touchUp(1, {50, 50});
    EXPECT_EQ(heard, (Heard{"menu began", "menu cancelled", "menu began", "menu ended"}));
}

TEST_F(InputTest, AllAtOnceHearsEveryFingerNoSwallowerTook) {
    const float half = winSize().height / 2;
    // The top half belongs to a swallowing widget drawn above the game layer.
    auto* widget = TouchOneByOneListener::create();
    widget->setSwallowTouches(true);
    // Claims by position: finger 2 goes down above the middle and is taken, and its later move and
    // up are then kept from the game as well. Fingers 1 and 3 are declined and go through.
    widget->onTouchBegan = [half](Touch* t) { return t->getLocation().y > half; };
    Node* game = addNode(scene());
    listenAll(game, "game");
    dispatcher().addEventListenerWithSceneGraphPriority(widget, addNode(game));

    // Fingers that go down one after the other stay down together.
    touchDown(1, {100, 100});
    touchDown(2, {100, half + 100});
    touchDown(3, {200, 200});
    EXPECT_EQ(dispatcher().getActiveTouchCount(), 3u);
    touchMove(2, {110, half + 110});
    touchMove(3, {210, 210});
    touchUp(1, {100, 100});
    touchUp(2, {100, half + 100});
    touchUp(3, {200, 200});
    EXPECT_EQ(takeHeard(), (Heard{"game began 1", "game began 3", "game moved 3", "game ended 1",
                                  "game ended 3"}));

    // Several fingers in one platform event arrive together.
    eng::RefPtr<Touch> a = Touch::create(10, {100, 100});
    eng::RefPtr<Touch> b = Touch::create(11, {100, half + 100});
    eng::RefPtr<Touch> c = Touch::create(12, {300, 300});
    // One event with three touches makes one call to the game, holding what the widget left: 10
    // and 12 of 10, 11 and 12. When fingers 11 and 12 end together, only 12 is passed on.
    dispatcher().dispatchTouches(eng::TouchPhase::Began, {a, b, c});
    dispatcher().dispatchTouches(eng::TouchPhase::Moved, {a, b, c});
    dispatcher().dispatchTouches(eng::TouchPhase::Ended, {b, c});
    dispatcher().dispatchTouches(eng::TouchPhase::Cancelled, {a});
    EXPECT_EQ(takeHeard(), (Heard{"game began 10,12", "game moved 10,12", "game ended 12",
                                  "game cancelled 10"}));
}

// --- priorities
// ------------------------------------------------------------------------------------

TEST_F(InputTest, TopmostDrawnNodeIsAskedFirst) {
    // Drawing goes from low z to high, with a node between its negative children and the others:
    // back, scene, a.below, a, a.above, b. Asking runs the other way, and as none of the listeners
    // claims, one tap shows the full order.
    Node* root = scene();
    Node* a = addNode(root, 0);
    Node* below = addNode(a, -1);
    Node* above = addNode(a, 1);
    Node* b = addNode(root, 0);  // same z as a, arrived later: drawn after a
    Node* back = addNode(root, -5);
    std::initializer_list<std::pair<Node*, const char*>> named = {
        {root, "scene"},    {a, "a"}, {below, "a.below"},
        {above, "a.above"}, {b, "b"}, {back, "back"}};
    for (auto [node, name] : named)
        listen(node, name, false);

    tap({1, 1});
    EXPECT_EQ(takeHeard(), (Heard{"b began", "a.above began", "a began", "a.below began",
                                  "scene began", "back began"}));

    a->setLocalZOrder(2);   // a and its children now on top of b
    b->setLocalZOrder(-6);  // b behind back
    tap({1, 1});
    EXPECT_EQ(takeHeard(), (Heard{"a.above began", "a began", "a.below began", "scene began",
                                  "back began", "b began"}));
}

TEST_F(InputTest, FixedPrioritiesSurroundTheSceneGraph) {
    // Negative priorities come before the nodes and positive ones after, from low to high: -10,
    // -3, -3, node, 1, 5. The two listeners at -3 show that a shared priority does not push one of
    // them out.
    listen(scene(), "node", false);
    for (int priority : {5, -3, 1, -10, -3})
        dispatcher().addEventListenerWithFixedPriority(
            oneByOne("fixed " + std::to_string(priority), false), priority);
    tap({1, 1});
    EXPECT_EQ(heard, (Heard{"fixed -10 began", "fixed -3 began", "fixed -3 began", "node began",
                            "fixed 1 began", "fixed 5 began"}));
}

TEST_F(InputTest, NodeOutsideTheRunningSceneHearsNothing) {
    eng::RefPtr<Node> loose = Node::create();
    // These listeners would claim if asked, but neither the loose tree nor the second scene
    // belongs to the running one, so the tap passes them by.
    addNode(loose, 0);
    listen(loose, "loose");
    listen(loose->getChildren()[0], "loose child");
    eng::RefPtr<eng::Scene> other = eng::Scene::create();
    listen(other, "other scene");
    listen(scene(), "scene", false);
    tap({1, 1});
    EXPECT_EQ(heard, (Heard{"scene began"}));
}

TEST_F(InputTest, BadRegistrationsAreLoggedAndIgnored) {
    test::LogCapture log;
    auto* listener = oneByOne("x");
    dispatcher().addEventListenerWithFixedPriority(listener, 0);
    dispatcher().addEventListenerWithSceneGraphPriority(listener, nullptr);
    dispatcher().addEventListenerWithSceneGraphPriority(nullptr, scene());
    EXPECT_EQ(dispatcher().getListenerCount(), 0u);
    dispatcher().addEventListenerWithSceneGraphPriority(listener, scene());
    // Already registered with the scene, so this second registration is refused and the first
    // stays in force: the tap is heard once.
    dispatcher().addEventListenerWithFixedPriority(listener, 4);
    EXPECT_EQ(dispatcher().getListenerCount(), 1u);
    EXPECT_TRUE(log.contains("priority 0"));
    EXPECT_TRUE(log.contains("owner"));
    EXPECT_TRUE(log.contains("twice"));
    tap({1, 1});
    EXPECT_EQ(heard, (Heard{"x began", "x ended"}));
}

// --- listeners follow their node
// --------------------------------------------------------------------

TEST_F(InputTest, ListenerFollowsItsNodeInAndOutOfTheScene) {
    Node* node = addNode(scene());
    eng::RefPtr<TouchOneByOneListener> listener = listen(node, "node");
    eng::RefPtr<Node> keep = node;

    // Without clean-up the node keeps its registration while it is away. Of the four taps here,
    // the first (out of the scene) and the third (paused) are missed, so two pairs remain.
    node->removeFromParentAndCleanup(false);
    tap({1, 1});
    scene()->addChild(node);
    tap({1, 1});
    node->pause();
    tap({1, 1});
    node->resume();
    tap({1, 1});
    EXPECT_EQ(takeHeard(), (Heard{"node began", "node ended", "node began", "node ended"}));

    node->pause();
    listen(node, "late");  // added while the node is paused: waits like the rest
    tap({1, 1});
    node->resume();
    tap({1, 1});
    EXPECT_EQ(takeHeard(), (Heard{"node began", "late began", "node ended", "late ended"}));

    node->removeFromParent();  // with clean-up
    EXPECT_FALSE(listener->isRegistered());
    EXPECT_EQ(dispatcher().getListenerCount(), 0u);
    // Clean-up dropped both listeners for good; being back in the scene does not register them
    // again.
    scene()->addChild(node);
    tap({1, 1});
    EXPECT_TRUE(heard.empty());
}

TEST_F(InputTest, DestroyedNodeTakesItsListenersAlong) {
    eng::RefPtr<TouchOneByOneListener> listener;
    {
        eng::RefPtr<Node> node = Node::create();
        listener = listen(node, "node");
        listenKeys(node, "keys");
        EXPECT_EQ(dispatcher().getListenerCount(), 2u);
        // Releases what the pool still holds, so the inner RefPtr is the node's last owner and the
        // closing brace destroys it. The listener itself outlives the node through the outer
        // RefPtr and can be asked whether it is still registered.
        eng::AutoreleasePool::drain();
    }
    EXPECT_EQ(dispatcher().getListenerCount(), 0u);
    EXPECT_FALSE(listener->isRegistered());
}

TEST_F(InputTest, NodeAwayFromTheSceneMissesWhatHappensMeanwhile) {
    Node* node = addNode(scene());
    listen(node, "node");
    eng::RefPtr<Node> keep = node;

    touchDown(1, {1, 1});
    node->removeFromParentAndCleanup(false);
    touchMove(1, {2, 2});
    scene()->addChild(node);
    touchUp(1, {2, 2});  // back in time for the end of its touch

    touchDown(2, {1, 1});
    node->removeFromParentAndCleanup(false);
    touchUp(2, {1, 1});  // this end is lost for good, not delivered on return
    scene()->addChild(node);
    dispatcher().setEnabled(false);  // nothing left to call off
    dispatcher().setEnabled(true);
    tap({1, 1}, 3);
    // Touch 1 gives began and ended, without the move. Touch 2 gives just a began. Tap 3 gives the
    // last pair. A "cancelled" from the switching off would mean that touch 2 was still kept as
    // active.
    EXPECT_EQ(heard, (Heard{"node began", "node ended", "node began", "node began", "node ended"}));
}

// --- changes during a delivery
// -----------------------------------------------------------------------

TEST_F(InputTest, RemovedDuringDeliveryIsNotCalledAgain) {
    Node* bottom = addNode(scene());
    listen(bottom, "bottom");
    auto* top = listen(addNode(scene()), "top", true, false);
    // Replaces the recording handler from listen, so it has to write its own entry. Top does not
    // swallow: bottom was next in line for this same touch-down and is skipped because it has been
    // removed.
    top->onTouchBegan = [this, bottom](Touch*) {
        heard.push_back("top began");
        bottom->removeFromParent();
        return true;
    };
    drag();
    EXPECT_EQ(heard, (Heard{"top began", "top moved", "top ended"}));
}

TEST_F(InputTest, HandlerMayDestroyItsOwnNode) {
    listen(scene(), "below");
    Node* dialog = addNode(scene());
    auto* close = TouchOneByOneListener::create();
    close->setSwallowTouches(true);
    // Removing the dialog releases its listener while this very handler is running, so the
    // dispatcher has to keep the listener alive until the call returns. The true it returns still
    // swallows the rest of the first drag.
    close->onTouchBegan = [dialog](Touch*) {
        dialog->removeFromParent();  // the last reference: node and listener go now
        return true;
    };
    dispatcher().addEventListenerWithSceneGraphPriority(close, dialog);
    eng::AutoreleasePool::drain();  // nothing else holds the node or the listener

    drag();  // taken by the closing dialog, so nothing reaches below
    drag();
    EXPECT_EQ(heard, (Heard{"below began", "below moved", "below ended"}));
}

TEST_F(InputTest, MovedHandlerRemovingItsNodeMidDelivery) {
    Node* top = addNode(scene());
    Node* bottom = addNode(scene(), -1);
    auto* listener = listen(top, "top", true, false);
    // Takes the place of the recorder, so no "top moved" appears. Top leaves during the move and
    // so misses the up, while bottom still gets the same move.
    listener->onTouchMoved = [top](Touch*) { top->removeFromParent(); };
    listen(bottom, "bottom");
    eng::AutoreleasePool::drain();
    drag();
    EXPECT_EQ(heard, (Heard{"top began", "bottom began", "bottom moved", "bottom ended"}));
}

TEST_F(InputTest, AddedDuringDeliveryHearsFromTheNextEventOn) {
    Node* node = addNode(scene());
    auto* first = listen(node, "first", false);
    first->onTouchBegan = [this, node](Touch*) {
        heard.push_back("first began");
        // Added once, on the first tap. At z -1 the new node comes after its parent in the order,
        // so "late" could still have been reached by this touch-down; it has to wait for the
        // second tap.
        if (node->getChildrenCount() == 0) listen(addNode(node, -1), "late");
        return false;
    };
    tap({1, 1});
    tap({1, 1});
    EXPECT_EQ(heard, (Heard{"first began", "first began", "late began", "late ended"}));
}

// --- keys
// -----------------------------------------------------------------------------------------------

TEST_F(InputTest, KeysReachListenersOnTopFirst) {
    listenKeys(addNode(scene()), "game");
    KeyboardListener* dialog = listenKeys(addNode(scene()), "dialog");
    keyRelease(eng::KeyCode::kBack);
    EXPECT_EQ(takeHeard(), (Heard{"dialog pressed 6", "game pressed 6", "dialog released 6",
                                  "game released 6"}));

    dialog->setSwallowKeys(true);
    keyRelease(eng::KeyCode::kBack);
    EXPECT_EQ(takeHeard(), (Heard{"dialog pressed 6", "dialog released 6"}));
}

// --- time and transitions
// --------------------------------------------------------------------------------

TEST_F(InputTest, PausedDirectorStillDeliversInput) {
    listen(scene(), "touch");
    listenKeys(scene(), "keys");
    director().pause();
    step();
    tap({1, 1});
    keyRelease(eng::KeyCode::kBack);
    EXPECT_EQ(heard, (Heard{"touch began", "touch ended", "keys pressed 6", "keys released 6"}));
}

TEST_F(InputTest, DisabledDispatcherDeliversNothingAndStrandsNobody) {
    listen(scene(), "menu");
    listenAll(scene(), "all");
    listenKeys(scene(), "keys");
    touchDown(1, {1, 1});
    dispatcher().setEnabled(false);  // a touch in progress is called off at once
    EXPECT_EQ(takeHeard(),
              (Heard{"menu began", "all began 1", "menu cancelled", "all cancelled 1"}));

    touchMove(1, {2, 2});
    touchUp(1, {2, 2});
    touchDown(2, {1, 1});
    tap({1, 1}, 3);
    keyRelease(eng::KeyCode::kBack);
    EXPECT_TRUE(heard.empty());

    dispatcher().setEnabled(true);
    touchUp(2, {1, 1});  // went down while disabled: no end without a beginning
    tap({1, 1}, 4);
    EXPECT_EQ(heard, (Heard{"menu began", "all began 4", "menu ended", "all ended 4"}));
}

TEST_F(InputTest, FadeTransitionHoldsInputUntilTheNewSceneRuns) {
    listen(scene(), "old");
    eng::Scene* next = eng::Scene::create();
    listen(next, "new");
    director().replaceScene(eng::TransitionFade::create(0.5f, next));
    step();
    // Input sent during the fade is dropped, not stored: the old scene does not hear it, and after
    // the hand-over the new one hears just the second tap.
    tap({1, 1});
    EXPECT_TRUE(heard.empty());
    ASSERT_TRUE(stepUntil([&] { return director().getRunningScene() == next; }));
    tap({1, 1});
    EXPECT_EQ(heard, (Heard{"new began", "new ended"}));
}

}  // namespace
