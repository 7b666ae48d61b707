// The in-game animations drawn headless as a match shows them, on a 3:4 and a 16:9 screen,
// with both sides: the bottom one upright, the top one turned round. The checks look for the
// colours of the words where and when they should be; PAW_RENDER_DUMP=folder keeps the
// frames for looking at them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "IngameFixture.h"
#include "engine/actions/ActionsInterval.h"
#include "engine/actions/Ease.h"
#include "engine/render/Image.h"
#include "engine/render/OffscreenCanvas.h"
#include "engine/scene/Layer.h"

using eng::Color4B;
using eng::Vec2;

namespace {

using ColourTest = std::function<bool(Color4B)>;
// These tests use ranges instead of exact values, so shading and soft edges still count: (255,
// 200, 0) is yellow, while (255, 150, 0) is not because its green is too low.
const ColourTest kYellow = [](Color4B c) { return c.r > 200 && c.g > 160 && c.b < 120; };
// Green must lead both other channels by more than 40, which keeps yellow out: (60, 200, 60)
// passes, (200, 220, 60) fails.
const ColourTest kGreen = [](Color4B c) { return c.g > 150 && c.g > c.r + 40 && c.g > c.b + 40; };
const ColourTest kSkyBlue = [](Color4B c) { return c.b > 200 && c.r < 140 && c.g > 150; };
const ColourTest kRed = [](Color4B c) { return c.r > 190 && c.g < 110 && c.b < 130; };
// Overlaps with kSkyBlue: (130, 200, 255) passes both, so the two can't be used to tell one word
// from the other.
const ColourTest kLightBlue = [](Color4B c) { return c.b > 200 && c.g > 180 && c.r < 200; };
// The draw's ribbon: a deeper blue than its word.
const ColourTest kRibbonBlue = [](Color4B c) { return c.b > 180 && c.g < 140 && c.r < 100; };
// Matches whatever differs from the background. The numbers are the clear colour in frameAt, 0.35,
// 0.45 and 0.40, times 255 and rounded, so the two must change together.
const ColourTest kAny = [](Color4B c) { return c.r != 89 || c.g != 115 || c.b != 102; };

// A screen shape: the design width follows it (H = 2048).
class IngameDrawing : public ingame_test::IngameFixture<test::EngineTest>,
                      public ::testing::WithParamInterface<int> {
protected:
    // The test parameter is the design width; the height stays 2048 for each shape.
    IngameDrawing() : IngameFixture({static_cast<float>(GetParam()), 2048}) {}

    void SetUp() override {
        IngameFixture::SetUp();
        // Half the design size, so one pixel covers 2 by 2 design units: 1536 by 2048 is drawn on
        // 768 by 1024.
        canvas_ = eng::OffscreenCanvas::create(GetParam() / 2, 1024);
        // The skip also leaves SetUp here, with both side nodes still null; the test body isn't
        // run then.
        if (!canvas_) GTEST_SKIP() << "no headless GL ES 2 context";
        width_ = winSize().width;
        // The two sides of a match; the top one is the same content turned round.
        bottom_ = eng::Node::create();
        top_ = eng::Node::create();
        top_->setRotation(180);
        // Turning by 180 degrees sends (x, y) to (-x, -y), and this shift brings it back on screen
        // as (width - x, 2048 - y). On the 1536 screen (768, 512) lands at (768, 1536).
        top_->setPosition(width_, 2048);
        scene()->addChild(bottom_);
        scene()->addChild(top_);
    }
    void TearDown() override {
        // The fixture is torn down first and the canvas released after it, so the canvas is still
        // there while the scene goes.
        IngameFixture::TearDown();
        canvas_.reset();
    }

    // The top side comes first in the loop, so the node returned is the one on the bottom side.
    // Both get the same local position, and the top parent's turn mirrors it.
    CSNode* onBothSides(const std::string& file, const std::string& animation, bool loop, Vec2 at) {
        for (eng::Node* side : {top_, bottom_}) {
            CSNode* node = CSNode::create("ingame/" + file, animation, loop);
            node->setPosition(at);
            side->addChild(node, 2001);
            if (side == bottom_) return node;
        }
        return nullptr;
    }
    // Steps on to `seconds` after the start and draws.
    eng::Image frameAt(double seconds, const std::string& name) {
        // Times are absolute, so only the difference is stepped: after a frame at 0.2, asking for
        // 0.5 steps 0.3. Calls must go forward in time unless restartClock comes between.
        stepSeconds(seconds - elapsed_);
        elapsed_ = seconds;
        eng::Image image = canvas_->draw(scene(), winSize(), {0.35f, 0.45f, 0.40f, 1});
        if (const char* dump = std::getenv("PAW_RENDER_DUMP")) {
            char at[16];
            std::snprintf(at, sizeof at, "%.2f", seconds);
            eng::writePng(image, std::string(dump) + "/ingame_" + name + "_" +
                                     std::to_string(GetParam()) + "_" + at + ".png");
        }
        return image;
    }
    // Pixels of that colour inside a rectangle given in design units of the bottom side; the
    // same rectangle turned round on the top side when `top` is set.
    static int count(const eng::Image& image, eng::Rect area, const ColourTest& colour,
                     bool top = false) {
        // Pixels per design unit, 1024 / 2048 = 0.5. The loops advance by 1 / s = 2 units, one
        // sample per pixel, so an area of 600 by 220 gives about 300 * 110 = 33000 samples.
        const float s = static_cast<float>(image.height) / 2048;
        int found = 0;
        for (float y = area.minY(); y < area.maxY(); y += 1 / s) {
            for (float x = area.minX(); x < area.maxX(); x += 1 / s) {
                // The same half turn as the top node's: image.width / s is the design width again.
                const float wx = top ? image.width / s - x : x, wy = top ? 2048 - y : y;
                // Design y grows upwards and image rows run downwards, so y = 0 falls on row 1023
                // of 1024.
                const int px = static_cast<int>(wx * s),
                          py = image.height - 1 - static_cast<int>(wy * s);
                // The turned edge can fall just outside: y = 0 on the top side becomes 2048, which
                // is row -1.
                if (px < 0 || py < 0 || px >= image.width || py >= image.height) continue;
                found += colour(image.pixelAt(px, py));
            }
        }
        return found;
    }
    // Resets only the bookkeeping for frameAt, not the scene. Call it when new nodes should be
    // timed from zero.
    void restartClock() { elapsed_ = 0; }
    eng::Rect around(Vec2 centre, float halfWidth, float halfHeight) const {
        return {centre.x - halfWidth, centre.y - halfHeight, 2 * halfWidth, 2 * halfHeight};
    }

    float width_ = 0;
    eng::Node* bottom_ = nullptr;
    eng::Node* top_ = nullptr;

private:
    std::unique_ptr<eng::OffscreenCanvas> canvas_;
    double elapsed_ = 0;
};

}  // namespace

TEST_P(IngameDrawing, CountdownReadsReadyThenGoOnBothSides) {
    const Vec2 place{width_ / 2, 512};
    onBothSides("ingame_readygo.csb", "", false, place);
    const eng::Rect word = around(place, 300, 110);

    // Frames whose result is dropped still step the animation, and are written out when a dump
    // folder is set.
    frameAt(0.2, "readygo");
    eng::Image image = frameAt(0.5, "readygo");
    for (bool top : {false, true}) {
        EXPECT_GT(count(image, word, kYellow, top), 2000) << "READY on side " << top;
        EXPECT_LT(count(image, word, kGreen, top), 50) << top;
    }
    image = frameAt(1.0, "readygo");
    for (bool top : {false, true}) {
        EXPECT_GT(count(image, word, kGreen, top), 3000) << "GO! on side " << top;
        // Yellow is bounded below READY's minimum of 2000 and not at zero, so some yellow may show
        // beside GO! but not a whole word.
        EXPECT_LT(count(image, word, kYellow, top), 2000) << top;
    }
    frameAt(1.2, "readygo");
    frameAt(1.5, "readygo");
    frameAt(2.2, "readygo");
    image = frameAt(2.9, "readygo");
    // Covers the entire screen, hence both sides at once, so the top flag isn't needed.
    EXPECT_EQ(count(image, {0, 0, width_, 2048}, kAny), 0) << "nothing left when it goes";
}

TEST_P(IngameDrawing, BannersDropOntoTheShadeAndStayReadable) {
    // A draw sits on a blue ribbon, so that nobody takes it for the red game-set banner.
    struct Case {
        const char* file;
        const ColourTest* word;
        const ColourTest* ribbon;
    };
    for (Case c : {Case{"ingame_gameset.csb", &kYellow, &kRed},
                   Case{"ingame_draw.csb", &kLightBlue, &kRibbonBlue}}) {
        for (eng::Node* side : {top_, bottom_}) {
            // Clears the shade and banner of the case before, which would otherwise spoil the
            // colour counts.
            side->removeAllChildren();
            auto* shade = eng::LayerColor::create({0, 0, 0, 180}, 3 * width_, 2048);
            shade->setPosition(-1.5f * width_, -1024);
            side->addChild(shade, 3001);
            // As the side drops it in.
            CSNode* banner = CSNode::create(std::string("ingame/") + c.file, "", true);
            banner->setPosition(width_ / 2, -700);
            // The banner climbs from 700 below the edge to its place in 0.4 s, so the sample at
            // 0.2 catches it moving and 0.43 just after it lands.
            banner->runAction(
                eng::EaseSineOut::create(eng::MoveTo::create(0.4f, {width_ / 2, 512})));
            // Must be above the shade's 3001, or the shade would darken the colours being counted.
            side->addChild(banner, 9999);
        }
        // Without this the second case would ask for 0.2 after 1.9 and step by -1.7 s.
        restartClock();
        // Cuts the 7 characters of "ingame_" and the 4 of ".csb": "ingame_gameset.csb" has 18, and
        // 18 - 11 = 7 leaves "gameset".
        const std::string name = std::string(c.file).substr(7, std::string(c.file).size() - 11);
        for (double t : {0.2, 0.43, 0.6, 1.2, 1.9}) {
            eng::Image image = frameAt(t, name);
            if (t < 1) continue;
            for (bool top : {false, true}) {
                const eng::Rect band = around({width_ / 2, 512}, 380, 80);
                EXPECT_GT(count(image, band, *c.word, top), 4000) << c.file << " " << t;
                EXPECT_GT(count(image, band, *c.ribbon, top), 2000) << c.file << " ribbon " << t;
                // The choice compares addresses, so a case must point at kRed itself, not at a
                // copy.
                EXPECT_LT(count(image, band, c.ribbon == &kRed ? kRibbonBlue : kRed, top), 200)
                    << c.file << " the other ribbon's colour " << t;
            }
        }
    }
}

TEST_P(IngameDrawing, PopUpsAndHitFlashesShowWhereTheyArePut) {
    const Vec2 coolAt{width_ / 2 - 150, 760}, wrongAt{width_ / 2 + 200, 330};
    bottom_->addChild(CSNode::create("ingame/ingame_cool.csb", "", false), 1001);
    // back() is the node just added, since both pop-ups share one z order and nothing else hangs
    // on this side.
    bottom_->getChildren().back()->setPosition(coolAt);
    bottom_->addChild(CSNode::create("ingame/ingame_wrong.csb", "", false), 1001);
    bottom_->getChildren().back()->setPosition(wrongAt);
    for (const char* animation : {"long", "short"}) {
        CSNode* flash = CSNode::create("ingame/ingame_collide_effect.csb", animation, false);
        // The first letter tells "long" from "short" and gives each flash a place of its own.
        flash->setPosition(animation[0] == 'l' ? Vec2{width_ / 2, 600} : Vec2{260, 300});
        top_->addChild(flash, 2001);
    }

    frameAt(0.1, "popups");
    frameAt(0.2, "popups");
    eng::Image image = frameAt(0.35, "popups");
    EXPECT_GT(count(image, around(coolAt, 220, 80), kSkyBlue), 3000) << "COOL!";
    EXPECT_GT(count(image, around(wrongAt, 100, 100), kRed), 1500) << "the cross";
    frameAt(0.6, "popups");
    image = frameAt(1.7, "popups");
    // 1.7 s is shortly before the longer pop-up's removal at frame 108, which is 1.8 s at 60
    // frames a second.
    EXPECT_EQ(count(image, {0, 0, width_, 2048}, kAny), 0) << "all faded before removal";
}

TEST_P(IngameDrawing, EndScreenButtonsSitInsideTheScreen) {
    CSNode* home = onBothSides("ingame_btn_mainmenu.csb", "", true, {width_ - 160, 320});
    onBothSides("ingame_btn_replay.csb", "", true, {160, 320});
    for (double t : {0.5, 1.0, 1.5, 2.0}) {
        eng::Image image = frameAt(t, "buttons");
        // The counted square takes its edge from the button's hit box, so it follows the size
        // marker in the file.
        const float edge = home->getContentSize().width;
        EXPECT_GT(count(image, around({160, 320}, edge / 2, edge / 2), kGreen), 3000) << t;
        EXPECT_GT(count(image, around({width_ - 160, 320}, edge / 2, edge / 2), kAny), 8000) << t;
    }
}

// Against the height of 2048, 1536 gives 3:4 and 1152 gives 9:16, the 16:9 screen held upright.
INSTANTIATE_TEST_SUITE_P(Screens, IngameDrawing, ::testing::Values(1536, 1152),
                         [](const ::testing::TestParamInfo<int>& shape) {
                             return "Wide" + std::to_string(shape.param);
                         });
