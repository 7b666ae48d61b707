#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "game/support/MatchFixture.h"
#include "game/support/PictureTest.h"
#include "games/wire/WireBot.h"
#include "games/wire/WireContainer.h"
#include "games/wire/WireGame.h"

namespace {

// Wire matches drawn headless, kept in screenshots/ for a person to look at.
class WirePictures : public PictureTest<> {
protected:
    // The share of points of the bottom half's columns [from, to) (shares of the width) that
    // differ noticeably from the top half turned by 180 degrees.
    static float turnedDifference(const eng::Image& image, float from, float to) {
        const int w = image.width, h = image.height;
        int differ = 0, all = 0;
        for (int row = h / 2 + 4; row < h; row += 3)
            for (int col = static_cast<int>(w * from); col < static_cast<int>(w * to); col += 3, ++all) {
                const uint8_t* a = &image.pixels[static_cast<size_t>((row * w + col) * 4)];
                const uint8_t* b =
                    &image.pixels[static_cast<size_t>(((h - 1 - row) * w + (w - 1 - col)) * 4)];
                int most = 0;
                for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(a[c] - b[c]));
                differ += most > 40 ? 1 : 0;
            }
        return static_cast<float>(differ) / static_cast<float>(std::max(all, 1));
    }
};

// Before the go both riders wait in the middle of their wires: away from the cats (whose skins
// differ) the top half is the bottom half turned for the far player.
TEST_F(WirePictures, BothWiresAreTheSameWireTurnedForTheFarPlayer) {
    startMatch(WireGame::kMacro);
    WireGame* wire = gameAs<WireGame>();
    ASSERT_NE(wire, nullptr);
    stepSeconds(3.6);  // zoomed out, the countdown under way
    const eng::Image picture = screenshot("wire_before_go");
    ASSERT_GT(picture.width, 0);
    EXPECT_LT(turnedDifference(picture, 0.0f, 0.36f), 0.01f);
    EXPECT_LT(turnedDifference(picture, 0.64f, 1.0f), 0.01f);
}

TEST_F(WirePictures, MidMatchAndARiderBlownOff) {
    std::srand(5);
    startMatch(WireGame::kMacro);
    WireGame* wire = gameAs<WireGame>();
    ASSERT_NE(wire, nullptr);
    ASSERT_TRUE(stepUntilBothReady());
    WireBot::attach(wire, false);
    const eng::RefPtr<WireBot> top = WireBot::attach(wire, true);
    stepSeconds(6);
    screenshot("wire_mid_match");
    top->removeFromParent();
    ASSERT_TRUE(stepSecondsUntil([&] { return !wire->topSide->isOnWire(); }, 30));
    stepSeconds(0.3);
    screenshot("wire_blown_off");
}

TEST_F(WirePictures, StartScreenTutorial) {
    test::LogCapture log;
    openStartScreen(WireGame::kMacro);
    stepSeconds(4.9);
    screenshot("wire_start_tutorial");
    EXPECT_FALSE(log.contains("missing: animation tuto/tuto_wire.csb"));
    EXPECT_FALSE(log.contains("missing: frame wire_"));
}

}  // namespace
