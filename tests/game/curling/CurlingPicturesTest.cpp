#include <gtest/gtest.h>

#include "engine/render/LabelAtlas.h"
#include "game/curling/CurlingFixture.h"
#include "game/support/PictureTest.h"
#include "games/curling/CurlingBot.h"

namespace {

// A curling match drawn headless, kept in screenshots/ for a person to look at: the house in
// the middle of the ice, each side's score in its own colour at that player's edge, the right
// way up for them, and the stones in the players' chosen skins.
template <int Width, int Height>
class CurlingPicturesOn : public PictureTest<CurlingTest> {
protected:
    CurlingPicturesOn() : PictureTest({Width, Height}) {}

    // The picture's pixel under a window point (y up, design units).
    eng::Color4B pixelAt(const eng::Image& picture, eng::Vec2 windowPoint) {
        const float sx = static_cast<float>(picture.width) / winSize().width;
        const float sy = static_cast<float>(picture.height) / winSize().height;
        const int x = static_cast<int>(windowPoint.x * sx);
        const int y = picture.height - 1 - static_cast<int>(windowPoint.y * sy);
        return picture.pixelAt(x, y);
    }
    // Pixels of a colour family over a label's box: its digits drawn, in that colour.
    int countPixels(const eng::Image& picture, const eng::Node* label, bool reddish) {
        const eng::Rect box = label->getBoundingBox();
        int count = 0;
        for (float x = box.minX(); x < box.maxX(); x += 6)
            for (float y = box.minY(); y < box.maxY(); y += 6) {
                const eng::Vec2 window = label->getParent()->convertToWorldSpace({x, y});
                const eng::Color4B c = pixelAt(picture, window);
                const bool red = c.r > 180 && c.r > c.b + 80;
                const bool blue = c.b > 180 && c.b > c.r + 100 && c.g < 170;
                count += (reddish ? red : blue) ? 1 : 0;
            }
        return count;
    }
    // The label's box in window points.
    eng::Rect windowBox(const eng::Node* label) {
        const eng::Rect box = label->getBoundingBox();
        const eng::Vec2 a = label->getParent()->convertToWorldSpace({box.minX(), box.minY()});
        const eng::Vec2 b = label->getParent()->convertToWorldSpace({box.maxX(), box.maxY()});
        return eng::Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(a.x - b.x),
                         std::abs(a.y - b.y));
    }

    void playAndLook(const std::string& name) {
        test::LogCapture log;
        global().firstTurnToggle = false;
        startMatch(CurlingGame::kMacro);
        CurlingGame* curling = gameAs<CurlingGame>();
        ASSERT_NE(curling, nullptr);
        stepSeconds(0.6);
        screenshot(name + "_zoom_in");
        ASSERT_TRUE(stepUntilBothReady());
        ASSERT_TRUE(stepUntilStoneIsOut(curling));
        stepSeconds(1.2);  // the bubble has grown
        const eng::Image opening = screenshot(name + "_first_throw");
        ASSERT_GT(opening.width, 0);
        // The house is centred on the ice, clear of stones: red ring, white ring, blue ring
        // going out from the middle, where the points change.
        const eng::Vec2 centre = curling->getCentre();
        const eng::Color4B red = pixelAt(opening, centre + eng::Vec2{0, 120});
        const eng::Color4B white = pixelAt(opening, centre + eng::Vec2{0, -240});
        const eng::Color4B blue = pixelAt(opening, centre + eng::Vec2{0, -370});
        EXPECT_GT(red.r, 220);
        EXPECT_LT(red.g, 150);
        EXPECT_GT(white.r + white.g + white.b, 700);
        EXPECT_LT(blue.r, 80);
        EXPECT_GT(blue.b, 200);

        // Two bots throw four stones between them; just after the fourth is counted, before
        // the next stone covers its thrower's score, both scores show.
        CurlingBot::attach(curling, false);
        CurlingBot::attach(curling, true);
        ASSERT_TRUE(stepSecondsUntil(
            [curling] {
                return curling->throwCount == 4 && curling->roundState == CurlingGame::kScored;
            },
            90));
        step(6);
        const eng::Image middle = screenshot(name + "_mid_match");
        ASSERT_GT(middle.width, 0);
        for (const CurlingContainer* side : {curling->bottomSide, curling->topSide}) {
            SCOPED_TRACE(side->isTop ? "top" : "bottom");
            const eng::Rect box = windowBox(side->scoreLabel);
            EXPECT_GE(box.minX(), 0);
            EXPECT_LE(box.maxX(), winSize().width);
            EXPECT_GE(box.minY(), 0);
            EXPECT_LE(box.maxY(), winSize().height);
            // Red digits for the top player, blue ones for the bottom player: each side reads
            // its own score, in its own colour.
            const int own = countPixels(middle, side->scoreLabel, side->isTop);
            const int other = countPixels(middle, side->scoreLabel, !side->isTop);
            EXPECT_GT(own, 40);
            // (The outline's soft edge over the ice passes for a little blue.)
            EXPECT_GT(own, 2 * other);
        }

        ASSERT_TRUE(stepSecondsUntil(
            [curling] { return curling->bottomFg->getChildByTag(BaseGame::kShadeTag); }, 120));
        stepSeconds(1);
        screenshot(name + "_game_set");
        EXPECT_FALSE(log.contains("missing:"));
    }
};

using CurlingPictures = CurlingPicturesOn<1536, 2048>;
using CurlingTallPictures = CurlingPicturesOn<1080, 2340>;

TEST_F(CurlingPictures, AMatchFromTheFirstThrowToGameSet) {
    playAndLook("curling");
}

TEST_F(CurlingTallPictures, AMatchOnATallPhone) {
    playAndLook("curling_tall");
}

// The real start screen before a curling match: its tutorial shows a paw pushing a stone over
// the zone line into the house.
TEST_F(CurlingPictures, StartScreenTutorial) {
    test::LogCapture log;
    openStartScreen(CurlingGame::kMacro);
    stepSeconds(4.6);
    screenshot("curling_start_tutorial");
    stepSeconds(1.2);
    screenshot("curling_start_tutorial_2");
    EXPECT_FALSE(log.contains("missing: animation tuto/tuto_curling.csb"));
    EXPECT_FALSE(log.contains("missing: frame curling_"));
}

}  // namespace
