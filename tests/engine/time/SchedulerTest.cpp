/*
 * Drives a Scheduler by hand, one update() per frame with a chosen time step, and checks which
 * callbacks run, on which frame and in what order. Within a frame the steps from scheduleUpdate go
 * first by priority, then the timers from schedule and scheduleOnce, then the work posted with
 * runOnMainThread. Many tests change the scheduler from inside a callback: a removal or pause
 * takes effect at once, while something added waits for the next frame. Each test has its own
 * Scheduler, and the shared targets serve only as addresses.
 */
#include "engine/time/Scheduler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using eng::Scheduler;

// Neither 1/60 nor 0.1 is exact in binary, so a due time can fall a hair beside a frame. The
// expected frames count 0.1 s as reached on frame 6.
constexpr float kFrame = 1.0f / 60;

// Distinct addresses to stand in for nodes.
int targetA, targetB, targetC;

void run(Scheduler& s, int frames, float dt = kFrame) {
    for (int i = 0; i < frames; ++i)
        s.update(dt);
}

// repeat counts the calls after the first, so 2 means three calls. A delay above zero takes the
// place of the first interval: delay 0.5 and interval 0.1 give frames 30 and 36, not 36 and 42.
// Interval 0 means once per frame.
struct TimerCase {
    const char* name;
    float interval;
    unsigned repeat;
    float delay;
    float dt;
    int frames;
    std::vector<int> callFrames;  // a frame listed twice was called twice in it
};

class SchedulerTimerTest : public ::testing::TestWithParam<TimerCase> {};

TEST_P(SchedulerTimerTest, FiresOnTheExpectedFrames) {
    const TimerCase& c = GetParam();
    Scheduler s;
    std::vector<int> calls;
    // frameIndex() read inside a callback is the frame being run, and the first update is frame 1.
    s.schedule("t", &targetA, c.interval, c.repeat, c.delay,
               [&](float) { calls.push_back(static_cast<int>(s.frameIndex())); });
    run(s, c.frames, c.dt);
    EXPECT_EQ(calls, c.callFrames);
}

constexpr unsigned kForever = Scheduler::kRepeatForever;

INSTANTIATE_TEST_SUITE_P(
    Timers, SchedulerTimerTest,
    ::testing::Values(
        TimerCase{"IntervalForever", 0.1f, kForever, 0, kFrame, 20, {6, 12, 18}},
        TimerCase{"IntervalRepeatTwoMeansThreeCalls", 0.1f, 2, 0, kFrame, 40, {6, 12, 18}},
        TimerCase{"DelayThenInterval", 0.1f, 1, 0.5f, kFrame, 60, {30, 36}},
        TimerCase{"OnceAfterDelay", 0, 0, 0.2f, kFrame, 30, {12}},
        TimerCase{"OnceWithoutDelayIsNextFrame", 0, 0, 0, kFrame, 5, {1}},
        TimerCase{"EveryFrame", 0, kForever, 0, kFrame, 4, {1, 2, 3, 4}},
        // After its delay an every-frame callback runs once per frame, not twice on the first.
        TimerCase{"EveryFrameAfterDelay", 0, 2, 0.05f, kFrame, 8, {3, 4, 5}},
        // A long frame catches up on the calls it covered.
        TimerCase{"LongFrameCatchesUp", 0.1f, kForever, 0, 0.25f, 2, {1, 1, 2, 2, 2}},
        TimerCase{"GotoEndLayerStyle", 0.2f, kForever, 0, kFrame, 12, {12}}),
    [](const auto& p) { return std::string(p.param.name); });

// A timer with an interval is handed that interval, here 0.5 after two frames of 0.25, while an
// every-frame callback gets the frame's own time.
TEST(SchedulerTest, CallbackSeesTheIntervalOrTheFrameTime) {
    Scheduler s;
    std::vector<float> timed, everyFrame;
    s.schedule("timed", &targetA, 0.5f, [&](float dt) { timed.push_back(dt); });
    s.schedule("frame", &targetA, 0, [&](float dt) { everyFrame.push_back(dt); });
    run(s, 2, 0.25f);
    ASSERT_EQ(timed.size(), 1u);
    EXPECT_FLOAT_EQ(timed[0], 0.5f);
    EXPECT_EQ(everyFrame, (std::vector<float>{0.25f, 0.25f}));
}

// Ten seconds at 0.001 s would be 10000 calls. The catch-up has to be cut short, and what it
// skipped has to be dropped instead of being paid off in later frames.
TEST(SchedulerTest, StalledFrameDoesNotLeaveABacklog) {
    Scheduler s;
    int calls = 0;
    s.schedule("fast", &targetA, 0.001f, [&](float) { ++calls; });
    s.update(10.0f);  // a debugger stop or a frozen window
    int afterStall = calls;
    EXPECT_GT(afterStall, 0);
    EXPECT_LT(afterStall, 1000);
    // One and a half intervals can bring one call, or two with a leftover fraction. More would
    // mean that part of the stall was still owed.
    s.update(0.0015f);
    EXPECT_LE(calls - afterStall, 2);
}

TEST(SchedulerTest, StepsRunInPriorityThenSchedulingOrder) {
    Scheduler s;
    std::string order;
    int targets[5];
    // Smaller numbers run first and equal ones keep their scheduling order: b and e at -1, d at 0,
    // a and c at 5.
    const std::pair<int, char> steps[] = {{5, 'a'}, {-1, 'b'}, {5, 'c'}, {0, 'd'}, {-1, 'e'}};
    for (int i = 0; i < 5; ++i) {
        // Copied for each step and captured by value, because the callbacks run after the loop has
        // ended.
        char name = steps[i].second;
        s.scheduleUpdate(&targets[i], steps[i].first, [&order, name](float) { order += name; });
    }
    s.update(kFrame);
    EXPECT_EQ(order, "bedac");

    // Moving 'a' to the front; scheduling again only changes the callback and priority.
    s.scheduleUpdate(&targets[0], -5, [&order](float) { order += 'A'; });
    order.clear();
    s.update(kFrame);
    EXPECT_EQ(order, "Abedc");
}

TEST(SchedulerTest, SystemPriorityRunsFirst) {
    Scheduler s;
    std::string order;
    // Only min() itself lies below this priority. The ordinary step is also scheduled first, so a
    // tie would give "us" and fail.
    s.scheduleUpdate(&targetA, std::numeric_limits<int>::min() + 1, [&](float) { order += 'u'; });
    s.scheduleUpdate(&targetB, Scheduler::kSystemPriority, [&](float) { order += 's'; });
    s.update(kFrame);
    EXPECT_EQ(order, "su");
}

TEST(SchedulerTest, StepsRunBeforeTimersThenMainThreadWork) {
    Scheduler s;
    std::string order;
    // The timer is scheduled before the step, so "ut" can only come from the order of the phases.
    s.schedule("t", &targetA, 0, [&](float) { order += 't'; });
    s.scheduleUpdate(&targetB, 0, [&](float) { order += 'u'; });
    s.runOnMainThread([&] { order += 'm'; });
    s.update(kFrame);
    EXPECT_EQ(order, "utm");
}

TEST(SchedulerTest, UnscheduleFromOwnCallback) {
    Scheduler s;
    int timerCalls = 0, stepCalls = 0;
    s.schedule("self", &targetA, 0.1f, [&](float) {
        ++timerCalls;
        // The entry being removed is the one whose callback is running, so the scheduler must not
        // destroy that callback before it returns.
        s.unschedule("self", &targetA);
    });
    s.scheduleUpdate(&targetB, 0, [&](float) {
        ++stepCalls;
        s.unscheduleUpdate(&targetB);
    });
    // Thirty frames hold five intervals of 0.1 s, enough for a timer that survived its removal to
    // show up again.
    run(s, 30);
    EXPECT_EQ(timerCalls, 1);
    EXPECT_EQ(stepCalls, 1);
    EXPECT_FALSE(s.isScheduled("self", &targetA));
    EXPECT_FALSE(s.hasUpdate(&targetB));
}

// In frame 1 the step of targetA removes the step of targetB, 'first' removes 'later', and 'last'
// removes 'first', which leaves "ufx". Frame 2 has only 'u' and 'x', and their removals then name
// entries that are already gone, which must do nothing. The step of targetA stays although its
// timer was removed, because the two are separate entries.
TEST(SchedulerTest, UnscheduleAnotherInTheSameFrame) {
    Scheduler s;
    std::string order;
    // 'first' removes 'later' before its turn this frame; 'last' removes 'first' after it ran.
    s.schedule("first", &targetA, 0, [&](float) {
        order += 'f';
        s.unschedule("later", &targetB);
    });
    s.schedule("later", &targetB, 0, [&](float) { order += 'l'; });
    s.schedule("last", &targetC, 0, [&](float) {
        order += 'x';
        s.unschedule("first", &targetA);
    });
    s.scheduleUpdate(&targetA, 0, [&](float) {
        order += 'u';
        s.unscheduleUpdate(&targetB);
    });
    s.scheduleUpdate(&targetB, 1, [&](float) { order += 'U'; });
    run(s, 2);
    EXPECT_EQ(order,
              "ufx"
              "ux");
}

TEST(SchedulerTest, RescheduleKeyFromItsOwnCallbackReplacesIt) {
    Scheduler s;
    std::vector<int> frames;
    // A named std::function, so that the lambda can schedule itself again. It is captured by
    // reference and has to outlive the frames run below.
    std::function<void(float)> again = [&](float) {
        frames.push_back(static_cast<int>(s.frameIndex()));
        // The key is still that of the running one-shot, so finishing it must not take the new
        // entry away too. The calls at sizes 1 and 2 schedule again and the third does not.
        if (frames.size() < 3) s.scheduleOnce("k", &targetA, 0.05f, again);
    };
    s.scheduleOnce("k", &targetA, 0.05f, again);
    run(s, 30);
    // Each new delay counts from the frame after the one that scheduled it.
    EXPECT_EQ(frames, (std::vector<int>{3, 6, 9}));
}

TEST(SchedulerTest, ScheduledDuringAFrameStartsCountingOnTheNextFrame) {
    Scheduler s;
    std::vector<int> timerFrames;
    int stepCalls = 0;
    s.scheduleOnce("spawner", &targetA, 0.1f, [&](float) {
        // Now is frame 6 (t = 0.1); a delay of 0.2 fires on the first frame reaching 0.3.
        s.scheduleOnce("child", &targetB, 0.2f,
                       [&](float) { timerFrames.push_back(static_cast<int>(s.frameIndex())); });
        // Added during the timers of frame 6, when the steps of that frame are already over, so
        // its first run is in frame 7.
        s.scheduleUpdate(&targetC, 0, [&](float) { ++stepCalls; });
    });
    run(s, 6);
    EXPECT_EQ(stepCalls, 0);
    run(s, 1);
    EXPECT_EQ(stepCalls, 1);
    // The child's 0.2 s are twelve frames counted from frame 6, which gives 18. The run goes on to
    // frame 37 to show that it fires once.
    run(s, 30);
    EXPECT_EQ(timerFrames, (std::vector<int>{18}));
}

TEST(SchedulerTest, StepScheduledByAStepWaitsForTheNextFrame) {
    Scheduler s;
    int late = 0;
    // The step runs every frame, and without the hasUpdate check it would schedule the other one
    // again each time.
    s.scheduleUpdate(&targetA, 10, [&](float) {
        // Lower priority than the running step: it would come next in this frame.
        if (!s.hasUpdate(&targetB)) s.scheduleUpdate(&targetB, -10, [&](float) { ++late; });
    });
    s.update(kFrame);
    EXPECT_EQ(late, 0);
    s.update(kFrame);
    EXPECT_EQ(late, 1);
}

// The numbers add up over 66 frames: 3 before the pause, 60 during it and 3 after. The timer needs
// six unpaused frames, and the other target's step shows that time went on, with 63 calls by the
// end of the pause.
TEST(SchedulerTest, PausedTargetHoldsStepsAndTimersUntilResumed) {
    Scheduler s;
    int steps = 0, timerCalls = 0, other = 0;
    s.scheduleUpdate(&targetA, 0, [&](float) { ++steps; });
    s.schedule("t", &targetA, 0.1f, [&](float) { ++timerCalls; });
    s.scheduleUpdate(&targetB, 0, [&](float) { ++other; });
    run(s, 3);
    s.pauseTarget(&targetA);
    EXPECT_TRUE(s.isTargetPaused(&targetA));
    run(s, 60);
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(timerCalls, 0);
    EXPECT_EQ(other, 63);
    s.resumeTarget(&targetA);
    // The paused second did not count: three more frames reach the 0.1 s mark.
    run(s, 2);
    EXPECT_EQ(timerCalls, 0);
    run(s, 1);
    EXPECT_EQ(timerCalls, 1);
    EXPECT_EQ(steps, 6);
}

// A pause belongs to the target and not to its entries, so it can come before anything is
// scheduled and still holds what is added later.
TEST(SchedulerTest, PausingBeforeSchedulingHoldsLaterCallbacks) {
    Scheduler s;
    int calls = 0;
    s.pauseTarget(&targetA);
    s.schedule("t", &targetA, 0, [&](float) { ++calls; });
    s.scheduleUpdate(&targetA, 0, [&](float) { ++calls; });
    run(s, 5);
    EXPECT_EQ(calls, 0);
    s.resumeTarget(&targetA);
    run(s, 1);
    EXPECT_EQ(calls, 2);
}

TEST(SchedulerTest, CallbackThatPausesItsTargetStopsAtOnce) {
    Scheduler s;
    int calls = 0;
    s.schedule("t", &targetA, 0.01f, [&](float) {
        ++calls;
        // The pause has to be looked at between the catch-up calls of one timer, not only once per
        // frame.
        s.pauseTarget(&targetA);
    });
    s.update(0.1f);  // ten calls due, the first pauses
    EXPECT_EQ(calls, 1);
}

TEST(SchedulerTest, UnscheduleAllForRemovesStepAndTimersOfThatTargetOnly) {
    Scheduler s;
    int a = 0, b = 0;
    s.scheduleUpdate(&targetA, 0, [&](float) { ++a; });
    s.schedule("x", &targetA, 0, [&](float) { ++a; });
    // The key "x" is used for both targets: a timer is found by key and target together, so
    // removing one must leave the other.
    s.schedule("x", &targetB, 0, [&](float) { ++b; });
    s.pauseTarget(&targetA);
    s.unscheduleAllFor(&targetA);
    EXPECT_FALSE(s.hasUpdate(&targetA));
    EXPECT_FALSE(s.isScheduled("x", &targetA));
    // The pause is forgotten along with the entries. Otherwise a new object at the same address
    // would start out paused.
    EXPECT_FALSE(s.isTargetPaused(&targetA));
    run(s, 2);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 2);
    s.unscheduleAll();
    run(s, 2);
    EXPECT_EQ(b, 2);
}

// Callbacks often hold the last reference to something whose destructor unschedules itself.
class Unscheduler {
public:
    Unscheduler(Scheduler& scheduler, const void* target)
        : scheduler_(scheduler), target_(target) {}
    // A copy would run the destructor twice and unschedule the target while another holder still
    // needs it.
    Unscheduler(const Unscheduler&) = delete;
    Unscheduler& operator=(const Unscheduler&) = delete;
    // This can run while the scheduler is itself destroying a callback, so the scheduler is
    // entered again in the middle of its own removal.
    ~Unscheduler() { scheduler_.unscheduleAllFor(target_); }

private:
    // Held by reference, so the scheduler must still be usable when the last guard goes.
    Scheduler& scheduler_;
    const void* target_;
};

TEST(SchedulerTest, CallbackWhoseCaptureUnschedulesOnDestructionIsSafe) {
    Scheduler s;
    int calls = 0;
    for (int i = 0; i < 8; ++i) {
        // The local pointer ends with each pass of the loop, which leaves the callback's copy as
        // the last reference.
        auto guard = std::make_shared<Unscheduler>(s, &targetB);
        s.schedule("k" + std::to_string(i), &targetA, 0, [guard, &calls](float) { ++calls; });
        s.schedule("k" + std::to_string(i), &targetB, 0, [](float) {});
    }
    run(s, 1);
    EXPECT_EQ(calls, 8);
    s.unscheduleAllFor(&targetA);  // destroys the captures, which unschedule targetB
    EXPECT_FALSE(s.isScheduled("k7", &targetB));

    // The same from inside a frame and from the final sweep.
    for (int i = 0; i < 8; ++i) {
        auto guard = std::make_shared<Unscheduler>(s, &targetB);
        s.scheduleOnce("once" + std::to_string(i), &targetA, 0, [guard](float) {});
        s.schedule("k" + std::to_string(i), &targetB, 0, [](float) {});
        s.schedule("r" + std::to_string(i), &targetC, 0, [guard](float) {});
    }
    run(s, 2);
    s.unscheduleAll();
    run(s, 1);
    EXPECT_FALSE(s.isScheduled("r0", &targetC));
}

// With 200 targets the priorities run 0, 2, 4, 1, 3 over and over, so sorting moves the entries
// far from the order they were added in. Each target has its own counters, so a callback matched
// to the wrong target shows up as a wrong count.
TEST(SchedulerTest, ManyTargetsKeepTheirOwnEntriesThroughSortingAndSweeping) {
    Scheduler s;
    constexpr int kTargets = 200;
    // Sized once and never grown, because the scheduler keeps the addresses of the targets and the
    // callbacks write into the counters.
    std::vector<int> targets(kTargets), steps(kTargets), ticks(kTargets);
    for (int i = 0; i < kTargets; ++i) {
        s.scheduleUpdate(&targets[i], (i * 7) % 5, [&steps, i](float) { ++steps[i]; });
        s.schedule("a", &targets[i], 0, [&ticks, i](float) { ++ticks[i]; });
        // At 1 s this timer is not due within the four frames of the test, so only its presence is
        // checked.
        s.schedule("b", &targets[i], 1.0f, [](float) {});
    }
    s.update(kFrame);
    // Drop every other target, half of the rest's timers, and pause every third.
    for (int i = 0; i < kTargets; ++i) {
        if (i % 2 == 0)
            s.unscheduleAllFor(&targets[i]);
        else if (i % 4 == 1)
            s.unschedule("b", &targets[i]);
        // This also pauses targets that were just dropped, such as 0 and 6, which have nothing
        // left to hold.
        if (i % 3 == 0) s.pauseTarget(&targets[i]);
    }
    run(s, 3);  // sweeps the removed entries
    for (int i = 0; i < kTargets; ++i) {
        SCOPED_TRACE(i);
        bool alive = i % 2 != 0, paused = i % 3 == 0;
        EXPECT_EQ(s.hasUpdate(&targets[i]), alive);
        EXPECT_EQ(s.isScheduled("a", &targets[i]), alive);
        EXPECT_EQ(s.isScheduled("b", &targets[i]), alive && i % 4 == 3);
        // Every target ran in the first update, and only those alive and unpaused run in the next
        // three: target 1 reaches 4, while target 3 is paused and target 2 is dropped, so both
        // stay at 1.
        int expected = 1 + (alive && !paused ? 3 : 0);
        EXPECT_EQ(steps[i], expected);
        EXPECT_EQ(ticks[i], expected);
    }
}

TEST(SchedulerTest, RunOnMainThreadFromWorkerThreads) {
    Scheduler s;
    // No lock is needed: the workers only post, and the vector is written by the updating thread
    // alone, after they have been joined.
    std::vector<std::thread::id> ranOn;
    std::vector<std::thread> workers;
    for (int i = 0; i < 4; ++i) {
        workers.emplace_back([&] {
            for (int k = 0; k < 25; ++k)
                s.runOnMainThread([&] { ranOn.push_back(std::this_thread::get_id()); });
        });
    }
    for (auto& w : workers)
        w.join();
    // Still empty after 100 posts, so posting never runs the work on the calling thread.
    EXPECT_TRUE(ranOn.empty());
    s.update(kFrame);
    ASSERT_EQ(ranOn.size(), 100u);
    for (auto id : ranOn)
        EXPECT_EQ(id, std::this_thread::get_id());
}

TEST(SchedulerTest, MainThreadWorkPostedByWorkRunsOnTheNextUpdate) {
    Scheduler s;
    int inner = 0;
    // Were the queue run until empty, work that keeps posting itself would never let the frame
    // end.
    s.runOnMainThread([&] { s.runOnMainThread([&] { ++inner; }); });
    s.update(kFrame);
    EXPECT_EQ(inner, 0);
    s.update(kFrame);
    EXPECT_EQ(inner, 1);
}

TEST(SchedulerTest, FrameIndexAndElapsedTime) {
    Scheduler s;
    run(s, 60);
    EXPECT_EQ(s.frameIndex(), 60u);
    // Sixty rounded steps of 1/60 do not add up to exactly one second, hence the tolerance.
    EXPECT_NEAR(s.elapsedTime(), 1.0, 1e-5);
}

}  // namespace
