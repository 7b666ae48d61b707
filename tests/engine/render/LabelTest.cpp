/*
 * Checks text drawing in two ways: by the content size a label reports, and by the pixels found
 * after a frame is rendered. The font tests put a label in the scene, render it and reduce the
 * image to an Ink box in design units, which is compared with where the text box, outline or
 * shadow should lie. The atlas tests build a small texture of plain colours, so that one sampled
 * pixel tells which cell was drawn. Texture cache, missing-asset list and fallback fonts are
 * shared between tests, so the fixtures and tests clear or restore them.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "RenderFixture.h"
#include "engine/base/Log.h"
#include "engine/render/Label.h"
#include "engine/render/LabelAtlas.h"
#include "engine/render/TextureCache.h"
#include "engine/store/FileUtils.h"

using eng::Color4B;
using eng::TextHAlignment;
using eng::TextVAlignment;
using test::colorNear;

namespace {

const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Bounds of the pixels that are not black, in design units (y up).
struct Ink {
    // The bounds start inside out so that the first lit pixel sets all four. With no ink they stay
    // that way, so check count before trusting them.
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    int count = 0;
};
Ink inkOf(const eng::Image& image, float unitsPerPixel) {
    Ink ink;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            Color4B c = image.pixelAt(x, y);
            // The three channels are summed, so faint smoothed edges are dropped: 20+20+19 is 59
            // and is skipped, while pure blue at 255 counts.
            if (c.r + c.g + c.b < 60) continue;
            ++ink.count;
            // Image rows run downwards and design units upwards, hence the flip. With 1024 rows at
            // 2 units a pixel, row 0 becomes 2046 and row 1023 becomes 0.
            float dx = x * unitsPerPixel, dy = (image.height - 1 - y) * unitsPerPixel;
            ink.minX = std::min(ink.minX, dx);
            ink.maxX = std::max(ink.maxX, dx);
            ink.minY = std::min(ink.minY, dy);
            ink.maxY = std::max(ink.maxY, dy);
        }
    return ink;
}

class LabelDrawing : public test::RenderTest {
protected:
    LabelDrawing() : RenderTest({768, 1024}) {}  // two design units a pixel
    void SetUp() override {
        RenderTest::SetUp();
        if (!eng::FileUtils::fileExists(kFont))
            GTEST_SKIP() << "fonts-dejavu-core is not installed";
        // Cleared here so that the tests which compare the list of missing assets see just their
        // own entries.
        eng::MissingAssets::reset();
    }
    void TearDown() override {
        RenderTest::TearDown();
        // Cached textures would otherwise outlive the test and be found by the next one.
        eng::TextureCache::getInstance().removeAllTextures();
    }
    eng::Label* addLabel(const std::string& text, float size, eng::Vec2 at, eng::Size box = {},
                         TextHAlignment h = TextHAlignment::Left,
                         TextVAlignment v = TextVAlignment::Top) {
        auto* label = eng::Label::createWithTTF(text, kFont, size, box, h, v);
        label->setPosition(at);
        scene()->addChild(label);
        return label;
    }
    // The 2 must match the window size given to the constructor. Each call renders a new frame, so
    // changes made to a label since the last one show up.
    Ink ink() { return inkOf(frame(), 2); }
};

TEST_F(LabelDrawing, ContentSizeFollowsTheTextOrTheBox) {
    auto* shortLabel = eng::Label::createWithTTF("Paw", kFont, 100);
    auto* longLabel = eng::Label::createWithTTF("Pawtumble", kFont, 100);
    EXPECT_GT(shortLabel->getContentSize().width, 150);
    // Nine letters against three should be about three times as wide; 2.5 leaves room for narrow
    // ones such as t and l.
    EXPECT_GT(longLabel->getContentSize().width, 2.5f * shortLabel->getContentSize().width);
    EXPECT_NEAR(shortLabel->getContentSize().height, 117, 5) << "the font's line height at 100";
    auto* boxed = eng::Label::createWithTTF("Paw", kFont, 100, {600, 300});
    EXPECT_EQ(boxed->getContentSize(), eng::Size(600, 300));
    auto* twoLines = eng::Label::createWithTTF("Paw\nPaw", kFont, 100);
    twoLines->setLineHeight(150);
    // The second line adds the set line height, not the font's own: about 117 + 150 = 267.
    EXPECT_NEAR(twoLines->getContentSize().height, shortLabel->getContentSize().height + 150, 1);
    float before = shortLabel->getContentSize().width;
    shortLabel->setLetterSpacing(10);
    // Three letters have two gaps, so 2 x 10 = 20; nothing is added after the last letter.
    EXPECT_NEAR(shortLabel->getContentSize().width, before + 20, 0.5f) << "between three letters";
}

TEST_F(LabelDrawing, TextWrapsInsideItsBoxAndAligns) {
    const char* text = "tumble tumble tumble";
    struct Case {
        TextHAlignment h;
        TextVAlignment v;
    };
    // Three pairs cover each horizontal and each vertical alignment once, not all nine
    // combinations.
    for (Case c : {Case{TextHAlignment::Left, TextVAlignment::Top},
                   Case{TextHAlignment::Center, TextVAlignment::Center},
                   Case{TextHAlignment::Right, TextVAlignment::Bottom}}) {
        // The label of the previous case would otherwise add its ink to this one.
        scene()->removeAllChildren();
        auto* label = addLabel(text, 80, {768, 1024}, {700, 1000}, c.h, c.v);
        Ink got = ink();
        // The label's position is the middle of its box, so the 700 x 1000 box at 768,1024 spans
        // 418 to 1118 across and 524 to 1524 upwards.
        float left = 768 - 350, bottom = 1024 - 500;
        ASSERT_GT(got.count, 100);
        EXPECT_GE(got.minX, left - 4);
        EXPECT_LE(got.maxX, left + 700 + 4);
        // A single line at size 80 is about 94 units high (117 x 0.8), so more than 150 needs at
        // least two lines.
        EXPECT_GT(got.maxY - got.minY, 150) << "wrapped onto several lines";
        if (c.h == TextHAlignment::Left) {
            EXPECT_LT(got.minX - left, 20);
        }
        if (c.h == TextHAlignment::Right) {
            EXPECT_LT(left + 700 - got.maxX, 20);
        }
        if (c.h == TextHAlignment::Center) {
            EXPECT_NEAR((got.minX + got.maxX) / 2, 768, 12);
        }
        if (c.v == TextVAlignment::Top) {
            // The slack allows for the space between the top of a line and the top of its tallest
            // letters.
            EXPECT_LT(bottom + 1000 - got.maxY, 40);
        }
        if (c.v == TextVAlignment::Bottom) {
            // No letter in "tumble" goes below the baseline, so the ink ends a little above the
            // bottom of the box.
            EXPECT_LT(got.minY - bottom, 40);
        }
        if (c.v == TextVAlignment::Center) {
            EXPECT_NEAR((got.minY + got.maxY) / 2, 1024, 25);
        }
        EXPECT_EQ(label->getContentSize(), eng::Size(700, 1000));
    }
}

TEST_F(LabelDrawing, OutlineSurroundsTheTextAndTheShadowFallsBesideIt) {
    auto* plain = addLabel("I", 300, {500, 1024});
    plain->setTextColor({255, 255, 255, 255});
    // Measured before any effect is switched on; the outline and shadow checks below are offsets
    // from this box.
    Ink bare = ink();
    plain->enableOutline({255, 0, 0, 255}, 12);
    eng::Image image = frame();
    Ink outlined = inkOf(image, 2);
    // An outline of 12 widens the ink by 12 on both sides. The tolerance of 4 is two pixels.
    EXPECT_NEAR(outlined.minX, bare.minX - 12, 4);
    EXPECT_NEAR(outlined.maxX, bare.maxX + 12, 4);
    float midY = (bare.minY + bare.maxY) / 2;
    EXPECT_TRUE(colorNear(pixelAtDesign(image, {(bare.minX + bare.maxX) / 2, midY}),
                          {255, 255, 255, 255}, 8));
    // Six units outside the bare letter is the middle of the 12-unit outline, away from both
    // smoothed edges.
    EXPECT_TRUE(colorNear(pixelAtDesign(image, {bare.minX - 6, midY}), {255, 0, 0, 255}, 8));

    plain->disableEffects();
    plain->enableShadow({0, 0, 255, 255}, {40, -40});
    image = frame();
    // The shadow is moved 40 to the right, so 20 past the letter's right edge lies in it, while 20
    // to the left stays black. An outline-like glow on both sides would fail the second check.
    EXPECT_TRUE(colorNear(pixelAtDesign(image, {bare.maxX + 20, midY}), {0, 0, 255, 255}, 8));
    EXPECT_TRUE(colorNear(pixelAtDesign(image, {bare.minX - 20, midY}), {0, 0, 0, 255}, 8));
}

TEST_F(LabelDrawing, CharactersTheFontLacksComeFromTheFallback) {
    const char* cjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
    if (!eng::FileUtils::fileExists(cjk)) GTEST_SKIP() << "fonts-noto-cjk is not installed";
    auto* chinese = addLabel("你好", 120, {768, 1024});
    EXPECT_GT(chinese->getContentSize().width, 200);
    EXPECT_GT(ink().count, 500);

    // The game's data may bring its own fallback; it is found along the search path.
    test::TempDir data;
    std::filesystem::create_directories(data.path() + "font");
    // The link gives the font a relative name that can be found just through the search path set
    // below.
    std::filesystem::create_symlink(cjk, data.file("font/fallback.ttc"));
    eng::FileUtils::instance().setSearchPaths({data.path()});
    auto& text = eng::TextRenderer::getInstance();
    std::vector<eng::FontFaceName> saved = text.getFallbackFonts();
    // The first entry does not exist on purpose: the renderer has to pass over it and use the
    // second.
    text.setFallbackFonts({{"font/not_there.ttc", 0}, {"font/fallback.ttc", 0}});
    eng::TextLayout mixed = text.layout("A你", kFont, {});
    eng::TextLayout own = text.layout("你", "font/fallback.ttc", {});
    // The renderer is shared, so the saved list goes back before the ASSERTs, which leave the test
    // at once when they fail.
    text.setFallbackFonts(saved);
    ASSERT_EQ(mixed.glyphs.size(), 2u);
    ASSERT_EQ(own.glyphs.size(), 1u);
    EXPECT_NE(mixed.glyphs[0].face, mixed.glyphs[1].face);
    // Laying the character out directly with the fallback font gives the face to compare with,
    // which proves which font supplied it in the mixed text.
    EXPECT_EQ(mixed.glyphs[1].face, own.glyphs[0].face);
    EXPECT_EQ(eng::MissingAssets::count(), 0u) << "an absent fallback is no missing asset";
}

TEST_F(LabelDrawing, MissingFontIsReportedAndTheTextStillShows) {
    auto* label = eng::Label::createWithTTF("Paw", "font/nothing.ttf", 100);
    label->setPosition(768, 1024);
    scene()->addChild(label);
    // Comparing the whole list also checks that the font is reported once, not again for every
    // letter.
    EXPECT_EQ(eng::MissingAssets::entries(), std::vector<std::string>{"font font/nothing.ttf"});
    EXPECT_GT(ink().count, 100);
}

// A 4-cell atlas for "0123" (first character '0'), 2 columns: 0 red, 1 green, 2 blue, 3 white.
class AtlasLabelDrawing : public test::RenderTest {
protected:
    void TearDown() override {
        RenderTest::TearDown();
        eng::TextureCache::getInstance().removeAllTextures();
    }
    eng::Texture* atlas() {
        eng::Image image(40, 120);
        const Color4B cells[4] = {
            {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
        // Cells are 20 x 60 and counted row by row from the top left. Pixel 25,70 gives (70 / 60)
        // x 2 + 25 / 20 = 3, the white cell.
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 40; ++x)
                image.setPixel(x, y, cells[(y / 60) * 2 + x / 20]);
        return eng::TextureCache::getInstance().addImage(image, "digits");
    }
};

TEST_F(AtlasLabelDrawing, CellsMapToCharactersAndMissingOnesTakeNoRoom) {
    auto* label = eng::LabelAtlas::createWithTexture("+31-0", atlas(), 20, 60, '0');
    // Three of the five characters have cells, so the width is 3 x 20 = 60.
    EXPECT_EQ(label->getContentSize(), eng::Size(60, 60)) << "'+' and '-' have no cell";
    EXPECT_TRUE(label->hasCell('3'));
    // '4' would be cell 4, one past the four that a 40 x 120 texture holds.
    EXPECT_FALSE(label->hasCell('4'));
    label->setScale(8);  // cells 160 x 480
    label->setPosition(100, 100);
    scene()->addChild(label);
    eng::Image image = frame();
    // Scaled cells start at 100, 260 and 420, so their middles are 180, 340 and 500, at height 100
    // + 240 = 340. They show 3, 1 and 0 as white, green and red with no gap for '-'. The text ends
    // at 580, so 660 is black.
    EXPECT_TRUE(colorNear(pixelAtDesign(image, {180, 340}), {255, 255, 255, 255}));
    EXPECT_TRUE(colorNear(pixelAtDesign(image, {340, 340}), {0, 255, 0, 255}));
    EXPECT_TRUE(colorNear(pixelAtDesign(image, {500, 340}), {255, 0, 0, 255}));
    EXPECT_TRUE(colorNear(pixelAtDesign(image, {660, 340}), {0, 0, 0, 255}));
    EXPECT_EQ(renderer().getLastFrameDrawCalls(), 1u);

    label->setString("2");
    // The content size leaves out the scale of 8, and it follows the new string.
    EXPECT_EQ(label->getContentSize(), eng::Size(20, 60));
    image = frame();
    EXPECT_TRUE(colorNear(pixelAtDesign(image, {180, 340}), {0, 0, 255, 255}));
}

}  // namespace
