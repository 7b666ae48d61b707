// The renderer's speed-ups (numbered stencils, skipping what cannot be seen, hiding covered
// colour layers) must not change a pixel: each scene is drawn with them and without them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "RenderFixture.h"
#include "engine/render/ClippingNodes.h"
#include "engine/render/ShapeNode.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/scene/Layer.h"

namespace {

constexpr eng::Color4B kWhite{255, 255, 255, 255}, kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255};

class Speedups : public test::RenderTest {
protected:
    // Draws twice (the second frame starts from what the first left in the stencil), with
    // the speed-ups and without, and compares every pixel.
    void expectSamePixels() {
        eng::Image fast[2], plain[2];
        renderer().setCountingShadedPixels(true);
        for (auto& image : fast)
            image = frame();
        fastShaded_ = renderer().getLastFrameShadedPixels();
        fastStencil_ = renderer().getLastFrameStencilPixels();
        renderer().setOptions({false, false});
        for (auto& image : plain)
            image = frame();
        plainShaded_ = renderer().getLastFrameShadedPixels();
        plainStencil_ = renderer().getLastFrameStencilPixels();
        renderer().setOptions({});
        for (int round = 0; round < 2; ++round) {
            ASSERT_EQ(fast[round].pixels.size(), plain[round].pixels.size());
            size_t differing = 0;
            for (size_t i = 0; i < fast[round].pixels.size(); ++i)
                if (std::abs(fast[round].pixels[i] - plain[round].pixels[i]) > 1) ++differing;
            EXPECT_EQ(differing, 0u) << "frame " << round;
        }
    }
    // A picture opaque inside a clear border of `border` pixels, in bands of colour.
    static eng::Texture* framedPicture(int side, int border) {
        eng::Image image(side, side);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                bool inside = x >= border && y >= border && x < side - border && y < side - border;
                auto shade = static_cast<uint8_t>(40 + (x * 7 + y * 3) % 200);
                image.setPixel(
                    x, y,
                    inside ? eng::Color4B{shade, 90, 200, 255} : eng::Color4B{255, 255, 255, 0});
            }
        return eng::Texture::create(image);
    }
    double fastShaded_ = 0, plainShaded_ = 0, fastStencil_ = 0, plainStencil_ = 0;

    eng::ClippingNode* shapeClip(std::function<void(eng::ShapeNode*)> draw, eng::Vec2 at,
                                 bool inverted = false) {
        auto* shape = eng::ShapeNode::create();
        draw(shape);
        auto* clip = eng::ClippingNode::create(shape);
        clip->setPosition(at);
        clip->setInverted(inverted);
        return clip;
    }
    eng::ClippingNode* circleClip(eng::Vec2 at, float radius, bool inverted = false) {
        return shapeClip(
            [radius](eng::ShapeNode* s) {
                s->drawSolidCircle({0, 0}, radius, 24, kWhite);
            },
            at, inverted);
    }
};

// More layers in turn than there are stencil numbers, each showing a shape of its own.
TEST_F(Speedups, ManyStencilLayersInTurn) {
    for (int i = 0; i < 20; ++i) {
        auto* clip = circleClip({150.0f + (i % 5) * 300, 300.0f + (i / 5) * 450}, 120 + i * 4);
        auto* fill = eng::LayerColor::create({static_cast<uint8_t>(40 + i * 10), 200, 90, 255});
        fill->setPosition(-1000, -1000);
        clip->addChild(fill);
        scene()->addChild(clip);
    }
    expectSamePixels();
}

// Nesting, inverted layers inside and outside, a scissor around part of it.
TEST_F(Speedups, NestedAndInvertedStencilsUnderAScissor) {
    auto* outer = circleClip({700, 1000}, 600);
    auto* inner = circleClip({0, 0}, 300, true);
    auto* innermost = shapeClip(
        [](eng::ShapeNode* s) {
            s->drawSolidRect({-900, -100}, {900, 100}, kWhite);
        },
        {0, 0});
    innermost->addChild(eng::LayerColor::create(kBlue));
    auto* red = eng::LayerColor::create(kRed, 3000, 3000);
    red->setPosition(-1500, -1500);
    inner->addChild(red);
    inner->addChild(innermost);
    outer->addChild(inner);
    auto* scissor = eng::ClippingRectNode::create({100, 0, 900, 2048});
    scissor->addChild(outer);
    scene()->addChild(scissor);
    auto* invertedAlone = circleClip({1200, 400}, 200, true);
    invertedAlone->addChild(eng::LayerColor::create({0, 180, 0, 255}));
    scene()->addChild(invertedAlone);
    expectSamePixels();
}

// Colour layers behind shaded and solid ones, pieces off screen and beside the scissor.
TEST_F(Speedups, CoveredLayersAndPiecesOutOfSight) {
    auto* back = eng::LayerColor::create({20, 40, 200, 255}, 4000, 1200);
    back->setPosition(-1300, -100);
    scene()->addChild(back);
    auto* shade = eng::LayerGradient::create({120, 200, 255, 255}, {20, 40, 200, 255});
    shade->setContentSize({1536, 870});
    scene()->addChild(shade);
    auto* half = eng::LayerColor::create({200, 60, 20, 255}, 1536, 1024.4f);
    half->setPosition(0, 1023.3f);
    scene()->addChild(half);
    auto* seeThrough = eng::LayerColor::create({255, 255, 0, 128}, 700, 700);
    seeThrough->setPosition(400, 900);
    scene()->addChild(seeThrough);
    auto* tilted = eng::LayerColor::create({0, 200, 0, 255}, 500, 300);
    tilted->setPosition(300, 1300);
    tilted->setRotation(20);
    scene()->addChild(tilted);
    auto* away = eng::LayerColor::create(kRed, 300, 300);
    away->setPosition(-900, 2500);
    scene()->addChild(away);
    auto* scissor = eng::ClippingRectNode::create({0, 0, 600, 600});
    auto* beside = eng::LayerColor::create(kRed, 200, 200);
    beside->setPosition(900, 900);
    scissor->addChild(beside);
    scene()->addChild(scissor);
    expectSamePixels();
}

}  // namespace

// Pieces under later opaque pictures: dropped when wholly hidden, cut when hidden in part,
// whatever they are (colour, shade, pictures turned, flipped, see-through, clipped); the
// covering pictures count only where their texels are opaque.
TEST_F(Speedups, PiecesUnderOpaquePicturesAreLeftOutOrCut) {
    auto* back = eng::LayerColor::create({20, 40, 200, 255}, 4000, 3000);
    back->setPosition(-1300, -100);
    scene()->addChild(back);
    auto* shade = eng::LayerGradient::create({120, 200, 255, 255}, {20, 40, 200, 255});
    shade->setContentSize({1536, 1300});
    scene()->addChild(shade);
    eng::Texture* picture = framedPicture(64, 6);
    auto addPicture = [&](eng::Node* parent, eng::Vec2 at, float scale, float rotation) {
        auto* sprite = eng::Sprite::createWithTexture(picture);
        sprite->setPosition(at);
        sprite->setScale(scale);
        sprite->setRotation(rotation);
        parent->addChild(sprite);
        return sprite;
    };
    addPicture(scene(), {500, 700}, 5, 0);
    addPicture(scene(), {700, 900}, 4, 90)->setFlippedX(true);
    addPicture(scene(), {900, 500}, 3, 30)->setOpacity(128);
    auto* clip = circleClip({700, 1200}, 300);
    addPicture(clip, {0, 0}, 6, 0);
    scene()->addChild(clip);
    auto* scissor = eng::ClippingRectNode::create({0, 0, 1536, 1400});
    addPicture(scissor, {768, 1100}, 30, 0);  // covers most of the frame, cut by the scissor
    scene()->addChild(scissor);
    addPicture(scene(), {768, 1400}, 32, 180)->setFlippedY(true);
    // Opaque to its edges: drawn with blending off, over the rest.
    picture = framedPicture(64, 0);
    addPicture(scene(), {300, 1800}, 8, 0);
    addPicture(scene(), {1200, 300}, 8, 90)->setOpacity(200);
    expectSamePixels();
    EXPECT_LT(fastShaded_, plainShaded_ * 0.7) << "covered pieces still drawn";
}

// Pictures lying inside a larger piece cut it into the parts around them, up to a bound on
// the parts: at fractional places, overlapping, flipped, and more of them than the bound.
TEST_F(Speedups, PiecesAreCutAroundPicturesInsideThem) {
    auto* shade = eng::LayerGradient::create({120, 200, 255, 255}, {20, 40, 200, 255});
    shade->setContentSize({1536, 2048});
    scene()->addChild(shade);
    eng::Texture* picture = framedPicture(64, 6);  // 312 x 312 opaque at scale 6: 78 pixels
    const eng::Vec2 places[] = {{400.3f, 500.6f},   {1100.5f, 520.25f}, {760.75f, 1000.1f},
                                {880.2f, 1150.4f},  {300.1f, 1600.9f},  {1200.6f, 1580.3f},
                                {768.0f, 1800.45f}, {250.5f, 1020.7f},  {1290.2f, 1030.8f}};
    for (size_t k = 0; k < std::size(places); ++k) {
        auto* sprite = eng::Sprite::createWithTexture(picture);
        sprite->setPosition(places[k]);
        sprite->setScale(6);
        sprite->setFlippedX(k % 2 == 1);
        scene()->addChild(sprite);
    }
    expectSamePixels();
    EXPECT_LT(fastShaded_, plainShaded_ - 1.5 * 78 * 78) << "the shade still drawn under them";
}

// A picture whose pixels are replaced (a label's new text, of another size) is not taken for
// opaque by what its old pixels were, before or after the new ones are uploaded.
TEST_F(Speedups, NewPixelsOfAnotherSizeForgetWhatWasOpaque) {
    eng::Texture* picture = framedPicture(24, 0);
    picture->getGLName();
    EXPECT_EQ(picture->opaqueRectWithin({0, 0, 24, 24}).size.width, 24);
    eng::Image wider(200, 90);
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 200; ++x)
            wider.setPixel(x, y, {10, 20, 30, x < 100 ? uint8_t{255} : uint8_t{0}});
    picture->setImage(wider);
    EXPECT_TRUE(picture->opaqueRectWithin({0, 0, 200, 90}).size.width == 0)
        << "the old pixels' answer is gone until the new ones are read";
    picture->getGLName();
    const eng::Rect now = picture->opaqueRectWithin({0, 0, 200, 90});
    EXPECT_GT(now.size.width, 90);
    EXPECT_LE(now.maxX(), 100) << "only the opaque half";
}

// Clips whose stencil is an upright rectangle clip with the scissor: the same pixels (edges
// between pixel centres included), no stencil drawn, inside a scissor and turned over too.
TEST_F(Speedups, RectangleClipsUseTheScissor) {
    auto rectangle = [](eng::Vec2 from, eng::Vec2 to) {
        return [from, to](eng::ShapeNode* s) { s->drawSolidRect(from, to, kWhite); };
    };
    auto* plain = shapeClip(rectangle({0, 0}, {301.3f, 250.5f}), {100.7f, 200.2f});
    plain->addChild(eng::LayerColor::create(kRed));
    scene()->addChild(plain);
    auto* turned = shapeClip(rectangle({-200, -100}, {200, 100.25f}), {800, 1500});
    turned->setRotation(180);
    turned->addChild(eng::LayerColor::create(kBlue));
    scene()->addChild(turned);
    auto* scissor = eng::ClippingRectNode::create({600, 300, 400, 400});
    auto* inside = shapeClip(rectangle({0, 0}, {500, 200}), {700, 350});
    inside->addChild(eng::LayerColor::create({0, 200, 0, 255}));
    scissor->addChild(inside);
    scene()->addChild(scissor);
    expectSamePixels();
    frame();
    EXPECT_EQ(renderer().getLastFrameStencils(), 0u);

    scene()->addChild(circleClip({300, 1200}, 150));
    scene()->getChildren().back()->addChild(eng::LayerColor::create(kRed));
    expectSamePixels();
    frame();
    EXPECT_EQ(renderer().getLastFrameStencils(), 1u) << "a circle still needs the stencil";
}

// A stencil is drawn only where its content is: a picture mask far larger than what it clips,
// turned over and at a fractional place, and a clip whose content a later picture hides.
TEST_F(Speedups, StencilsAreDrawnOnlyUnderTheirContent) {
    auto* back = eng::LayerGradient::create({120, 200, 255, 255}, {20, 40, 200, 255});
    back->setContentSize({1536, 2048});
    scene()->addChild(back);
    auto maskedClip = [&](eng::Vec2 at, float rotation) {
        auto* mask = eng::Sprite::createWithTexture(framedPicture(64, 6));
        mask->setScale(8);  // 512 x 512, the clear border 48 wide
        auto* clip = eng::ClippingNode::create(mask);
        clip->setAlphaThreshold(0.5f);
        clip->setPosition(at);
        clip->setRotation(rotation);
        scene()->addChild(clip);
        return clip;
    };
    // A small piece across the mask's clear edge: clipped along it.
    auto* small = eng::LayerColor::create(kRed, 150, 100);
    small->setPosition(150.5f, -40.25f);
    maskedClip({500.3f, 700.6f}, 180)->addChild(small);
    auto* hidden = eng::LayerColor::create(kBlue, 200, 200);
    hidden->setPosition(-100, -100);
    maskedClip({1000, 1500}, 0)->addChild(hidden);
    auto* cover = eng::Sprite::createWithTexture(framedPicture(64, 0));
    cover->setPosition(1000, 1500);
    cover->setScale(6);
    scene()->addChild(cover);
    expectSamePixels();
    const double s = 512.0 / 2048;  // the test screen's pixels per design unit
    EXPECT_GT(plainStencil_, 2 * 400 * 400 * s * s) << "the whole masks, drawn as they are";
    EXPECT_LE(fastStencil_, 150 * 100 * s * s * 1.05) << "the stencil beyond the content";
    EXPECT_GT(fastStencil_, 0);
}

// Pictures turned a little (as figures sway) or much, flipped and scaled unevenly, hide the
// upright box inside where they are opaque.
TEST_F(Speedups, TurnedPicturesHideWhatIsUnderThem) {
    auto* shade = eng::LayerGradient::create({120, 200, 255, 255}, {20, 40, 200, 255});
    shade->setContentSize({1536, 2048});
    scene()->addChild(shade);
    eng::Texture* picture = framedPicture(64, 6);
    const struct {
        eng::Vec2 at;
        float rotation, scaleX, scaleY;
    } pictures[] = {{{400.3f, 500.6f}, 3, 6, 6},
                    {{1100.5f, 520.25f}, -5, 6, -6},
                    {{760.75f, 1100.1f}, 30, 6, 5},
                    {{300.1f, 1600.9f}, 177.5f, 7, 6},
                    {{1200.6f, 1580.3f}, -89.2f, 6, 6}};
    for (const auto& p : pictures) {
        auto* sprite = eng::Sprite::createWithTexture(picture);
        sprite->setPosition(p.at);
        sprite->setRotation(p.rotation);
        sprite->setScaleX(p.scaleX);
        sprite->setScaleY(p.scaleY);
        scene()->addChild(sprite);
    }
    expectSamePixels();
    // Each hides up to 78 x 78 pixels, the box inside a turned one less; the shade is cut
    // into at most eight parts, so round two of them.
    EXPECT_LT(fastShaded_, plainShaded_ - 1.5 * 60 * 60) << "the shade still drawn under them";
}

// Small pictures drawn first do not spend a piece's parts before a big one over it.
TEST_F(Speedups, TheBiggestCoversCutFirst) {
    auto* shade = eng::LayerGradient::create({120, 200, 255, 255}, {20, 40, 200, 255});
    shade->setContentSize({1536, 2048});
    scene()->addChild(shade);
    eng::Texture* picture = framedPicture(64, 6);
    auto addPicture = [&](eng::Vec2 at, float scale) {
        auto* sprite = eng::Sprite::createWithTexture(picture);
        sprite->setPosition(at);
        sprite->setScale(scale);
        scene()->addChild(sprite);
    };
    for (int k = 0; k < 4; ++k)
        addPicture({200.0f + 350 * k, 1800}, 5.5f);  // each hides 69 x 69 pixels, just enough
    addPicture({768, 800}, 20);                      // hides 250 x 250 pixels
    expectSamePixels();
    EXPECT_LT(fastShaded_, plainShaded_ - 240 * 240) << "the big picture did not cut the shade";
}
