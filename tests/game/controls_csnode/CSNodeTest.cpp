/*
 * Plays short text-described animations through CSNode in a live scene and checks, step by step,
 * which frame and name it is on and what follows at the end of a range. The fixture writes two
 * figures before each test, show() puts a node in the scene, and the tests then move time with
 * step() or stepUntil(). At normal speed one step is one timeline frame, so the expected counts
 * follow from the ranges in the figures. play() drops the end callback, so a test that wants one
 * sets it afterwards.
 */
#include <set>

#include "Controls/CSNode.h"
#include "engine/render/Sprite.h"
#include "game/core/GameFixture.h"

namespace {

// Idle variants 1, 2 and 4 (3 is missing), a cheer, a walk cycle; a sprite right under the
// root, one two levels down, and the size marker.
const char* kFigure = R"(
animation idle_1 0 10
animation idle_2 10 20
animation idle_4 30 40
animation win 40 70
animation walk 70 90
node root
  sprite body
    frame roles/1p/body.png
  node group
    sprite deep
      frame roles/1p/body.png
  node marker
    tag 520
    size 200,100
    scale 2
    visible false
)";

// Has no idle_1 and no marker node, which makes it the case for the random-mode fallback and for a
// size of zero.
const char* kNoMarker = R"(
animation spin 0 30
node root
  sprite body
    frame roles/1p/body.png
)";

}  // namespace

class CSNodeTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        addFrame("roles/1p/body.png");
        writeAnimation("figure.csb", kFigure);
        writeAnimation("plain.csb", kNoMarker);
    }
    // The returned pointer owns nothing: the scene holds the node. A test that reads a node after
    // it has left the scene keeps its own RefPtr.
    CSNode* show(const char* file, const char* animation, bool loop) {
        CSNode* node = CSNode::create(file, animation, loop);
        scene()->addChild(node);
        return node;
    }
};

TEST_F(CSNodeTest, RandomModeUsesOnlyTheUnbrokenRunOfVariants) {
    CSNode* node = show("figure.csb", "idle-random", true);
    EXPECT_EQ(node->getRandomNames(), (std::vector<std::string>{"idle_1", "idle_2"}));

    std::set<std::string> played;
    // Both ranges are ten frames long, so 400 steps give about forty plays, enough for each
    // variant to turn up.
    for (int frame = 0; frame < 400; ++frame) {
        played.insert(node->getCurAnimName());
        step();
        // Each variant plays inside its own range; the next one starts where it ends.
        const eng::Timeline* timeline = node->getTimeline();
        EXPECT_EQ(timeline->getStartFrame(),
                  timeline->getAnimationStartFrame(node->getCurAnimName()));
    }
    EXPECT_EQ(played, (std::set<std::string>{"idle_1", "idle_2"}));

    // It stays in random mode whatever is asked for next.
    node->play("win", false);
    EXPECT_NE(node->getCurAnimName(), "win");
}

TEST_F(CSNodeTest, RandomNameWithoutVariantsPlaysTheWholeTimeline) {
    CSNode* node = show("plain.csb", "idle-random", true);
    EXPECT_TRUE(node->getRandomNames().empty());
    EXPECT_EQ(node->getCurAnimName(), "idle-random");
    EXPECT_EQ(node->getLastFrame(), node->getTimeline()->getDuration());
}

TEST_F(CSNodeTest, EndCallbackRunsFromTheFrameBeforeTheLastUntilItClearsItself) {
    CSNode* node = show("figure.csb", "win", false);  // frames 40..70
    std::vector<int> framesAtCall;
    node->setLastFrameCallFunc([&] { framesAtCall.push_back(node->getCurFrameIndex()); });
    // The range takes 30 steps and the other ten run past its end: the calls begin on 69, and the
    // node then rests on 70 while they go on.
    step(40);
    ASSERT_FALSE(framesAtCall.empty());
    EXPECT_EQ(framesAtCall.front(), 69);
    EXPECT_EQ(framesAtCall.back(), 70);
    const size_t callsSoFar = framesAtCall.size();
    step(5);
    EXPECT_EQ(framesAtCall.size(), callsSoFar + 5) << "every later frame calls it again";

    int once = 0;
    node->play("win", false);
    node->setLastFrameCallFunc([&] {
        ++once;
        // The callback replaces itself while it is running, so CSNode has to cope with the stored
        // function changing during the call.
        node->setLastFrameCallFunc(nullptr);
    });
    step(40);
    EXPECT_EQ(once, 1);
}

TEST_F(CSNodeTest, PlayClearsACallbackSetBeforeIt) {
    CSNode* node = show("figure.csb", "win", false);
    int calls = 0;
    node->setLastFrameCallFunc([&] { ++calls; });
    node->play("win", false);
    // Ten steps longer than the range, so a callback that had survived play() would have run by
    // now.
    step(40);
    EXPECT_EQ(calls, 0);
}

TEST_F(CSNodeTest, RemoveAtEndOnALoopLeavesAtTheEndOfTheFirstLoop) {
    CSNode* node = show("figure.csb", "walk", true);  // frames 70..90, loops over 70..89
    eng::RefPtr<CSNode> keep(node);
    node->removeAtEnd = true;
    stepUntil([&] { return node->getCurFrameIndex() == 88; });
    step();
    EXPECT_EQ(node->getParent(), nullptr) << "removed on frame 89, the last of the loop";
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u) << "and cleaned up";
}

// A loop of 20 frames stepped 2 or 3 frames at a time may never stand on its last frame: it
// still reaches its end once per loop.
TEST_F(CSNodeTest, LoopsThatJumpOverTheirLastFrameStillEndOncePerLoop) {
    struct Case {
        float speed;
        int ends;  // in 105 steps
    };
    // 105 steps cover 105, 210 and 315 frames; divided by the 20 of a loop that is 5.25, 10.5 and
    // 15.75, so 5, 10 and 15 whole loops. The odd five steps keep the counts off a loop boundary.
    for (Case c : {Case{1, 5}, Case{2, 10}, Case{3, 15}}) {
        CSNode* node = show("figure.csb", "walk", true);  // frames 70..90
        node->setSpeedFactor(c.speed);
        int ends = 0;
        node->setLastFrameCallFunc([&] { ++ends; });
        step(105);
        EXPECT_EQ(ends, c.ends) << "speed " << c.speed;
        // The callback refers to this pass's own counter, so the node must be gone before the
        // scene is stepped again.
        node->removeFromParent();
    }

    // Random mode moves on to the next variant however fast it plays.
    CSNode* idle = show("figure.csb", "idle-random", true);
    idle->setSpeedFactor(2);
    std::set<std::string> played;
    for (int frame = 0; frame < 200; ++frame) {
        played.insert(idle->getCurAnimName());
        step();
    }
    EXPECT_EQ(played, (std::set<std::string>{"idle_1", "idle_2"}));
}

TEST_F(CSNodeTest, AChainedAnimationLoopsAfterTheFirstEnds) {
    CSNode* arrow = show("figure.csb", "win", false);
    arrow->setNextAnimName("walk");
    // 28 steps from frame 40 reach 68, short of the end; the next two bring the switch. The
    // chained name is used up by it, and 60 more steps, three rounds of walk, change nothing.
    step(28);
    EXPECT_EQ(arrow->getCurAnimName(), "win");
    step(2);
    EXPECT_EQ(arrow->getCurAnimName(), "walk");
    EXPECT_TRUE(arrow->getTimeline()->isLooping());
    EXPECT_TRUE(arrow->getNextAnimName().empty());
    step(60);
    EXPECT_EQ(arrow->getCurAnimName(), "walk");
}

TEST_F(CSNodeTest, OpacityAndColourReachOnlySpritesRightUnderTheRoot) {
    CSNode* node = show("figure.csb", "win", false);
    auto* body = dynamic_cast<eng::Sprite*>(node->getRootNode()->getChildByName("body"));
    eng::Node* deep = node->getRootNode()->getChildByName("group")->getChildByName("deep");
    ASSERT_TRUE(body && deep);

    node->setOpacity(128);
    node->setColor({255, 0, 0});
    EXPECT_EQ(node->getOpacity(), 128);
    EXPECT_EQ(body->getOpacity(), 128);
    EXPECT_EQ(body->getColor(), (eng::Color3B{255, 0, 0}));
    EXPECT_EQ(deep->getOpacity(), 255);
    EXPECT_EQ(deep->getColor(), eng::Color3B::white());
}

TEST_F(CSNodeTest, FlipsMirrorThroughThe3DRotationOnlyWhenTheyChange) {
    CSNode* node = show("figure.csb", "win", false);
    node->setRotation(30);
    node->setFlippedX(true);
    EXPECT_EQ(node->getRotation3D().y, 180);
    EXPECT_EQ(node->getRotation3D().z, 30);

    // Something else turns the node; the same flip again must not undo that.
    node->setRotation3D({0, 45, 30});
    // The flag is already set, so the call leaves the rotation alone. A real change writes the
    // angle outright: setFlippedX(false) below puts y to 0, not to 45 less 180.
    node->setFlippedX(true);
    EXPECT_EQ(node->getRotation3D().y, 45);

    node->setFlippedY(true);
    EXPECT_EQ(node->getRotation3D().x, 180);
    EXPECT_EQ(node->getRotation3D().y, 45);
    node->setFlippedX(false);
    EXPECT_EQ(node->getRotation3D().y, 0);
    EXPECT_TRUE(node->isFlippedY());
    EXPECT_FALSE(node->isFlippedX());
}

TEST_F(CSNodeTest, SizeMarkerGivesABoxCentredOnThePosition) {
    CSNode* node = show("figure.csb", "win", false);
    node->setPosition(500, 600);
    // The marker's 200 by 100 counts with its scale of 2, giving 400 by 200. Half of that is taken
    // off the position: 500 - 200 = 300 and 600 - 100 = 500.
    EXPECT_EQ(node->getContentSize(), (eng::Size{400, 200}));
    const eng::Rect box = node->getBoundingBox();
    EXPECT_FLOAT_EQ(box.origin.x, 300);
    EXPECT_FLOAT_EQ(box.origin.y, 500);
    EXPECT_FLOAT_EQ(box.size.width, 400);
    // The animation's origin stays on the node's position.
    const eng::Vec2 origin = node->getRootNode()->convertToWorldSpace({0, 0});
    EXPECT_FLOAT_EQ(origin.x, 500);
    EXPECT_FLOAT_EQ(origin.y, 600);
    // And so do decorations.
    const eng::Vec2 decor = node->getDecorHolder()->convertToWorldSpace({0, 0});
    EXPECT_FLOAT_EQ(decor.x, 500);
    EXPECT_FLOAT_EQ(decor.y, 600);
    EXPECT_EQ(node->getDecorHolder()->getLocalZOrder(), 1);

    EXPECT_EQ(show("plain.csb", "spin", true)->getContentSize(), (eng::Size{0, 0}));
}

TEST_F(CSNodeTest, UnknownNamesAndMissingFilesPlayWhatThereIs) {
    CSNode* node = show("figure.csb", "nothing", false);
    // An unknown name falls back to the whole timeline, which runs from 0 to 90, the end of walk.
    EXPECT_EQ(node->getLastFrame(), 90);
    EXPECT_EQ(node->getTimeline()->getStartFrame(), 0);

    test::LogCapture log;
    CSNode* missing = show("absent.csb", "idle", true);
    ASSERT_NE(missing, nullptr);
    step(3);
    EXPECT_TRUE(log.contains("missing: animation absent.csb"));
}

TEST_F(CSNodeTest, DepotFiguresKeepTheirTimelineWhenTakenOff) {
    CSNode* kept = show("figure.csb", "walk", true);
    eng::RefPtr<CSNode> hold(kept);
    // With the flag set the one running action, the timeline, survives removal; without it the
    // same call below ends it.
    kept->inDepot = true;
    kept->removeFromParent();
    EXPECT_EQ(kept->getNumberOfRunningActions(), 1u);
    scene()->addChild(kept);
    const int before = kept->getCurFrameIndex();
    step(2);
    EXPECT_EQ(kept->getCurFrameIndex(), before + 2) << "plays on after coming back";

    kept->inDepot = false;
    kept->removeFromParent();
    EXPECT_EQ(kept->getNumberOfRunningActions(), 0u);
}

TEST_F(CSNodeTest, PauseHoldsTheFrameAndTheEndCallback) {
    CSNode* node = show("figure.csb", "win", false);
    int calls = 0;
    node->setLastFrameCallFunc([&] { ++calls; });
    step(10);
    node->pauseAnim();
    EXPECT_TRUE(node->getIsPause());
    const int frame = node->getCurFrameIndex();
    // From about frame 50 only 20 frames are left, so 40 steps would have reached the end if time
    // still counted. After the resume, 15 steps at double speed cover 30 frames and do.
    step(40);
    EXPECT_EQ(node->getCurFrameIndex(), frame);
    EXPECT_EQ(calls, 0);
    node->resumeAnim();
    node->setSpeedFactor(2);
    EXPECT_FLOAT_EQ(node->getSpeedFactor(), 2);
    step(15);
    EXPECT_GT(calls, 0);

    node->play("win", false);
    node->gotoLast();
    EXPECT_EQ(node->getCurFrameIndex(), 70);
}
