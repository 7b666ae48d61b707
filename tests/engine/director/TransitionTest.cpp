/*
 * Checks how the director hands one scene over to another through a fade, by stepping whole frames
 * and comparing what has happened after them. Probe scenes write their enters, exits, clean-ups
 * and destruction into the fixture's a, b and c, while the director tells which scene is running
 * and whether input is on. Frame counts stand for time at 60 frames a second, so a fade of 0.5 s
 * ends on frame 30. Later tests interrupt a running fade, and live engine objects counted against
 * a baseline show whether replaced scenes and fades are gone.
 */
#include <vector>

#include "SceneProbe.h"
#include "engine/director/Transition.h"
#include "engine/input/EventDispatcher.h"
#include "support/Harness.h"

namespace {

using eng::Node;
using eng::Ref;
using eng::TransitionFade;
using test::ProbeScene;
using test::SceneEvents;

class TransitionTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Read after the base set-up, so engine objects made there fall into the baseline and are
        // not counted against the test.
        liveAtStart_ = Ref::liveObjects();
    }
    int64_t liveSinceStart() const { return Ref::liveObjects() - liveAtStart_; }
    long frame() { return static_cast<long>(director().getTotalFrames()); }

    ProbeScene* runProbe(SceneEvents& events) {
        ProbeScene* s = ProbeScene::create(events);
        director().runWithScene(s);
        return s;
    }
    // Counts touches that begin anywhere while the scene is running.
    void countTouches(eng::Scene* scene, int& touches) {
        auto* listener = eng::TouchOneByOneListener::create();
        // The comma operator counts the touch and then returns true, so the listener also claims
        // it.
        listener->onTouchBegan = [&touches](eng::Touch*) { return ++touches, true; };
        director().getEventDispatcher().addEventListenerWithSceneGraphPriority(listener, scene);
    }
    bool inputEnabled() { return director().getEventDispatcher().isEnabled(); }

    int64_t liveAtStart_ = 0;
    // Scenes report here; members, because scenes may outlive the test body until tear-down.
    SceneEvents a, b, c;
};

TEST_F(TransitionTest, FadeGoesThroughTheColourAndHandsOverAtTheEnd) {
    int touchesA = 0, touchesB = 0, incomingTicks = 0;
    countTouches(runProbe(a), touchesA);
    ProbeScene* incoming = ProbeScene::create(b);
    countTouches(incoming, touchesB);
    // Due at 0.1 s, well inside the 0.5 s fade: one tick by frame 29 means the scene's callbacks
    // run while the fade is still going.
    incoming->scheduleOnce([&](float) { ++incomingTicks; }, 0.1f, "early");
    auto* fade = TransitionFade::create(0.5f, incoming);
    director().replaceScene(fade);

    std::vector<int> cover;  // cover opacity after each frame
    for (int k = 1; k < 30; ++k) {
        step(1);
        // An ASSERT, because the next line reads the fade: once it has handed over it is destroyed
        // and the raw pointer is no longer usable.
        ASSERT_EQ(director().getRunningScene(), fade) << "frame " << k;
        cover.push_back(fade->getCoverOpacity());
        EXPECT_FALSE(inputEnabled()) << "frame " << k;
        EXPECT_TRUE(incoming->isRunning()) << "entered at the start";
        EXPECT_EQ(a.exits, 0) << "the outgoing scene stays until the end";
    }
    EXPECT_EQ(b.enteredAtFrame, 1);
    EXPECT_EQ(incomingTicks, 1) << "the incoming scene's callbacks already run";
    tap({100, 100});
    EXPECT_EQ(touchesA + touchesB, 0) << "no input during the transition";

    // Through the colour: up to full cover at the half, then back down.
    EXPECT_EQ(cover[14], 255);
    for (size_t i = 1; i < cover.size(); ++i) {
        // cover[i] belongs to frame i + 1, so index 14 is frame 15, the half of 30. Up to there
        // each value must exceed the one before; from frame 16 on none may.
        bool rising = i <= 14;
        EXPECT_EQ(cover[i] > cover[i - 1], rising) << "frame " << i + 1;
    }
    // Fifteen frames climb to 255, so one frame is worth 255 / 15 = 17. Frames 1 and 29 are each
    // one frame away from an uncovered screen.
    EXPECT_NEAR(cover.front(), 17, 1);
    EXPECT_NEAR(cover.back(), 17, 1);

    step(1);  // frame 30: 0.5 s
    EXPECT_EQ(director().getRunningScene(), incoming);
    EXPECT_EQ(a.exitedAtFrame, 30);
    EXPECT_EQ(a.cleanups, 1);
    EXPECT_EQ(a.destroyed, 1);
    EXPECT_EQ(b.enters, 1);
    EXPECT_TRUE(inputEnabled());
    EXPECT_EQ(liveSinceStart(), 2) << "the incoming scene and its listener; the fade is gone";
    tap({100, 100});
    EXPECT_EQ(touchesB, 1);
}

TEST_F(TransitionTest, FadeOfZeroLengthSwitchesOnTheFirstFrame) {
    runProbe(a);
    ProbeScene* incoming = ProbeScene::create(b);
    director().replaceScene(TransitionFade::create(0, incoming));
    step(1);
    EXPECT_EQ(director().getRunningScene(), incoming);
    EXPECT_EQ(a.destroyed, 1);
    EXPECT_TRUE(inputEnabled());
    EXPECT_EQ(TransitionFade::create(1, nullptr), nullptr);
}

// Mid-fade the fade is the running scene; code that empties "the running scene" then must
// not break it.
TEST_F(TransitionTest, EmptyingTheRunningSceneMidFadeStillHandsOver) {
    runProbe(a);
    ProbeScene* incoming = ProbeScene::create(b);
    director().replaceScene(TransitionFade::create(0.5f, incoming));
    step(10);
    // At frame 10 this is the fade, not a probe scene, so whatever it keeps as children is gone;
    // the 20 frames after it still complete the 30 of the hand-over.
    director().getRunningScene()->removeAllChildren();
    step(20);
    EXPECT_EQ(director().getRunningScene(), incoming);
    EXPECT_EQ(a.destroyed, 1);
    EXPECT_TRUE(inputEnabled());
}

TEST_F(TransitionTest, PlainReplaceMidwayEndsBothScenesOfTheFade) {
    runProbe(a);
    director().replaceScene(TransitionFade::create(0.5f, ProbeScene::create(b)));
    step(10);
    ProbeScene* last = ProbeScene::create(c);
    director().replaceScene(last);
    step(1);
    EXPECT_EQ(director().getRunningScene(), last);
    EXPECT_EQ(a.destroyed, 1);
    EXPECT_EQ(b.exits, 1);
    EXPECT_EQ(b.destroyed, 1);
    EXPECT_TRUE(inputEnabled());
    EXPECT_EQ(liveSinceStart(), 1);
    // Runs a second past the cut, well beyond frame 30 where the dropped fade would have ended, to
    // show that it does not put its own incoming scene on screen.
    step(60);
    EXPECT_EQ(director().getRunningScene(), last);
    EXPECT_EQ(c.exits, 0);
}

TEST_F(TransitionTest, FadeMidwayFadesOnFromTheIncomingScene) {
    runProbe(a);
    director().replaceScene(TransitionFade::create(0.5f, ProbeScene::create(b)));
    step(10);
    ProbeScene* last = ProbeScene::create(c);
    director().replaceScene(TransitionFade::create(0.3f, last));
    step(1);
    EXPECT_EQ(a.destroyed, 1) << "the first fade's outgoing scene ends when it is cut short";
    EXPECT_EQ(b.exits, 0) << "its incoming scene is what the second fade starts from";
    EXPECT_EQ(c.enteredAtFrame, 11);
    EXPECT_FALSE(inputEnabled());

    // 0.3 s is 18 frames and frame 11 was the first of them, so 17 more end the fade on frame 28.
    step(17);
    EXPECT_EQ(director().getRunningScene(), last) << "0.3 s after the second fade began";
    EXPECT_EQ(b.exitedAtFrame, 28);
    EXPECT_EQ(b.destroyed, 1);
    step(60);  // the first fade must not come back to claim the screen
    EXPECT_EQ(director().getRunningScene(), last);
    EXPECT_EQ(c.enters, 1);
    EXPECT_EQ(c.exits, 0);
    EXPECT_TRUE(inputEnabled());
    EXPECT_EQ(liveSinceStart(), 1);
}

TEST_F(TransitionTest, SceneAskedForOnTheFrameTheFadeEndsWins) {
    // The request comes from a callback that runs before, or after, the fade's own last tick.
    for (bool requestBeforeFadeEnds : {true, false}) {
        SCOPED_TRACE(requestBeforeFadeEnds ? "before" : "after");
        a = b = c = {};
        runProbe(a);
        ProbeScene* incoming = ProbeScene::create(b);
        ProbeScene* last = ProbeScene::create(c);
        eng::RefPtr<ProbeScene> keep = last;
        auto request = [&](float) { director().replaceScene(last); };
        if (requestBeforeFadeEnds) incoming->scheduleOnce(request, 0.5f, "next");
        director().replaceScene(TransitionFade::create(0.5f, incoming));
        step(1);
        // Frame 1 has passed, so 29/60 s more falls due on frame 30 as well, but the callback is
        // now registered after the fade has started, which puts it behind the fade's tick.
        if (!requestBeforeFadeEnds) incoming->scheduleOnce(request, 29.0f / 60, "next");
        step(29);
        step(1);
        EXPECT_EQ(director().getRunningScene(), last);
        EXPECT_EQ(b.exits, 1);
        EXPECT_EQ(b.destroyed, 1);
        EXPECT_EQ(a.destroyed, 1);
        EXPECT_TRUE(inputEnabled());
        eng::Director::destroy();
    }
}

// A replay: a short fade into a blank scene, which 0.2 s after it was made fades on into a
// fresh game scene over 0.3 s.
TEST_F(TransitionTest, ReplayGoesThroughTheBlankSceneOnTime) {
    SceneEvents& game = a;
    SceneEvents& blankEvents = b;
    SceneEvents& fresh = c;
    runProbe(game);
    step(5);
    const long start = frame();

    ProbeScene* blank = ProbeScene::create(blankEvents);
    blank->scheduleOnce(
        [&](float) {
            director().replaceScene(TransitionFade::create(0.3f, ProbeScene::create(fresh)));
        },
        0.2f, "nextScene");
    // 0.12 s is 7.2 frames, so the hand-over waits for frame 8. The 0.2 s callback is due on frame
    // 12, when the blank scene is running by itself.
    director().replaceScene(TransitionFade::create(0.12f, blank));

    long blankRunsAt = -1, freshRunsAt = -1;
    for (int k = 0; k < 60; ++k) {
        step(1);
        eng::Scene* running = director().getRunningScene();
        if (running == blank && blankRunsAt < 0) blankRunsAt = frame() - start;
        // The fresh scene is made inside the callback, so the test has no pointer to it. It has
        // entered by frame 12, but until frame 30 the running scene is still the fade; the cast
        // tells the two apart.
        if (fresh.enters && !dynamic_cast<eng::TransitionScene*>(running) && freshRunsAt < 0)
            freshRunsAt = frame() - start;
    }
    EXPECT_EQ(blankEvents.enteredAtFrame - start, 1) << "the blank scene enters as the fade starts";
    EXPECT_EQ(blankRunsAt, 8) << "first frame at or past 0.12 s";
    EXPECT_EQ(game.exitedAtFrame - start, 8);
    EXPECT_EQ(fresh.enteredAtFrame - start, 12) << "0.2 s after the blank scene was made";
    EXPECT_EQ(freshRunsAt, 30) << "0.3 s later";
    EXPECT_EQ(blankEvents.exitedAtFrame - start, 30);
    EXPECT_EQ(blankEvents.destroyed, 1);
    EXPECT_EQ(game.destroyed, 1);
    EXPECT_EQ(fresh.enters, 1);
    EXPECT_EQ(liveSinceStart(), 1) << "only the fresh scene lives";
}

}  // namespace
