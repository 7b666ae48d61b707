#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/Autoplay.h"
#include "core/ScreenFactory.h"
#include "engine/director/Director.h"
#include "game/support/MatchFixture.h"
#include "games/rocket/RocketBot.h"
#include "games/rocket/RocketContainer.h"
#include "games/rocket/RocketGame.h"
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

// A rocket match drawn headless, kept in screenshots/ for a person to look at: each player's
// ship, target and panel the right way up from their end.
class RocketPictures : public MatchTest {
protected:
    void SetUp() override {
        MatchTest::SetUp();
        if (!canDraw()) GTEST_SKIP() << "no headless GL ES 2 context";
    }
};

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
    screens::setBuilder(screens::Screen::Start, {});
    test::LogCapture log;
    global().startGame(RocketGame::kMacro, -1, false);
    step();
    stepSeconds(4.5);
    screenshot("rocket_start_tutorial");
    stepSeconds(0.4);
    screenshot("rocket_start_tutorial_2");
    EXPECT_FALSE(log.contains("missing:"));
}

// A phone-shaped screen: both panels and their buttons stay on the screen.
class RocketTallPictures : public MatchTest {
protected:
    RocketTallPictures() : MatchTest({1080, 2340}) {}
    void SetUp() override {
        MatchTest::SetUp();
        if (!canDraw()) GTEST_SKIP() << "no headless GL ES 2 context";
    }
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
class RocketAutoplay : public MatchTest, public ::testing::WithParamInterface<int> {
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
    std::string missing;
    for (const std::string& entry : eng::MissingAssets::entries())
        missing += entry + "; ";
    EXPECT_EQ(eng::MissingAssets::count(), 0u) << missing;
}

INSTANTIATE_TEST_SUITE_P(Levels, RocketAutoplay, ::testing::Values(-1, 0, 1, 2),
                         [](const ::testing::TestParamInfo<int>& param) {
                             return param.param < 0 ? std::string("two_players")
                                                    : "ai_" + std::to_string(param.param);
                         });

}  // namespace
