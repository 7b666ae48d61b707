#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "game/support/MatchFixture.h"
#include "game/support/PictureTest.h"
#include "games/icecream/IcecreamBot.h"
#include "games/icecream/IcecreamContainer.h"
#include "games/icecream/IcecreamGame.h"

namespace {

// An ice-cream match drawn headless, kept in screenshots/ for a person to look at: each
// player's cart the right way up from their end, the orders' outlines and the scoops clear,
// the scoops falling in from the middle line and cut off there.
class IcecreamPictures : public PictureTest<> {
protected:
    explicit IcecreamPictures(eng::Size screen = {1536, 2048}) : PictureTest(screen) {}
    // Mean difference per channel between the bottom half left of `right` (a fraction of the
    // width) and the top half turned by 180 degrees (or only mirrored across the middle).
    static double turnedDifference(const eng::Image& image, double right, bool turned = true) {
        double sum = 0;
        int n = 0;
        for (int y = image.height / 2 + 2; y < image.height; y += 3)
            for (int x = 0; x < static_cast<int>(image.width * right); x += 3) {
                const eng::Color4B a = image.pixelAt(x, y);
                const eng::Color4B b =
                    image.pixelAt(turned ? image.width - 1 - x : x, image.height - 1 - y);
                sum += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
                n += 3;
            }
        return n ? sum / n : 255;
    }
    void playAndShoot(const std::string& prefix) {
        std::srand(7);
        startMatch(IcecreamGame::kMacro);
        IcecreamGame* game = gameAs<IcecreamGame>();
        ASSERT_NE(game, nullptr);
        stepSeconds(0.6);
        screenshot(prefix + "_zoom_in");
        ASSERT_TRUE(stepUntilBothReady());
        IcecreamBot::attach(game, false);
        IcecreamBot::attach(game, true);
        stepSeconds(1.2);
        screenshot(prefix + "_first_order");
        ASSERT_TRUE(stepSecondsUntil([this] { return topScore() + bottomScore() >= 5; }, 90));
        stepSeconds(0.5);
        screenshot(prefix + "_customers_seated");
    }
};

// Both sides get the same first order, so with the cats left out (the customers and the
// player's own cat stand in the middle, in two skins) the carts are one picture turned.
TEST_F(IcecreamPictures, TheTopCartIsTheBottomOneTurned) {
    startMatch(IcecreamGame::kMacro);
    IcecreamGame* game = gameAs<IcecreamGame>();
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(stepUntilBothReady());
    stepSeconds(0.6);
    const eng::Image picture = screenshot("icecream_turned_carts");
    ASSERT_GT(picture.width, 0);
    EXPECT_LT(turnedDifference(picture, 0.34), 6.0);
    EXPECT_GT(turnedDifference(picture, 0.34, false), 10.0);
}

TEST_F(IcecreamPictures, AMatchAtItsMainMoments) {
    playAndShoot("icecream");
}

class IcecreamTallPictures : public IcecreamPictures {
protected:
    IcecreamTallPictures() : IcecreamPictures({1080, 2340}) {}
};

TEST_F(IcecreamTallPictures, AMatchOnATallPhone) {
    playAndShoot("icecream_tall");
}

TEST_F(IcecreamPictures, StartScreenTutorial) {
    test::LogCapture log;
    openStartScreen(IcecreamGame::kMacro);
    stepSeconds(5);
    screenshot("icecream_start_tutorial");
    EXPECT_FALSE(log.contains("missing: animation tuto/tuto_icecream.csb"));
    EXPECT_FALSE(log.contains("missing: frame icecream_"));
}

}  // namespace
