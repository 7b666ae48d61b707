#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/end/EndFixture.h"
#include "game/support/PictureTest.h"
#include "persistence/Utility.h"

namespace {

// The end screen drawn headless, kept in screenshots/ for a person to look at: each player's
// stage reads the right way up from their own end, the cats show, and the winner's half
// (lights on, cheering) looks nothing like the loser's (lights off, booing, rubbish).
class EndPictures : public PictureTest<EndScreenTest> {
protected:
    using PictureTest::PictureTest;

    void TearDown() override {
        Utility::setDeviceLanguage("");
        EndScreenTest::TearDown();
    }
    void useLanguage(const std::string& code) {
        Utility::setDeviceLanguage(code);
        global().loadStrings();
    }
    // Mean colour of a band of rows, as fractions of the picture's height from the bottom.
    static eng::Color4F meanColor(const eng::Image& image, double from, double to) {
        const int y0 = static_cast<int>(image.height * (1 - to));
        const int y1 = static_cast<int>(image.height * (1 - from));
        double r = 0, g = 0, b = 0;
        int n = 0;
        for (int y = y0; y < y1; y += 4)
            for (int x = 0; x < image.width; x += 4) {
                const eng::Color4B c = image.pixelAt(x, y);
                r += c.r;
                g += c.g;
                b += c.b;
                ++n;
            }
        if (n == 0) return {};
        return {static_cast<float>(r / (255.0 * n)), static_cast<float>(g / (255.0 * n)),
                static_cast<float>(b / (255.0 * n)), 1};
    }
    static double distance(const eng::Color4F& a, const eng::Color4F& b) {
        return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
    }
    // The count and the result of one match, in pictures named after it.
    void drawMatch(const std::string& name, int top, int bottom, int aiLevel = -1) {
        ASSERT_NE(
            openEndScreen(top, bottom, aiLevel, aiLevel >= 0 ? kHockeyMacro : TestGame::kMacro),
            nullptr);
        stepSeconds(0.9);
        screenshot(name + "_opening");
        ASSERT_TRUE(stepUntilCounting());
        stepSeconds(0.5);
        screenshot(name + "_counting");
        ASSERT_TRUE(stepUntilResult());
        stepSeconds(1.5);
        const eng::Image result = screenshot(name + "_result");
        ASSERT_GT(result.width, 0);
        // The two halves, each without the strip by the middle.
        const double apart = distance(meanColor(result, 0.05, 0.45), meanColor(result, 0.55, 0.95));
        EXPECT_GT(apart, 0.02) << "the winner's and the loser's stages look alike";
    }
};

TEST_F(EndPictures, EnglishPlayerOneWins) {
    useLanguage("en");
    drawMatch("end_en_bottom_wins", 2, 5);
}

TEST_F(EndPictures, ChinesePlayerTwoWins) {
    useLanguage("zh_CN");
    drawMatch("end_cn_top_wins", 5, 2);
}

TEST_F(EndPictures, PlayerOneBeatsTheComputerInBothLanguages) {
    for (const char* code : {"en", "zh_CN"}) {
        useLanguage(code);
        drawMatch(std::string("end_ai_") + (code[0] == 'e' ? "en" : "cn"), 1, 5, 0);
        global().endGame(false);
        step(2);
    }
}

// A tall phone: the stage is squeezed sideways, the buttons keep to the corners.
class TallEndPictures : public EndPictures {
protected:
    TallEndPictures() : EndPictures({1080, 2340}) {}
};

TEST_F(TallEndPictures, PlayerOneWinsOnATallPhone) {
    useLanguage("en");
    drawMatch("end_tall_bottom_wins", 3, 5);
}

}  // namespace
