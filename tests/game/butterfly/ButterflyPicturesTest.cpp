#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "Controls/CSNode.h"
#include "engine/director/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "game/support/MatchFixture.h"
#include "game/support/PictureTest.h"
#include "games/butterfly/ButterflyBot.h"
#include "games/butterfly/ButterflyContainer.h"
#include "games/butterfly/ButterflyGame.h"

namespace {

// A butterfly match drawn headless, kept in screenshots/ for a person to look at: each
// player's meadow the right way up from their end, the jars and the panel whole, the number
// legible.
class ButterflyPictures : public PictureTest<> {
protected:
    explicit ButterflyPictures(eng::Size screen = {1536, 2048}) : PictureTest(screen) {}
    // Mean difference per channel (0..255) between a window point of the bottom half and the
    // point it turns into on the top half, over the part of the bottom half left of `right`
    // (a fraction of the width), from `low` to `high` (fractions of the height). Not turned:
    // against the point straight across the middle line instead.
    static double turnedDifference(const eng::Image& image, double right, double low, double high,
                                   bool turned = true) {
        double sum = 0;
        int n = 0;
        for (int y = static_cast<int>(image.height * (1 - high));
             y < static_cast<int>(image.height * (1 - low)); y += 3)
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
        std::srand(4);
        startMatch(ButterflyGame::kMacro);
        ButterflyGame* game = gameAs<ButterflyGame>();
        ASSERT_NE(game, nullptr);
        stepSeconds(0.6);
        screenshot(prefix + "_zoom_in");
        ASSERT_TRUE(stepUntilBothReady());
        stepSeconds(0.7);
        screenshot(prefix + "_swarm");
        ButterflyBot::attach(game, false);
        ButterflyBot::attach(game, true);
        ASSERT_TRUE(stepSecondsUntil(
            [game] { return game->bottomSide->answered || game->topSide->answered; }, 30));
        stepSeconds(0.45);
        screenshot(prefix + "_flight");
        ASSERT_TRUE(stepSecondsUntil([this] { return topScore() + bottomScore() >= 3; }, 60));
        stepSeconds(0.5);
        screenshot(prefix + "_three_rounds_in");
    }
};

// With this round's butterflies taken away, the two meadows are the same picture turned: the
// jars, the panel and its number, the pause button. The cats (two skins) are left out.
TEST_F(ButterflyPictures, TheTopMeadowIsTheBottomOneTurned) {
    startMatch(ButterflyGame::kMacro);
    ButterflyGame* game = gameAs<ButterflyGame>();
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(stepUntilBothReady());
    stepSeconds(0.7);  // the panels are up, the zoom is over
    for (ButterflyContainer* side : {game->bottomSide, game->topSide}) {
        for (CSNode* butterfly : side->butterflies)
            butterfly->setVisible(false);
    }
    step();
    const eng::Image picture = screenshot("butterfly_turned_meadows");
    ASSERT_GT(picture.width, 0);
    EXPECT_LT(turnedDifference(picture, 0.6, 0, 0.5), 6.0);
    // A half that was only mirrored across the middle line would be far off.
    EXPECT_GT(turnedDifference(picture, 0.6, 0, 0.5, false), 20.0);
}

TEST_F(ButterflyPictures, AMatchAtItsMainMoments) {
    playAndShoot("butterfly");
}

class ButterflyTallPictures : public ButterflyPictures {
protected:
    ButterflyTallPictures() : ButterflyPictures({1080, 2340}) {}
};

TEST_F(ButterflyTallPictures, AMatchOnATallPhone) {
    playAndShoot("butterfly_tall");
}

// The real start screen: the lesson counts three butterflies on the panel.
TEST_F(ButterflyPictures, StartScreenTutorial) {
    test::LogCapture log;
    openStartScreen(ButterflyGame::kMacro);
    stepSeconds(4.5);
    screenshot("butterfly_start_tutorial");
    stepSeconds(1.2);
    screenshot("butterfly_start_tutorial_2");
    EXPECT_FALSE(log.contains("missing: animation tuto/tuto_butterfly.csb"));
    EXPECT_FALSE(log.contains("missing: frame butterfly_"));
}

}  // namespace

namespace {

// The meadow is drawn in pieces (the ground beside and behind the number panel, the hill
// tops in stretches). Laid on its own over a magenta card, at full and at half sheet
// density, no magenta may show through its solid ground, across the seams included.
class ButterflyMeadowPieces : public PiecesOnCard {};

TEST_P(ButterflyMeadowPieces, MeetWithoutGaps) {
    startMatch(ButterflyGame::kMacro);
    CSNode* bg = CSNode::create(ButterflyContainer::kBgFile, "", false);
    ASSERT_NE(bg, nullptr);
    ASSERT_NE(bg->getRootNode(), nullptr);
    for (eng::Node* child : bg->getRootNode()->getChildren())
        child->setVisible(child->getName() == "meadow");
    bg->setPositionX(768);
    layOnCard(bg);
    const eng::Image shot = screenshot("butterfly_meadow_pieces_" + std::to_string(GetParam()));
    ASSERT_FALSE(shot.isEmpty());
    // Solid from the player's edge to under the lowest hill top.
    EXPECT_EQ(magentaIn(shot, 0, 0, 1536, 318), 0);
    EXPECT_GT(magentaIn(shot, 0, 500, 1536, 600), 0);  // the card shows above
}

INSTANTIATE_TEST_SUITE_P(Densities, ButterflyMeadowPieces, ::testing::Values(1536, 768),
                         [](const ::testing::TestParamInfo<int>& size) {
                             return "Wide" + std::to_string(size.param);
                         });

}  // namespace
