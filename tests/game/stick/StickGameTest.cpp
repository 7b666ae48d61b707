/*
 * Plays matches of StickGame through steps and touches, and checks its rules from the launcher's
 * movement to the end of the match. StickGame holds the launcher speed and the round state; each
 * StickContainer holds one side's launcher, rocket, lives and, for the computer, its plan of
 * shots. A rocket's state is kept in its tag and goes from loading over loaded and ready to
 * flying. Tests of single shots call playing() first, which stops the launchers and waits for
 * ready rockets, and then fireAt(). The last tests let bots play whole matches from fixed random
 * seeds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "Controls/CSNode.h"
#include "engine/render/Sprite.h"
#include "game/support/MatchFixture.h"
#include "games/stick/StickBot.h"
#include "games/stick/StickContainer.h"
#include "games/stick/StickGame.h"
#include "match/ComputerPlan.h"
#include "match/ComputerThreshold.h"

namespace {

constexpr int kStickMacro = StickGame::kMacro;
// The match ends on the point after the last score that does not yet win, as when 4 becomes 5 in
// the fifth-hit test.
constexpr int kWinScore = StickGame::kLastScoreBeforeWin + 1;

class StickMatch : public MatchTest {
protected:
    // From the menu to both go moments, the launchers held still and both rockets ready.
    StickGame* playing(int aiLevel = -1) {
        // Returns null if the match is not a StickGame or either wait runs out, so callers check
        // the result before using it.
        startMatch(kStickMacro, aiLevel);
        StickGame* stick = gameAs<StickGame>();
        if (!stick || !stepUntilBothReady()) return nullptr;
        holdLaunchers(stick);
        // The computer waits until the test has set it up.
        if (stick->topSide->isAI) stick->topSide->isReady = false;
        // The fire delay is waited for on the bottom side alone, so a tap there fires at once. A
        // test that fires from the top sets that side's readyTime itself.
        const bool ready = stepSecondsUntil(
            [stick] {
                return stick->bottomSide->rocketState() == StickContainer::kReady &&
                       stick->topSide->rocketState() == StickContainer::kReady &&
                       stick->bottomSide->readyTime > StickContainer::kFireDelay;
            },
            3);
        return ready ? stick : nullptr;
    }
    static void holdLaunchers(StickGame* stick) {
        // Speed 0 stops the launchers, and an interval of a million seconds keeps the next random
        // speed change out of reach of a test. Without the second line a change could set them
        // moving again in the middle of a test.
        stick->launcherSpeed = 0;
        stick->speedInterval = 1e6f;
    }
    static StickContainer* sideOf(StickGame* stick, bool isTop) {
        return isTop ? stick->topSide : stick->bottomSide;
    }
    // Puts the launcher so that the rocket stands `x` from the middle of the screen (in the
    // side's own points) and taps that side's half.
    void fireAt(StickGame* stick, bool isTop, float x) {
        // The shot leaves from where the launcher stands, not from where the finger lands, so the
        // tap may be anywhere in the half.
        sideOf(stick, isTop)->launcher->setPositionX(x);
        tapSide(isTop, {winSize().width / 2, 300});
    }
    // Finds lost cats by their animation's file name and looks at direct children only.
    static int countLostFigures(const eng::Node* layer) {
        int count = 0;
        for (const eng::Node* child : layer->getChildren())
            if (const auto* figure = dynamic_cast<const CSNode*>(child))
                count += figure->getFileName().find("anim_lost") != std::string::npos ? 1 : 0;
        return count;
    }
};

// The gaps are at the middle and 356 either side; a rocket's centre must be strictly inside
// 34 of a gap's centre (50 of gap less 16 of rocket), and a margin narrows that further.
TEST_F(StickMatch, ARocketGoesThroughOnlyStrictlyInsideAGap) {
    startMatch(kStickMacro);
    const float middle = winSize().width / 2;
    struct Case {
        float offset, margin;
        bool through;
    };
    // With no margin the limit is 34: -356 - 33 lies 33 from the left gap's centre and passes,
    // while -356 + 34 lies exactly on the limit and fails. With margin 16 the limit is 34 - 16 =
    // 18, so 17 passes, and 18 and 356 + 20 fail. 178 is halfway between two gaps, and 600 is 244
    // beyond the outer one.
    for (const Case& c : {Case{0, 0, true}, Case{33.5f, 0, true}, Case{34, 0, false},
                          Case{-34, 0, false}, Case{356, 0, true}, Case{-356 - 33, 0, true},
                          Case{-356 + 34, 0, false}, Case{178, 0, false}, Case{17, 16, true},
                          Case{18, 16, false}, Case{356 + 20, 16, false}, Case{600, 0, false}}) {
        SCOPED_TRACE(testing::Message() << c.offset << " margin " << c.margin);
        EXPECT_EQ(StickContainer::isPosXCanThrough(middle + c.offset, c.margin), c.through);
    }
}

TEST_F(StickMatch, BuildsTrainsWithFiveLivesAndAClippedLauncherOnEachSide) {
    startMatch(kStickMacro);
    StickGame* stick = gameAs<StickGame>();
    ASSERT_NE(stick, nullptr);
    for (const StickContainer* side : {stick->bottomSide, stick->topSide}) {
        SCOPED_TRACE(side->isTop);
        ASSERT_EQ(side->lives.size(), 5u);
        EXPECT_EQ(side->lives[0]->roleSide, side->isTop ? 1 : 0);
        EXPECT_NE(side->launcherTimeline, nullptr);
        EXPECT_EQ(side->launcher->getTag(), StickContainer::kLauncherTag);
        EXPECT_EQ(side->startDelay, StickContainer::kOpeningDelay);
        EXPECT_EQ(side->rocket, nullptr) << "the first rocket comes with the train";
    }
    // The launchers stand still until the go moment; the opening speed is set only by the time
    // both sides are ready.
    EXPECT_EQ(stick->launcherSpeed, 0);
    ASSERT_TRUE(stepUntilBothReady());
    EXPECT_EQ(stick->launcherSpeed, StickGame::kOpeningSpeed);
    for (const StickContainer* side : {stick->bottomSide, stick->topSide})
        EXPECT_GE(side->rocketState(), StickContainer::kLoading);
}

// Taps fire only a ready rocket, and not in the first 0.3 s after the go moment.
TEST_F(StickMatch, OnlyAReadyRocketFiresAndNotRightAfterTheGoMoment) {
    startMatch(kStickMacro);
    StickGame* stick = gameAs<StickGame>();
    ASSERT_NE(stick, nullptr);
    ASSERT_TRUE(stepUntilBothReady());
    holdLaunchers(stick);
    StickContainer* bottom = stick->bottomSide;
    ASSERT_TRUE(
        stepSecondsUntil([&] { return bottom->rocketState() == StickContainer::kReady; }, 2));
    // 0.1 s is inside the 0.3 s delay, so the tap is refused although the rocket is ready.
    bottom->readyTime = 0.1f;
    tapSide(false, {500, 300});
    EXPECT_EQ(bottom->rocketState(), StickContainer::kReady);

    // One second is past the delay, so from here on the rocket's tag alone decides whether a tap
    // fires.
    bottom->readyTime = 1;
    for (int state : {StickContainer::kLoading, StickContainer::kLoaded}) {
        bottom->rocket->setTag(state);
        tapSide(false, {500, 300});
        EXPECT_EQ(bottom->rocket->getTag(), state);
    }
    bottom->rocket->setTag(StickContainer::kReady);
    tapSide(false, {500, 300});
    EXPECT_EQ(bottom->rocketState(), StickContainer::kFlying);
    tapSide(false, {500, 300});  // a second tap while it flies does nothing more
    EXPECT_EQ(bottom->rocketState(), StickContainer::kFlying);
}

TEST_F(StickMatch, TheLauncherBouncesBetweenItsEndsAndNeverLeavesThem) {
    StickGame* stick = playing();
    ASSERT_NE(stick, nullptr);
    StickContainer* side = stick->topSide;
    // playing() has put the next speed change out of reach, so this speed holds for the whole
    // loop.
    stick->launcherSpeed = 1500;
    float lowest = 0, highest = 0;
    int reversals = 0;
    bool wasLeft = side->movingLeft;
    for (int frame = 0; frame < 240; ++frame) {
        step();
        const float x = side->launcher->getPositionX();
        lowest = std::min(lowest, x);
        highest = std::max(highest, x);
        reversals += side->movingLeft != wasLeft ? 1 : 0;
        wasLeft = side->movingLeft;
    }
    // Exact equality at both ends shows that the launcher is put onto its limit when it turns; one
    // that merely turned after passing it would overshoot by part of a step.
    EXPECT_FLOAT_EQ(lowest, -StickContainer::kLauncherReach);
    EXPECT_FLOAT_EQ(highest, StickContainer::kLauncherReach);
    EXPECT_GE(reversals, 4);
}

TEST_F(StickMatch, TheLauncherSpeedChangesTwiceAtRandomThenRushes) {
    StickGame* stick = playing();
    ASSERT_NE(stick, nullptr);
    // Undoes the hold from playing(): the first change comes after half a second, and the game
    // then draws its own intervals of 1 to 3 s. The wait of 3.5 s below is longer than the longest
    // of them.
    stick->speedInterval = 0.5f;
    stick->speedTimer = 0;
    std::vector<int> speeds;
    for (int change = 0; change < 6; ++change) {
        const int before = stick->speedStep;
        ASSERT_TRUE(stepSecondsUntil([&] { return stick->speedStep != before; }, 3.5));
        speeds.push_back(stick->launcherSpeed);
        EXPECT_GE(stick->speedInterval, 1);
        EXPECT_LE(stick->speedInterval, 3);
    }
    for (size_t i = 0; i < speeds.size(); ++i) {
        SCOPED_TRACE(i);
        // The changes run in threes, so of the six recorded here indexes 2 and 5 are the rushes
        // and 0, 1, 3 and 4 are drawn at random.
        if (i % 3 == 2) {
            EXPECT_EQ(speeds[i], StickGame::kRushSpeed);
        } else {
            EXPECT_GE(speeds[i], StickGame::kMinSpeed);
            EXPECT_LE(speeds[i], StickGame::kMaxSpeed);
        }
    }
}

// Through a gap the rocket blows the last cat off the other train: a point for the shooter.
// Anywhere else it bursts on the barrier. Either way the launcher reloads.
TEST_F(StickMatch, ARocketThroughAGapKnocksOffTheOtherSidesLastLife) {
    StickGame* stick = playing();
    ASSERT_NE(stick, nullptr);
    // Kept to compare addresses later, never to read through, since the figure may be gone once it
    // has been knocked off.
    const CSNode* last = stick->topSide->lives.back();
    fireAt(stick, false, StickContainer::kGapSpacing);
    stepSeconds(0.7);
    EXPECT_EQ(bottomScore(), 1);
    EXPECT_EQ(topScore(), 0);
    ASSERT_EQ(stick->topSide->lives.size(), 4u);
    EXPECT_EQ(std::find(stick->topSide->lives.begin(), stick->topSide->lives.end(), last),
              stick->topSide->lives.end());
    EXPECT_EQ(countLostFigures(stick->topFg), 1) << "the lost cat flies in the overlay";
    stepSeconds(1.3);
    EXPECT_EQ(countLostFigures(stick->topFg), 0) << "and is gone once it has landed";
    // The second shot needs a reloaded rocket; a tap before that would do nothing, and the
    // unchanged score would prove nothing.
    EXPECT_TRUE(stepSecondsUntil(
        [&] { return stick->bottomSide->rocketState() == StickContainer::kReady; }, 2));

    // Half the gap spacing is the point farthest from both neighbouring gaps, so the rocket must
    // hit the barrier.
    fireAt(stick, false, StickContainer::kGapSpacing / 2);
    stepSeconds(0.7);
    EXPECT_EQ(bottomScore(), 1) << "a rocket into the barrier scores nothing";
    EXPECT_EQ(stick->topSide->lives.size(), 4u);
}

// Rockets in line meet in the air: both burst, nobody loses a cat, the computer's plan grows.
TEST_F(StickMatch, TwoRocketsInLineDestroyEachOther) {
    StickGame* stick = playing();
    ASSERT_NE(stick, nullptr);
    const size_t planBefore = stick->topSide->aiPlan.size();
    // The same gap seen from both ends: the middle one.
    stick->topSide->readyTime = 1;
    // At 0 and 10 both rockets would pass the middle gap, whose limit is 34, so if they did not
    // meet each would knock off a cat.
    fireAt(stick, false, 0);
    fireAt(stick, true, 10);
    stepSeconds(1.2);
    EXPECT_EQ(topScore() + bottomScore(), 0);
    EXPECT_EQ(stick->topSide->lives.size(), 5u);
    EXPECT_EQ(stick->bottomSide->lives.size(), 5u);
    // The extra entry is an aimed one and goes to the end, so a plan still ends with an aimed shot
    // afterwards.
    EXPECT_EQ(stick->topSide->aiPlan.size(), planBefore + 1);
    EXPECT_TRUE(stick->topSide->aiPlan.back());
}

TEST_F(StickMatch, TheFifthHitEndsTheMatchAndTheSidesStop) {
    StickGame* stick = playing();
    ASSERT_NE(stick, nullptr);
    // The top has 2 and the bottom 4, so the next hit by the bottom is the winning one.
    setScores(2, 4);
    fireAt(stick, false, -StickContainer::kGapSpacing);
    stepSeconds(0.7);
    EXPECT_EQ(bottomScore(), 5);
    EXPECT_EQ(stick->roundState, StickGame::kOver);
    const float x = stick->topSide->launcher->getPositionX();
    // With the match over, even a new speed must not move the launcher.
    stick->launcherSpeed = 1000;
    stepSeconds(0.5);
    EXPECT_FLOAT_EQ(stick->topSide->launcher->getPositionX(), x);
    EXPECT_TRUE(stepSecondsUntil([this] { return timesOpened("end screen") == 1; }, 5));
    EXPECT_EQ(bottomScore(), 5);
}

// The plan: four aimed shots and a level's wasted ones, shuffled, then one more aimed shot.
TEST_F(StickMatch, TheComputersPlanPerLevel) {
    struct Case {
        int aiLevel, minWasted, maxWasted;
    };
    // Besides the five aimed shots come the wasted ones, so the whole plan has 35 to 40 entries at
    // level 0, 12 to 15 at level 1 and exactly 7 at level 2.
    for (const Case& c : {Case{0, 30, 35}, Case{1, 7, 10}, Case{2, 2, 2}}) {
        SCOPED_TRACE(c.aiLevel);
        // Seeded before the match starts, because the plan is drawn while it is being set up.
        std::srand(11);
        startMatch(kStickMacro, c.aiLevel);
        StickGame* stick = gameAs<StickGame>();
        ASSERT_NE(stick, nullptr);
        const std::vector<bool> plan = stick->topSide->aiPlan;
        const auto aimed = std::count(plan.begin(), plan.end(), true);
        EXPECT_EQ(aimed, 5);
        EXPECT_GE(static_cast<int>(plan.size()) - aimed, c.minWasted);
        EXPECT_LE(static_cast<int>(plan.size()) - aimed, c.maxWasted);
        EXPECT_TRUE(plan.back());
        EXPECT_TRUE(stick->bottomSide->aiPlan.empty());
    }
}

// An aimed entry is spent only on a rocket inside a gap's stricter margin, a wasted one only
// on a rocket that hits the barrier; the computer's half takes no finger.
TEST_F(StickMatch, TheComputerFiresAimedShotsThroughGapsAndWastesTheRest) {
    struct Case {
        bool aimed;
        float offset;
        bool fires;
    };
    // At 25 neither kind fires: the rocket would pass the gap, being within 34, so it is no wasted
    // shot, but it lies outside the stricter margin that an aimed one needs.
    for (const Case& c : {Case{true, 0, true}, Case{true, 25, false}, Case{true, 150, false},
                          Case{false, 150, true}, Case{false, 0, false}, Case{false, 25, false}}) {
        SCOPED_TRACE(testing::Message() << c.aimed << " at " << c.offset);
        StickGame* stick = playing(1);
        ASSERT_NE(stick, nullptr);
        StickContainer* computer = stick->topSide;
        ASSERT_TRUE(computer->isAI);
        // A plan of one entry with the step at 0 makes the computer weigh exactly the kind of shot
        // under test.
        computer->aiPlan = {c.aimed};
        computer->aiStep = 0;
        computer->launcher->setPositionX(c.offset);
        // playing() kept the computer switched off; it is turned on last, when plan and launcher
        // are in place, so that it cannot fire from the wrong spot.
        computer->isReady = true;
        computer->readyTime = 1;
        bool fired = false;
        for (int frame = 0; frame < 40 && !fired; ++frame) {
            step();
            fired = computer->rocketState() == StickContainer::kFlying;
        }
        EXPECT_EQ(fired, c.fires);
        // An entry is used up only by firing; one that does not suit the rocket's place stays next
        // in the plan.
        EXPECT_EQ(computer->aiStep, c.fires ? 1 : 0);
    }
    StickGame* stick = playing(1);
    ASSERT_NE(stick, nullptr);
    stick->topSide->aiPlan = {true};
    stick->topSide->launcher->setPositionX(200);
    tapSide(true, {500, 300});
    EXPECT_EQ(stick->topSide->rocketState(), StickContainer::kReady);
}

TEST_F(StickMatch, ShuffledPlansKeepTheirCountsAndEndAimed) {
    for (const auto& [aimed, wasted] :
         {std::pair{4, 0}, std::pair{0, 3}, std::pair{7, 20}, std::pair{-2, -1}}) {
        SCOPED_TRACE(testing::Message() << aimed << " " << wasted);
        const std::vector<bool> plan = computer::shuffledPlan(aimed, wasted);
        // Negative counts are taken as 0, so {-2, -1} gives a plan with just the closing aimed
        // shot. {7, 20} gives 28 entries, 8 of them aimed.
        ASSERT_EQ(plan.size(), static_cast<size_t>(std::max(aimed, 0) + std::max(wasted, 0) + 1));
        EXPECT_EQ(std::count(plan.begin(), plan.end(), true), std::max(aimed, 0) + 1);
        EXPECT_TRUE(plan.back());
    }
    // The game's own random source: a seed replays the shuffle.
    std::srand(11);
    const std::vector<bool> first = computer::shuffledPlan(4, 12);
    std::srand(11);
    EXPECT_EQ(computer::shuffledPlan(4, 12), first);
    // One row per level, with the lowest and highest value to draw; rows with equal ends make the
    // result certain. A level outside the table, here -1 or 3, returns the last argument instead.
    const ComputerThreshold::Table table{{{1, 1}, {5, 6}, {9, 9}}};
    EXPECT_EQ(ComputerThreshold::draw(table, 0, -1), 1);
    EXPECT_EQ(ComputerThreshold::draw(table, 2, -1), 9);
    EXPECT_EQ(ComputerThreshold::draw(table, -1, 42), 42);
    EXPECT_EQ(ComputerThreshold::draw(table, 3, 42), 42);
}

// Two bots play whole matches through the touch path; over a few seeds each side wins some.
TEST_F(StickMatch, BotsOnBothSidesPlayWholeMatchesThatEitherSideCanWin) {
    int bottomWins = 0, topWins = 0;
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE(seed);
        std::srand(seed);
        // End screens are counted over the whole test, so each match waits for one more than there
        // were before it.
        const int endsBefore = timesOpened("end screen");
        startMatch(kStickMacro);
        StickGame* stick = gameAs<StickGame>();
        ASSERT_NE(stick, nullptr);
        // The references are held so that the tap counts can still be read after the match has
        // ended.
        const eng::RefPtr<StickBot> bottomBot = StickBot::attach(stick, false);
        const eng::RefPtr<StickBot> topBot = StickBot::attach(stick, true);
        ASSERT_TRUE(stepUntilEndScreenAfter(endsBefore, 300));
        EXPECT_EQ(std::max(topScore(), bottomScore()), kWinScore);
        EXPECT_LT(std::min(topScore(), bottomScore()), kWinScore);
        // Each of the winner's points takes a rocket, and each rocket a tap, so fewer taps than
        // the winning score would mean points came from elsewhere.
        EXPECT_GE(bottomBot->getTapCount() + topBot->getTapCount(), kWinScore);
        bottomWins += bottomScore() > topScore() ? 1 : 0;
        topWins += topScore() > bottomScore() ? 1 : 0;
    }
    EXPECT_GT(bottomWins, 0);
    EXPECT_GT(topWins, 0);
}

// A bot beats the computer at level 0 most of the time and at level 2 rarely.
TEST_F(StickMatch, TheComputerIsWeakAtLevel0AndStrongAtLevel2) {
    // The most wins come before the least: out of four matches the bot must win 3 or 4 at level 0,
    // and at most 1 at level 2.
    for (const auto& [aiLevel, mostBotWins, leastBotWins] :
         {std::tuple{0, 4, 3}, std::tuple{2, 1, 0}}) {
        SCOPED_TRACE(aiLevel);
        int botWins = 0;
        for (unsigned seed : {1u, 2u, 3u, 4u}) {
            std::srand(seed);
            const int endsBefore = timesOpened("end screen");
            startMatch(kStickMacro, aiLevel);
            StickGame* stick = gameAs<StickGame>();
            ASSERT_NE(stick, nullptr);
            // One bot, on the bottom; the top side is the computer's.
            const eng::RefPtr<StickBot> bot = StickBot::attach(stick, false);
            ASSERT_TRUE(stepUntilEndScreenAfter(endsBefore, 300));
            EXPECT_EQ(std::max(topScore(), bottomScore()), kWinScore);
            botWins += bottomScore() > topScore() ? 1 : 0;
        }
        EXPECT_GE(botWins, leastBotWins);
        EXPECT_LE(botWins, mostBotWins);
    }
}

}  // namespace
