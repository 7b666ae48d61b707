/*
 * Plays matches to their end and checks the real end screen: what it records, how the scores count
 * up, how winner and loser are staged, and how players leave. A test opens the screen with
 * openEndScreen, then steps the clock until both sides show their result. The order matters,
 * because the history entry and the cup are checked as soon as the screen exists, while the match
 * count and the interstitial request belong to the result. Two parameterised suites run the count
 * and the staging over several scores, and the last tests leave by replay, button and back key.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/anim/AnimationLoader.h"
#include "engine/anim/Timeline.h"
#include "engine/store/FileUtils.h"
#include "engine/store/Settings.h"
#include "game/end/EndFixture.h"

using eng::Vec2;

namespace {

// --- what the screen records -------------------------------------------------------------------

TEST_F(EndScreenTest, TwoPlayerMatchGoesIntoTheHistoryOnceAndCountsOnce) {
    // The top score comes first in this call: the top player has 2, the bottom player 5.
    ASSERT_NE(openEndScreen(2, 5), nullptr);
    ASSERT_EQ(global().matchHistory.size(), 1u) << "recorded as the screen is made";
    EXPECT_EQ(global().matchHistory[0].topScore, 2);
    EXPECT_EQ(global().matchHistory[0].bottomScore, 5);
    EXPECT_EQ(global().matchHistory[0].gameMacro, TestGame::kMacro);
    EXPECT_EQ(global().matchEndCount, 0) << "counted when the result shows";

    ASSERT_TRUE(stepUntilResult());
    // Three more seconds give a second history entry or a second count time to turn up.
    stepSeconds(3);
    EXPECT_EQ(global().matchHistory.size(), 1u);
    EXPECT_EQ(global().matchEndCount, 1) << "one match, not one per side";
    EXPECT_TRUE(interstitials().empty());
    EXPECT_EQ(cupFlag(0, TestGame::kMacro), 0);
}

TEST_F(EndScreenTest, MatchAgainstTheComputerStaysOutOfTheHistory) {
    // The computer has the top side, so 5 to 1 is its win. Hockey's macro is used because the
    // computer plays that game.
    ASSERT_NE(openEndScreen(5, 1, 0, kHockeyMacro), nullptr);
    ASSERT_TRUE(stepUntilResult());
    EXPECT_TRUE(global().matchHistory.empty());
    // A match against the computer still counts here, though it leaves no history entry.
    EXPECT_EQ(global().matchEndCount, 1);
    EXPECT_EQ(cupFlag(0, kHockeyMacro), 0) << "the computer won: no cup";
    EXPECT_EQ(endSide(false)->getAiWinBanner(), nullptr);
}

TEST_F(EndScreenTest, BeatingTheComputerWinsTheCupBeforeTheScreenShows) {
    // These nine cups plus the one won below make the 10 that countWonChallenges must return.
    for (int game = 0; game < 9; ++game)
        cupFlag(0, game) = 1;  // level 0 all won
    uint8_t flagWhenBuilt = 0;
    // Wraps the real scene builder to sample the flag the moment the scene is made. A cup given
    // later, say with the result, would leave flagWhenBuilt at 0. The lambda writes to a local by
    // reference, so the screen must be built while this test is still running.
    screens::setBuilder(screens::Screen::End, [&flagWhenBuilt] {
        eng::Scene* made = EndLayer::scene();
        flagWhenBuilt = cupFlag(2, kHockeyMacro);
        return made;
    });
    ASSERT_NE(openEndScreen(3, 5, 2, kHockeyMacro), nullptr);
    EXPECT_EQ(flagWhenBuilt, 1);

    // It is in the file, not only in memory.
    cupFlag(2, kHockeyMacro) = 0;
    // The flag was cleared in memory just before, so a 1 after this read has to come from the
    // stored data.
    ValueSystem::GetInstance()->read();
    EXPECT_EQ(cupFlag(2, kHockeyMacro), 1);
    EXPECT_EQ(EndContainer::countWonChallenges(), 10) << "what the leaderboard is told";

    ASSERT_TRUE(stepUntilResult());
    EXPECT_NE(endSide(false)->getAiWinBanner(), nullptr);
    EXPECT_EQ(endSide(true)->getAiWinBanner(), nullptr);
    EXPECT_EQ(global().matchEndCount, 1);
}

TEST_F(EndScreenTest, EveryThirdMatchAsksForOneInterstitial) {
    // The request list keeps growing over the loop, so the expected sizes are running totals: 0,
    // 0, then 1.
    for (int match = 1; match <= 3; ++match) {
        ASSERT_NE(openEndScreen(1, 3), nullptr);
        ASSERT_TRUE(stepUntilResult());
        stepSeconds(1);
        global().endGame(false);
        step(2);
        const size_t expected = match == 3 ? 1 : 0;
        EXPECT_EQ(interstitials().size(), expected) << "after match " << match;
    }
    // The third match set the count back to zero, so the next three start afresh.
    EXPECT_EQ(global().matchEndCount, 0);
    ASSERT_EQ(interstitials().size(), 1u);
    EXPECT_EQ(interstitials()[0], "admob");
}

TEST_F(EndScreenTest, TheInterstitialCountComesFromTheSettings) {
    // With the setting at 0 the very first match already asks. It has to be set before the result
    // shows.
    eng::Settings::getInstance().setInt(EndContainer::kIntersCountKey, 0);
    ASSERT_NE(openEndScreen(4, 3), nullptr);
    ASSERT_TRUE(stepUntilResult());
    EXPECT_EQ(interstitials().size(), 1u);
    EXPECT_EQ(global().matchEndCount, 0);
}

// --- the count ---------------------------------------------------------------------------------

struct CountCase {
    // Bottom comes first here, while openEndScreen takes top first.
    int bottom, top;
    double step;    // seconds between counts
    double result;  // seconds from the count's start to the result
};

// WithParamInterface adds GetParam to a fixture that already is a gtest test, without a second
// Test base.
class EndCountTest : public EndScreenTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(EndCountTest, BothSidesCountAtOneRateAndTheResultFollowsTheLongerCount) {
    const CountCase c = GetParam();
    ASSERT_NE(openEndScreen(c.top, c.bottom), nullptr);
    ASSERT_TRUE(stepUntilCounting());
    EXPECT_TRUE(endSide(true)->countStarted) << "both sides start together";
    // The clock is read on the first frame found counting, so the measured times can be off by
    // about a frame.
    const double start = director().getTotalTime();

    // When each number first showed, frame by frame.
    std::vector<double> bottomAt, topAt;
    double resultAt = -1;
    // Runs half a second past the expected result, so a number too many would still be seen.
    while (director().getTotalTime() - start < c.result + 0.5) {
        step();
        const double t = director().getTotalTime() - start;
        // The vector's size is the highest number seen so far, so entry i holds the time when i +
        // 1 appeared. A side that stays at 0 adds nothing.
        if (endSide(false)->getShownScore() > static_cast<int>(bottomAt.size()))
            bottomAt.push_back(t);
        if (endSide(true)->getShownScore() > static_cast<int>(topAt.size())) topAt.push_back(t);
        // Taken once, on the first frame with a result. The other side must show its own on that
        // same frame.
        if (resultAt < 0 && endSide(false)->isResultShown()) {
            resultAt = t;
            EXPECT_TRUE(endSide(true)->isResultShown());
        }
    }
    // One frame at 60 a second is the tolerance; the tiny extra absorbs floating-point error.
    const double frame = 1.0 / 60;
    // The sizes must match before the loops below, or a missing number would go unnoticed.
    ASSERT_EQ(bottomAt.size(), static_cast<size_t>(c.bottom));
    ASSERT_EQ(topAt.size(), static_cast<size_t>(c.top));
    for (size_t i = 0; i < bottomAt.size(); ++i)
        EXPECT_NEAR(bottomAt[i], c.step * static_cast<double>(i + 1), frame + 1e-6) << i + 1;
    for (size_t i = 0; i < topAt.size(); ++i)
        EXPECT_NEAR(topAt[i], c.step * static_cast<double>(i + 1), frame + 1e-6) << i + 1;
    // If no result came, resultAt is still -1 and this fails.
    EXPECT_NEAR(resultAt, c.result, frame + 1e-6);
    EXPECT_EQ(endSide(false)->getShownScore(), c.bottom);
    EXPECT_EQ(endSide(true)->getShownScore(), c.top);
}

// The cases fit a step of 1.2 / (larger score + 1), never under 0.05, and a result 0.02 after that
// many steps. For 5 the step is 1.2 / 6 = 0.2 and the result 6 * 0.2 + 0.02 = 1.22; for 30 it is
// 31 * 0.05 + 0.02 = 1.57.
INSTANTIATE_TEST_SUITE_P(Scores, EndCountTest,
                         ::testing::Values(CountCase{5, 2, 0.2, 1.22},
                                           // 1.2 / 31 is too short a step: 0.05 it is.
                                           CountCase{30, 12, 0.05, 1.57},
                                           // A side with nothing to count shows 0 at once.
                                           CountCase{3, 0, 0.3, 1.22}),
                         [](const ::testing::TestParamInfo<CountCase>& named) {
                             // gtest needs unique names made of letters, digits and underscores,
                             // such as bottom5_top2.
                             return "bottom" + std::to_string(named.param.bottom) + "_top" +
                                    std::to_string(named.param.top);
                         });

// --- who stands where --------------------------------------------------------------------------

struct StagingCase {
    // Top first, the other way round from CountCase.
    int top, bottom;
    bool bottomWins;
};

class EndStagingTest : public EndScreenTest, public ::testing::WithParamInterface<StagingCase> {};

TEST_P(EndStagingTest, WinnerCheersLoserIsBooedAndTheButtonsRise) {
    const StagingCase c = GetParam();
    ASSERT_NE(openEndScreen(c.top, c.bottom), nullptr);
    // The winner is settled as soon as the screen opens, before any counting.
    EXPECT_EQ(endSide(false)->isWinner, c.bottomWins);
    EXPECT_EQ(endSide(true)->isWinner, !c.bottomWins);
    ASSERT_TRUE(stepUntilResult());
    stepSeconds(0.8);  // the holder has risen

    for (bool isTop : {false, true}) {
        SCOPED_TRACE(isTop ? "top" : "bottom");
        EndContainer* side = endSide(isTop);
        // Already checked against the case above, so it can decide what to expect below.
        const bool wins = side->isWinner;
        ASSERT_NE(side->getCat(), nullptr);
        EXPECT_EQ(side->getCat()->getFileName(),
                  wins ? "roles/anim_win.csb" : "roles/anim_lost.csb");
        EXPECT_EQ(side->getCat()->roleSide, isTop ? 1 : 0);
        EXPECT_EQ(side->isScheduled("EndContainer.throwSch"), !wins) << "rubbish for the loser";
        // A side may have no audience; then there is nothing to check.
        if (side->audience) {
            EXPECT_EQ(side->audience->getCurAnimName(), wins ? "win" : "lost");
            EXPECT_FALSE(side->audience->getIsPause());
        }
        EXPECT_FALSE(side->scoreBoard->isVisible());
        EXPECT_NEAR(side->getHolder()->getPositionY(), EndContainer::kHolderEndY, 0.5);
        // Both buttons near the player's own edge, one at each side.
        const Vec2 menu = side->convertToNodeSpace(buttonOf(isTop, 0));
        const Vec2 replay = side->convertToNodeSpace(buttonOf(isTop, 1));
        // Both points are in the side's own space, so the same numbers hold for either player,
        // whichever way the side is turned.
        EXPECT_NEAR(menu.y, 320, 0.5);
        EXPECT_NEAR(replay.y, 320, 0.5);
        EXPECT_NEAR(menu.x, winSize().width - 160, 0.5);
        EXPECT_NEAR(replay.x, 160, 0.5);
    }
}

INSTANTIATE_TEST_SUITE_P(Results, EndStagingTest,
                         ::testing::Values(StagingCase{2, 5, true}, StagingCase{5, 2, false},
                                           // Should equal scores ever arrive, player 1 wins.
                                           StagingCase{3, 3, true}),
                         [](const ::testing::TestParamInfo<StagingCase>& named) {
                             return "bottom" + std::to_string(named.param.bottom) + "_top" +
                                    std::to_string(named.param.top);
                         });

TEST_F(EndScreenTest, TheLoserGetsAboutTwoPiecesOfRubbishASecond) {
    // Top wins 5 to 1, so the bottom side is the one pelted.
    ASSERT_NE(openEndScreen(5, 1), nullptr);
    ASSERT_TRUE(stepUntilResult());
    EndContainer* loser = endSide(false);
    EndContainer* winner = endSide(true);
    // A piece counts on the frame it first flies; a new piece may reuse a gone one's address.
    std::set<eng::Node*> flying;
    size_t thrown = 0;
    bool winnerHit = false;
    const int seconds = 30;
    for (int frame = 0; frame < seconds * 60; ++frame) {
        step();
        std::set<eng::Node*> now;
        for (eng::Node* child : loser->getChildren())
            if (child->getLocalZOrder() == EndContainer::kRubbishZOrder) now.insert(child);
        // Compares with the previous frame alone, so a piece in flight for many frames is counted
        // once.
        for (eng::Node* piece : now)
            if (!flying.count(piece)) ++thrown;
        flying = now;
        for (eng::Node* child : winner->getChildren())
            winnerHit = winnerHit || child->getLocalZOrder() == EndContainer::kRubbishZOrder;
    }
    // Two a second for 30 seconds is 60 pieces; a third either way gives the limits 40 and 80.
    EXPECT_GT(thrown, 2u * seconds * 2 / 3);
    EXPECT_LT(thrown, 2u * seconds * 4 / 3);
    EXPECT_FALSE(winnerHit);
}

// Without any of the screen's own files the match is still recorded, the count still runs and
// the cats and buttons still come.
TEST_F(EndScreenTest, MissingEndFilesLeaveAPlainScreenThatStillWorks) {
    namespace fs = std::filesystem;
    test::TempDir root;
    const fs::path built = fs::path(builtResourceRoot()) / Global::kDataFolder;
    fs::create_directories(fs::path(root.path()) / Global::kDataFolder);
    for (const fs::directory_entry& entry : fs::directory_iterator(built))
        if (entry.path().filename() != "end")
            fs::create_symlink(entry.path(), fs::path(root.path()) / Global::kDataFolder /
                                                 entry.path().filename());
    // Both steps must come before the screen opens: the new root lacks the "end" folder, and the
    // cleared cache keeps animations loaded earlier from hiding that.
    eng::FileUtils::instance().setResourceRoot(root.path());
    eng::AnimationLoader::clearCache();

    ASSERT_NE(openEndScreen(1, 2), nullptr);
    EXPECT_EQ(global().matchHistory.size(), 1u);
    ASSERT_TRUE(stepUntilResult(3));
    EXPECT_EQ(endSide(false)->getShownScore(), 2);
    EXPECT_EQ(endSide(true)->getShownScore(), 1);
    EXPECT_EQ(global().matchEndCount, 1);
    stepSeconds(0.8);
    ASSERT_NE(endSide(false)->getCat(), nullptr);
    // buttonOf indexes the row without a check, so both buttons must exist before the tap.
    ASSERT_EQ(endSide(true)->getButtons()->getChildren().size(), 2u);
    tap(buttonOf(true, 0));
    EXPECT_TRUE(stepSecondsUntil([this] { return runningSceneName() == "main menu"; }, 1));
}

// --- leaving -----------------------------------------------------------------------------------

TEST_F(EndScreenTest, ReplayStartsTheSameGameAfreshThroughTheBlankScene) {
    // Level 1 and hockey's macro are values the replay has to carry over, while the 1 and 3 must
    // not survive.
    ASSERT_NE(openEndScreen(1, 3, 1, kHockeyMacro), nullptr);
    ASSERT_TRUE(stepUntilResult());
    stepSeconds(0.8);
    tap(buttonOf(true, 1));
    step();
    EXPECT_EQ(game(), nullptr) << "the blank scene comes first";
    ASSERT_TRUE(stepSecondsUntil([this] { return gameAs<TestGame>() != nullptr; }, 2));
    EXPECT_EQ(global().curGameMacro, kHockeyMacro);
    EXPECT_EQ(global().aiLevel, 1);
    EXPECT_EQ(topScore(), 0);
    EXPECT_EQ(bottomScore(), 0);
    EXPECT_EQ(timesOpened("main menu"), 0);
    // The one opening is from the first start of the match.
    EXPECT_EQ(timesOpened("start screen"), 1) << "a replay skips the start screen";
}

TEST_F(EndScreenTest, MainMenuButtonAndBackKeyLeaveForTheMenu) {
    // The second round opens a new match from the menu the first one ended in, so the calls below
    // are compared with counts taken before leaving.
    for (bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "back key" : "button");
        ASSERT_NE(openEndScreen(2, 4), nullptr);
        ASSERT_TRUE(stepUntilResult());
        stepSeconds(0.8);
        const int before = timesOpened("main menu");
        const size_t hides = std::count(bannerCalls().begin(), bannerCalls().end(), "hide");
        if (byKey) {
            keyRelease(eng::KeyCode::kBack);
        } else {
            tap(buttonOf(false, 0));
        }
        ASSERT_TRUE(stepSecondsUntil([this] { return runningSceneName() == "main menu"; }, 1));
        EXPECT_EQ(timesOpened("main menu"), before + 1);
        EXPECT_EQ(global().curGameMacro, -1);
        // Two more frames before checking that the end layer has left the running scene.
        step(2);
        EXPECT_EQ(endLayer(), nullptr);
        EXPECT_GT(std::count(bannerCalls().begin(), bannerCalls().end(), "hide"),
                  static_cast<long>(hides))
            << "leaving hides the banner";
    }
}

}  // namespace
