// Draws one fixed scene with every kind of thing the renderer knows and compares it with a
// picture this renderer made before, pixel by pixel, then checks a few pixels whose colour
// follows from the scene alone (a blank or shifted frame fails those even if the reference
// were wrong).
//
// To make the reference again after a deliberate change in drawing:
//   PAW_UPDATE_REFERENCE=1 build/default/tests/engine_tests --gtest_filter='ReferenceScene.*'
// then look at tests/data/render/reference_scene.png before committing it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "RenderFixture.h"
#include "engine/render/ClippingNodes.h"
#include "engine/render/Label.h"
#include "engine/render/LabelAtlas.h"
#include "engine/render/ShapeNode.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextRenderer.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Layer.h"
#include "engine/store/FileUtils.h"

using eng::Color4B;
using eng::Vec2;
using test::colorNear;

namespace {

const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
const std::string kReference = std::string(PAW_TEST_DATA_DIR) + "/render/reference_scene.png";

constexpr Color4B kBackground{40, 60, 90, 255};
constexpr Color4B kFace{240, 140, 50, 255};
constexpr Color4B kWhite{255, 255, 255, 255};

// A round orange face with a dark rim, two eyes and a white patch over its left eye, so a
// mirror image is told apart at once. 128 x 128.
eng::Image facePicture() {
    eng::Image image(128, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            float dx = x + 0.5f - 64, dy = y + 0.5f - 64;
            float r = std::sqrt(dx * dx + dy * dy);
            if (r > 62) continue;
            Color4B c = r > 56 ? Color4B{60, 30, 30, 255} : kFace;
            if (x >= 16 && x < 48 && y >= 16 && y < 48) c = kWhite;
            for (Vec2 eye : {Vec2{44, 56}, Vec2{84, 56}})
                if ((Vec2{x + 0.5f, y + 0.5f} - eye).length() < 7) c = {20, 20, 30, 255};
            image.setPixel(x, y, c);
        }
    return image;
}

// Digits ". / 0..9" in 60 x 90 cells, rendered from the true-type font.
eng::Texture* digitAtlas() {
    const std::string chars = "./0123456789";
    eng::Image atlas(60 * static_cast<int>(chars.size()), 90);
    eng::TextStyle style;
    style.fontSize = 80;
    style.textColor = {255, 230, 90, 255};
    style.outlineWidth = 4;
    style.outlineColor = {90, 30, 20, 255};
    for (size_t i = 0; i < chars.size(); ++i) {
        eng::TextLayout layout =
            eng::TextRenderer::getInstance().layout(std::string(1, chars[i]), kFont, style);
        eng::Image glyph = eng::TextRenderer::getInstance().rasterize(layout);
        int left = static_cast<int>(i) * 60 + (60 - glyph.width) / 2, top = (90 - glyph.height) / 2;
        for (int y = 0; y < glyph.height; ++y)
            for (int x = 0; x < glyph.width; ++x)
                atlas.setPixel(left + x, top + y, glyph.pixelAt(x, y));
    }
    return eng::Texture::createPremultiplied(std::move(atlas));
}

class ReferenceScene : public test::RenderTest {
protected:
    ReferenceScene() : RenderTest({576, 768}) {}  // 3:4, so the design is 1536 x 2048

    void SetUp() override {
        RenderTest::SetUp();
        if (!eng::FileUtils::fileExists(kFont))
            GTEST_SKIP() << "fonts-dejavu-core is not installed";
        eng::Image face = facePicture();
        ASSERT_TRUE(eng::writePng(face, dir_.file("face.png")));
        dir_.write("faces.plist", "picture face.png\nframe face.png 0 0 128 128\n");
        eng::FileUtils::instance().setResourceRoot(dir_.path());
        eng::FileUtils::instance().setSearchPaths({""});
        ASSERT_TRUE(eng::SpriteFrameCache::getInstance().addSpriteFramesWithFile("faces.plist"));
        build();
    }
    void TearDown() override {
        RenderTest::TearDown();
        eng::SpriteFrameCache::getInstance().removeAll();
        eng::TextureCache::getInstance().removeAllTextures();
    }

    eng::Sprite* face(Vec2 at, float scale) {
        auto* sprite = eng::Sprite::createWithSpriteFrameName("face.png");
        sprite->setPosition(at);
        sprite->setScale(scale);
        return sprite;
    }

    void build() {
        eng::Scene* root = scene();
        root->addChild(eng::LayerColor::create(kBackground));
        auto* sky = eng::LayerGradient::create({255, 200, 80, 255}, {200, 60, 120, 255});
        sky->setContentSize({1536, 548});
        sky->setPosition(0, 1500);
        root->addChild(sky);

        root->addChild(face({300, 1100}, 2));
        auto* mirrored = face({700, 1100}, 2);
        mirrored->setFlippedX(true);
        root->addChild(mirrored);
        auto* tinted = face({1200, 1100}, 2);
        tinted->setRotation(30);
        tinted->setOpacity(180);
        tinted->setColor({255, 150, 220});
        root->addChild(tinted);

        auto* title = eng::Label::createWithTTF("Paw 42", kFont, 140);
        title->setTextColor({255, 255, 255, 255});
        title->enableOutline({150, 30, 60, 255}, 10);
        title->setPosition(768, 1750);
        root->addChild(title);
        auto* score = eng::LabelAtlas::createWithTexture("12/30", digitAtlas(), 60, 90, '.');
        score->setScale(2);
        score->setPosition(900, 1300);
        root->addChild(score);

        // Stripes under a scissor: only the window rectangle (100, 200, 500, 300) shows them.
        auto* scissor = eng::ClippingRectNode::create({100, 200, 500, 300});
        scissor->setRotation(180);  // turning the clip node moves nothing
        scissor->setPosition(1536, 0);
        for (int i = 0; i < 12; ++i) {
            auto* stripe = eng::LayerColor::create(
                i % 2 ? Color4B{20, 200, 120, 255} : Color4B{240, 240, 80, 255}, 60, 2000);
            stripe->setPosition(static_cast<float>(900 + i * 60), -1500);  // turned: x 636..-84
            scissor->addChild(stripe);
        }
        root->addChild(scissor);

        // A face and a red square seen through a round stencil.
        auto* circle = eng::ShapeNode::create();
        circle->drawSolidCircle({0, 0}, 200, 48, kWhite);
        auto* round = eng::ClippingNode::create(circle);
        round->setPosition(1100, 600);
        auto* square = eng::LayerColor::create({230, 60, 60, 255}, 600, 600);
        square->setPosition(-300, -300);
        round->addChild(square);
        round->addChild(face({120, 120}, 1.5f));
        root->addChild(round);
    }

    Color4B at(const eng::Image& image, float x, float y) { return pixelAtDesign(image, {x, y}); }

    test::TempDir dir_;
};

TEST_F(ReferenceScene, KnownPixelsFollowFromTheScene) {
    eng::Image image = frame();
    EXPECT_TRUE(colorNear(at(image, 1450, 100), kBackground, 2));
    EXPECT_TRUE(colorNear(at(image, 60, 2044), {255, 200, 80, 255}, 6))
        << "gradient start at the top";
    EXPECT_TRUE(colorNear(at(image, 60, 1504), {200, 60, 120, 255}, 6))
        << "gradient end at its bottom";
    EXPECT_TRUE(colorNear(at(image, 60, 1774), {228, 130, 100, 255}, 6)) << "half way";

    // Upright and mirrored faces: the white patch changes sides.
    EXPECT_TRUE(colorNear(at(image, 300 - 64, 1100 + 64), kWhite, 4));
    EXPECT_TRUE(colorNear(at(image, 300 + 64, 1100 + 64), kFace, 4));
    EXPECT_TRUE(colorNear(at(image, 700 + 64, 1100 + 64), kWhite, 4));
    EXPECT_TRUE(colorNear(at(image, 700 - 64, 1100 + 64), kFace, 4));
    // Tinted (255, 150, 220) at opacity 180 over the background.
    EXPECT_TRUE(colorNear(at(image, 1200, 1100 - 30), {181, 76, 57, 255}, 4));

    // The scissor rectangle (100, 200, 500, 300).
    EXPECT_FALSE(colorNear(at(image, 110, 210), kBackground, 10));
    EXPECT_FALSE(colorNear(at(image, 590, 490), kBackground, 10));
    EXPECT_TRUE(colorNear(at(image, 90, 300), kBackground, 2));
    EXPECT_TRUE(colorNear(at(image, 610, 300), kBackground, 2));
    EXPECT_TRUE(colorNear(at(image, 300, 510), kBackground, 2));
    EXPECT_TRUE(colorNear(at(image, 300, 190), kBackground, 2));

    // The round stencil of radius 200 at (1100, 600) over a 600-unit red square.
    EXPECT_TRUE(colorNear(at(image, 1100 - 150, 600 - 80), {230, 60, 60, 255}, 3));
    EXPECT_TRUE(colorNear(at(image, 1100 - 250, 600), kBackground, 2))
        << "square, but outside the circle";
    EXPECT_TRUE(colorNear(at(image, 1100 - 200, 600 + 200), kBackground, 2));
    EXPECT_EQ(renderer().getStencilDepth(), 0);
    EXPECT_FALSE(renderer().isScissorEnabled());
}

TEST_F(ReferenceScene, FrameMatchesTheReferencePicture) {
    eng::Image image = frame();
    if (std::getenv("PAW_UPDATE_REFERENCE")) {
        ASSERT_TRUE(eng::writePng(image, kReference));
        GTEST_SKIP() << "wrote " << kReference;
    }
    auto reference = eng::readPng(kReference);
    ASSERT_TRUE(reference)
        << "no reference picture; make it with PAW_UPDATE_REFERENCE=1 (see the top of this file)";
    ASSERT_EQ(reference->width, image.width);
    ASSERT_EQ(reference->height, image.height);
    // Small differences (another Mesa or FreeType build rounds differently) pass; a few
    // stray edge pixels may differ more.
    int off = 0, worst = 0;
    eng::Image difference(image.width, image.height, {0, 0, 0, 255});
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            Color4B a = image.pixelAt(x, y), b = reference->pixelAt(x, y);
            int d = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
            worst = std::max(worst, d);
            if (d > 8) {
                ++off;
                difference.setPixel(x, y, {255, 255, 255, 255});
            }
        }
    int allowed = image.width * image.height / 500;
    if (off > allowed) {
        std::string actual = ::testing::TempDir() + "reference_scene.actual.png";
        std::string diff = ::testing::TempDir() + "reference_scene.diff.png";
        eng::writePng(image, actual);
        eng::writePng(difference, diff);
        ADD_FAILURE() << off << " pixels differ by more than 8 (allowed " << allowed << "); worst "
                      << worst << "; see " << actual << " and " << diff;
    }
    EXPECT_GT(renderer().getLastFrameDrawCalls(), 3u);
    EXPECT_LT(renderer().getLastFrameDrawCalls(), 30u);
}

}  // namespace
