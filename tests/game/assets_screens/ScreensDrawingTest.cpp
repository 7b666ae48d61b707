// The start and end screens' files drawn headless as the screens place them, on a 9:16 and a
// 3:4 screen, both sides, both languages. The checks look for what a player must see where
// they must see it; PAW_RENDER_DUMP=folder keeps the frames for looking at them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "ScreensFixture.h"
#include "ScreensStage.h"
#include "engine/render/Image.h"
#include "engine/render/OffscreenCanvas.h"

using eng::Color4B;
using eng::Vec2;

namespace {

using ColourTest = std::function<bool(Color4B)>;
const ColourTest kTickGreen = [](Color4B c) { return c.g > 180 && c.r < 120 && c.b < 140; };
const ColourTest kFlameYellow = [](Color4B c) { return c.r > 240 && c.g > 190 && c.b < 120; };
const ColourTest kQuestionBlue = [](Color4B c) { return c.b > 190 && c.r < 80 && c.g > 90; };
const ColourTest kTextYellow = [](Color4B c) { return c.r > 230 && c.g > 210 && c.b < 120; };
const ColourTest kPosterCream = [](Color4B c) { return c.r > 240 && c.g > 220 && c.b > 190; };
const ColourTest kDigit = [](Color4B c) { return c.r > 230 && c.g > 190; };
const ColourTest kCrownGold = [](Color4B c) { return c.r > 230 && c.g > 170 && c.b < 110; };
const ColourTest kCloudGrey = [](Color4B c) {
    return c.b > c.r + 10 && c.b > 120 && c.b < 200 && c.r > 90 && c.g > 100;
};
const ColourTest kRibbonRed = [](Color4B c) { return c.r > 200 && c.g < 90 && c.b < 110; };
const ColourTest kAnyLight = [](Color4B c) { return c.r + c.g + c.b > 30; };

class ScreensDrawing : public ScreensTest, public ::testing::WithParamInterface<int> {
protected:
    ScreensDrawing() : ScreensTest({static_cast<float>(GetParam()), 2048}) {}

    void SetUp() override {
        ScreensTest::SetUp();
        if (IsSkipped()) return;
        canvas_ = eng::OffscreenCanvas::create(GetParam() / 2, 1024);
        if (!canvas_) GTEST_SKIP() << "no headless GL ES 2 context";
        window_ = winSize();
    }
    void TearDown() override {
        ScreensTest::TearDown();
        canvas_.reset();
    }

    // Steps on to `seconds` after the clock was last restarted and draws.
    eng::Image frameAt(double seconds, const std::string& name) {
        stepSeconds(seconds - elapsed_);
        elapsed_ = seconds;
        eng::Image image = canvas_->draw(scene(), window_, {0, 0, 0, 1});
        if (const char* dump = std::getenv("PAW_RENDER_DUMP")) {
            char at[16];
            std::snprintf(at, sizeof at, "%.2f", seconds);
            eng::writePng(image, std::string(dump) + "/screens_" + name + "_" +
                                     std::to_string(GetParam()) + "_" + at + ".png");
        }
        return image;
    }
    void restartClock() { elapsed_ = 0; }

    // Pixels of that colour in a rectangle in the coordinates of a side (the top side's
    // rectangle is turned round with it).
    int count(const eng::Image& image, eng::Rect area, const ColourTest& colour,
              bool top = false) const {
        const float s = static_cast<float>(image.height) / window_.height;
        int found = 0;
        for (float y = area.minY(); y < area.maxY(); y += 1 / s) {
            for (float x = area.minX(); x < area.maxX(); x += 1 / s) {
                const float wx = top ? window_.width - x : x, wy = top ? window_.height - y : y;
                const int px = static_cast<int>(wx * s),
                          py = image.height - 1 - static_cast<int>(wy * s);
                if (px < 0 || py < 0 || px >= image.width || py >= image.height) continue;
                found += colour(image.pixelAt(px, py));
            }
        }
        return found;
    }
    static eng::Rect around(Vec2 centre, float halfWidth, float halfHeight) {
        return {centre.x - halfWidth, centre.y - halfHeight, 2 * halfWidth, 2 * halfHeight};
    }
    float h() const { return window_.width / 1536; }
    // The average of r + g + b over a rectangle of a side, a third of it.
    float meanLight(const eng::Image& image, eng::Rect area, bool top) const {
        double sum = 0;
        int n = 0;
        count(
            image, area,
            [&](Color4B c) {
                sum += (c.r + c.g + c.b) / 3.0;
                ++n;
                return false;
            },
            top);
        return n ? static_cast<float>(sum / n) : 0;
    }

    // Steps until the stage has run past `frame`, as the end screen watches it.
    bool stageBeyond(const screens_test::EndSide& side, int frame) {
        int frames = 0;
        for (; side.backdrop->getCurFrameIndex() <= frame && frames < 600; ++frames)
            step();
        elapsed_ += frames * kFrame;
        return side.backdrop->getCurFrameIndex() > frame;
    }

    eng::Size window_;

private:
    std::unique_ptr<eng::OffscreenCanvas> canvas_;
    double elapsed_ = 0;  // since the clock was last restarted
};

}  // namespace

TEST_P(ScreensDrawing, StartScreenStagesShowTheirPicturesInTheirPlaces) {
    using namespace screens_test;
    for (const char* language : {"en", "zh"}) {
        scene()->removeAllChildren();
        useLanguage(language);
        restartClock();
        // Bottom: how to play, with the loading picture over it. Top: a game's tutorial.
        StartSide bottom = buildStartSide(scene(), false, window_, 3.5f);
        StartSide top = buildStartSide(scene(), true, window_, 1.2f);
        showHowToPlay(bottom, window_);
        eng::Sprite* loading = addLoading(bottom, window_);
        eng::Label* text =
            showTutorial(top, window_, 4, eng::Sprite::createWithSpriteFrameName("tuto_box.png"));
        const std::string name = std::string("start_") + language;
        frameAt(0.3, name);
        eng::Image image = frameAt(1.0, name);
        // The question bubbles show beside the cat's ears.
        for (float x : {-400.0f, 400.0f})
            EXPECT_GT(count(image, around({window_.width / 2 + x, 860}, 50, 60), kQuestionBlue),
                      800)
                << x;
        EXPECT_GT(count(image, {0, 0, window_.width, 1024}, kTextYellow, true), 300)
            << "the tutorial text";
        EXPECT_LE(text->getContentSize().width, window_.width - 60) << language;
        frameAt(1.6, name);

        // Bottom gets ready; the top side is the computer's, ready as well.
        loading->removeFromParent();
        showReady(bottom, window_);
        showReady(top, window_, 2);
        restartClock();
        frameAt(0.1, name + "_ready");
        image = frameAt(0.8, name + "_ready");
        for (bool side : {false, true}) {
            const Vec2 badge{window_.width / 2 - 330 * h(), 50 + 512};
            EXPECT_GT(count(image, around(badge, 90 * h(), 90 * h()), kTickGreen, side), 1500)
                << "the ready badge, side " << side;
            EXPECT_GT(count(image, around({window_.width / 2 + 400 * h(), 300}, 300, 150),
                            kFlameYellow, side),
                      200)
                << "flames round the cat, side " << side;
        }
        frameAt(1.7, name + "_ready");
    }
    EXPECT_EQ(eng::MissingAssets::count(), 0u) << eng::MissingAssets::entries().front();
}

TEST_P(ScreensDrawing, EndScreenStagesOfWinnerAndLoserDifferAtAGlance) {
    using namespace screens_test;
    struct Case {
        const char* language;
        int aiLevel;
    };
    for (Case c : {Case{"en", 2}, Case{"zh", -1}}) {
        scene()->removeAllChildren();
        useLanguage(c.language);
        restartClock();
        const std::string name = std::string("end_") + c.language;
        // Player 1 (the bottom side) wins 5 : 2.
        EndSide top = buildEndSide(scene(), true, false, window_);
        EndSide bottom = buildEndSide(scene(), false, true, window_);
        frameAt(0.25, name);
        ASSERT_TRUE(stageBeyond(bottom, 40));
        showPosterLights(top);
        showPosterLights(bottom);
        ASSERT_TRUE(stageBeyond(bottom, 90));
        for (EndSide* side : {&top, &bottom})
            side->backdrop->pauseAnim();
        eng::Image image = frameAt(1.6, name);
        EXPECT_GT(count(image, around({window_.width / 2 - 380 * h(), 600}, 60, 60), kPosterCream),
                  400)
            << "the left poster";
        top.score->setString("2");
        bottom.score->setString("5");
        image = frameAt(2.0, name);
        for (bool side : {false, true})
            EXPECT_GT(count(image, around({window_.width / 2, 690}, 50 * h(), 50), kDigit, side),
                      300)
                << "the score on the board, side " << side;

        showResult(top, window_, c.aiLevel);
        showResult(bottom, window_, c.aiLevel);
        restartClock();
        for (int i = 0; i < 5; ++i)
            throwRubbish(top, window_, i % 4 + 1, i % 2 == 0, (0.6f + 0.1f * i) * window_.width,
                         window_.height / 4 + 60 * i);
        frameAt(0.3, name + "_result");
        frameAt(0.9, name + "_result");
        image = frameAt(1.6, name + "_result");
        const eng::Rect stage{0, 300, window_.width, 700};
        EXPECT_GT(meanLight(image, stage, false), meanLight(image, stage, true) + 30)
            << "the winner's stage is the bright one";
        EXPECT_GT(count(image, around({window_.width / 2, 860}, 90 * h(), 60), kCrownGold), 1500)
            << "the crown over the winner";
        EXPECT_GT(count(image, around({window_.width / 2, 880}, 120 * h(), 60), kCloudGrey, true),
                  1500)
            << "the cloud over the loser";
        EXPECT_EQ(count(image, around({window_.width / 2, 880}, 120 * h(), 60), kCloudGrey), 0)
            << "no cloud on the winner's side";
        if (c.aiLevel >= 0) {
            EXPECT_GT(count(image, around({window_.width / 2, 1024}, 200, 50), kRibbonRed), 2000)
                << "the banner for beating the computer";
        }
        frameAt(3.0, name + "_result");
    }
    EXPECT_EQ(eng::MissingAssets::count(), 0u) << eng::MissingAssets::entries().front();
}

// Both stages meet at the middle of the screen, and nothing of one side's stage may show on
// the other half: not in the opening, not after the result (the cats, which jump, and the
// banner for beating the computer reach across on purpose and are left out here).
TEST_P(ScreensDrawing, EndScreenStagesStayInTheirHalf) {
    using namespace screens_test;
    for (bool winner : {true, false}) {
        scene()->removeAllChildren();
        restartClock();
        const std::string name = winner ? "end_half_win" : "end_half_lost";
        EndSide bottom = buildEndSide(scene(), false, winner, window_);
        const eng::Rect otherHalf{0, 1026, window_.width, 1020};
        for (double t : {0.1, 0.3, 0.6, 0.8, 0.95, 1.1, 1.3, 1.5}) {
            if (t > 0.7 && !stageChild(bottom, 202)->isVisible()) showPosterLights(bottom);
            EXPECT_EQ(count(frameAt(t, name), otherHalf, kAnyLight), 0) << t;
        }
        bottom.backdrop->pauseAnim();
        showResult(bottom, window_, -1, false);
        restartClock();
        for (double t : {0.2, 0.4, 0.7, 1.0, 1.5, 2.5})
            EXPECT_EQ(count(frameAt(t, name + "_result"), otherHalf, kAnyLight), 0)
                << (winner ? "winner " : "loser ") << t;
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreensDrawing, ::testing::Values(1152, 1536),
                         [](const ::testing::TestParamInfo<int>& shape) {
                             return "Wide" + std::to_string(shape.param);
                         });
