// Picture files go to the driver a band of rows at a time when first drawn, so no decoded copy
// of a large sheet sits beside the driver's. What shows, and what the renderer counts as
// opaque, must be what uploading the whole decoded picture gives; a file cut short, before
// loading or after, shows clear where its rows are missing, and never crashes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "engine/render/Image.h"
#include "engine/render/OffscreenCanvas.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"
#include "engine/store/FileUtils.h"
#include "support/Harness.h"

namespace {

constexpr int kWide = 300, kHigh = 700;  // 1200 bytes a row: several bands

// Opaque noise inside a clear border, with a half-clear column: rows that compress poorly
// (so a cut file loses rows where it is cut) and an opacity map with something to find.
eng::Image noisyPicture() {
    eng::Image image(kWide, kHigh);
    uint32_t noise = 99;
    for (int y = 0; y < kHigh; ++y)
        for (int x = 0; x < kWide; ++x) {
            noise = noise * 1103515245u + 12345u;
            const bool border = x < 10 || y < 10 || x >= kWide - 10 || y >= kHigh - 10;
            const uint8_t alpha = border ? 0 : (x == 150 ? 128 : 255);
            image.setPixel(x, y,
                           {static_cast<uint8_t>(noise >> 8), static_cast<uint8_t>(noise >> 16),
                            static_cast<uint8_t>(noise >> 24), alpha});
        }
    return image;
}

class BandedUpload : public test::EngineTest {
protected:
    BandedUpload() : EngineTest({384, 512}) {}

    void SetUp() override {
        EngineTest::SetUp();
        eng::FileUtils::instance().setResourceRoot(dir_.path());
        eng::FileUtils::instance().setSearchPaths({""});
        png_ = eng::encodePng(noisyPicture()).value();
        dir_.write("noisy.png", png_);
        openContext();
    }
    void TearDown() override {
        EngineTest::TearDown();
        eng::TextureCache::getInstance().removeUnusedTextures();
        canvas_.reset();
    }
    // A renderer of its own: the one before goes, as when a window's context is lost.
    void openContext() {
        canvas_.reset();
        canvas_ = eng::OffscreenCanvas::create(384, 512);
        ASSERT_TRUE(canvas_) << "no headless GL ES 2 context";
    }
    eng::Image draw(eng::Texture* texture) {
        scene()->removeAllChildren();
        auto* sprite = eng::Sprite::createWithTexture(texture);
        sprite->setPosition({768, 1024});
        sprite->setScale(2.5f);
        scene()->addChild(sprite);
        return canvas_->draw(scene(), winSize());
    }
    static eng::Texture* madeUp() { return eng::Texture::create(noisyPicture()); }
    eng::TextureCache& cache() { return eng::TextureCache::getInstance(); }

    test::TempDir dir_;
    std::string png_;
    std::unique_ptr<eng::OffscreenCanvas> canvas_;
};

TEST_F(BandedUpload, ShowsAndKnowsWhatIsOpaqueAsAWholeUploadDoes) {
    eng::Texture* banded = cache().addImage("noisy.png");
    ASSERT_NE(banded, nullptr);
    EXPECT_FALSE(banded->holdsPixels()) << "no decoded copy before drawing";
    eng::Texture* whole = madeUp();
    EXPECT_EQ(draw(banded).pixels, draw(whole).pixels);
    EXPECT_FALSE(banded->holdsPixels()) << "nor after";

    const eng::Rect asked[] = {
        {0, 0, kWide, kHigh},      // the whole picture
        {20, 200, 100, 300},       // across bands, left of the half-clear column
        {140, 0, 30, kHigh},       // over the column
        {0, 0, 12, 12},            // a corner, mostly border
        {40.5f, 333.2f, 7, 9.5f},  // a small piece between texels
    };
    for (const eng::Rect& r : asked) {
        SCOPED_TRACE(std::to_string(r.minX()) + "," + std::to_string(r.minY()));
        EXPECT_EQ(banded->opaqueRectWithin(r), whole->opaqueRectWithin(r));
    }
    EXPECT_GT(banded->opaqueRectWithin(asked[1]).size.height, 290) << "found, not empty";
    EXPECT_EQ(banded->getImage().pixels, whole->getImage().pixels) << "read again when asked";

    openContext();
    EXPECT_EQ(draw(banded).pixels, draw(whole).pixels) << "in a new context, read again";
    EXPECT_EQ(banded->opaqueRectWithin(asked[1]), whole->opaqueRectWithin(asked[1]));
}

// The renderer leaves out what opaque rects hide, so a rect must never take in a texel that is
// not opaque, nor stop short of one past it (filtering reads that far), wherever it is asked
// and however the picture's edges fall across the blocks the map is kept in.
TEST_F(BandedUpload, WhatCountsAsOpaqueIsOpaqueWithATexelToSpare) {
    constexpr int kSide = 203;
    eng::Image blob(kSide + 98, kSide);
    for (int y = 0; y < blob.height; ++y)
        for (int x = 0; x < blob.width; ++x) {
            const float dx = x - 140.0f, dy = y - 101.0f, d2 = dx * dx + dy * dy;
            const uint8_t alpha = d2 < 90 * 90 ? 255 : (d2 < 95 * 95 ? 100 : 0);
            blob.setPixel(x, y, {200, 80, static_cast<uint8_t>(x), alpha});
        }
    dir_.write("blob.png", eng::encodePng(blob).value());
    eng::Texture* texture = cache().addImage("blob.png");
    ASSERT_NE(texture, nullptr);
    draw(texture);
    uint32_t noise = 7;
    auto next = [&noise](int below) {
        noise = noise * 1103515245u + 12345u;
        return static_cast<float>((noise >> 8) % below);
    };
    int found = 0;
    for (int i = 0; i < 400; ++i) {
        const eng::Rect asked{next(blob.width), next(blob.height), next(120) + 1, next(120) + 1};
        const eng::Rect r = texture->opaqueRectWithin(asked);
        if (r.size.width <= 0) continue;
        ++found;
        SCOPED_TRACE(std::to_string(asked.minX()) + "," + std::to_string(asked.minY()));
        EXPECT_GE(r.minX(), asked.minX());
        EXPECT_LE(r.maxX(), asked.maxX());
        const int x0 = std::max(0, static_cast<int>(std::floor(r.minX())) - 1);
        const int x1 = std::min(blob.width, static_cast<int>(std::ceil(r.maxX())) + 1);
        const int y0 = std::max(0, static_cast<int>(std::floor(r.minY())) - 1);
        const int y1 = std::min(blob.height, static_cast<int>(std::ceil(r.maxY())) + 1);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                ASSERT_EQ(blob.pixelAt(x, y).a, 255) << x << "," << y;
    }
    EXPECT_GT(found, 100);
    const eng::Rect inside = texture->opaqueRectWithin({100, 61, 81, 81});
    EXPECT_GE(inside.size.width, 79) << "the middle of the blob, to a texel of the edges asked";
    EXPECT_GE(inside.size.height, 79);
}

TEST_F(BandedUpload, AFileCutShortShowsClearBelowTheCutWhetherCutBeforeLoadingOrAfter) {
    const eng::Image intact = draw(madeUp());
    // The sprite spans design y 149..1899 (pixels 37..474 down the screen, picture rows
    // 0..699); screen column 180 is the picture's column 131.
    auto at = [](const eng::Image& image, int pictureRow) {
        const int y = 37 + pictureRow * 437 / kHigh;
        return image.pixelAt(180, y);
    };
    const eng::Color4B background{0, 0, 0, 255};
    ASSERT_NE(at(intact, 650), background);
    const std::string cut = png_.substr(0, png_.size() / 2);
    for (bool cutAfterLoading : {false, true}) {
        SCOPED_TRACE(cutAfterLoading ? "cut after loading" : "cut before loading");
        dir_.write("noisy.png", cutAfterLoading ? png_ : cut);
        eng::Texture* texture = cache().addImage("noisy.png");
        ASSERT_NE(texture, nullptr) << "its header is whole";
        if (cutAfterLoading) {
            draw(texture);
            dir_.write("noisy.png", cut);
            openContext();  // read again
        }
        test::LogCapture log;
        const eng::Image shown = draw(texture);
        EXPECT_TRUE(log.contains("noisy.png is damaged from row "));
        EXPECT_EQ(at(shown, 100), at(intact, 100)) << "rows above the cut as they are";
        EXPECT_EQ(at(shown, 650), background) << "clear below it";
        EXPECT_EQ(texture->opaqueRectWithin({20, 500, 100, 150}), eng::Rect())
            << "nothing missing counts as opaque";
        EXPECT_EQ(texture->getImage().pixelAt(131, 650).a, 0);
        scene()->removeAllChildren();
        cache().removeTexture(texture);
    }

    dir_.write("noisy.png", png_);
    eng::Texture* texture = cache().addImage("noisy.png");
    ASSERT_NE(texture, nullptr);
    draw(texture);
    dir_.write("noisy.png", "no longer a picture");
    openContext();
    test::LogCapture log;
    EXPECT_EQ(at(draw(texture), 100), background);
    EXPECT_TRUE(log.contains("noisy.png cannot be read again; it shows clear"));
    dir_.write("broken.png", png_.substr(0, 30));
    EXPECT_EQ(cache().addImage("broken.png"), nullptr) << "no whole header, no texture";
    EXPECT_TRUE(log.contains("broken.png is not a readable PNG"));
}

}  // namespace
