/*
 * Tests a rocket match from the building of the ships to the end screen, pressing each side's
 * change and launch buttons by touch and reading the game's fields between steps. Most tests enter
 * through playing(), because the buttons do nothing before the go moment. Both sides read one list
 * of change counts, each at its own roundIndex, so a test that needs a known round overwrites the
 * list and starts the round again. Flights, lockouts and landings take game time, so a check is
 * only meaningful after stepping far enough. The last two tests let bots play whole matches under
 * fixed seeds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "Controls/CSNode.h"
#include "Controls/MenuAdvance.h"
#include "game/support/MatchFixture.h"
#include "games/rocket/RocketBot.h"
#include "games/rocket/RocketContainer.h"
#include "games/rocket/RocketGame.h"

namespace {

constexpr int kRocketMacro = RocketGame::kMacro;
// The score that wins, one above the last score at which play goes on. The whole-match tests
// expect the winner to stop on exactly this value.
constexpr int kWinScore = RocketGame::kLastScoreBeforeWin + 1;
using Para = RocketContainer::tRocketPara;

// Helpers take isTop to pick a side, so a test can drive either half with the same code.
class RocketMatch : public MatchTest {
protected:
    // From the menu to the go moment of both sides: each has its first round on the panel.
    RocketGame* playing(int aiLevel = -1) {
        startMatch(kRocketMacro, aiLevel);
        RocketGame* rocket = gameAs<RocketGame>();
        // A null result means the match never got going, so callers assert on it before touching
        // the game.
        if (!rocket || !stepUntilBothReady()) return nullptr;
        // The first round reaches the panel in the step after both sides are ready; without this
        // step a test would find no rocket or target there.
        step();
        return rocket;
    }
    static RocketContainer* sideOf(RocketGame* rocket, bool isTop) {
        return isTop ? rocket->topSide : rocket->bottomSide;
    }
    void pressChange(RocketGame* rocket, bool isTop) {
        // Each side taps with its own finger number, 2 for the top and 1 for the bottom, so the
        // two halves are never mistaken for one finger.
        tap(sideOf(rocket, isTop)->changeButtonInWindow(), isTop ? 2 : 1);
    }
    void pressLaunch(RocketGame* rocket, bool isTop) {
        tap(sideOf(rocket, isTop)->launchButtonInWindow(), isTop ? 2 : 1);
    }
    // Presses change until the target shows; the number of presses it took.
    int changeUntilTarget(RocketGame* rocket, bool isTop) {
        RocketContainer* side = sideOf(rocket, isTop);
        int presses = 0;
        // Gives 0 when the target already shows. The cap of 20 keeps a target that never comes up
        // from hanging the test; the caller then gets 20 back.
        while (!(side->shownPara == side->targetPara) && presses < 20) {
            pressChange(rocket, isTop);
            ++presses;
        }
        return presses;
    }
    static int countPopUps(const eng::Node* side, const std::string& file) {
        int count = 0;
        // Looks at direct children only, and the cast passes over those that are not CSNodes and
        // so have no file name.
        for (const eng::Node* child : side->getChildren())
            if (const auto* node = dynamic_cast<const CSNode*>(child))
                count += node->getFileName() == file ? 1 : 0;
        return count;
    }
};

TEST_F(RocketMatch, BuildsShipsWithFiveLivesAndPanelsThatWaitForTheGoMoment) {
    startMatch(kRocketMacro);
    RocketGame* rocket = gameAs<RocketGame>();
    ASSERT_NE(rocket, nullptr);
    ASSERT_EQ(rocket->roundCounts.size(), 256u);
    for (int count : rocket->roundCounts) {
        EXPECT_GE(count, RocketGame::kMinChanges);
        EXPECT_LE(count, RocketGame::kMaxChanges);
    }
    step();
    for (const RocketContainer* side : {rocket->bottomSide, rocket->topSide}) {
        SCOPED_TRACE(side->isTop);
        ASSERT_EQ(side->lives.size(), 5u);
        EXPECT_EQ(side->lives[0]->roleSide, side->isTop ? 1 : 0);
        EXPECT_EQ(side->lives.back()->getLocalZOrder(), -1) << "Node_5 stands behind the ship";
        EXPECT_EQ(side->panel->getChildByTag(RocketContainer::kShownTag), nullptr);
    }
    // Pressed before the go moment on purpose: the panel must stay empty.
    pressChange(rocket, false);
    EXPECT_EQ(rocket->bottomSide->panel->getChildByTag(RocketContainer::kShownTag), nullptr)
        << "the buttons are off until play starts";
    ASSERT_TRUE(stepUntilBothReady());
    step();
    for (const RocketContainer* side : {rocket->bottomSide, rocket->topSide}) {
        EXPECT_NE(side->panel->getChildByTag(RocketContainer::kShownTag), nullptr);
        EXPECT_FALSE(side->shownPara == side->targetPara) << "the first rocket is never the target";
        EXPECT_EQ(side->targetHolder->getChildrenCount(), 1u);
    }
}

// With c changes drawn for the round, the c-th press shows the target; one more press loads
// the next count and shows other rockets again. Both sides read the same counts.
TEST_F(RocketMatch, TheTargetComesUpOnTheCountedPress) {
    for (int c : {3, 5, 8}) {
        SCOPED_TRACE(c);
        RocketGame* rocket = playing();
        ASSERT_NE(rocket, nullptr);
        RocketContainer* side = rocket->bottomSide;
        // Every entry gets the same count, so the round after this one is known as well. The round
        // already on the panel used an old count, hence the restart from index 0.
        std::fill(rocket->roundCounts.begin(), rocket->roundCounts.end(), c);
        side->roundIndex = 0;
        side->startRound();
        for (int press = 1; press < c; ++press) {
            pressChange(rocket, false);
            EXPECT_FALSE(side->shownPara == side->targetPara) << "press " << press;
        }
        pressChange(rocket, false);
        EXPECT_TRUE(side->shownPara == side->targetPara);
        pressChange(rocket, false);
        EXPECT_FALSE(side->shownPara == side->targetPara);
        // The press that loads a new round is also its first change. With c = 3, presses 1 and 2
        // show other rockets, press 3 the target, and press 4 loads the next 3 and leaves 2.
        EXPECT_EQ(side->changesLeft, c - 1);
        // startRound() moved the index from 0 to 1, and the press after the target moved it to 2.
        EXPECT_EQ(side->roundIndex, 2);
    }
}

TEST_F(RocketMatch, AWrongLaunchLocksBothButtonsForASecond) {
    RocketGame* rocket = playing();
    ASSERT_NE(rocket, nullptr);
    RocketContainer* side = rocket->bottomSide;
    // The first rocket shown is never the target, so launching straight away is a wrong launch.
    pressLaunch(rocket, false);
    EXPECT_TRUE(side->lockedOut);
    EXPECT_EQ(countPopUps(side, "ingame/ingame_wrong.csb"), 1);
    const Para shown = side->shownPara;
    pressChange(rocket, false);
    EXPECT_TRUE(side->shownPara == shown) << "change is locked too";
    // Just past the one-second lock.
    stepSeconds(1.05);
    EXPECT_FALSE(side->lockedOut);
    pressChange(rocket, false);
    EXPECT_FALSE(side->shownPara == shown);
    EXPECT_EQ(rocket->topSide->lockedOut, false);
}

// The matched rocket flies off the ship, blows up on the other ship and takes a life; the
// point counts once the cat has landed, and the shooter's next round starts after the bang.
TEST_F(RocketMatch, AMatchedLaunchTakesALifeFromTheOtherShip) {
    RocketGame* rocket = playing();
    ASSERT_NE(rocket, nullptr);
    RocketContainer* shooter = rocket->bottomSide;
    changeUntilTarget(rocket, false);
    // Kept to show later that a hit starts a new round for the shooter alone.
    const int topRound = rocket->topSide->roundIndex;
    pressLaunch(rocket, false);
    ASSERT_NE(shooter->flyingRocket, nullptr);
    EXPECT_EQ(shooter->targetHolder->getChildrenCount(), 0u);
    EXPECT_EQ(countPopUps(shooter, "ingame/ingame_cool.csb"), 1);
    // Pressed (or called) again while it flies: nothing more, and no second cool.
    shooter->launch();
    // Called directly, past the button, so launch() itself has to ignore a call while a rocket is
    // in flight.
    shooter->launch();
    EXPECT_EQ(countPopUps(shooter, "ingame/ingame_cool.csb"), 1);
    // Long enough for the rocket to arrive. The life leaves the list at the hit, while the score
    // still waits for the landing.
    stepSeconds(0.65);
    EXPECT_EQ(shooter->flyingRocket, nullptr);
    EXPECT_EQ(rocket->topSide->lives.size(), 4u);
    EXPECT_EQ(bottomScore(), 0) << "not before the cat has landed";
    stepSeconds(1.3);
    EXPECT_EQ(bottomScore(), 1);
    EXPECT_EQ(topScore(), 0);
    EXPECT_EQ(shooter->targetHolder->getChildrenCount(), 1u) << "a new round";
    EXPECT_EQ(rocket->topSide->roundIndex, topRound) << "the other side keeps its round";
}

TEST_F(RocketMatch, RocketsLaunchedTogetherMeetAndCancelOut) {
    RocketGame* rocket = playing();
    ASSERT_NE(rocket, nullptr);
    changeUntilTarget(rocket, false);
    changeUntilTarget(rocket, true);
    pressLaunch(rocket, false);
    pressLaunch(rocket, true);
    // Waits for the bottom rocket only; the top one must be gone in the same step, since a meeting
    // removes both.
    ASSERT_TRUE(stepSecondsUntil([&] { return !rocket->bottomSide->flyingRocket; }, 1));
    EXPECT_EQ(rocket->topSide->flyingRocket, nullptr);
    // Longer than a hit needs to turn into a point, so a late score would show up here.
    stepSeconds(2);
    EXPECT_EQ(topScore() + bottomScore(), 0);
    EXPECT_EQ(rocket->topSide->lives.size(), 5u);
    EXPECT_EQ(rocket->bottomSide->lives.size(), 5u);
    for (const RocketContainer* side : {rocket->bottomSide, rocket->topSide})
        EXPECT_EQ(side->targetHolder->getChildrenCount(), 1u) << "both sides start again";
}

TEST_F(RocketMatch, TheFifthPointEndsTheMatchAndLaterLivesDoNotCount) {
    RocketGame* rocket = playing();
    ASSERT_NE(rocket, nullptr);
    // The top score comes first: the bottom side has 4 and needs one more hit.
    setScores(1, 4);
    changeUntilTarget(rocket, false);
    pressLaunch(rocket, false);
    stepSeconds(2);
    EXPECT_EQ(bottomScore(), 5);
    EXPECT_EQ(rocket->roundState, RocketGame::kOver);
    // A life lost by the bottom ship would normally be a point for the top, which must stay at 1
    // now that the match is over.
    rocket->bottomSide->reduceLife();
    stepSeconds(1.5);
    EXPECT_EQ(topScore(), 1);
    EXPECT_TRUE(stepSecondsUntil([this] { return timesOpened("end screen") == 1; }, 5));
}

// The computer presses at its level's pace, never launches a wrong rocket and is never locked.
TEST_F(RocketMatch, TheComputerPressesAtItsLevelsPace) {
    struct Case {
        int aiLevel;
        float pace;
    };
    for (const Case& c : {Case{0, 1.8f}, Case{1, 1.0f}, Case{2, 0.8f}, Case{5, 0.5f}}) {
        SCOPED_TRACE(c.aiLevel);
        EXPECT_FLOAT_EQ(RocketContainer::computerPace(c.aiLevel), c.pace);
    }
    RocketGame* rocket = playing(2);
    ASSERT_NE(rocket, nullptr);
    RocketContainer* computer = rocket->topSide;
    ASSERT_TRUE(computer->isAI);
    pressChange(rocket, true);  // its half takes no finger
    EXPECT_EQ(computer->roundIndex, 1);
    std::fill(rocket->roundCounts.begin(), rocket->roundCounts.end(), 3);
    computer->roundIndex = 0;
    computer->startRound();
    // Restarts the computer's beat so that its presses can be counted from here.
    computer->aiTimer = 0;
    // At 0.8 seconds a press, the changes fall at 0.8, 1.6 and 2.4; stopping at 2.5 leaves the
    // launch, due at 3.2, still to come.
    stepSeconds(0.8 * 3 + 0.1);  // three changes, the third shows the target
    EXPECT_TRUE(computer->shownPara == computer->targetPara);
    EXPECT_EQ(computer->flyingRocket, nullptr);
    stepSeconds(0.8);
    EXPECT_NE(computer->flyingRocket, nullptr) << "launched on the next press";
    for (int frame = 0; frame < 600; ++frame) {
        step();
        // Checked after each step, because a lock ends by itself after a second and could be
        // missed at the end.
        ASSERT_FALSE(computer->lockedOut);
    }
    EXPECT_GT(topScore(), 0);
}

// Two bots play whole matches through the touch path; over a few seeds each side wins some.
TEST_F(RocketMatch, BotsOnBothSidesPlayWholeMatchesThatEitherSideCanWin) {
    int bottomWins = 0, topWins = 0;
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE(seed);
        std::srand(seed);
        // End screens add up over the seeds, so each match waits for one more than were opened
        // before it.
        const int endsBefore = timesOpened("end screen");
        startMatch(kRocketMacro);
        RocketGame* rocket = gameAs<RocketGame>();
        ASSERT_NE(rocket, nullptr);
        // The references keep the bots alive after the match, so their press counts can still be
        // read once the end screen has replaced the game.
        const eng::RefPtr<RocketBot> bottomBot = RocketBot::attach(rocket, false);
        const eng::RefPtr<RocketBot> topBot = RocketBot::attach(rocket, true);
        ASSERT_TRUE(stepUntilEndScreenAfter(endsBefore, 300));
        EXPECT_EQ(std::max(topScore(), bottomScore()), kWinScore);
        // Only one side may reach the winning score.
        EXPECT_LT(std::min(topScore(), bottomScore()), kWinScore);
        EXPECT_GT(bottomBot->getPressCount() + topBot->getPressCount(), 20);
        bottomWins += bottomScore() > topScore() ? 1 : 0;
        topWins += topScore() > bottomScore() ? 1 : 0;
    }
    EXPECT_GT(bottomWins, 0);
    EXPECT_GT(topWins, 0);
}

TEST_F(RocketMatch, TheComputerIsWeakAtLevel0AndStrongAtLevel2) {
    // Each tuple is level, most and least bot wins out of four matches: at level 0 the bot must
    // win 3 or 4, at level 2 no more than 1.
    for (const auto& [aiLevel, mostBotWins, leastBotWins] :
         {std::tuple{0, 4, 3}, std::tuple{2, 1, 0}}) {
        SCOPED_TRACE(aiLevel);
        int botWins = 0;
        for (unsigned seed : {1u, 2u, 3u, 4u}) {
            std::srand(seed);
            const int endsBefore = timesOpened("end screen");
            startMatch(kRocketMacro, aiLevel);
            RocketGame* rocket = gameAs<RocketGame>();
            ASSERT_NE(rocket, nullptr);
            const eng::RefPtr<RocketBot> bot = RocketBot::attach(rocket, false);
            ASSERT_TRUE(stepUntilEndScreenAfter(endsBefore, 300));
            EXPECT_EQ(std::max(topScore(), bottomScore()), kWinScore);
            botWins += bottomScore() > topScore() ? 1 : 0;
        }
        EXPECT_GE(botWins, leastBotWins);
        EXPECT_LE(botWins, mostBotWins);
    }
}

}  // namespace
