/*
 * Plays the butterfly game without a person: tests put simulated fingers on the panel buttons,
 * step simulated time, then read the state of the match and of its two sides. The fixture's
 * helpers build on one another, from a single press to dialling a number to giving an answer.
 * Tests that use them start from a match already at its first release, since the panels take
 * presses only while a round is open. Later tests hand both sides to bots or to the computer and
 * run whole matches up to the end screen. The last suite does the same through the real screens,
 * once with two players and once for each computer level.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "Controls/CSNode.h"
#include "Controls/MenuAdvance.h"
#include "Controls/MenuItemSpritePro.h"
#include "engine/render/LabelAtlas.h"
#include "game/support/MatchFixture.h"
#include "game/support/RealScreensMatch.h"
#include "games/butterfly/ButterflyBot.h"
#include "games/butterfly/ButterflyContainer.h"
#include "games/butterfly/ButterflyGame.h"
#include "match/ButtonPanel.h"
#include "persistence/ValueSystem.h"

namespace {

constexpr int kMacro = ButterflyGame::kMacro;

class ButterflyMatch : public MatchTest {
protected:
    // From the menu to the first round's release, both panels open.
    ButterflyGame* playing(int aiLevel = -1) {
        // The default level of -1 means two players; 0 and up puts the computer on the top side.
        return startPlaying<ButterflyGame>(kMacro, aiLevel);
    }
    static ButterflyContainer* sideOf(ButterflyGame* game, bool isTop) {
        return isTop ? game->topSide : game->bottomSide;
    }
    // A finger on one of a side's panel buttons, through the real touch path.
    void press(ButterflyGame* game, bool isTop, int tag) {
        tap(panel::middleInWindow(sideOf(game, isTop)->getButton(tag)));
    }
    // Presses one step at a time and reads the dial again after each press. Going from 0 to 7
    // takes seven plus presses, and the second loop then has nothing to do. The limit of 20 is
    // more than the 15 steps of the full range, and it ends the loop when a closed panel ignores
    // the presses.
    void dial(ButterflyGame* game, bool isTop, int value) {
        ButterflyContainer* side = sideOf(game, isTop);
        for (int i = 0; i < 20 && side->getDialled() < value; ++i)
            press(game, isTop, ButterflyContainer::kPlusTag);
        for (int i = 0; i < 20 && side->getDialled() > value; ++i)
            press(game, isTop, ButterflyContainer::kMinusTag);
    }
    // Nothing here checks that the number was reached, so a test may call this on a closed panel
    // to show that the answer is ignored.
    void answer(ButterflyGame* game, bool isTop, int value) {
        dial(game, isTop, value);
        press(game, isTop, ButterflyContainer::kAnswerTag);
    }
    static int trophies(const ButterflyContainer* side) {
        const eng::Node* holder =
            side->bottleRow->getChildByTag(ButterflyContainer::kTrophyHolderTag);
        // A missing holder gives -1 rather than 0, so a test expecting no trophies still fails if
        // the holder itself is gone.
        return holder ? static_cast<int>(holder->getChildrenCount()) : -1;
    }
};

TEST_F(ButterflyMatch, TheCoinGivesTheBottomSideTheSmallerHalfOnHeads) {
    struct Case {
        int total;
        bool heads;
        int bottom, top;
    };
    // Odd totals show which side gets the extra butterfly: 7 on heads gives the bottom 3 and the
    // top 4, and tails swaps them. An even 6 splits 3 and 3.
    for (const Case& c : {Case{7, true, 3, 4}, Case{7, false, 4, 3}, Case{6, true, 3, 3},
                          Case{15, true, 7, 8}, Case{15, false, 8, 7}}) {
        SCOPED_TRACE(c.total * 10 + c.heads);
        const ButterflyGame::Share share = ButterflyGame::shareOut(c.total, c.heads);
        EXPECT_EQ(share.bottom, c.bottom);
        EXPECT_EQ(share.top, c.top);
    }
}

TEST_F(ButterflyMatch, ARoundReleasesTheWholeSwarmOverBothHalvesAndOpensBothPanelsAtZero) {
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        // Seeded before the match starts, so that whatever it draws from rand() is the same on
        // each run.
        std::srand(seed);
        ButterflyGame* game = playing();
        ASSERT_NE(game, nullptr);
        const int total = game->butterflyTotal;
        EXPECT_GE(total, ButterflyGame::kFewestButterflies);
        EXPECT_LE(total, ButterflyGame::kMostButterflies);
        const int bottom = static_cast<int>(game->bottomSide->butterflies.size());
        const int top = static_cast<int>(game->topSide->butterflies.size());
        EXPECT_EQ(bottom + top, total);
        EXPECT_LE(std::abs(bottom - top), 1);
        for (const ButterflyContainer* side : {game->bottomSide, game->topSide}) {
            EXPECT_TRUE(side->isPanelOpen());
            EXPECT_EQ(side->getDialled(), 0);
            // The layer holds this side's butterflies and nothing else, so a stray child would
            // show up as a difference in the counts.
            EXPECT_EQ(side->butterflyLayer->getChildrenCount(), side->butterflies.size());
        }
    }
}

TEST_F(ButterflyMatch, TheDialStaysBetweenZeroAndFifteen) {
    struct Case {
        int from, tag, to;
    };
    ButterflyGame* game = playing();
    ASSERT_NE(game, nullptr);
    for (const Case& c :
         {Case{0, ButterflyContainer::kMinusTag, 0}, Case{0, ButterflyContainer::kPlusTag, 1},
          Case{7, ButterflyContainer::kMinusTag, 6}, Case{14, ButterflyContainer::kPlusTag, 15},
          Case{15, ButterflyContainer::kPlusTag, 15}}) {
        SCOPED_TRACE(c.from * 10 + c.tag);
        // The label's text is the starting count that the next press works from. Writing it for
        // each case keeps the cases independent although they share one match.
        game->bottomSide->countLabel->setString(std::to_string(c.from));
        press(game, false, c.tag);
        EXPECT_EQ(game->bottomSide->getDialled(), c.to);
    }
}

TEST_F(ButterflyMatch, TheFirstRightAnswerSendsEveryButterflyToTheWinnersJarAndScores) {
    ButterflyGame* game = playing();
    ASSERT_NE(game, nullptr);
    const int total = game->butterflyTotal;
    // Anywhere in the number's window answers, off to the side of a one-digit number too.
    dial(game, true, total);
    const MenuItemSpritePro* number = game->topSide->getButton(ButterflyContainer::kAnswerTag);
    // A point 12 units in from the right edge of the answer box and 20 up, given in the button's
    // own coordinates and turned into a window point for the touch.
    tap(number->convertToWorldSpace({ButterflyContainer::kAnswerBox.width - 12, 20}));
    EXPECT_TRUE(game->topSide->answered);
    // Both panels close at once, so the other player's answer comes too late.
    EXPECT_FALSE(game->topSide->isPanelOpen());
    EXPECT_FALSE(game->bottomSide->isPanelOpen());
    answer(game, false, total);
    EXPECT_FALSE(game->bottomSide->answered);
    // Both sides' butterflies have left the layer they were released in for their own side's
    // fgContainer, the losing side's included.
    for (const ButterflyContainer* side : {game->bottomSide, game->topSide})
        for (const CSNode* butterfly : side->butterflies)
            EXPECT_EQ(butterfly->getParent(), side->fgContainer);

    // The two waits bracket the order of events: the trophy is there by 1.0 s, the point and the
    // next round follow by 1.25 s. A change to the flight's timing has to move both checks.
    stepSeconds(1.0);
    EXPECT_EQ(trophies(game->topSide), 1);
    EXPECT_EQ(trophies(game->bottomSide), 0);
    EXPECT_EQ(topScore(), 0) << "the point comes a moment after the trophy";
    stepSeconds(0.25);
    EXPECT_EQ(topScore(), 1);
    EXPECT_EQ(bottomScore(), 0);
    EXPECT_TRUE(game->bottomSide->isPanelOpen()) << "the next round is on";
    EXPECT_EQ(game->topSide->getDialled(), 0);
}

TEST_F(ButterflyMatch, AWrongAnswerGreysThePanelForASecondUnlessTheOtherSideWinsMeanwhile) {
    ButterflyGame* game = playing();
    ASSERT_NE(game, nullptr);
    const int total = game->butterflyTotal;
    answer(game, false, total - 1);
    EXPECT_FALSE(game->bottomSide->isPanelOpen());
    EXPECT_TRUE(game->topSide->isPanelOpen());
    press(game, false, ButterflyContainer::kPlusTag);
    EXPECT_EQ(game->bottomSide->getDialled(), total - 1) << "a grey panel takes no presses";
    // Just over the one-second penalty.
    stepSeconds(1.05);
    EXPECT_TRUE(game->bottomSide->isPanelOpen());

    // The wrong number must be one the dial can show. With 15 butterflies, 16 is out of reach and
    // the dial would stop at 15, the right answer, so 14 is used; with 9 it is 10.
    answer(game, false, total == 15 ? 14 : total + 1);
    stepSeconds(0.5);
    answer(game, true, total);  // within the second
    // This ends about 1.3 s after the wrong answer, when the penalty would have reopened the
    // panel, but only 0.8 s after the win, before the next round opens it.
    stepSeconds(0.8);
    EXPECT_FALSE(game->bottomSide->isPanelOpen()) << "the penalty's end was cancelled";
    EXPECT_EQ(bottomScore(), 0);
}

// The hint points at the number only while the panel takes presses: not during a penalty,
// not between rounds, never on the computer's side.
TEST_F(ButterflyMatch, TheHintShowsAfterTwoIdleSecondsOnlyWhileThePanelIsOpen) {
    ButterflyGame* game = playing();
    ASSERT_NE(game, nullptr);
    ButterflyContainer* bottom = game->bottomSide;
    stepSeconds(1.5);
    EXPECT_FALSE(bottom->hintArrow->isVisible());
    stepSeconds(0.6);
    EXPECT_TRUE(bottom->hintArrow->isVisible());
    press(game, false, ButterflyContainer::kPlusTag);
    step();
    EXPECT_FALSE(bottom->hintArrow->isVisible()) << "a press starts the wait again";

    answer(game, false, game->butterflyTotal - 2);
    // Set by hand because the two-second wait is longer than the one-second penalty, which would
    // be over before the hint came due.
    bottom->idleTime = 5;
    step();
    EXPECT_FALSE(bottom->hintArrow->isVisible()) << "during the penalty";
    answer(game, true, game->butterflyTotal);
    // Half a second after the right answer, the next round has not yet opened the panels.
    stepSeconds(0.5);
    EXPECT_FALSE(bottom->hintArrow->isVisible()) << "between rounds";
}

TEST_F(ButterflyMatch, TheFifthPointEndsTheMatchAtTheNextRoundStartWithoutANewSwarm) {
    ButterflyGame* game = playing();
    ASSERT_NE(game, nullptr);
    // The top side's score comes first, so the bottom side needs one more point.
    setScores(2, 4);
    const int rounds = game->roundsStarted;
    answer(game, false, game->butterflyTotal);
    // Long enough for the point to land and for the moment when another round would have begun.
    stepSeconds(1.3);
    EXPECT_EQ(bottomScore(), 5);
    EXPECT_EQ(game->roundState, ButterflyGame::kOver);
    EXPECT_EQ(game->roundsStarted, rounds);
    EXPECT_FALSE(game->bottomSide->isPanelOpen());
    EXPECT_TRUE(stepSecondsUntil([this] { return timesOpened("end screen") == 1; }, 4));
}

// A butterfly file without its size marker has no width to scale the trophy by.
TEST_F(ButterflyMatch, ATrophyFromAFileWithoutItsSizeIsDrawnAtAFixedScaleAndLogged) {
    ButterflyGame* game = playing();
    ASSERT_NE(game, nullptr);
    ButterflyContainer* bottom = game->bottomSide;
    test::LogCapture log;
    // The released swarm is taken off the screen first, so that the bare butterfly is the only one
    // the side has left to turn into a trophy.
    for (CSNode* butterfly : bottom->butterflies)
        butterfly->removeFromParent();
    CSNode* bare = CSNode::create("butterfly_without_size.csb", "", true);
    bottom->fgContainer->addChild(bare);
    bottom->butterflies = {bare};
    // Called directly, so the trophy is made without an answer or a flight.
    bottom->onButtersOnBottle();
    const eng::Node* holder =
        bottom->bottleRow->getChildByTag(ButterflyContainer::kTrophyHolderTag);
    // Stops the test here on a wrong count, because front() on an empty list is undefined.
    ASSERT_EQ(holder->getChildrenCount(), 1u);
    EXPECT_FLOAT_EQ(holder->getChildren().front()->getScale(),
                    ButterflyContainer::kTrophyFallbackScale);
    EXPECT_TRUE(log.contains("butterfly_without_size.csb has no size marker"));
}

TEST_F(ButterflyMatch, TheComputerStepsOncePerIntervalOfItsLevelAndIsNeverWrong) {
    struct Case {
        int level;
        float interval;
    };
    for (const Case& c : {Case{0, 1.0f}, Case{1, 0.5f}, Case{2, 0.3f}}) {
        SCOPED_TRACE(c.level);
        ButterflyGame* game = playing(c.level);
        ASSERT_NE(game, nullptr);
        ButterflyContainer* computer = game->topSide;
        ASSERT_TRUE(computer->isAI);
        EXPECT_FLOAT_EQ(computer->aiTime.getInterval(), c.interval);
        EXPECT_FALSE(computer->isPanelOpen()) << "the computer's panel takes no touches";
        const int total = game->butterflyTotal;
        double seconds = 0;
        // Read before any stepping, as the computer starts to dial once time moves.
        const int dialledBefore = computer->getDialled();
        ASSERT_TRUE(stepSecondsUntil(
            [&] {
                // The condition doubles as a clock, adding one frame of 1/60 s each time it is
                // asked.
                seconds += 1.0 / 60;
                return computer->answered;
            },
            30));
        EXPECT_EQ(dialledBefore, 0);
        EXPECT_EQ(computer->getDialled(), total);
        // total steps up and one answer, each just over an interval.
        EXPECT_GE(seconds, (total + 1) * c.interval - 0.05);  // counted from a frame in
        // Allows 0.05 s of overshoot per interval. For 7 butterflies at level 1 the eight
        // intervals must take between 3.95 and 4.5 s.
        EXPECT_LE(seconds, (total + 1) * (c.interval + 0.05) + 0.1);
    }
}

TEST_F(ButterflyMatch, TouchesOnTheComputersPanelDoNothing) {
    ButterflyGame* game = playing(0);
    ASSERT_NE(game, nullptr);
    // Half a second, shorter than level 0's one-second interval, which keeps the computer's own
    // steps away from the comparison below.
    step(30);
    const int dialled = game->topSide->getDialled();
    press(game, true, ButterflyContainer::kPlusTag);
    press(game, true, ButterflyContainer::kPlusTag);
    EXPECT_EQ(game->topSide->getDialled(), dialled);
}

// --- whole matches -----------------------------------------------------------------------------

TEST_F(ButterflyMatch, BotsOnBothSidesPlayWholeMatchesThatEitherSideCanWin) {
    int bottomWins = 0, topWins = 0, wrong = 0;
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE(seed);
        std::srand(seed);
        // End screens add up over the matches of one test, so each match waits for one more than
        // were counted before it.
        const int endsBefore = timesOpened("end screen");
        startMatch(kMacro);
        ButterflyGame* game = gameAs<ButterflyGame>();
        ASSERT_NE(game, nullptr);
        // The references keep the bots alive past the end of the match, when their wrong answers
        // are read.
        const eng::RefPtr<ButterflyBot> bottomBot = ButterflyBot::attach(game, false);
        const eng::RefPtr<ButterflyBot> topBot = ButterflyBot::attach(game, true);
        ASSERT_TRUE(stepUntilEndScreenAfter(endsBefore, 200));
        EXPECT_EQ(std::max(topScore(), bottomScore()), ButterflyGame::kLastScoreBeforeWin + 1);
        EXPECT_LE(std::min(topScore(), bottomScore()), ButterflyGame::kLastScoreBeforeWin);
        bottomWins += bottomScore() > topScore() ? 1 : 0;
        topWins += topScore() > bottomScore() ? 1 : 0;
        wrong += bottomBot->getWrongAnswers() + topBot->getWrongAnswers();
    }
    // Summed over all six seeds, so no single match has to show a win for a given side or a
    // miscount.
    EXPECT_GT(bottomWins, 0);
    EXPECT_GT(topWins, 0);
    EXPECT_GT(wrong, 0) << "the bots miscount now and then";
}

// The bot against the computer: level 0 counts far slower than a person, level 2 faster.
TEST_F(ButterflyMatch, TheBotBeatsLevelZeroMostlyAndLevelTwoRarely) {
    struct Case {
        int level;
        int fewestWins, mostWins;  // of four matches
    };
    // At least three wins of four against level 0, at most one against level 2.
    for (const Case& c : {Case{0, 3, 4}, Case{2, 0, 1}}) {
        SCOPED_TRACE(c.level);
        int wins = 0;
        for (unsigned seed : {11u, 12u, 13u, 14u}) {
            std::srand(seed);
            const int endsBefore = timesOpened("end screen");
            startMatch(kMacro, c.level);
            ButterflyGame* game = gameAs<ButterflyGame>();
            ASSERT_NE(game, nullptr);
            const eng::RefPtr<ButterflyBot> bot = ButterflyBot::attach(game, false);
            ASSERT_TRUE(stepUntilEndScreenAfter(endsBefore, 300));
            wins += bottomScore() > topScore() ? 1 : 0;
        }
        EXPECT_GE(wins, c.fewestWins);
        EXPECT_LE(wins, c.mostWins);
    }
}

// From the real start screen to the real end screen, with the autoplay, as `--autoplay` runs.
class ButterflyAutoplay : public RealScreensMatch<>, public ::testing::WithParamInterface<int> {};

TEST_P(ButterflyAutoplay, PlaysFromTheStartScreenToTheEndScreen) {
    const int aiLevel = GetParam();
    // Set before startGame(), so the mode already agrees with the level when the game starts.
    global().singleMode = aiLevel >= 0;
    global().startGame(kMacro, aiLevel, false);
    ASSERT_TRUE(stepSecondsUntil([&] { return onEndScreen(); }, 400));
    const int top = topScore(), bottom = bottomScore();
    EXPECT_EQ(std::max(top, bottom), ButterflyGame::kLastScoreBeforeWin + 1);
    // The loser stays below the winning score, which also rules out a draw.
    EXPECT_LT(std::min(top, bottom), ButterflyGame::kLastScoreBeforeWin + 1);
    if (aiLevel < 0) {
        ASSERT_EQ(global().matchHistory.size(), 1u);
        EXPECT_EQ(global().matchHistory[0].gameMacro, kMacro);
    } else {
        EXPECT_TRUE(global().matchHistory.empty());
        // Each level has a block of 16 entries after one leading entry: level 0 starts at 1, level
        // 1 at 17, level 2 at 33, and the game's number is added to that.
        const size_t cup = static_cast<size_t>(1 + 16 * aiLevel + kMacro);
        // The entry is set exactly when the bottom side, the player's, has won, so a lost match
        // must leave it at zero.
        EXPECT_EQ(ValueSystem::GetInstance()->progressData[cup] != 0, bottom > top);
    }
    // The end screen runs on for a while, so that pictures it asks for late are counted too.
    stepSeconds(4);
    EXPECT_EQ(eng::MissingAssets::count(), 0u) << missingAssets();
}

// -1 is the match for two players, 0 to 2 are the computer's levels.
INSTANTIATE_TEST_SUITE_P(TwoPlayersAndEachLevel, ButterflyAutoplay, ::testing::Values(-1, 0, 1, 2));

}  // namespace
