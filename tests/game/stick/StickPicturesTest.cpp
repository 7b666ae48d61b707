#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "Controls/CSNode.h"
#include "engine/director/Director.h"
#include "game/support/MatchFixture.h"
#include "game/support/PictureTest.h"
#include "game/support/RealScreensMatch.h"
#include "games/stick/StickBot.h"
#include "games/stick/StickContainer.h"
#include "games/stick/StickGame.h"
#include "persistence/ValueSystem.h"

namespace {

// A stick match drawn headless, kept in screenshots/ for a person to look at: each player's
// train, launcher and half of the barrier the right way up from their end.
class StickPictures : public PictureTest<> {};

// Before the first shot, with both launchers at the same place of their own side, the top
// half is the bottom half turned; only the cats' skins tell them apart.
TEST_F(StickPictures, TheTopHalfIsTheBottomHalfTurnedBeforeTheFirstShot) {
    startMatch(StickGame::kMacro);
    StickGame* stick = gameAs<StickGame>();
    ASSERT_NE(stick, nullptr);
    stepSeconds(2.5);
    screenshot("stick_train_rolls_in");
    ASSERT_TRUE(stepUntilBothReady());
    stepSeconds(2.2);  // the countdown has gone
    stick->launcherSpeed = 0;
    stick->speedInterval = 1e6f;
    for (StickContainer* side : {stick->bottomSide, stick->topSide})
        side->launcher->setPositionX(-200);
    step();
    const eng::Image picture = screenshot("stick_ready_to_fire");
    ASSERT_GT(picture.width, 0);
    const double turned = halvesDifference(picture, true);
    const double mirrored = halvesDifference(picture, false);
    EXPECT_LT(turned, 6) << "the top half is the bottom half turned";
    EXPECT_LT(turned * 2, mirrored) << "and not merely mirrored";
}

TEST_F(StickPictures, MidMatchWithRocketsAndABang) {
    std::srand(5);
    startMatch(StickGame::kMacro);
    StickGame* stick = gameAs<StickGame>();
    ASSERT_NE(stick, nullptr);
    ASSERT_TRUE(stepUntilBothReady());
    StickBot::attach(stick, false);
    StickBot::attach(stick, true);
    ASSERT_TRUE(stepSecondsUntil([this] { return topScore() + bottomScore() >= 2; }, 60));
    stepSeconds(0.1);
    screenshot("stick_bang");
    stepSeconds(1.0);
    screenshot("stick_mid_match");
}

TEST_F(StickPictures, StartScreenTutorial) {
    test::LogCapture log;
    openStartScreen(StickGame::kMacro);
    stepSeconds(4.5);
    screenshot("stick_start_tutorial");
    stepSeconds(0.4);
    screenshot("stick_start_tutorial_2");
    EXPECT_FALSE(log.contains("missing:"));
}

// A phone-shaped screen: the barrier's gaps stay where the rules put them, on the screen.
class StickTallPictures : public PictureTest<> {
protected:
    StickTallPictures() : PictureTest({1080, 2340}) {}
};

TEST_F(StickTallPictures, MidMatch) {
    std::srand(3);
    startMatch(StickGame::kMacro);
    StickGame* stick = gameAs<StickGame>();
    ASSERT_NE(stick, nullptr);
    ASSERT_TRUE(stepUntilBothReady());
    StickBot::attach(stick, false);
    StickBot::attach(stick, true);
    stepSeconds(5);
    screenshot("stick_tall_mid_match");
    const float w = winSize().width;
    EXPECT_GT(w / 2 - StickContainer::kGapSpacing - StickContainer::kGapHalfWidth, 0);
    EXPECT_LT(w / 2 + StickContainer::kGapSpacing + StickContainer::kGapHalfWidth, w);
}

// The real screens from the start screen to the end screen, the bots on every human side.
class StickAutoplay : public RealScreensMatch<>, public ::testing::WithParamInterface<int> {};

TEST_P(StickAutoplay, PlaysFromTheStartScreenToTheEndScreen) {
    const int aiLevel = GetParam();
    std::srand(9);
    global().singleMode = aiLevel >= 0;
    global().startGame(StickGame::kMacro, aiLevel, false);
    ASSERT_TRUE(stepSecondsUntil([&] { return onEndScreen(); }, 400));
    const int top = topScore(), bottom = bottomScore();
    EXPECT_EQ(std::max(top, bottom), StickGame::kLastScoreBeforeWin + 1);
    EXPECT_LT(std::min(top, bottom), StickGame::kLastScoreBeforeWin + 1);
    if (aiLevel < 0) {
        ASSERT_EQ(global().matchHistory.size(), 1u);
        EXPECT_EQ(global().matchHistory[0].bottomScore, bottom);
    } else {
        const size_t cup = static_cast<size_t>(1 + 16 * aiLevel + StickGame::kMacro);
        EXPECT_EQ(ValueSystem::GetInstance()->progressData[cup] != 0, bottom > top);
    }
    stepSeconds(4);
    EXPECT_EQ(eng::MissingAssets::count(), 0u) << missingAssets();
}

INSTANTIATE_TEST_SUITE_P(Levels, StickAutoplay, ::testing::Values(-1, 0, 1, 2), levelCaseName);

}  // namespace

namespace {

// The bridge is drawn in pieces: the deck over each arch, the arch's two sides and the rail of
// each span, and one solid picture for the two piers where spans meet. Laid on its own (the
// river left out) over a magenta card, at full and at half sheet density, no magenta may show
// through the rail, the deck, the piers or the stone beside the arches, across the seams
// included; it shows through the arches.
class StickBridgePieces : public PiecesOnCard {};

TEST_P(StickBridgePieces, MeetWithoutGaps) {
    startMatch(StickGame::kMacro);
    CSNode* bridge = CSNode::create("stick_bg_bridge.csb", "", false);
    ASSERT_NE(bridge, nullptr);
    ASSERT_NE(bridge->getRootNode(), nullptr);
    eng::Node* river = bridge->getRootNode()->getChildByName("river");
    ASSERT_NE(river, nullptr);
    river->setVisible(false);
    bridge->setPositionX(768);
    layOnCard(bridge);
    const eng::Image shot = screenshot("stick_bridge_pieces_" + std::to_string(GetParam()));
    ASSERT_FALSE(shot.isEmpty());
    EXPECT_EQ(magentaIn(shot, 0, 243, 1536, 255), 0) << "the rail";
    EXPECT_EQ(magentaIn(shot, 0, 184, 1536, 232), 0) << "the deck";
    for (float joint : {256.0f, 768.0f, 1280.0f}) {
        SCOPED_TRACE(joint);
        EXPECT_EQ(magentaIn(shot, joint - 80, 2, joint + 80, 180), 0) << "the piers";
        // Beside the arches' sides, across the line where they meet the deck over the arch.
        EXPECT_EQ(magentaIn(shot, joint - 100, 110, joint - 86, 150), 0) << "left of the joint";
        EXPECT_EQ(magentaIn(shot, joint + 86, 110, joint + 100, 150), 0) << "right of the joint";
    }
    EXPECT_GT(magentaIn(shot, 470, 40, 550, 120), 0) << "the arch";
}

INSTANTIATE_TEST_SUITE_P(Densities, StickBridgePieces, ::testing::Values(1536, 768),
                         [](const ::testing::TestParamInfo<int>& size) {
                             return "Wide" + std::to_string(size.param);
                         });

}  // namespace
