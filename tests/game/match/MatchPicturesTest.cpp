#include <gtest/gtest.h>

#include <cstdlib>

#include "game/match/TestGame.h"
#include "game/support/MatchFixture.h"

namespace {

// A match of the test game drawn headless at its main moments. The pictures are kept in
// screenshots/ beside the test program for a person to look at: each player's half must read
// the right way up from that player's end, with nothing missing.
class MatchPictures : public MatchTest {
protected:
    void SetUp() override {
        MatchTest::SetUp();
        if (!canDraw()) GTEST_SKIP() << "no headless GL ES 2 context";
        registerGame(TestGame::kMacro, &TestGame::scene);
    }
    // Mean brightness of a band of rows, as a fraction of the picture's height from the bottom.
    static double brightness(const eng::Image& image, double from, double to) {
        const int y0 = static_cast<int>(image.height * (1 - to));
        const int y1 = static_cast<int>(image.height * (1 - from));
        double sum = 0;
        int n = 0;
        for (int y = y0; y < y1; y += 4)
            for (int x = 0; x < image.width; x += 4) {
                const eng::Color4B c = image.pixelAt(x, y);
                sum += c.r + c.g + c.b;
                ++n;
            }
        return n ? sum / (3.0 * 255 * n) : 0;
    }
};

TEST_F(MatchPictures, CountdownPopUpsPauseAndGameSet) {
    startMatch(TestGame::kMacro);
    TestGame* game = gameAs<TestGame>();
    ASSERT_NE(game, nullptr);

    stepSeconds(2.3);  // READY has landed on both sides
    const eng::Image countdown = screenshot("match_countdown");
    ASSERT_TRUE(stepUntilBothReady());
    stepSeconds(0.15);  // GO!
    screenshot("match_go");

    stepSeconds(2);
    tapSide(false, {500, 700});
    tapSide(true, {500, 700});
    stepSeconds(0.4);
    const eng::Image popUps = screenshot("match_cool_on_each_side");

    BaseGame::pauseCB();
    step();
    const eng::Image paused = screenshot("match_pause_dialog");
    keyRelease(eng::KeyCode::kBack);

    for (int i = 0; i < 2; ++i)
        tapSide(true, {900, 500});  // the top player wins 3 : 1
    ASSERT_EQ(game->roundState, TestGame::kOver);
    stepSeconds(1.5 + 0.9);
    const eng::Image gameSet = screenshot("match_game_set");

    // Cheap signs that each picture shows what it should; the eye does the rest.
    EXPECT_LT(brightness(paused, 0.3, 0.7), brightness(countdown, 0.3, 0.7)) << "the shade";
    EXPECT_LT(brightness(gameSet, 0.3, 0.7), brightness(popUps, 0.3, 0.7)) << "the shades";
    const std::vector<std::string> missing = eng::MissingAssets::entries();
    for (const std::string& entry : missing)
        EXPECT_EQ(entry, "file sprite.pv.plist") << "the test game has no sheet of its own";
}

}  // namespace
