// Whole baseball matches from the real start screen to the real end screen, played by the bots
// through the same touch path as a finger.
#include <gtest/gtest.h>

#include <cstdlib>

#include "game/support/MatchFixture.h"
#include "game/support/RealScreensMatch.h"
#include "games/baseball/BaseballGame.h"
#include "persistence/ValueSystem.h"

namespace {

// The parameter is the computer's level, with -1 for a match of two players.
class BaseballAutoplay : public RealScreensMatch<>, public ::testing::WithParamInterface<int> {};

TEST_P(BaseballAutoplay, PlaysFromTheStartScreenToTheEndScreen) {
    const int aiLevel = GetParam();
    // A fixed seed makes whatever is drawn from std::rand repeat from run to run.
    std::srand(7);
    global().singleMode = aiLevel >= 0;
    global().startGame(BaseballGame::kMacro, aiLevel, false);
    ASSERT_TRUE(stepSecondsUntil([&] { return onEndScreen(); }, 900));
    const int top = topScore(), bottom = bottomScore();
    EXPECT_EQ(std::max(top, bottom), BaseballGame::kWinAbove + 1) << "the first past 4 ends it";
    EXPECT_LE(std::min(top, bottom), BaseballGame::kWinAbove);
    if (aiLevel < 0) {
        ASSERT_EQ(global().matchHistory.size(), 1u);
        EXPECT_EQ(global().matchHistory[0].topScore, top);
        EXPECT_EQ(global().matchHistory[0].bottomScore, bottom);
    } else {
        // Each level has 16 slots, with slot 0 left out: level 2 starts at 33, to which the game's
        // number is added. The slot must be set exactly when the bottom player won.
        const size_t cup = static_cast<size_t>(1 + 16 * aiLevel + BaseballGame::kMacro);
        EXPECT_EQ(ValueSystem::GetInstance()->progressData[cup] != 0, bottom > top);
    }
    // Gives the end screen time to open, so files it asks for late are counted too.
    stepSeconds(4);
    EXPECT_EQ(eng::MissingAssets::count(), 0u) << missingAssets();
}

INSTANTIATE_TEST_SUITE_P(Levels, BaseballAutoplay, ::testing::Values(-1, 0, 1, 2), levelCaseName);

}  // namespace
