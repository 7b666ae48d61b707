/*
 * Checks when actions end and how they spend frame time, by stepping the director a set number of
 * frames and reading the node afterwards. Calls placed in a sequence write down the frame they ran
 * on, so exact frame numbers can be compared as well as positions. Steps without a second argument
 * last 1/60 s; several tests pass a coarser length so that an action ends partway through a frame,
 * and the time left over has to reach whatever follows it.
 */
#include <vector>

#include "ActionsFixture.h"

namespace {

using eng::CallFunc;
using eng::DelayTime;
using eng::MoveBy;
using eng::MoveTo;
using eng::Node;
using eng::Sequence;
using eng::Vec2;

class ActionTiming : public test::ActionsTest {
protected:
    // A call that notes the frame it ran on.
    CallFunc* noteFrame(std::vector<uint64_t>& frames) {
        // The list is held by reference and written during a later step, so it must outlive the
        // action.
        return CallFunc::create([this, &frames] { frames.push_back(frame()); });
    }
};

TEST_F(ActionTiming, OneSecondMoveFinishesExactlyOnFrameSixty) {
    Node* node = addNode();
    std::vector<uint64_t> finished;
    node->runAction(Sequence::create({MoveTo::create(1, {100, 0}), noteFrame(finished)}));
    step(59);
    EXPECT_LT(node->getPositionX(), 100);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    step();
    // Sixty float steps of 1/60 need not add up to exactly 1, yet the move must land on its target
    // and end on this frame.
    EXPECT_EQ(node->getPositionX(), 100);
    EXPECT_EQ(finished, std::vector<uint64_t>{60});
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTiming, SequenceCallsFireOnTheFramesThatFirstReachTheirTimes) {
    Node* node = addNode();
    std::vector<uint64_t> calls;
    node->runAction(Sequence::create(
        {DelayTime::create(0.5f), noteFrame(calls), DelayTime::create(0.5f), noteFrame(calls)}));
    step(5, 0.3f);  // frames end at 0.3, 0.6, 0.9, 1.2, 1.5 s
    EXPECT_EQ(calls, (std::vector<uint64_t>{2, 4}));
}

TEST_F(ActionTiming, NextStepOfASequenceGetsTheRestOfTheFrame) {
    Node* node = addNode();
    node->runAction(
        Sequence::create({MoveTo::create(0.5f, {100, 0}), MoveTo::create(0.5f, {100, 100})}));
    step(2, 0.3f);  // 0.6 s: the first move is done, the second has had 0.1 of its 0.5 s
    EXPECT_NEAR(node->getPositionX(), 100, 1e-3);
    // 100 * 0.1 / 0.5 = 20; a sequence that dropped the leftover 0.1 s would still show 0 here.
    EXPECT_NEAR(node->getPositionY(), 20, 1e-3);
}

TEST_F(ActionTiming, SpawnLastsAsLongAsItsLongestAction) {
    Node* node = addNode();
    node->runAction(
        eng::Spawn::create({MoveTo::create(1, {100, 0}), eng::FadeTo::create(0.5f, 0)}));
    step(5, 0.1f);
    EXPECT_EQ(node->getOpacity(), 0);
    EXPECT_NEAR(node->getPositionX(), 50, 1e-3);
    step(4, 0.1f);
    // At 0.9 s the fade is over but the move is not, so the spawn stays alive and the opacity must
    // hold at 0.
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    EXPECT_EQ(node->getOpacity(), 0);
    step(1, 0.1f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(node->getPositionX(), 100);
}

TEST_F(ActionTiming, RepeatKeepsItsRhythmAcrossFrameBoundaries) {
    Node* node = addNode();
    std::vector<uint64_t> rounds;
    node->runAction(eng::Repeat::create(
        Sequence::create({MoveBy::create(0.25f, {10, 0}), noteFrame(rounds)}), 3));
    step(4, 0.1f);  // 0.4 s: one round and 0.15 s into the second
    // 10 from the finished round plus 10 * 0.15 / 0.25 = 6 from the second.
    EXPECT_NEAR(node->getPositionX(), 16, 1e-3);
    step(6, 0.1f);
    // Rounds end at 0.25, 0.5 and 0.75 s, which frames 3, 5 and 8 are the first to reach. Starting
    // each round afresh on a new frame would give 3, 6 and 9.
    EXPECT_EQ(rounds, (std::vector<uint64_t>{3, 5, 8}));
    EXPECT_NEAR(node->getPositionX(), 30, 1e-3);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTiming, RepeatForeverHasNoDriftAfterAHundredLoops) {
    Node* node = addNode();
    int loops = 0;
    node->runAction(eng::RepeatForever::create(
        Sequence::create({DelayTime::create(0.25f), CallFunc::create([&loops] { ++loops; })})));
    node->runAction(eng::RepeatForever::create(MoveBy::create(0.25f, {1, 0})));
    step(1499);  // 15 frames per loop
    EXPECT_EQ(loops, 99);
    step();
    EXPECT_EQ(loops, 100);
    EXPECT_NEAR(node->getPositionX(), 100, 1e-3);
    step(7);  // 7/15 into the next loop
    EXPECT_NEAR(node->getPositionX(), 100 + 7.0 / 15, 1e-3);
}

// Three frames of 0.1 s fall 5 microseconds short of this cycle: close enough to end a round,
// but the shortfall must be carried, or the loop runs ahead a little every round.
TEST_F(ActionTiming, RepeatForeverCarriesAShortfallAsWellAsAnOvershoot) {
    Node* node = addNode();
    const float cycle = 0.300005f;
    node->runAction(eng::RepeatForever::create(MoveBy::create(cycle, {1, 0})));
    step(3000, 0.1f);
    // 300 s hold about 999.983 cycles. Ending a round every three frames without carrying the
    // shortfall would give 1000, which is outside the tolerance.
    EXPECT_NEAR(node->getPositionX(), 300.0 / cycle, 2e-3);
}

TEST_F(ActionTiming, ActionStartedInsideACallStartsCountingOnTheNextFrame) {
    Node* node = addNode();
    Node* other = addNode();
    auto startMoves = [node, other] {
        node->runAction(MoveTo::create(0.5f, {100, 0}));
        other->runAction(MoveTo::create(0.5f, {100, 0}));
    };
    node->runAction(Sequence::create({DelayTime::create(0.5f), CallFunc::create(startMoves)}));
    step(5, 0.1f);  // the call runs on frame 5
    EXPECT_EQ(node->getPositionX(), 0);
    EXPECT_EQ(other->getPositionX(), 0);
    step(1, 0.1f);
    // One frame of 0.1 s out of 0.5 s gives 20; had the moves also been given frame 5, this would
    // read 40.
    EXPECT_NEAR(node->getPositionX(), 20, 1e-3);
    EXPECT_NEAR(other->getPositionX(), 20, 1e-3);
    step(3, 0.1f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    step(1, 0.1f);
    EXPECT_EQ(node->getPositionX(), 100);
    EXPECT_EQ(other->getPositionX(), 100);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTiming, SpeedScalesTime) {
    Node* node = addNode();
    node->runAction(eng::Speed::create(MoveTo::create(1, {100, 0}), 2));
    // 15 frames are 0.25 s, which at double speed is half of the move.
    step(15);
    EXPECT_NEAR(node->getPositionX(), 50, 1e-3);
    step(15);
    EXPECT_EQ(node->getPositionX(), 100);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTiming, PausedDirectorHoldsActions) {
    Node* node = addNode();
    node->runAction(MoveTo::create(1, {100, 0}));
    step(30);
    director().pause();
    step(30);
    EXPECT_NEAR(node->getPositionX(), 50, 1e-3);
    director().resume();
    step(30);
    EXPECT_EQ(node->getPosition(), Vec2(100, 0));
}

}  // namespace
