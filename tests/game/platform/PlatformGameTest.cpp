/*
 * Drives the platform race through simulated taps and stepped time, then checks the state both
 * sides are left in. Most tests start a match, queue colour taps on one or both halves, step until
 * a condition holds or a time limit runs out, and read the containers' queues, runner, track and
 * scores. Two further tests play whole matches: one with a bot on each half over several seeds,
 * one from the start of a game to the end screen. Taps only fill a queue; the cat moves while time
 * is stepped, so a check on movement has to come after stepping.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "Controls/CSNode.h"
#include "game/support/MatchFixture.h"
#include "game/support/RealScreensMatch.h"
#include "games/platform/PlatformBot.h"
#include "games/platform/PlatformContainer.h"
#include "games/platform/PlatformGame.h"

namespace {

constexpr int kMacro = PlatformGame::kMacro;
// A count, not an index: the last platform is kLast - 1.
constexpr int kLast = PlatformGame::kPlatformCount;

class PlatformMatch : public MatchTest {
protected:
    // The default level -1 leaves both halves to players, so tests may tap either one; level 0
    // hands the top half to the computer.
    PlatformGame* playing(int aiLevel = -1) { return startPlaying<PlatformGame>(kMacro, aiLevel); }
    static PlatformContainer* sideOf(PlatformGame* game, bool isTop) {
        return isTop ? game->topSide : game->bottomSide;
    }
    // A finger on a colour's button (value 1..3), through the real touch path.
    void press(PlatformGame* game, bool isTop, int colour) {
        // Colours count from 1 and buttons from 0, so colour 3 is button 2.
        tap(sideOf(game, isTop)->buttonInWindow(colour - 1));
    }
    // Taps the right colours of the side's current run from its n-th platform, `count` of them.
    void pressRight(PlatformGame* game, bool isTop, int from, int count) {
        // Colours are read from the platforms as they are laid now, so call this only once the
        // wanted run is in place. The range is clipped at kLast, so a count that is too large does
        // not read past the end.
        const PlatformContainer* side = sideOf(game, isTop);
        for (int i = from; i < from + count && i < kLast; ++i)
            press(game, isTop, side->platforms[static_cast<size_t>(i)]->getTag());
    }
    // Steps to the next colour and wraps round, so the result is a valid button yet never the
    // right one: with three colours 1 gives 2, 2 gives 3 and 3 gives 1.
    static int wrongColourFor(int colour) { return colour % PlatformGame::kColourCount + 1; }
};

TEST_F(PlatformMatch, BothSidesRaceOverTheSameThreeRowsOfColours) {
    PlatformGame* game = playing();
    ASSERT_NE(game, nullptr);
    for (const PlatformGame::Row& row : game->colourRows)
        for (int value : row) {
            EXPECT_GE(value, 1);
            EXPECT_LE(value, 3);
        }
    for (int i = 0; i < kLast; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(game->bottomSide->platforms[static_cast<size_t>(i)]->getTag(),
                  game->colourRows[0][static_cast<size_t>(i)]);
        EXPECT_EQ(game->topSide->platforms[static_cast<size_t>(i)]->getTag(),
                  game->colourRows[0][static_cast<size_t>(i)]);
    }
    EXPECT_EQ(game->bottomSide->runner, game->bottomSide->roles[0]);
    EXPECT_EQ(game->bottomSide->roles.size(), 3u);
}

// A tap anywhere in a third of a player's half is that third's button, for either player.
TEST_F(PlatformMatch, TheThirdOfTheHalfATapFallsInIsTheButton) {
    struct Case {
        float x;
        int button;
    };
    // A width of 1536 gives thirds of 512, so the edges lie at 512 and 1024 and are probed one
    // point to either side. 2000 and -5 lie outside the width and must fall to the nearest button.
    for (const Case& c : {Case{0, 0}, Case{511, 0}, Case{513, 1}, Case{1023, 1}, Case{1025, 2},
                          Case{1535, 2}, Case{2000, 2}, Case{-5, 0}}) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(PlatformGame::buttonAt(c.x, 1536), c.button);
    }
    PlatformGame* game = playing();
    ASSERT_NE(game, nullptr);
    tapSide(true, {200, 800});  // far from the buttons, in the top player's left third
    tapSide(false, {1400, 300});
    // The queue holds colour values, not button indices: the left third is button 0 and queues 1,
    // the right third is button 2 and queues 3.
    EXPECT_EQ(game->topSide->tapQueue, std::vector<int>{1});
    EXPECT_EQ(game->bottomSide->tapQueue, std::vector<int>{3});
}

TEST_F(PlatformMatch, QueuedTapsMoveTheCatOnePlatformAJumpWithoutSkippingAndFinishTheRun) {
    PlatformGame* game = playing();
    ASSERT_NE(game, nullptr);
    PlatformContainer* bottom = game->bottomSide;
    CSNode* cat = bottom->runner;
    // The whole run is tapped before any time is stepped, so the queue must hold every tap at
    // once.
    pressRight(game, false, 0, kLast);
    EXPECT_EQ(bottom->tapQueue.size(), static_cast<size_t>(kLast));
    int seen = 0, frames = 0;
    ASSERT_TRUE(stepSecondsUntil(
        [&] {
            // This runs at every step. The cat's tag is its progress along the run, so comparing
            // it with the last one seen catches a jump over two platforms even if the cat still
            // finishes.
            ++frames;
            const int reached = cat->getTag();
            EXPECT_LE(reached - seen, 1) << "skipped a platform";
            seen = reached;
            return bottomScore() == 1;
        },
        20));
    // A quarter of a second is 15 frames at 60 a second, so a run of kLast jumps cannot take fewer
    // than kLast * 15.
    EXPECT_GE(frames, kLast * 15) << "a jump takes a quarter of a second";
    EXPECT_EQ(cat->getParent(), bottom->finishPlatform);
    EXPECT_NEAR(cat->getPositionX(), PlatformContainer::kFinishedStep, 1);
    EXPECT_TRUE(bottom->runLocked);
    // The next cat comes out on the next row once the track is back.
    ASSERT_TRUE(stepSecondsUntil([&] { return !bottom->runLocked; }, 5));
    EXPECT_EQ(bottom->runner, bottom->roles[1]);
    EXPECT_EQ(bottom->platforms[0]->getTag(), game->colourRows[1][0]);
    EXPECT_FLOAT_EQ(bottom->track->getPositionX(), 0);
}

// After a wrong step the next run is laid while the track is still on its way back; taps
// wait until it is there, so the cat and the track stay in line.
TEST_F(PlatformMatch, AWrongColourDropsTheCatAndTapsWaitUntilTheTrackIsBack) {
    PlatformGame* game = playing();
    ASSERT_NE(game, nullptr);
    PlatformContainer* bottom = game->bottomSide;
    CSNode* cat = bottom->runner;
    // Six right taps cover platforms 0 to 5, so the wrong one falls on index 6, far enough along
    // for the track to have scrolled.
    pressRight(game, false, 0, 6);
    press(game, false, wrongColourFor(bottom->platforms[6]->getTag()));
    ASSERT_TRUE(stepSecondsUntil([&] { return bottom->runLocked; }, 5));
    ASSERT_NE(bottom->lostFigure, nullptr);
    EXPECT_EQ(bottom->lostFigure->getParent(), bottom->platforms[6]);
    EXPECT_FALSE(bottom->platforms[6]
                     ->getRootNode()
                     ->getChildByTag(PlatformContainer::kSupportTag)
                     ->isVisible());
    EXPECT_LT(bottom->track->getPositionX(), -100);

    // Remembered before stepping, so the wait below ends as the next run is laid, which comes
    // before the track is back.
    const int runs = bottom->runsStarted;
    ASSERT_TRUE(stepSecondsUntil([&] { return bottom->runsStarted > runs; }, 5));
    EXPECT_TRUE(bottom->isTrackReturning());
    press(game, false, bottom->platforms[0]->getTag());
    EXPECT_TRUE(bottom->tapQueue.empty()) << "a tap before the track is back";
    ASSERT_TRUE(stepSecondsUntil([&] { return !bottom->isTrackReturning(); }, 5));
    EXPECT_FALSE(bottom->runLocked);
    EXPECT_FLOAT_EQ(bottom->track->getPositionX(), 0);
    EXPECT_EQ(bottom->runner, cat) << "the same cat runs the same row again";
    EXPECT_EQ(bottom->platforms[0]->getTag(), game->colourRows[0][0]);
    EXPECT_EQ(bottom->lostFigure, nullptr);
    press(game, false, bottom->platforms[0]->getTag());
    EXPECT_EQ(bottom->tapQueue.size(), 1u);
    EXPECT_EQ(bottomScore(), 0);
}

// The first third finish ends the match: a cat landing on its own last platform a moment
// later no longer counts, so the match cannot end in a draw it did not have.
TEST_F(PlatformMatch, TheThirdFinishEndsTheMatchEvenIfTheOtherSideIsAStepFromItsOwn) {
    PlatformGame* game = playing();
    ASSERT_NE(game, nullptr);
    // Both sides are one finish short of the three that end a match.
    setScores(2, 2);
    // The top cat is left waiting on its second-last platform, while the bottom one has taps for
    // its whole run and finishes first.
    pressRight(game, true, 0, kLast - 1);
    pressRight(game, false, 0, kLast);
    ASSERT_TRUE(stepSecondsUntil([&] { return bottomScore() == 3; }, 20));
    EXPECT_EQ(game->roundState, PlatformGame::kOver);
    pressRight(game, true, kLast - 1, 1);  // too late
    // Leaves ample time for one more jump, so an unchanged top score means the late tap did not
    // count.
    stepSeconds(1.5);
    EXPECT_EQ(topScore(), 2);
    EXPECT_TRUE(stepSecondsUntil([this] { return timesOpened("end screen") == 1; }, 4));
}

TEST_F(PlatformMatch, TapsInTheTopHalfAreIgnoredWhenTheComputerHasIt) {
    PlatformGame* game = playing(0);
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(game->topSide->isAI);
    press(game, true, 1);
    press(game, false, 1);
    EXPECT_TRUE(game->topSide->tapQueue.empty());
    EXPECT_EQ(game->bottomSide->tapQueue.size(), 1u);
}

TEST_F(PlatformMatch, BotsOnBothSidesPlayWholeMatchesThatEitherSideCanWin) {
    int bottomWins = 0, topWins = 0, wrong = 0;
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE(seed);
        // Seeded before the match starts, so whatever is drawn from rand() repeats from one test
        // run to the next.
        std::srand(seed);
        // The count of end screens carries on from one seed to the next, so each match waits for
        // one beyond those already opened.
        const int endsBefore = timesOpened("end screen");
        startMatch(kMacro);
        PlatformGame* game = gameAs<PlatformGame>();
        ASSERT_NE(game, nullptr);
        // The references are held so that the bots can still be asked for their wrong taps after
        // the match is over.
        const eng::RefPtr<PlatformBot> bottomBot = PlatformBot::attach(game, false);
        const eng::RefPtr<PlatformBot> topBot = PlatformBot::attach(game, true);
        ASSERT_TRUE(stepUntilEndScreenAfter(endsBefore, 300));
        EXPECT_EQ(std::max(topScore(), bottomScore()), PlatformGame::kRuns);
        // With the line above this rules out a draw: one side has all its runs and the other has
        // fewer.
        EXPECT_LT(std::min(topScore(), bottomScore()), PlatformGame::kRuns);
        bottomWins += bottomScore() > topScore() ? 1 : 0;
        topWins += topScore() > bottomScore() ? 1 : 0;
        wrong += bottomBot->getWrongTaps() + topBot->getWrongTaps();
    }
    // Checked over all the seeds together, since a single match has only one winner. The count of
    // wrong taps shows that the bots also went through falls, not just clean runs.
    EXPECT_GT(bottomWins, 0);
    EXPECT_GT(topWins, 0);
    EXPECT_GT(wrong, 0);
}

class PlatformAutoplay : public RealScreensMatch<> {};

TEST_F(PlatformAutoplay, TwoPlayersFromTheStartScreenToTheEndScreen) {
    global().singleMode = false;
    global().startGame(kMacro, -1, false);
    ASSERT_TRUE(stepSecondsUntil([&] { return onEndScreen(); }, 400));
    EXPECT_EQ(std::max(topScore(), bottomScore()), PlatformGame::kRuns);
    EXPECT_LT(std::min(topScore(), bottomScore()), PlatformGame::kRuns);
    ASSERT_EQ(global().matchHistory.size(), 1u);
    EXPECT_EQ(global().matchHistory[0].gameMacro, kMacro);
    // Keeps the end screen running for a while, so that pictures it asks for late are also in the
    // count of missing assets.
    stepSeconds(4);
    EXPECT_EQ(eng::MissingAssets::count(), 0u) << missingAssets();
}

}  // namespace
