// Whole race matches from the real start screen to the real end screen, played by the bots
// through the same touch path as a finger.
#include <gtest/gtest.h>

#include <cstdlib>

#include "game/support/MatchFixture.h"
#include "game/support/RealScreensMatch.h"
#include "games/race/RaceContainer.h"
#include "games/race/RaceGame.h"
#include "persistence/ValueSystem.h"

namespace {

class RaceAutoplay : public RealScreensMatch<>, public ::testing::WithParamInterface<int> {};

TEST_P(RaceAutoplay, PlaysFromTheStartScreenToTheEndScreen) {
    const int aiLevel = GetParam();
    std::srand(5);
    global().singleMode = aiLevel >= 0;
    global().startGame(RaceGame::kMacro, aiLevel, false);
    // Watches the crashes on the way: the match is over only once the end rule holds.
    bool bottomCrashed = false, topCrashed = false;
    ASSERT_TRUE(stepSecondsUntil(
        [&] {
            if (auto* race = gameAs<RaceGame>()) {
                bottomCrashed = race->bottomSide->crashed;
                topCrashed = race->topSide->crashed;
            }
            return onEndScreen();
        },
        900));
    EXPECT_TRUE(bottomCrashed);
    if (aiLevel < 0) {
        EXPECT_TRUE(topCrashed);
    }
    const int top = topScore(), bottom = bottomScore();
    EXPECT_NE(top, bottom) << "a drawn match replays instead";
    if (aiLevel < 0) {
        ASSERT_EQ(global().matchHistory.size(), 1u);
        EXPECT_EQ(global().matchHistory[0].topScore, top);
        EXPECT_EQ(global().matchHistory[0].bottomScore, bottom);
    } else {
        const size_t cup = static_cast<size_t>(1 + 16 * aiLevel + RaceGame::kMacro);
        EXPECT_EQ(ValueSystem::GetInstance()->progressData[cup] != 0, bottom > top);
    }
    stepSeconds(4);
    EXPECT_EQ(eng::MissingAssets::count(), 0u) << missingAssets();
}

INSTANTIATE_TEST_SUITE_P(Levels, RaceAutoplay, ::testing::Values(-1, 0, 1, 2), levelCaseName);

}  // namespace
