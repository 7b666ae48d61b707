#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>

#include "Controls/CSNode.h"
#include "engine/render/Sprite.h"
#include "game/support/MatchFixture.h"
#include "game/support/PictureTest.h"
#include "games/platform/PlatformBot.h"
#include "games/platform/PlatformContainer.h"
#include "games/platform/PlatformGame.h"

namespace {

// A platform match drawn headless, kept in screenshots/ for a person to look at, and the
// colours checked as players who cannot tell red from green see them.
class PlatformPictures : public PictureTest<> {
protected:
    explicit PlatformPictures(eng::Size screen = {1536, 2048}) : PictureTest(screen) {}
    void playAndShoot(const std::string& prefix) {
        std::srand(9);
        startMatch(PlatformGame::kMacro);
        PlatformGame* game = gameAs<PlatformGame>();
        ASSERT_NE(game, nullptr);
        stepSeconds(1.2);
        screenshot(prefix + "_platforms_rising");
        ASSERT_TRUE(stepUntilBothReady());
        PlatformBot::attach(game, false);
        PlatformBot::attach(game, true);
        stepSeconds(2.5);
        screenshot(prefix + "_running");
        ASSERT_TRUE(stepSecondsUntil([this] { return topScore() + bottomScore() >= 2; }, 90));
        stepSeconds(0.6);
        screenshot(prefix + "_two_runs_in");
    }
    // A window point's colour in the picture (rows top down, maybe fewer pixels than points).
    eng::Color4B at(const eng::Image& image, eng::Vec2 p) {
        const float scale = static_cast<float>(image.width) / winSize().width;
        return image.pixelAt(static_cast<int>(p.x * scale),
                             image.height - 1 - static_cast<int>(p.y * scale));
    }
};

// sRGB -> linear -> a dichromat's view (Machado, Oliveira and Fernandes 2009, full
// severity) -> CIELAB, and the distance there (1 is about the least one sees; over 10 one
// tells the two apart at a glance).
struct Lab {
    double l, a, b;
};
double linear(int c) {
    const double v = c / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}
using Matrix = std::array<std::array<double, 3>, 3>;
constexpr Matrix kNormal{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
constexpr Matrix kProtanopia{{{0.152286, 1.052583, -0.204868},
                              {0.114503, 0.786281, 0.099216},
                              {-0.003882, -0.048116, 1.051998}}};
constexpr Matrix kDeuteranopia{{{0.367322, 0.860646, -0.227968},
                                {0.280085, 0.672501, 0.047413},
                                {-0.011820, 0.042940, 0.968881}}};
Lab seenBy(const Matrix& m, const eng::Color4B& c) {
    const double in[3] = {linear(c.r), linear(c.g), linear(c.b)};
    double rgb[3];
    for (int i = 0; i < 3; ++i)
        rgb[i] = std::clamp(m[i][0] * in[0] + m[i][1] * in[1] + m[i][2] * in[2], 0.0, 1.0);
    const double x = (0.4124 * rgb[0] + 0.3576 * rgb[1] + 0.1805 * rgb[2]) / 0.95047;
    const double y = 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2];
    const double z = (0.0193 * rgb[0] + 0.1192 * rgb[1] + 0.9505 * rgb[2]) / 1.08883;
    auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}
double apart(const Lab& p, const Lab& q) {
    return std::sqrt((p.l - q.l) * (p.l - q.l) + (p.a - q.a) * (p.a - q.a) +
                     (p.b - q.b) * (p.b - q.b));
}

TEST_F(PlatformPictures, TheThreeColoursStayApartForRedGreenColourBlindPlayers) {
    startMatch(PlatformGame::kMacro);
    PlatformGame* game = gameAs<PlatformGame>();
    ASSERT_NE(game, nullptr);
    // One platform of each colour in view.
    game->colourRows[0][0] = 1;
    game->colourRows[0][1] = 2;
    game->colourRows[0][2] = 3;
    game->bottomSide->startRound();
    ASSERT_TRUE(stepUntilBothReady());
    stepSeconds(2.2);  // the countdown has gone
    const eng::Image picture = screenshot("platform_colours");
    ASSERT_GT(picture.width, 0);
    std::array<eng::Color4B, 3> plates{}, buttons{};
    for (int k = 0; k < 3; ++k) {
        const eng::Node* holder =
            game->bottomSide->platforms[static_cast<size_t>(k)]->getRootNode()->getChildByTag(
                PlatformContainer::kPlateHolderTag);
        plates[static_cast<size_t>(k)] = at(picture, holder->convertToWorldSpace({-70, 0}));
        const eng::Sprite* button = game->bottomSide->buttons[static_cast<size_t>(k)];
        buttons[static_cast<size_t>(k)] =
            at(picture, button->convertToWorldSpace({25, button->getContentSize().height / 2}));
        SCOPED_TRACE(k);
        // What is drawn is the colour of its value.
        const eng::Color4B want = PlatformGame::colourOf(k + 1);
        EXPECT_NEAR(plates[static_cast<size_t>(k)].r, want.r, 12);
        EXPECT_NEAR(plates[static_cast<size_t>(k)].g, want.g, 12);
        EXPECT_NEAR(buttons[static_cast<size_t>(k)].g, want.g, 12);
    }
    struct Vision {
        const char* name;
        const Matrix* matrix;
    };
    for (const Vision& v : {Vision{"normal", &kNormal}, Vision{"protanopia", &kProtanopia},
                            Vision{"deuteranopia", &kDeuteranopia}})
        for (const auto* drawn : {&plates, &buttons})
            for (int i = 0; i < 3; ++i)
                for (int j = i + 1; j < 3; ++j) {
                    SCOPED_TRACE(std::string(v.name) + " " + std::to_string(i + 1) + " vs " +
                                 std::to_string(j + 1));
                    EXPECT_GT(apart(seenBy(*v.matrix, (*drawn)[static_cast<size_t>(i)]),
                                    seenBy(*v.matrix, (*drawn)[static_cast<size_t>(j)])),
                              10);
                }
}

// The band behind the buttons and the clouds are drawn into pictures as what they would make
// over what lies behind them: the band as black at 80 of 255 over the meadow, the clouds as a
// white at 0.85 over the sky. So the meadow just inside the band is the meadow just above it
// at 175 of 255, and a cloud's middle that white over the sky colour the game sets.
TEST_F(PlatformPictures, TheBandShadesTheMeadowAndTheCloudsAreWhiteOverTheSky) {
    startMatch(PlatformGame::kMacro);
    PlatformGame* game = gameAs<PlatformGame>();
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(stepUntilBothReady());
    stepSeconds(2.2);  // the zoom and the countdown have gone
    const eng::Image picture = screenshot("platform_band_and_clouds");
    ASSERT_GT(picture.width, 0);
    auto near = [](const eng::Color4B& got, double r, double g, double b) {
        EXPECT_NEAR(got.r, r, 2);
        EXPECT_NEAR(got.g, g, 2);
        EXPECT_NEAR(got.b, b, 2);
    };
    // Between the first two buttons, where no post stands before the run.
    const eng::Color4B meadow = at(picture, {512, 148});
    {
        SCOPED_TRACE("band");
        const double kept = (255.0 - 80) / 255;
        near(at(picture, {512, 120}), meadow.r * kept, meadow.g * kept, meadow.b * kept);
    }
    const eng::Node* cloud = nullptr;
    for (eng::Node* piece : game->bottomSide->cloudLayer->getChildren()) {
        auto* strip = dynamic_cast<CSNode*>(piece);
        const eng::Node* first = strip && strip->getRootNode()
                                     ? strip->getRootNode()->getChildByName("cloud_1")
                                     : nullptr;
        if (!first) continue;
        const eng::Vec2 middle = first->convertToWorldSpace({250, 680});
        if (middle.x > 0 && middle.x < winSize().width) cloud = first;
    }
    ASSERT_NE(cloud, nullptr);
    SCOPED_TRACE("cloud");
    const eng::Color4B sky = PlatformGame::kSky;
    auto overSky = [](int c) { return 0.85 * 255 + 0.15 * c; };
    near(at(picture, cloud->convertToWorldSpace({250, 680})), overSky(sky.r), overSky(sky.g),
         overSky(sky.b));
}

TEST_F(PlatformPictures, AMatchAtItsMainMoments) {
    playAndShoot("platform");
}

class PlatformTallPictures : public PlatformPictures {
protected:
    PlatformTallPictures() : PlatformPictures({1080, 2340}) {}
};

TEST_F(PlatformTallPictures, AMatchOnATallPhone) {
    playAndShoot("platform_tall");
}

TEST_F(PlatformPictures, StartScreenTutorial) {
    test::LogCapture log;
    openStartScreen(PlatformGame::kMacro);
    stepSeconds(5);
    screenshot("platform_start_tutorial");
    EXPECT_FALSE(log.contains("missing: animation tuto/tuto_platform.csb"));
    EXPECT_FALSE(log.contains("missing: frame platform_"));
}

}  // namespace
