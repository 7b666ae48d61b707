#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Controls/CSNode.h"
#include "engine/director/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "game/support/MatchFixture.h"
#include "game/support/PictureTest.h"
#include "game/support/RealScreensMatch.h"
#include "games/rocket/RocketBot.h"
#include "games/rocket/RocketContainer.h"
#include "games/rocket/RocketGame.h"
#include "persistence/ValueSystem.h"

namespace {

// A rocket match drawn headless, kept in screenshots/ for a person to look at: each player's
// ship, target and panel the right way up from their end.
class RocketPictures : public PictureTest<> {};

// As the countdown runs, before the first rockets show, the top half is the bottom half
// turned; only the cats' skins and the scattered wind streaks tell them apart.
TEST_F(RocketPictures, TheTopHalfIsTheBottomHalfTurnedAtTheCountdown) {
    startMatch(RocketGame::kMacro);
    RocketGame* rocket = gameAs<RocketGame>();
    ASSERT_NE(rocket, nullptr);
    stepSeconds(1);
    screenshot("rocket_ships_sail_in");
    stepSeconds(1.9);
    ASSERT_FALSE(rocket->bottomSide->isReady);
    const eng::Image picture = screenshot("rocket_countdown");
    ASSERT_GT(picture.width, 0);
    const double turned = halvesDifference(picture, true);
    const double mirrored = halvesDifference(picture, false);
    EXPECT_LT(turned, 12) << "the top half is the bottom half turned";
    EXPECT_LT(turned * 2, mirrored) << "and not merely mirrored";
}

TEST_F(RocketPictures, MidMatchWithRocketsAndABang) {
    std::srand(5);
    startMatch(RocketGame::kMacro);
    RocketGame* rocket = gameAs<RocketGame>();
    ASSERT_NE(rocket, nullptr);
    ASSERT_TRUE(stepUntilBothReady());
    RocketBot::attach(rocket, false);
    RocketBot::attach(rocket, true);
    ASSERT_TRUE(stepSecondsUntil([this] { return topScore() + bottomScore() >= 2; }, 60));
    stepSeconds(0.1);
    screenshot("rocket_bang");
    stepSeconds(1.0);
    screenshot("rocket_mid_match");
}

TEST_F(RocketPictures, StartScreenTutorial) {
    test::LogCapture log;
    openStartScreen(RocketGame::kMacro);
    stepSeconds(4.5);
    screenshot("rocket_start_tutorial");
    stepSeconds(0.4);
    screenshot("rocket_start_tutorial_2");
    EXPECT_FALSE(log.contains("missing:"));
}

// A phone-shaped screen: both panels and their buttons stay on the screen.
class RocketTallPictures : public PictureTest<> {
protected:
    RocketTallPictures() : PictureTest({1080, 2340}) {}
};

TEST_F(RocketTallPictures, MidMatch) {
    std::srand(3);
    startMatch(RocketGame::kMacro);
    RocketGame* rocket = gameAs<RocketGame>();
    ASSERT_NE(rocket, nullptr);
    ASSERT_TRUE(stepUntilBothReady());
    RocketBot::attach(rocket, false);
    RocketBot::attach(rocket, true);
    stepSeconds(5);
    screenshot("rocket_tall_mid_match");
    const float w = winSize().width;
    for (const RocketContainer* side : {rocket->bottomSide, rocket->topSide}) {
        EXPECT_GT(std::min(side->changeButtonInWindow().x, side->launchButtonInWindow().x), 100);
        EXPECT_LT(std::max(side->changeButtonInWindow().x, side->launchButtonInWindow().x),
                  w - 100);
    }
}

// The real screens from the start screen to the end screen, the bots on every human side.
class RocketAutoplay : public RealScreensMatch<>, public ::testing::WithParamInterface<int> {};

TEST_P(RocketAutoplay, PlaysFromTheStartScreenToTheEndScreen) {
    const int aiLevel = GetParam();
    std::srand(9);
    global().singleMode = aiLevel >= 0;
    global().startGame(RocketGame::kMacro, aiLevel, false);
    ASSERT_TRUE(stepSecondsUntil([&] { return onEndScreen(); }, 400));
    const int top = topScore(), bottom = bottomScore();
    EXPECT_EQ(std::max(top, bottom), RocketGame::kLastScoreBeforeWin + 1);
    EXPECT_LT(std::min(top, bottom), RocketGame::kLastScoreBeforeWin + 1);
    if (aiLevel < 0) {
        ASSERT_EQ(global().matchHistory.size(), 1u);
        EXPECT_EQ(global().matchHistory[0].bottomScore, bottom);
    } else {
        const size_t cup = static_cast<size_t>(1 + 16 * aiLevel + RocketGame::kMacro);
        EXPECT_EQ(ValueSystem::GetInstance()->progressData[cup] != 0, bottom > top);
    }
    stepSeconds(4);
    EXPECT_EQ(eng::MissingAssets::count(), 0u) << missingAssets();
}

INSTANTIATE_TEST_SUITE_P(Levels, RocketAutoplay, ::testing::Values(-1, 0, 1, 2), levelCaseName);

}  // namespace

namespace {

// The sea is drawn in pieces (columns under the panels, the blue above them, the crest).
// Laid on its own over a magenta card, at full and at half sheet density, no magenta may
// show through its solid blue, across the seams included.
class RocketSeaPieces : public PiecesOnCard {};

TEST_P(RocketSeaPieces, MeetWithoutGaps) {
    startMatch(RocketGame::kMacro);
    CSNode* sea = CSNode::create("rocket_bg_sea.csb", "", false);
    ASSERT_NE(sea, nullptr);
    layOnCard(sea);
    const eng::Image shot = screenshot("rocket_sea_pieces_" + std::to_string(GetParam()));
    ASSERT_FALSE(shot.isEmpty());
    // Deep blue from the player's edge up into the crest.
    EXPECT_EQ(magentaIn(shot, 0, 0, 1536, 550), 0);
    EXPECT_GT(magentaIn(shot, 0, 700, 1536, 800), 0);  // the card shows above
}

INSTANTIATE_TEST_SUITE_P(Densities, RocketSeaPieces, ::testing::Values(1536, 768),
                         [](const ::testing::TestParamInfo<int>& size) {
                             return "Wide" + std::to_string(size.param);
                         });

}  // namespace
