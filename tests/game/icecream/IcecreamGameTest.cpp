/*
 * Plays ice cream matches frame by frame and checks how scoops, orders and scores follow from
 * taps. A tap raises a dish's count at once, but the order is judged only when a scoop lands, so
 * the tests let 0.35 s pass between tapping and looking at the result. Both sides work through the
 * same list of orders, moving on after a serving and repeating the order after a scoop too many.
 * The later tests hand the sides to the computer and to bots, with fixed random seeds, and the
 * last suite goes through the real screens from start to end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "Controls/CSNode.h"
#include "game/support/MatchFixture.h"
#include "game/support/RealScreensMatch.h"
#include "games/icecream/IcecreamBot.h"
#include "games/icecream/IcecreamContainer.h"
#include "games/icecream/IcecreamGame.h"
#include "persistence/ValueSystem.h"

namespace {

constexpr int kMacro = IcecreamGame::kMacro;

class IcecreamMatch : public MatchTest {
protected:
    // From the menu to the first customers' orders on both sides.
    IcecreamGame* playing(int aiLevel = -1) { return startPlaying<IcecreamGame>(kMacro, aiLevel); }
    static IcecreamContainer* sideOf(IcecreamGame* game, bool isTop) {
        return isTop ? game->topSide : game->bottomSide;
    }
    // A finger above dish i of a side, where the scoops stack.
    void tapDish(IcecreamGame* game, bool isTop, int dish, int times = 1) {
        // The finger is moved 200 window units from the dish towards the middle of the screen: up
        // for the bottom side, down for the turned top side. A count of zero or less taps nothing,
        // which fill relies on.
        for (int k = 0; k < times; ++k) {
            eng::Vec2 at = sideOf(game, isTop)->dishInWindow(dish);
            at.y += isTop ? -200 : 200;
            tap(at);
        }
    }
    // Taps only what is still lacking, so a dish with 1 of 3 scoops gets 2 taps. The last scoops
    // may still be falling on return, so the caller must let time pass before the order counts as
    // served.
    void fill(IcecreamGame* game, bool isTop) {
        const IcecreamContainer* side = sideOf(game, isTop);
        for (int i = 0; i < IcecreamGame::kDishCount; ++i)
            tapDish(game, isTop, i, side->order[static_cast<size_t>(i)] - side->scoopsIn(i));
    }
    static int figuresIn(const eng::Node* node) {
        int n = 0;
        for (const eng::Node* child : node->getChildren())
            n += dynamic_cast<const CSNode*>(child) ? 1 : 0;
        return n;
    }
};

TEST_F(IcecreamMatch, TheSixOrdersGrowHarderAndBothSidesGetTheSame) {
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        std::srand(seed);
        const auto orders = IcecreamGame::makeOrders();
        for (int n = 0; n < IcecreamGame::kOrderCount; ++n) {
            SCOPED_TRACE(n);
            for (int scoops : orders[static_cast<size_t>(n)]) {
                EXPECT_GE(scoops, 1);
                // The most scoops a dish can ask for rises with the order: 3 in the first, 4 in
                // the second, and 5 from the third on, where n + 3 would go past the cap.
                EXPECT_LE(scoops, std::min(n + 3, 5));
            }
        }
    }
    IcecreamGame* game = playing();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->bottomSide->order, game->orders[0]);
    EXPECT_EQ(game->topSide->order, game->orders[0]);
    EXPECT_TRUE(game->bottomSide->orderActive);
    EXPECT_TRUE(game->bottomSide->touchHints->isVisible());
}

TEST_F(IcecreamMatch, ATapDropsAScoopIntoTheDishUnderItAndMissesBesideEveryDish) {
    struct Case {
        float x;  // in the dish holder's space
        int dish;
    };
    // The pairs sit just either side of an edge. They fit dishes centred at -330, 0 and 330 that
    // take 130 to each side: -201 is still dish 0 and -199 a miss, 129 is dish 1 and 131 a miss,
    // 459 is dish 2 and 461 a miss.
    for (const Case& c : {Case{-330, 0}, Case{-201, 0}, Case{-199, -1}, Case{0, 1}, Case{129, 1},
                          Case{131, -1}, Case{459, 2}, Case{461, -1}}) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(IcecreamContainer::dishAt(c.x), c.dish);
    }
    IcecreamGame* game = playing();
    ASSERT_NE(game, nullptr);
    tapDish(game, false, 2);
    tapDish(game, true, 0);
    EXPECT_EQ(game->bottomSide->scoopsIn(2), 1);
    EXPECT_EQ(game->bottomSide->scoopsIn(0), 0);
    EXPECT_EQ(game->topSide->scoopsIn(0), 1);
    // Far beside the outer dish: nothing.
    eng::Vec2 beside = game->bottomSide->dishInWindow(2);
    // The 150 is in the holder's units and needs the board's scale to become a window distance. It
    // is more than the 130 a dish reaches, so this finger misses.
    beside.x += 150 * game->bottomSide->board->getScale();
    tap(beside);
    EXPECT_EQ(game->bottomSide->scoopsIn(2), 1);
}

// A scoop that lands on its outline hides it, so the outline is not drawn under it; the
// outlines above stay until their scoops come.
TEST_F(IcecreamMatch, ALandedScoopTakesThePlaceOfItsOutline) {
    IcecreamGame* game = playing();
    ASSERT_NE(game, nullptr);
    IcecreamContainer* bottom = game->bottomSide;
    // The dish with the most scoops is the likeliest to have a second outline to check. An order
    // has at least one scoop per dish, so outline1 is expected whichever dish is picked.
    const auto most = std::max_element(bottom->order.begin(), bottom->order.end());
    const int dish = static_cast<int>(most - bottom->order.begin());
    const eng::Node* holder = bottom->dishes[static_cast<size_t>(dish)];
    const eng::Node* first = holder->getChildByName("outline1");
    ASSERT_NE(first, nullptr);
    tapDish(game, false, dish);
    EXPECT_TRUE(first->isVisible()) << "shown while the scoop falls";
    stepSeconds(0.35);
    EXPECT_FALSE(first->isVisible());
    // An order of 1, 1, 1 has no second outline, so this part depends on the draw.
    if (*most >= 2) {
        const eng::Node* second = holder->getChildByName("outline2");
        ASSERT_NE(second, nullptr);
        EXPECT_TRUE(second->isVisible());
    }
}

TEST_F(IcecreamMatch, AnExactOrderServesTheCustomerWhoSitsDownAndTheNextOneComes) {
    IcecreamGame* game = playing();
    ASSERT_NE(game, nullptr);
    IcecreamContainer* bottom = game->bottomSide;
    // Kept because the side's customer pointer moves on to the next figure, while the checks below
    // follow the served one to its seat.
    CSNode* first = bottom->customer;
    fill(game, false);
    EXPECT_TRUE(bottom->orderActive) << "served when the last scoop lands";
    stepSeconds(0.35);
    EXPECT_FALSE(bottom->orderActive);
    EXPECT_EQ(bottomScore(), 1);
    // The three dishes leave the side's list and hang on the customer instead, which is why the
    // decor holder has three children.
    EXPECT_TRUE(bottom->dishes.empty());
    EXPECT_EQ(first->getDecorHolder()->getChildrenCount(), 3u) << "the customer carries them";
    stepSeconds(1.5);
    EXPECT_TRUE(bottom->orderActive);
    EXPECT_NE(bottom->customer, first);
    EXPECT_EQ(bottom->order, game->orders[1]);
    const eng::Node* seat = bottom->customerPlace->getChildByTag(IcecreamContainer::kFirstSeatTag);
    EXPECT_NEAR(first->getPositionX(), seat->getPositionX() - IcecreamContainer::kSeatSide, 1);
    EXPECT_FLOAT_EQ(first->getScale(), IcecreamContainer::kSeatedScale);
}

TEST_F(IcecreamMatch, OneScoopTooManyFailsTheOrderAndTheNextCustomerOrdersTheSame) {
    IcecreamGame* game = playing();
    ASSERT_NE(game, nullptr);
    IcecreamContainer* bottom = game->bottomSide;
    const int wanted = bottom->order[1];
    // With 2 wanted, 3 taps go in. The other two dishes stay empty and each wants at least one
    // scoop, so the order can't be served on the way to the overfill.
    tapDish(game, false, 1, wanted + 1);
    stepSeconds(0.35);
    EXPECT_FALSE(bottom->orderActive);
    EXPECT_EQ(bottom->customer->getName().empty(), true);
    EXPECT_TRUE(game->topSide->orderActive) << "the other side plays on";
    stepSeconds(1.0);
    EXPECT_TRUE(bottom->orderActive);
    EXPECT_EQ(bottom->order, game->orders[0]);
    EXPECT_EQ(bottom->scoopsIn(1), 0);
    EXPECT_EQ(bottomScore(), 0);
}

// Taps count at once, so the order is served by the first scoop to land after the last tap;
// the last one still falls, and is ignored when it lands.
TEST_F(IcecreamMatch, ScoopsStillFallingWhenAnOrderIsServedAreIgnored) {
    IcecreamGame* game = playing();
    ASSERT_NE(game, nullptr);
    const IcecreamContainer* bottom = game->bottomSide;
    // Leaves the order exactly one scoop short; when the third dish wants only 1, the last of
    // these calls taps nothing.
    tapDish(game, false, 0, bottom->order[0]);
    tapDish(game, false, 1, bottom->order[1]);
    tapDish(game, false, 2, bottom->order[2] - 1);
    // The last tap has to come before the first scoops land. They are down by 0.32 s, find the
    // counts complete and serve the order, while the last scoop, tapped at 0.2 s, is still in the
    // air. A change to the fall time means choosing these waits anew.
    stepSeconds(0.2);
    tapDish(game, false, 2);
    stepSeconds(0.12);
    EXPECT_EQ(bottomScore(), 1) << "served before the last scoop is down";
    stepSeconds(0.3);
    EXPECT_EQ(bottomScore(), 1);
    stepSeconds(1.4);
    EXPECT_TRUE(game->bottomSide->orderActive);
    EXPECT_EQ(game->bottomSide->order, game->orders[1]);
}

// A board without the seat for the next served customer still counts the serving.
TEST_F(IcecreamMatch, AServedOrderCountsAndTheNextCustomerComesEvenWithoutASeat) {
    IcecreamGame* game = playing();
    ASSERT_NE(game, nullptr);
    IcecreamContainer* bottom = game->bottomSide;
    test::LogCapture log;
    // The seat has to go before the serving, since that is when it is looked up and the log line
    // is written.
    bottom->customerPlace->removeChildByTag(IcecreamContainer::kFirstSeatTag);
    fill(game, false);
    stepSeconds(0.35);
    EXPECT_EQ(bottomScore(), 1);
    EXPECT_TRUE(log.contains("has no seat 200"));
    stepSeconds(1.5);
    EXPECT_TRUE(bottom->orderActive);
    EXPECT_EQ(bottom->order, game->orders[1]);
}

TEST_F(IcecreamMatch, TheSixthServedCustomerEndsTheMatchWithTheGameSetAfterThreeSeconds) {
    IcecreamGame* game = playing();
    ASSERT_NE(game, nullptr);
    // The top side has 3 and the bottom side 5, so one more serving brings the bottom to the six
    // that end the match.
    setScores(3, 5);
    fill(game, false);
    stepSeconds(0.35);
    EXPECT_EQ(bottomScore(), 6);
    EXPECT_EQ(game->roundState, IcecreamGame::kOver);
    tapDish(game, true, 0);
    EXPECT_EQ(game->topSide->scoopsIn(0), 0) << "taps no longer count";
    // The serving came somewhere within the 0.35 s already stepped. After this wait it is 2.5 to
    // 2.85 s old, still short of three seconds; the next 0.6 s make it 3.1 to 3.45 s, and the
    // shade must be there.
    stepSeconds(2.5);
    EXPECT_EQ(game->bottomFg->getChildByTag(BaseGame::kShadeTag), nullptr);
    stepSeconds(0.6);
    EXPECT_NE(game->bottomFg->getChildByTag(BaseGame::kShadeTag), nullptr);
    EXPECT_TRUE(stepSecondsUntil([this] { return timesOpened("end screen") == 1; }, 4));
}

TEST_F(IcecreamMatch, TheComputerFillsLeftToRightOneScoopPerIntervalAndNeverOverfills) {
    struct Case {
        int level;
        float interval;
    };
    for (const Case& c : {Case{0, 0.5f}, Case{1, 0.3f}, Case{2, 0.2f}}) {
        SCOPED_TRACE(c.level);
        IcecreamGame* game = playing(c.level);
        ASSERT_NE(game, nullptr);
        // The side has its own order beside the game's list, so both are set. That makes nine
        // scoops whatever was drawn, and a failed order would come back as the same one.
        game->orders[0] = {3, 3, 3};
        IcecreamContainer* computer = game->topSide;
        ASSERT_TRUE(computer->isAI);
        computer->order = {3, 3, 3};
        EXPECT_FLOAT_EQ(computer->aiTimer.getInterval(), c.interval);
        tapDish(game, true, 1);  // a finger on the computer's half does nothing
        EXPECT_EQ(computer->scoopsIn(1), 0);
        double seconds = 0;
        ASSERT_TRUE(stepSecondsUntil(
            [&] {
                // Takes each call as one frame of a sixtieth of a second. The check beside it
                // holds on the way, not just at the end: dish 1 may never be ahead of dish 0.
                seconds += 1.0 / 60;
                EXPECT_LE(computer->scoopsIn(1), computer->scoopsIn(0));
                return !computer->orderActive;
            },
            20));
        // Nine scoops at one per interval take at least 4.5 s at level 0, 2.7 s at level 1 and 1.8
        // s at level 2.
        EXPECT_GE(seconds, 9 * c.interval);
        EXPECT_EQ(topScore(), 1) << "never one too many";
    }
}

TEST_F(IcecreamMatch, BotsOnBothSidesPlayWholeMatchesThatEitherSideCanWin) {
    int bottomWins = 0, topWins = 0, overfills = 0;
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE(seed);
        std::srand(seed);
        const int endsBefore = timesOpened("end screen");
        startMatch(kMacro);
        IcecreamGame* game = gameAs<IcecreamGame>();
        ASSERT_NE(game, nullptr);
        // The RefPtrs keep the bots alive past the match, as their overfills are read once the end
        // screen is up.
        const eng::RefPtr<IcecreamBot> bottomBot = IcecreamBot::attach(game, false);
        const eng::RefPtr<IcecreamBot> topBot = IcecreamBot::attach(game, true);
        ASSERT_TRUE(stepUntilEndScreenAfter(endsBefore, 300));
        EXPECT_EQ(std::max(topScore(), bottomScore()), IcecreamGame::kOrderCount);
        EXPECT_LT(std::min(topScore(), bottomScore()), IcecreamGame::kOrderCount);
        bottomWins += bottomScore() > topScore() ? 1 : 0;
        topWins += topScore() > bottomScore() ? 1 : 0;
        overfills += bottomBot->getOverfills() + topBot->getOverfills();
    }
    EXPECT_GT(bottomWins, 0);
    EXPECT_GT(topWins, 0);
    // Shows that the bots do make mistakes, so these matches also go through failed orders.
    EXPECT_GT(overfills, 0);
}

TEST_F(IcecreamMatch, TheBotBeatsLevelZeroMostlyAndLevelTwoRarely) {
    struct Case {
        int level;
        // Both bounds count: level 0 must lose at least three of the four, and level 2 may lose
        // one at most. The seeds fix the draws, so a change in how many random numbers a match
        // uses can shift these counts.
        int fewestWins, mostWins;  // of four matches
    };
    for (const Case& c : {Case{0, 3, 4}, Case{2, 0, 1}}) {
        SCOPED_TRACE(c.level);
        int wins = 0;
        for (unsigned seed : {21u, 22u, 23u, 24u}) {
            std::srand(seed);
            const int endsBefore = timesOpened("end screen");
            startMatch(kMacro, c.level);
            IcecreamGame* game = gameAs<IcecreamGame>();
            ASSERT_NE(game, nullptr);
            const eng::RefPtr<IcecreamBot> bot = IcecreamBot::attach(game, false);
            ASSERT_TRUE(stepUntilEndScreenAfter(endsBefore, 300));
            wins += bottomScore() > topScore() ? 1 : 0;
        }
        EXPECT_GE(wins, c.fewestWins);
        EXPECT_LE(wins, c.mostWins);
    }
}

class IcecreamAutoplay : public RealScreensMatch<>, public ::testing::WithParamInterface<int> {};

// The parameter is the computer's level, with -1 for two players. No test code taps here; the
// match has to reach the end screen by itself within 400 s.
TEST_P(IcecreamAutoplay, PlaysFromTheStartScreenToTheEndScreen) {
    const int aiLevel = GetParam();
    global().singleMode = aiLevel >= 0;
    global().startGame(kMacro, aiLevel, false);
    ASSERT_TRUE(stepSecondsUntil([&] { return onEndScreen(); }, 400));
    const int top = topScore(), bottom = bottomScore();
    EXPECT_EQ(std::max(top, bottom), IcecreamGame::kOrderCount);
    EXPECT_LT(std::min(top, bottom), IcecreamGame::kOrderCount);
    // A match of two players goes into the history and one against the computer does not; that one
    // can win a cup instead.
    if (aiLevel < 0) {
        ASSERT_EQ(global().matchHistory.size(), 1u);
        EXPECT_EQ(global().matchHistory[0].gameMacro, kMacro);
    } else {
        EXPECT_TRUE(global().matchHistory.empty());
        // Each level has a block of 16 entries after the first one, so level 2 begins at 33 and
        // the game's macro is added to that. The comparison works both ways: a win must set the
        // entry and a loss must leave it at zero.
        const size_t cup = static_cast<size_t>(1 + 16 * aiLevel + kMacro);
        EXPECT_EQ(ValueSystem::GetInstance()->progressData[cup] != 0, bottom > top);
    }
    // Gives the end screen time to bring in what it shows before the missing assets are counted.
    stepSeconds(4);
    EXPECT_EQ(eng::MissingAssets::count(), 0u) << missingAssets();
    // The dishes the customers carried went with the game: the cats kept for the next screen
    // hold nothing of its sheet.
    for (bool side : {false, true})
        for (const auto& figure : global().getRoleDepot(side))
            EXPECT_TRUE(figure->getDecorHolder()->getChildren().empty());
}

INSTANTIATE_TEST_SUITE_P(TwoPlayersAndEachLevel, IcecreamAutoplay, ::testing::Values(-1, 0, 1, 2));

}  // namespace
