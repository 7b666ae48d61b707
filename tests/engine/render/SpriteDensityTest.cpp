#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"

using eng::Color4B;
using test::colorNear;

namespace {

constexpr Color4B kWhite{255, 255, 255, 255}, kBlack{0, 0, 0, 255}, kRed{255, 0, 0, 255},
    kBlue{0, 0, 255, 255};

// Frames drawn at more pixels per design unit than one, on a screen of one pixel per unit
// so that every pixel can be checked.
class SpriteDensity : public test::RenderTest {
protected:
    static constexpr int kScreen = 512;
    SpriteDensity() : RenderTest({kScreen, kScreen}) {}

    void SetUp() override {
        RenderTest::SetUp();
        director().setDesignResolution(kScreen, kScreen);
        // 32 x 16 pixels: at (0, 0) a checker of single pixels, 16 x 16; at (16, 0) a red
        // 4 x 4 block, the rest clear.
        eng::Image picture(32, 16, {0, 0, 0, 0});
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                picture.setPixel(x, y, (x + y) % 2 ? kBlack : kWhite);
        for (int y = 0; y < 4; ++y)
            for (int x = 16; x < 20; ++x)
                picture.setPixel(x, y, kRed);
        texture_ = eng::TextureCache::getInstance().addImage(picture, "density-test");
        ASSERT_NE(texture_, nullptr);
    }
    void TearDown() override {
        RenderTest::TearDown();
        eng::SpriteFrameCache::getInstance().removeAll();
        eng::TextureCache::getInstance().removeAllTextures();
    }

    eng::SpriteFrameCache& cache() { return eng::SpriteFrameCache::getInstance(); }
    // The pixel of the design unit whose lower-left corner is (x, y).
    static Color4B at(const eng::Image& image, int x, int y) {
        return image.pixelAt(x, image.height - 1 - y);
    }

    eng::Texture* texture_ = nullptr;
};

TEST_F(SpriteDensity, TheFrameListTellsEachFramesDensityAndOldLinesKeepOne) {
    struct Case {
        const char* line;
        float density;
        eng::Size content;
        bool logged;
    };
    const Case cases[] = {
        {"frame old.png 0 0 16 16", 1, {16, 16}, false},
        {"frame trimmed_old.png 0 0 16 16 0 1 -1 20 18", 1, {20, 18}, false},
        {"frame fine.png 0 0 16 16 0 0 0 8 8 2", 2, {8, 8}, false},
        {"frame third.png 0 0 15 15 0 0 0 5 5 3", 3, {5, 5}, false},
        {"frame noted.png 0 0 16 16 0 0 0 16 16 # a note", 1, {16, 16}, false},
        {"frame zero.png 0 0 16 16 0 0 0 16 16 0", 1, {16, 16}, true},
        {"frame negative.png 0 0 16 16 0 0 0 16 16 -2", 1, {16, 16}, true},
        {"frame word.png 0 0 16 16 0 0 0 16 16 two", 1, {16, 16}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        test::LogCapture log;
        ASSERT_EQ(cache().addSpriteFramesWithText(c.line, texture_, "cases"), 1u);
        EXPECT_EQ(log.contains("not a pixel density"), c.logged);
        std::string name = std::string(c.line).substr(6);
        name = name.substr(0, name.find(' '));
        eng::SpriteFrame* frame = cache().getSpriteFrameByName(name);
        ASSERT_NE(frame, nullptr);
        EXPECT_FLOAT_EQ(frame->getPixelsPerUnit(), c.density);
        eng::Sprite* sprite = eng::Sprite::createWithSpriteFrame(frame);
        EXPECT_EQ(sprite->getContentSize(), c.content) << "the design size, not the pixels";
    }
    // Another part of the same picture keeps the picture's density.
    eng::Sprite* fine = eng::Sprite::createWithSpriteFrameName("fine.png");
    fine->setTextureRect({0, 0, 8, 4});
    EXPECT_EQ(fine->getContentSize(), eng::Size(4, 2));
}

TEST_F(SpriteDensity, FinerPixelsFillTheSameBoxAndShowTheirDetail) {
    cache().addSpriteFramesWithText(
        "frame fine.png 0 0 16 16 0 0 0 8 8 2\n"
        "frame dot.png 16 0 4 4 0 -2 2 8 8 2\n",
        texture_, "pictures");
    // Eight units wide at twice the size: sixteen pixels, one for each of the frame's.
    eng::Sprite* fine = eng::Sprite::createWithSpriteFrameName("fine.png");
    fine->setPosition(200, 200);
    fine->setScale(2);
    scene()->addChild(fine);
    // A 2 x 2 unit part trimmed from an 8 x 8 box: in units 1 to 3 across, 5 to 7 up.
    eng::Sprite* dot = eng::Sprite::createWithSpriteFrameName("dot.png");
    dot->setPosition(100, 100);  // the box from (96, 96)
    scene()->addChild(dot);
    const eng::Image image = frame({0, 0, 1, 1});

    int sharp = 0, alternating = 0;
    for (int y = 192; y < 208; ++y)
        for (int x = 192; x < 208; ++x) {
            const Color4B pixel = at(image, x, y);
            sharp += colorNear(pixel, kWhite, 8) || colorNear(pixel, kBlack, 8);
            alternating += x + 1 < 208 && at(image, x + 1, y).r != pixel.r;
        }
    EXPECT_EQ(sharp, 16 * 16) << "every pixel black or white, none blurred grey";
    EXPECT_EQ(alternating, 15 * 16) << "cells of one pixel";
    EXPECT_TRUE(colorNear(at(image, 192, 207), kWhite)) << "the picture's top-left";
    for (auto [x, y] : {std::pair{191, 200}, {208, 200}, {200, 191}, {200, 208}})
        EXPECT_TRUE(colorNear(at(image, x, y), kBlue)) << x << ", " << y << " outside";

    EXPECT_EQ(dot->getContentSize(), eng::Size(8, 8));
    for (auto [x, y] : {std::pair{97, 101}, {98, 102}})
        EXPECT_TRUE(colorNear(at(image, x, y), kRed)) << x << ", " << y;
    for (auto [x, y] : {std::pair{96, 101}, {99, 101}, {97, 100}, {97, 103}})
        EXPECT_TRUE(colorNear(at(image, x, y), kBlue)) << x << ", " << y;
}

}  // namespace
