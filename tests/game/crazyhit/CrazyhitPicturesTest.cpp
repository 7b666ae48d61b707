#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "Controls/CSNode.h"
#include "engine/render/SpriteFrameCache.h"
#include "game/support/MatchFixture.h"
#include "game/support/PictureTest.h"
#include "games/crazyhit/CrazyhitBot.h"
#include "games/crazyhit/CrazyhitContainer.h"
#include "games/crazyhit/CrazyhitGame.h"

namespace {

// A crazyhit match drawn headless, kept in screenshots/ for a person to look at: each
// player's kitchen the right way up from their end, the fish rising towards the buttons, the
// round lights, the cats in the players' chosen skins.
class CrazyhitPictures : public PictureTest<> {
protected:
    CrazyhitPictures() = default;
    explicit CrazyhitPictures(eng::Size screen) : PictureTest(screen) {}

    // The share of pixels of the lower half that differ clearly from the pixel the turn about
    // the middle of the screen puts them on, leaving out the box round the bottom cat (the
    // two cats wear different skins; the top cat turns onto the same box).
    static double shareUnlikeTheTurnedHalf(const eng::Image& picture, const eng::Rect& catBox) {
        const int w = picture.width, h = picture.height;
        long compared = 0, unlike = 0;
        // Picture rows run from the top of the screen, so the lower half is the later rows.
        for (int y = h / 2; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                if (catBox.contains({static_cast<float>(x), static_cast<float>(y)})) continue;
                const eng::Color4B a = picture.pixelAt(x, y);
                const eng::Color4B b = picture.pixelAt(w - 1 - x, h - 1 - y);
                const int most =
                    std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
                ++compared;
                unlike += most > 48 ? 1 : 0;
            }
        }
        return compared ? static_cast<double>(unlike) / static_cast<double>(compared) : 1;
    }
    // The bottom cat's box in picture rows (row 0 at the top of the picture) and columns.
    eng::Rect catBoxInPicture(const CrazyhitGame* crazyhit, const eng::Image& picture) {
        const CSNode* cat = crazyhit->bottomSide->role;
        const eng::Vec2 feet = cat->getParent()->convertToWorldSpace(cat->getPosition());
        const float scale = cat->getScaleX();
        const float unitsPerPixel = winSize().height / static_cast<float>(picture.height);
        const float halfWidth = 230 * scale, height = 560 * scale;
        // Upwards from the feet in the window is downwards in picture rows from the bottom.
        const float left = (feet.x - halfWidth) / unitsPerPixel;
        const float bottomRow = static_cast<float>(picture.height) - (feet.y - 60) / unitsPerPixel;
        const float rows = (height + 60) / unitsPerPixel;
        return {left, bottomRow - rows, 2 * halfWidth / unitsPerPixel, rows};
    }
};

// At a moment where both sides stand alike (the go moment of the first round, nobody has
// tapped yet) the top half is the bottom half turned by 180 degrees, cats aside; as soon as
// one side's fish is ahead, it is not.
TEST_F(CrazyhitPictures, TheTopHalfIsTheBottomHalfTurnedUntilOneSideTaps) {
    test::LogCapture log;
    startMatch(CrazyhitGame::kMacro);
    CrazyhitGame* crazyhit = gameAs<CrazyhitGame>();
    ASSERT_NE(crazyhit, nullptr);
    stepSeconds(1.2);
    screenshot("crazyhit_zoom_in");
    ASSERT_TRUE(stepUntilBothReady());
    stepSeconds(0.3);
    const eng::Image alike = screenshot("crazyhit_go");
    ASSERT_GT(alike.width, 0);
    const double alikeShare = shareUnlikeTheTurnedHalf(alike, catBoxInPicture(crazyhit, alike));
    EXPECT_LT(alikeShare, 0.01);

    for (int i = 0; i < 30; ++i) {
        tapSide(false, {900, 420 + 10.0f * static_cast<float>(i % 5)});
        step(4);
    }
    stepSeconds(0.5);
    const eng::Image ahead = screenshot("crazyhit_bottom_ahead");
    const double aheadShare = shareUnlikeTheTurnedHalf(ahead, catBoxInPicture(crazyhit, ahead));
    EXPECT_GT(aheadShare, 0.02);
    RecordProperty("alike", std::to_string(alikeShare));
    RecordProperty("ahead", std::to_string(aheadShare));
    EXPECT_FALSE(log.contains("missing:"));
}

// A match played by two bots, seen mid-round after a round has been won, at the bang, and
// at game set.
TEST_F(CrazyhitPictures, MidMatchTheBangAndGameSet) {
    test::LogCapture log;
    std::srand(4);
    startMatch(CrazyhitGame::kMacro);
    CrazyhitGame* crazyhit = gameAs<CrazyhitGame>();
    ASSERT_NE(crazyhit, nullptr);
    CrazyhitBot::attach(crazyhit, false);
    CrazyhitBot::attach(crazyhit, true);
    ASSERT_TRUE(stepSecondsUntil([this] { return topScore() + bottomScore() >= 1; }, 60));
    ASSERT_TRUE(
        stepSecondsUntil([crazyhit] { return crazyhit->roundState == CrazyhitGame::kPlaying; }, 6));
    stepSeconds(6);
    ASSERT_GT(screenshot("crazyhit_mid_match").width, 0);
    ASSERT_TRUE(
        stepSecondsUntil([crazyhit] { return crazyhit->roundState == CrazyhitGame::kBombed; }, 60));
    screenshot("crazyhit_knock");
    stepSeconds(0.25);
    screenshot("crazyhit_bang");
    ASSERT_TRUE(stepSecondsUntil(
        [crazyhit] { return crazyhit->bottomFg->getChildByTag(BaseGame::kShadeTag); }, 120));
    stepSeconds(1);
    screenshot("crazyhit_game_set");
    EXPECT_FALSE(log.contains("missing:"));
    EXPECT_FALSE(log.contains("crazyhit:"));
}

// The real start screen before a crazyhit match: its tutorial shows a paw drumming, the fish
// leaping up to the button and the bomb going off, drawn from the crazyhit sheet.
TEST_F(CrazyhitPictures, StartScreenTutorial) {
    test::LogCapture log;
    openStartScreen(CrazyhitGame::kMacro);
    stepSeconds(4.5);
    screenshot("crazyhit_start_tutorial");
    stepSeconds(1.2);
    screenshot("crazyhit_start_tutorial_2");
    stepSeconds(0.6);
    screenshot("crazyhit_start_tutorial_3");
    EXPECT_FALSE(log.contains("missing: animation tuto/tuto_crazyhit.csb"));
    EXPECT_FALSE(log.contains("missing: frame"));
}

// A tall phone: the kitchen, the cans and the bombs shrink with the phone-shape factor.
class CrazyhitTallPictures : public CrazyhitPictures {
protected:
    CrazyhitTallPictures() : CrazyhitPictures({946, 2048}) {}
};

TEST_F(CrazyhitTallPictures, MidRoundOnATallPhone) {
    startMatch(CrazyhitGame::kMacro);
    CrazyhitGame* crazyhit = gameAs<CrazyhitGame>();
    ASSERT_NE(crazyhit, nullptr);
    ASSERT_TRUE(stepUntilBothReady());
    crazyhit->bottomSide->fishTarget = 700;
    crazyhit->topSide->fishTarget = 450;
    stepSeconds(3);
    const eng::Image picture = screenshot("crazyhit_tall_mid_round");
    ASSERT_GT(picture.width, 0);
    EXPECT_EQ(crazyhit->roundState, CrazyhitGame::kPlaying);
}

// The wallpaper is drawn in pieces of 200 side by side, the flags along the middle in them
// (every other piece is the join of two runs of flags), and the light board carries the wall
// behind its rounded corners. Laid on their own over a magenta card, at full and at half sheet
// density, no magenta may show from the counter's top to the middle line, across the seams
// and through the flags included, and the wall runs on into the board's corners unchanged.
class CrazyhitWall : public PiecesOnCard {};

TEST_P(CrazyhitWall, MeetsWithoutGapsFlagsIncluded) {
    startMatch(CrazyhitGame::kMacro);
    CSNode* board = CSNode::create("crazyhit_bg.csb", "", false);
    ASSERT_TRUE(board && board->getRootNode());
    for (eng::Node* child : board->getRootNode()->getChildren())
        child->setVisible(child->getName() == "wall" || child->getName() == "light_panel");
    board->setPositionX(768);
    layOnCard(board);
    const eng::Image shot = screenshot("crazyhit_wall_" + std::to_string(GetParam()));
    ASSERT_FALSE(shot.isEmpty());
    // Below the flags' tips, and where the pieces meet (every 200 from 68) in the flags' row,
    // whose pink flags would read as the card.
    EXPECT_EQ(magentaIn(shot, 0, 236, 1536, 910), 0);
    for (float seam = 68; seam < 1536; seam += 200) {
        SCOPED_TRACE(seam);
        EXPECT_EQ(magentaIn(shot, seam - 4, 910, seam + 4, 1024), 0);
    }
    EXPECT_GT(magentaIn(shot, 0, 1040, 1536, 1100), 0);  // the card shows above the middle
    // Just inside the board's picture, beside its upper corners, and just above it: paper.
    const float scale = static_cast<float>(shot.height) / 2048;
    auto at = [&](float x, float y) {
        return shot.pixelAt(static_cast<int>(x * scale),
                            shot.height - 1 - static_cast<int>(y * scale));
    };
    for (float x : {768 - 133.f, 768 + 133.f}) {
        SCOPED_TRACE(x);
        const eng::Color4B inside = at(x, 919), above = at(x, 928);
        EXPECT_NEAR(inside.r, above.r, 3);
        EXPECT_NEAR(inside.g, above.g, 3);
        EXPECT_NEAR(inside.b, above.b, 3);
    }
}

INSTANTIATE_TEST_SUITE_P(Densities, CrazyhitWall, ::testing::Values(1536, 768),
                         [](const ::testing::TestParamInfo<int>& size) {
                             return "Wide" + std::to_string(size.param);
                         });

}  // namespace
