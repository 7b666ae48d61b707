#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Controls/CSNode.h"
#include "engine/director/Director.h"
#include "engine/render/LabelAtlas.h"
#include "engine/render/SpriteFrameCache.h"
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

// The far crest's pieces carry the sky behind their wave, painted as the game's gradient has
// it there, and the gradient is drawn only above them: the sky runs on across the crest's top
// (540) without a step, at full and at half sheet density.
TEST_F(MarinePictures, TheSkyRunsOnAcrossTheFarCrestsTop) {
    std::srand(3);
    for (float pixelsPerUnit : {0.0f, 0.5f}) {
        SCOPED_TRACE(pixelsPerUnit);
        eng::SpriteFrameCache::getInstance().setScreenPixelsPerUnit(pixelsPerUnit);
        startMatch(MarineGame::kMacro);
        ASSERT_TRUE(stepUntilBothReady());
        const eng::Image picture = screenshot("marine_crest_top");
        eng::SpriteFrameCache::getInstance().setScreenPixelsPerUnit(0);
        ASSERT_GT(picture.width, 0);
        // Right of the ship, above the submarines' rows: sky only.
        const float scale = static_cast<float>(picture.width) / winSize().width;
        auto at = [&](float x, float y) {
            return picture.pixelAt(static_cast<int>(x * scale),
                                   picture.height - 1 - static_cast<int>(y * scale));
        };
        for (float x : {0.7f * winSize().width, 0.9f * winSize().width}) {
            SCOPED_TRACE(x);
            const eng::Color4B painted = at(x, 534), drawn = at(x, 548);
            EXPECT_NEAR(painted.r, drawn.r, 2);
            EXPECT_NEAR(painted.g, drawn.g, 2);
            EXPECT_NEAR(painted.b, drawn.b, 2);
        }
    }
}

// The fronds of seaweed stand in front of the solid sea floor, with a tuft of the floor's top
// laid over each foot: the sand (or the rock) still hides where a frond grows out of it, so
// just above each frond's foot one sees sand, not the frond's green.
TEST_F(MarinePictures, TheSeaFloorHidesTheFrondsFeet) {
    startMatch(MarineGame::kMacro);
    MarineGame* marine = gameAs<MarineGame>();
    ASSERT_NE(marine, nullptr);
    ASSERT_TRUE(stepUntilBothReady());
    const eng::Image picture = screenshot("marine_fronds_feet");
    ASSERT_GT(picture.width, 0);
    const CSNode* seabed = nullptr;
    for (eng::Node* child : marine->bottomSide->getChildren())
        if (auto* file = dynamic_cast<CSNode*>(child);
            file && file->getFileName() == "marine_bg.csb")
            seabed = file;
    ASSERT_TRUE(seabed && seabed->getRootNode());
    const float scale = static_cast<float>(picture.width) / winSize().width;
    int feet = 0;
    for (const eng::Node* child : seabed->getRootNode()->getChildren()) {
        if (child->getName().rfind("weed", 0) != 0) continue;
        SCOPED_TRACE(child->getName());
        // 8 above the foot, the frond's middle line: inside the floor wherever a frond stands.
        const eng::Vec2 at =
            child->getParent()->convertToWorldSpace(child->getPosition()) + eng::Vec2{0, 8};
        if (at.x < 0 || at.x >= winSize().width) continue;
        const eng::Color4B seen = picture.pixelAt(
            static_cast<int>(at.x * scale), picture.height - 1 - static_cast<int>(at.y * scale));
        EXPECT_LT(seen.g - seen.r, 40) << "green at " << at.x;
        ++feet;
    }
    EXPECT_GE(feet, 4);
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
