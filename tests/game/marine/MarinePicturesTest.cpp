#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/Autoplay.h"
#include "core/ScreenFactory.h"
#include "engine/director/Director.h"
#include "engine/render/LabelAtlas.h"
#include "game/support/MatchFixture.h"
#include "games/marine/MarineBot.h"
#include "games/marine/MarineContainer.h"
#include "games/marine/MarineGame.h"
#include "match/EndLayer.h"
#include "persistence/ValueSystem.h"

namespace {

// Mean difference per channel (0..255) between the lower half and the upper half, the upper
// one turned by 180 degrees (turned) or only mirrored top to bottom (not turned).
double halvesDifference(const eng::Image& image, bool turned) {
    double sum = 0;
    long n = 0;
    for (int y = image.height / 2 + 8; y < image.height; y += 3)
        for (int x = 0; x < image.width; x += 3) {
            const eng::Color4B a = image.pixelAt(x, y);
            const int ox = turned ? image.width - 1 - x : x;
            const eng::Color4B b = image.pixelAt(ox, image.height - 1 - y);
            sum += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
            n += 3;
        }
    return n ? sum / static_cast<double>(n) : 0;
}

// A marine match drawn headless, kept in screenshots/ for a person to look at: each player's
// ship, sea and submarines the right way up from their end.
class MarinePictures : public MatchTest {
protected:
    void SetUp() override {
        MatchTest::SetUp();
        if (!canDraw()) GTEST_SKIP() << "no headless GL ES 2 context";
    }
};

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
    screens::setBuilder(screens::Screen::Start, {});
    test::LogCapture log;
    global().startGame(MarineGame::kMacro, -1, false);
    step();
    stepSeconds(4.5);
    screenshot("marine_start_tutorial");
    stepSeconds(0.4);
    screenshot("marine_start_tutorial_2");
    EXPECT_FALSE(log.contains("missing:"));
}

// A phone-shaped screen: the ships and the score panels stay on the screen.
class MarineTallPictures : public MatchTest {
protected:
    MarineTallPictures() : MatchTest({1080, 2340}) {}
    void SetUp() override {
        MatchTest::SetUp();
        if (!canDraw()) GTEST_SKIP() << "no headless GL ES 2 context";
    }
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
class MarineAutoplay : public MatchTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        MatchTest::SetUp();
        screens::resetBuilders();
        autoplay::enable();
    }
    void TearDown() override {
        autoplay::disable();
        MatchTest::TearDown();
    }
    bool onEndScreen() const {
        eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
        if (!scene) return false;
        for (eng::Node* child : scene->getChildren())
            if (dynamic_cast<EndLayer*>(child)) return true;
        return false;
    }
};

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
    std::string missing;
    for (const std::string& entry : eng::MissingAssets::entries())
        missing += entry + "; ";
    EXPECT_EQ(eng::MissingAssets::count(), 0u) << missing;
}

INSTANTIATE_TEST_SUITE_P(Levels, MarineAutoplay, ::testing::Values(-1, 0, 1, 2),
                         [](const ::testing::TestParamInfo<int>& param) {
                             return param.param < 0 ? std::string("two_players")
                                                    : "ai_" + std::to_string(param.param);
                         });

}  // namespace
