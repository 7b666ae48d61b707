#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/director/Director.h"
#include "engine/render/LabelAtlas.h"
#include "game/support/MatchFixture.h"
#include "game/support/PictureTest.h"
#include "game/support/RealScreensMatch.h"
#include "games/marine/MarineBot.h"
#include "games/marine/MarineContainer.h"
#include "games/marine/MarineGame.h"
#include "persistence/ValueSystem.h"

namespace {

// A marine match drawn headless, kept in screenshots/ for a person to look at: each player's
// ship, sea and submarines the right way up from their end.
class MarinePictures : public PictureTest<> {};

// As the countdown runs, before the first submarines come, the top half is the bottom half
// turned; only the cats' skins and the rising bubbles tell them apart.
TEST_F(MarinePictures, TheTopHalfIsTheBottomHalfTurnedAtTheCountdown) {
    startMatch(MarineGame::kMacro);
    MarineGame* marine = gameAs<MarineGame>();
    ASSERT_NE(marine, nullptr);
    stepSeconds(1.5);
    screenshot("marine_ships_sail_in");
    stepSeconds(2.9);
    ASSERT_FALSE(marine->bottomSide->isReady);
    const eng::Image picture = screenshot("marine_countdown");
    ASSERT_GT(picture.width, 0);
    const double turned = halvesDifference(picture, true);
    const double mirrored = halvesDifference(picture, false);
    EXPECT_LT(turned, 12) << "the top half is the bottom half turned";
    EXPECT_LT(turned * 2, mirrored) << "and not merely mirrored";
}

TEST_F(MarinePictures, MidMatchWithRocketsAndABang) {
    std::srand(5);
    startMatch(MarineGame::kMacro);
    MarineGame* marine = gameAs<MarineGame>();
    ASSERT_NE(marine, nullptr);
    ASSERT_TRUE(stepUntilBothReady());
    MarineBot::attach(marine, false);
    MarineBot::attach(marine, true);
    ASSERT_TRUE(stepSecondsUntil([this] { return topScore() + bottomScore() >= 2; }, 60));
    stepSeconds(0.1);
    screenshot("marine_bang");
    stepSeconds(1.0);
    screenshot("marine_mid_match");
}

TEST_F(MarinePictures, StartScreenTutorial) {
    test::LogCapture log;
    openStartScreen(MarineGame::kMacro);
    stepSeconds(4.5);
    screenshot("marine_start_tutorial");
    stepSeconds(0.4);
    screenshot("marine_start_tutorial_2");
    EXPECT_FALSE(log.contains("missing:"));
}

// A phone-shaped screen: the ships and the score panels stay on the screen.
class MarineTallPictures : public PictureTest<> {
protected:
    MarineTallPictures() : PictureTest({1080, 2340}) {}
};

TEST_F(MarineTallPictures, MidMatch) {
    std::srand(3);
    startMatch(MarineGame::kMacro);
    MarineGame* marine = gameAs<MarineGame>();
    ASSERT_NE(marine, nullptr);
    ASSERT_TRUE(stepUntilBothReady());
    MarineBot::attach(marine, false);
    MarineBot::attach(marine, true);
    stepSeconds(5);
    screenshot("marine_tall_mid_match");
    const float w = winSize().width;
    for (const MarineContainer* side : {marine->bottomSide, marine->topSide}) {
        const eng::Vec2 score =
            side->scoreLabel->getParent()->convertToWorldSpace(side->scoreLabel->getPosition());
        EXPECT_GT(score.x, 0);
        EXPECT_LT(score.x, w);
    }
}

// The real screens from the start screen to the end screen, the bots on every human side.
class MarineAutoplay : public RealScreensMatch<>, public ::testing::WithParamInterface<int> {};

TEST_P(MarineAutoplay, PlaysFromTheStartScreenToTheEndScreen) {
    const int aiLevel = GetParam();
    std::srand(9);
    global().singleMode = aiLevel >= 0;
    global().startGame(MarineGame::kMacro, aiLevel, false);
    ASSERT_TRUE(stepSecondsUntil([&] { return onEndScreen(); }, 400));
    const int top = topScore(), bottom = bottomScore();
    EXPECT_EQ(std::max(top, bottom), MarineGame::kLastScoreBeforeWin + 1);
    EXPECT_LT(std::min(top, bottom), MarineGame::kLastScoreBeforeWin + 1);
    if (aiLevel < 0) {
        ASSERT_EQ(global().matchHistory.size(), 1u);
        EXPECT_EQ(global().matchHistory[0].bottomScore, bottom);
    } else {
        const size_t cup = static_cast<size_t>(1 + 16 * aiLevel + MarineGame::kMacro);
        EXPECT_EQ(ValueSystem::GetInstance()->progressData[cup] != 0, bottom > top);
    }
    stepSeconds(4);
    EXPECT_EQ(eng::MissingAssets::count(), 0u) << missingAssets();
}

INSTANTIATE_TEST_SUITE_P(Levels, MarineAutoplay, ::testing::Values(-1, 0, 1, 2), levelCaseName);

}  // namespace
