/*
 * Steps the director frame by frame and checks scene switching, the mapping from pixels to design
 * units, pausing, tear-down, the fixture's own clock and which textures survive a switch. Probe
 * scenes write their enter, exit and destroy counts into the fixture's SceneEvents, and the count
 * of live Ref objects shows whether anything was kept too long. A scene asked for with
 * replaceScene comes in during a step, so the switching tests make the request, step, and then
 * compare counts and frame numbers. Frames last 1/60 s unless a test gives another length, which
 * turns delays into exact frame counts.
 */
#include <cmath>
#include <thread>

#include "SceneProbe.h"
#include "engine/actions/ActionsBasic.h"
#include "engine/director/Transition.h"
#include "engine/input/EventDispatcher.h"
#include "engine/render/Sprite.h"
#include "engine/render/TextureCache.h"
#include "support/Harness.h"

namespace {

using eng::Node;
using eng::Ref;
using test::ProbeScene;
using test::SceneEvents;

class DirectorTest : public test::EngineTest {
protected:
    // The base set-up runs first, so objects it makes belong to the baseline and liveSinceStart
    // counts only what came later.
    void SetUp() override {
        EngineTest::SetUp();
        liveAtStart_ = Ref::liveObjects();
    }
    // Objects made by this test that are still alive.
    int64_t liveSinceStart() const { return Ref::liveObjects() - liveAtStart_; }

    // A node on `parent` whose listener counts the touches that begin on it.
    void countTouches(Node* parent, int& touches) {
        Node* target = Node::create();
        parent->addChild(target);
        auto* listener = eng::TouchOneByOneListener::create();
        // The comma expression counts the touch and then returns true to claim it. The counter is
        // held by reference, so it must live as long as the listener can still be called.
        listener->onTouchBegan = [&touches](eng::Touch*) { return ++touches, true; };
        director().getEventDispatcher().addEventListenerWithSceneGraphPriority(listener, target);
    }

    int64_t liveAtStart_ = 0;
    // Scenes report here; members, because scenes may outlive the test body until tear-down.
    SceneEvents a, b, c;
};

// A screen in pixels and the design width expected for it when the design height is held at 2048.
// The width is pixels.width * 2048 / pixels.height rounded up: 1080 * 2048 / 2340 = 945.23 gives
// 946, and 640 * 2048 / 1136 = 1153.8 gives 1154.
struct ScreenCase {
    eng::Size pixels;
    float designWidth;
};

class DirectorResolutionTest : public DirectorTest,
                               public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(DirectorResolutionTest, FixedHeightPolicyFollowsTheScreenShape) {
    const ScreenCase& screen = GetParam();
    director().setFrameSize(screen.pixels);
    // The 1536 asked for here gives way to the screen's shape; only the height of 2048 is kept, so
    // a 1080 by 1920 screen ends up 1152 wide.
    director().setDesignResolution(1536, 2048);
    EXPECT_EQ(director().getWinSize(), eng::Size(screen.designWidth, 2048));
    EXPECT_FLOAT_EQ(director().getContentScale(), screen.pixels.height / 2048);
    EXPECT_EQ(eng::Scene::create()->getContentSize(), director().getWinSize());
}

INSTANTIATE_TEST_SUITE_P(Screens, DirectorResolutionTest,
                         ::testing::Values(ScreenCase{{1080, 2340}, 946},  // 9:19.5 phone
                                           ScreenCase{{1536, 2048}, 1536},
                                           ScreenCase{{768, 1024}, 1536},  // 3:4 at half size
                                           ScreenCase{{640, 1136}, 1154},  // desktop window
                                           ScreenCase{{1080, 1920}, 1152}));

class TallPhoneTest : public DirectorTest {
protected:
    void SetUp() override {
        DirectorTest::SetUp();
        director().setFrameSize({1080, 2340});
    }
};

TEST_F(TallPhoneTest, PixelsMapToDesignUnitsWithYUp) {
    // Pixel y runs down from the top and design y runs up from the bottom, so pixel row 0 is
    // design 2048. The scale is 2340 / 2048 = 1.1426, which puts pixel (540, 1170) at about
    // (472.6, 1024). The right edge maps to the exact 945.23 and not to the rounded window width
    // of 946, hence the division written out in the expected values.
    struct {
        eng::Vec2 pixel, design;
    } cases[] = {{{0, 0}, {0, 2048}},
                 {{0, 2340}, {0, 0}},
                 {{540, 1170}, {1080 / (2340 / 2048.0f) / 2, 1024}},
                 {{1080, 2340}, {1080 / (2340 / 2048.0f), 0}}};
    for (const auto& sample : cases) {
        eng::Vec2 d = director().pixelsToDesign(sample.pixel);
        EXPECT_NEAR(d.x, sample.design.x, 1e-3) << sample.pixel.x << "," << sample.pixel.y;
        EXPECT_NEAR(d.y, sample.design.y, 1e-3) << sample.pixel.x << "," << sample.pixel.y;
    }
    // An empty size must leave the last good one in force, so the width is still the 946 of the
    // 1080 by 2340 screen.
    director().setFrameSize({0, 0});  // a minimised window reports nothing useful
    EXPECT_EQ(director().getWinSize().width, 946);
}

// Gives the screen size to the fixture's constructor instead of calling setFrameSize in the test,
// to check that the design size follows from it.
class HarnessScreenTest : public test::EngineTest {
protected:
    HarnessScreenTest() : EngineTest({640, 1136}) {}
};

TEST_F(HarnessScreenTest, FixtureScreenSetsTheDesignSize) {
    EXPECT_EQ(winSize(), eng::Size(1154, 2048));
}

TEST_F(DirectorTest, ReplaceSwitchesOnTheNextStepAndEndsTheOldScene) {
    director().runWithScene(ProbeScene::create(a));
    EXPECT_EQ(a.enters, 1) << "the first scene starts at once";
    director().getRunningScene()->addChild(Node::create());
    int oldTicks = 0;
    // An interval of 0 fires on every frame, so two steps give two ticks. The later check for 2,
    // not 3, shows that a scene already waiting takes over before the old scene's timers run.
    director().getRunningScene()->schedule([&](float) { ++oldTicks; }, 0, "tick");
    step(2);

    ProbeScene* next = ProbeScene::create(b);
    director().replaceScene(next);
    EXPECT_TRUE(director().hasPendingScene());
    EXPECT_EQ(b.enters, 0);
    step(1);
    EXPECT_EQ(director().getRunningScene(), next);
    EXPECT_EQ(a.exits, 1);
    EXPECT_EQ(a.cleanups, 1);
    EXPECT_EQ(a.destroyed, 1);
    EXPECT_EQ(b.enters, 1);
    EXPECT_EQ(oldTicks, 2) << "the old scene's callbacks stopped with it";
    // The old scene, the child added to it and its timer must all have let go, which leaves the
    // new scene as the one object counted.
    EXPECT_EQ(liveSinceStart(), 1) << "only the running scene is alive";
}

TEST_F(DirectorTest, OnlyTheLastOfSeveralRequestedScenesEnters) {
    director().runWithScene(ProbeScene::create(a));
    director().replaceScene(ProbeScene::create(b));
    // The second request pushes out the first: the scene reporting to b is destroyed without ever
    // entering, and a goes straight to c.
    director().replaceScene(ProbeScene::create(c));
    step(1);
    EXPECT_EQ(b.enters, 0);
    EXPECT_EQ(b.destroyed, 1);
    EXPECT_EQ(c.enters, 1);
    EXPECT_EQ(a.destroyed, 1);
    EXPECT_EQ(liveSinceStart(), 1);
}

TEST_F(DirectorTest, ReplaceFromACallbackEndsThatFrameOnTheNewScene) {
    director().runWithScene(ProbeScene::create(a));
    // 0.1 s is six frames of 1/60 s, so the callback fires in the sixth step. The old scene's exit
    // and the new scene's entry both carry frame 6, so a request made by a timer does not wait for
    // another step.
    director().getRunningScene()->scheduleOnce(
        [&](float) { director().replaceScene(ProbeScene::create(b)); }, 0.1f, "switch");
    step(6);
    EXPECT_EQ(b.enteredAtFrame, 6);
    EXPECT_EQ(a.exitedAtFrame, 6);
    EXPECT_EQ(a.destroyed, 1);
}

// The end screen: a singleton schedules a 0.2 s callback on the engine's scheduler, which
// unschedules itself and switches scenes without a transition when it fires.
TEST_F(DirectorTest, SelfRemovingIntervalCallbackSwitchesSceneOneIntervalLater) {
    director().runWithScene(ProbeScene::create(a));
    step(5);
    // Its address is the key that pairs schedule with unschedule; the value is not used.
    static int owner;  // stands in for a singleton that is not a node
    int calls = 0;
    eng::Scheduler& scheduler = director().getScheduler();
    scheduler.schedule("gotoEndLayerSch", &owner, 0.2f, [&](float) {
        ++calls;
        director().replaceScene(ProbeScene::create(b));
        // The entry is removed while its own callback is running, which the scheduler has to bear.
        // Left in place, the 0.2 s interval would fire again at frames 29 and 41, within the 30
        // steps that follow, and calls would not stay at 1.
        director().getScheduler().unschedule("gotoEndLayerSch", &owner);
    });
    // Five frames have passed, and 0.2 s is twelve more, so frame 16 must still show the old scene
    // and frame 17 the new one.
    step(11);
    EXPECT_EQ(b.enters, 0);
    step(1);
    EXPECT_EQ(b.enteredAtFrame, 17) << "0.2 s after the call, on the frame it fired";
    EXPECT_EQ(a.destroyed, 1);
    step(30);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(scheduler.isScheduled("gotoEndLayerSch", &owner));
}

TEST_F(DirectorTest, PausedDirectorHoldsTimeButRunsHandedOverWorkAndInput) {
    Node* n = Node::create();
    scene()->addChild(n);
    int steps = 0, timerTicks = 0, actionTicks = 0, handedOver = 0, touches = 0;
    struct Stepper : Node {
        int* count = nullptr;
        void update(float) override { ++*count; }
    };
    auto* stepper = new Stepper();
    stepper->count = &steps;
    n->addChild(eng::autoreleased(stepper));
    stepper->scheduleUpdate();
    n->schedule([&](float) { ++timerTicks; }, 0, "tick");
    // A delay of one frame followed by the call makes the repeated sequence count once per frame,
    // in step with the other two counters.
    n->runAction(eng::RepeatForever::create(eng::Sequence::create(
        {eng::DelayTime::create(1.0f / 60), eng::CallFunc::create([&] { ++actionTicks; })})));
    countTouches(scene(), touches);
    step(3);
    ASSERT_EQ(steps, 3);
    ASSERT_EQ(timerTicks, 3);
    ASSERT_EQ(actionTicks, 3);

    director().pause();
    EXPECT_TRUE(director().isPaused());
    double timeBefore = director().getTotalTime();
    uint64_t framesBefore = director().getTotalFrames();
    // Joining the thread before stepping makes sure the work is already queued, so the result does
    // not depend on thread timing.
    std::thread([&] { director().getScheduler().runOnMainThread([&] { ++handedOver; }); }).join();
    step(10);
    // The tap adds no frame of its own: the frame count checked below is exactly the ten steps
    // more.
    tap({100, 100});
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(timerTicks, 3);
    EXPECT_EQ(actionTicks, 3);
    EXPECT_EQ(handedOver, 1);
    EXPECT_EQ(touches, 1) << "input still arrives while paused";
    EXPECT_EQ(director().getTotalFrames(), framesBefore + 10);
    EXPECT_DOUBLE_EQ(director().getTotalTime(), timeBefore);

    director().resume();
    // Two steps add two to each counter, from 3 to 5; the ten paused frames are not caught up.
    step(2);
    EXPECT_EQ(steps, 5);
    EXPECT_EQ(timerTicks, 5);
    EXPECT_EQ(actionTicks, 5);
}

TEST_F(DirectorTest, AutoreleasePoolIsDrainedEveryFrame) {
    scene();
    // Drains what making the scene left in the pool, so the baseline taken next is steady.
    step(1);
    int64_t live = Ref::liveObjects();
    Node::create();
    // Parent and child are both in the pool, which makes three pending with the node above. The
    // child is also held by its parent and goes when the parent does.
    Node::create()->addChild(Node::create());
    EXPECT_EQ(eng::AutoreleasePool::pending(), 3u);
    EXPECT_EQ(Ref::liveObjects(), live + 3);
    step(1);
    EXPECT_EQ(eng::AutoreleasePool::pending(), 0u);
    EXPECT_EQ(Ref::liveObjects(), live);
}

TEST_F(DirectorTest, DestroyLeavesNothingAlive) {
    director().runWithScene(ProbeScene::create(a));
    eng::Scene* running = director().getRunningScene();
    for (int i = 0; i < 10; ++i) {
        Node* n = Node::create();
        running->addChild(n);
        n->runAction(eng::RepeatForever::create(eng::DelayTime::create(0.5f)));
        // The local reference ends with each pass of the loop, so the copy inside the scheduled
        // lambda keeps the node alive. It is freed only if tear-down drops the callback itself.
        eng::RefPtr<Node> captured = Node::create();  // kept only by the callback
        n->schedule([captured](float) {}, 0.1f, "hold");
        n->scheduleUpdate();
    }
    int touches = 0;
    countTouches(running, touches);
    // A scene waiting to come in through a fade, and one off-scene node with an action.
    Node* offScene = Node::create();
    // Without a parent, this node cannot be reached by walking the running scene, so its action
    // has to be cleared separately.
    offScene->runAction(eng::DelayTime::create(5));
    director().replaceScene(eng::TransitionFade::create(1, eng::Scene::create()));
    // Five frames are about 0.08 s of the 1 s fade, so the director is destroyed in the middle of
    // the transition.
    step(5);
    // Ten children and ten captured nodes already make 20. The check proves there is something to
    // free, so the zero at the end means something.
    ASSERT_GT(liveSinceStart(), 20);

    eng::Director::destroy();
    EXPECT_EQ(a.exits, 1);
    EXPECT_EQ(a.destroyed, 1);
    EXPECT_EQ(liveSinceStart(), 0);
}

// --- the fixture's own clock --------------------------------------------------------------------

TEST_F(DirectorTest, FixtureStepsFramesOfTheGivenLength) {
    scene();
    step(3);
    EXPECT_NEAR(director().getTotalTime(), 3.0 / 60, 1e-6);
    // 3 / 60 = 0.05 s so far, and two frames of 0.5 s bring it to 1.05 s.
    step(2, 0.5f);
    EXPECT_NEAR(director().getTotalTime(), 1.05, 1e-6);

    stepSeconds(0.5);  // 30 frames of 1/60
    EXPECT_EQ(director().getTotalFrames(), 35u);
    // Four frames of 0.25 s take the count from 35 to 39 and the time from 1.55 s to 2.55 s.
    stepSeconds(1, 0.25f);
    EXPECT_EQ(director().getTotalFrames(), 39u);
    EXPECT_NEAR(director().getTotalTime(), 2.55, 1e-5);
}

TEST_F(DirectorTest, FixtureStepsUntilAConditionHolds) {
    scene();
    EXPECT_TRUE(stepUntil([] { return true; }));
    EXPECT_EQ(director().getTotalFrames(), 0u) << "no frame when it already holds";

    bool fired = false;
    scene()->scheduleOnce([&](float) { fired = true; }, 0.25f, "once");
    EXPECT_TRUE(stepUntil([&] { return fired; }));
    EXPECT_EQ(director().getTotalFrames(), 15u);

    // The second argument limits the frames: after seven without success the call gives up and
    // returns false, at frame 15 + 7 = 22.
    EXPECT_FALSE(stepUntil([] { return false; }, 7));
    EXPECT_EQ(director().getTotalFrames(), 22u);
}

}  // namespace

TEST_F(DirectorTest, AnEndRequestStaysUntilThePlatformTakesItAndChangesNothingElse) {
    director().runWithScene(ProbeScene::create(a));
    EXPECT_FALSE(director().isEndRequested());
    director().end();
    // The request only raises a flag: the scene does not exit, and the flag stays up over the
    // frames until it is cleared.
    step(3);
    EXPECT_TRUE(director().isEndRequested()) << "frames go on; the platform leaves its loop";
    EXPECT_EQ(a.exits, 0);
    director().clearEndRequest();
    EXPECT_FALSE(director().isEndRequested());
}

namespace {

// A screen that goes takes its pictures with it: what only its nodes drew leaves the texture
// cache once it has gone, while the pictures of the screen coming in (made before the switch)
// and pictures loaded ahead in the middle of a screen stay.
struct SwitchCase {
    const char* name;
    float fadeSeconds;  // 0: a plain switch
};

class TexturesOfAGoneSceneTest : public DirectorTest,
                                 public ::testing::WithParamInterface<SwitchCase> {
protected:
    // Puts a small red image into the cache under the key. Unless a sprite takes the returned
    // texture, nothing in the test holds it besides the cache.
    static eng::Texture* picture(const std::string& key) {
        return eng::TextureCache::getInstance().addImage(eng::Image(4, 4, {255, 0, 0, 255}), key);
    }
    static bool cached(const std::string& key) {
        return eng::TextureCache::getInstance().getTextureForKey(key) != nullptr;
    }
    // The cache is shared through getInstance, so the keys are removed to keep one case from
    // seeing pictures left by another.
    void TearDown() override {
        for (const char* key : {"old screen", "new screen", "loaded ahead", "later"})
            eng::TextureCache::getInstance().removeTextureForKey(key);
        DirectorTest::TearDown();
    }
};

TEST_P(TexturesOfAGoneSceneTest, LeaveTheCacheOnceTheSceneHasGone) {
    const SwitchCase& sw = GetParam();
    SCOPED_TRACE(sw.name);
    director().runWithScene(eng::Scene::create());
    director().getRunningScene()->addChild(eng::Sprite::createWithTexture(picture("old screen")));
    step(1);
    picture("loaded ahead");
    step(3);
    EXPECT_TRUE(cached("loaded ahead")) << "frames without a switch drop nothing";

    eng::Scene* next = eng::Scene::create();
    next->addChild(eng::Sprite::createWithTexture(picture("new screen")));
    director().replaceScene(sw.fadeSeconds > 0 ? eng::TransitionFade::create(sw.fadeSeconds, next)
                                               : next);
    // Starts as true so that the plain case, which expects false, fails if the hook never runs.
    bool oldPictureAtDraw = true;
    director().setDrawHook([&](eng::Scene*) { oldPictureAtDraw = cached("old screen"); });
    director().step(kFrame, true);
    // The hook refers to a local variable, so it is taken off before later frames can call it.
    director().setDrawHook(nullptr);
    EXPECT_EQ(oldPictureAtDraw, sw.fadeSeconds > 0)
        << "gone before the incoming scene draws its own pictures";
    if (sw.fadeSeconds > 0) {
        EXPECT_TRUE(cached("old screen")) << "still drawn while the fade plays";
        // The extra 0.1 s carries the steps past the end of the fade, when the old scene has gone
        // and its picture can be dropped.
        stepSeconds(sw.fadeSeconds + 0.1);
    }
    EXPECT_FALSE(cached("old screen"));
    EXPECT_FALSE(cached("loaded ahead")) << "nothing held it when a screen went";
    EXPECT_TRUE(cached("new screen"));

    picture("later");
    step(3);
    EXPECT_TRUE(cached("later")) << "only a switch sweeps";
}

INSTANTIATE_TEST_SUITE_P(Switches, TexturesOfAGoneSceneTest,
                         ::testing::Values(SwitchCase{"plain", 0}, SwitchCase{"fade", 0.3f}));

}  // namespace
