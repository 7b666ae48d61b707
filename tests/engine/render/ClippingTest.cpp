/*
 * Draws small scenes of coloured layers under clipping nodes and checks single pixels of the
 * result. Content mostly reaches past its clip, so a red or green probe shows where the clip let
 * it through, and a black one where it was cut or nothing lay. Rectangles cut by scissor and
 * shapes by stencil, and some tests combine the two. A test builds its scene first and calls
 * frame() to render it; only then do the renderer's scissor, stencil depth and draw call readings
 * tell anything about that scene.
 */
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "engine/render/ClippingNodes.h"
#include "engine/render/ShapeNode.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Layer.h"

using eng::Color4B;
using test::colorNear;

namespace {

// Black is also what the frame shows where nothing was drawn, so a black probe means that no
// content reached that pixel.
constexpr Color4B kBlack{0, 0, 0, 255}, kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255};

class Clipping : public test::RenderTest {
protected:
    eng::LayerColor* fullLayer(Color4B color) { return eng::LayerColor::create(color); }
    // Probes are in design units, like the node positions, so each can be worked out from the
    // numbers in its test.
    Color4B at(const eng::Image& image, float x, float y) { return pixelAtDesign(image, {x, y}); }
};

TEST_F(Clipping, ScissorKeepsToItsWindowRectangleWhateverTheNodeTransform) {
    struct Case {
        float rotation, scale;
        eng::Vec2 position;
    };
    // If the node's transform counted, the half turn would move the rectangle to x 736..1336, y
    // 848..1648. The probes expect x 200..800, y 400..1200 in all three cases.
    for (Case c : {Case{0, 1, {0, 0}}, Case{180, 1, {1536, 2048}}, Case{30, 2.5f, {300, 100}}}) {
        scene()->removeAllChildren();
        auto* clip = eng::ClippingRectNode::create({200, 400, 600, 800});
        clip->setRotation(c.rotation);
        clip->setScale(c.scale);
        clip->setPosition(c.position);
        // Big enough to cover the rectangle under each of the three transforms, so that only the
        // clip can make a probe black.
        auto* layer = eng::LayerColor::create(kRed, 6000, 6000);
        layer->setPosition(-3000, -3000);
        clip->addChild(layer);
        scene()->addChild(clip);
        eng::Image image = frame();
        EXPECT_TRUE(colorNear(at(image, 210, 410), kRed)) << c.rotation;
        EXPECT_TRUE(colorNear(at(image, 790, 1190), kRed)) << c.rotation;
        EXPECT_TRUE(colorNear(at(image, 190, 800), kBlack)) << c.rotation;
        EXPECT_TRUE(colorNear(at(image, 500, 1210), kBlack)) << c.rotation;
        EXPECT_TRUE(colorNear(at(image, 810, 800), kBlack)) << c.rotation;
    }
}

TEST_F(Clipping, AnInnerScissorSwitchesClippingOffWhenItIsDone) {
    auto* outer = eng::ClippingRectNode::create({0, 0, 768, 2048});
    auto* inner = eng::ClippingRectNode::create({0, 0, 300, 300});
    inner->addChild(fullLayer(kGreen));
    outer->addChild(inner);
    auto* after = eng::LayerColor::create(kRed, 1536, 500);
    after->setPosition(0, 1500);
    outer->addChild(after);
    scene()->addChild(outer);
    eng::Image image = frame();
    EXPECT_TRUE(colorNear(at(image, 100, 100), kGreen));
    EXPECT_TRUE(colorNear(at(image, 500, 100), kBlack));
    // x 1200 lies beyond the outer rectangle's edge at 768, so red here shows that the outer
    // scissor is not put back once the inner node has finished.
    EXPECT_TRUE(colorNear(at(image, 1200, 1800), kRed)) << "drawn after the inner clip: unclipped";
    EXPECT_FALSE(renderer().isScissorEnabled());
}

TEST_F(Clipping, StencilShapesCutTheirChildren) {
    auto* circle = eng::ShapeNode::create();
    circle->drawSolidCircle({0, 0}, 300, 32, {255, 255, 255, 255});
    auto* round = eng::ClippingNode::create(circle);
    round->setPosition(500, 1500);
    auto* layer = eng::LayerColor::create(kRed, 2000, 2000);
    layer->setPosition(-1000, -1000);
    round->addChild(layer);
    scene()->addChild(round);

    auto* rect = eng::ShapeNode::create();
    rect->drawSolidRect({-125, -50}, {125, 50}, {255, 255, 255, 255});
    auto* holed = eng::ClippingNode::create(rect);
    holed->setInverted(true);
    holed->setPosition(1000, 500);
    // Reaches 300 units each way from the node, well past the 250 x 100 rectangle, so there is
    // green to see around the hole: 150 above its centre and 200 to the right.
    auto* green = eng::LayerColor::create(kGreen, 600, 600);
    green->setPosition(-300, -300);
    holed->addChild(green);
    scene()->addChild(holed);

    eng::Image image = frame();
    EXPECT_TRUE(colorNear(at(image, 500, 1500), kRed));
    EXPECT_TRUE(colorNear(at(image, 500 + 280, 1500), kRed));
    // 215 along both axes is 304 from the centre, just outside the radius of 300; a square stencil
    // of the same size would let it through.
    EXPECT_TRUE(colorNear(at(image, 500 + 215, 1500 + 215), kBlack)) << "outside the circle";
    EXPECT_TRUE(colorNear(at(image, 1000, 500), kBlack)) << "the inverted stencil's hole";
    EXPECT_TRUE(colorNear(at(image, 1000, 500 + 150), kGreen));
    EXPECT_TRUE(colorNear(at(image, 1000 + 200, 500), kGreen));
    EXPECT_EQ(renderer().getStencilDepth(), 0);
}

TEST_F(Clipping, SpriteStencilsCountOnlyPixelsAboveTheAlphaThreshold) {
    // Left half opaque, right half nearly clear.
    eng::Image mask(64, 64, {255, 255, 255, 255});
    // Alpha 8 of 255 is about 0.031: under the 0.05 threshold, so this half is no part of the
    // stencil. At a threshold of 1 the whole sprite counts, this half included.
    for (int y = 0; y < 64; ++y)
        for (int x = 32; x < 64; ++x)
            mask.setPixel(x, y, {255, 255, 255, 8});
    auto* texture = eng::Texture::create(mask);
    for (float threshold : {0.05f, 1.0f}) {
        scene()->removeAllChildren();
        auto* stencil = eng::Sprite::createWithTexture(texture);
        // 64 texels at scale 8 make 512 units, 256 each way from the centre. The probes 100 away
        // fall in one half each, and the one 300 away misses the sprite.
        stencil->setScale(8);
        auto* clip = eng::ClippingNode::create(stencil);
        clip->setAlphaThreshold(threshold);
        clip->setPosition(768, 1024);
        auto* layer = eng::LayerColor::create(kRed, 1000, 1000);
        layer->setPosition(-500, -500);
        clip->addChild(layer);
        scene()->addChild(clip);
        eng::Image image = frame();
        EXPECT_TRUE(colorNear(at(image, 768 - 100, 1024), kRed)) << threshold;
        EXPECT_TRUE(colorNear(at(image, 768 + 100, 1024), threshold < 1 ? kBlack : kRed))
            << threshold;
        EXPECT_TRUE(colorNear(at(image, 768 - 300, 1024), kBlack)) << threshold;
    }
}

TEST_F(Clipping, StencilsNestAndMeetScissors) {
    auto* wide = eng::ShapeNode::create();
    wide->drawSolidRect({0, 0}, {1000, 400}, {255, 255, 255, 255});
    auto* tall = eng::ShapeNode::create();
    tall->drawSolidRect({0, 0}, {400, 1000}, {255, 255, 255, 255});
    auto* outer = eng::ClippingNode::create(wide);
    auto* inner = eng::ClippingNode::create(tall);
    inner->addChild(fullLayer(kRed));
    outer->addChild(inner);
    auto* scissor = eng::ClippingRectNode::create({0, 0, 300, 2048});
    scissor->addChild(outer);
    scene()->addChild(scissor);
    eng::Image image = frame();
    // What all three clips share is x 0..300, y 0..400. The next two probes each break one limit
    // only: 350 across is inside both stencils but past the scissor, 600 up is inside the scissor
    // and the tall shape but above the wide one.
    EXPECT_TRUE(colorNear(at(image, 200, 200), kRed));
    EXPECT_TRUE(colorNear(at(image, 350, 200), kBlack)) << "cut by the scissor";
    EXPECT_TRUE(colorNear(at(image, 200, 600), kBlack)) << "cut by the outer stencil";
    EXPECT_TRUE(colorNear(at(image, 800, 200), kBlack)) << "cut by the inner stencil";
}

// Stencil layers one after another share a stencil bit: each must leave it clear where it
// drew, or the next one shows through its shape too.
TEST_F(Clipping, StencilLayersInTurnShowOnlyTheirOwnShape) {
    auto* circle = eng::ShapeNode::create();
    circle->drawSolidCircle({0, 0}, 300, 32, {255, 255, 255, 255});
    auto* first = eng::ClippingNode::create(circle);
    first->setPosition(500, 1500);
    // Paints only 100 x 100 in the middle of a circle 600 across, so the stencil marks far more
    // than the content covers.
    auto* dot = eng::LayerColor::create(kGreen, 100, 100);
    dot->setPosition(-50, -50);
    first->addChild(dot);
    scene()->addChild(first);

    auto* rect = eng::ShapeNode::create();
    rect->drawSolidRect({0, 0}, {300, 200}, {255, 255, 255, 255});
    auto* second = eng::ClippingNode::create(rect);
    second->setPosition(1000, 400);
    second->addChild(fullLayer(kRed));
    scene()->addChild(second);

    for (int round = 0; round < 2; ++round) {  // the second frame starts from the first's
        eng::Image image = frame();
        EXPECT_TRUE(colorNear(at(image, 500, 1500), kGreen));
        EXPECT_TRUE(colorNear(at(image, 500 + 200, 1500), kBlack)) << "the first shape only";
        EXPECT_TRUE(colorNear(at(image, 1150, 500), kRed));
        // The rectangle ends at x 1300 while its red layer runs on, so only the stencil keeps 1350
        // black.
        EXPECT_TRUE(colorNear(at(image, 1350, 500), kBlack));
    }
}

// The stencil of a layer is drawn under the scissor that held where the layer began, even
// when its content opens a scissor of its own first.
TEST_F(Clipping, AStencilKeepsTheScissorItBeganUnder) {
    auto* band = eng::ShapeNode::create();
    band->drawSolidRect({0, 0}, {1000, 400}, {255, 255, 255, 255});
    auto* clip = eng::ClippingNode::create(band);
    auto* narrow = eng::ClippingRectNode::create({0, 0, 300, 2048});
    narrow->addChild(fullLayer(kGreen));
    clip->addChild(narrow);
    auto* right = eng::LayerColor::create(kRed, 1000, 2048);
    right->setPosition(500, 0);
    clip->addChild(right);
    scene()->addChild(clip);
    eng::Image image = frame();
    EXPECT_TRUE(colorNear(at(image, 200, 200), kGreen));
    EXPECT_TRUE(colorNear(at(image, 400, 200), kBlack)) << "cut by the inner scissor";
    // A stencil drawn under the inner scissor would end at x 300 and leave this pixel black.
    EXPECT_TRUE(colorNear(at(image, 700, 200), kRed)) << "the stencil reaches past the scissor";
    EXPECT_TRUE(colorNear(at(image, 700, 600), kBlack)) << "cut by the stencil";
}

// Clipping nodes with nothing to show (an empty hole) draw nothing at all: the pictures
// around them stay in one batch.
TEST_F(Clipping, AClipWithNothingInsideCostsNoDrawCall) {
    auto* below = eng::LayerColor::create(kGreen, 400, 400);
    scene()->addChild(below);
    auto* rect = eng::ShapeNode::create();
    rect->drawSolidRect({0, 0}, {300, 300}, {255, 255, 255, 255});
    auto* empty = eng::ClippingNode::create(rect);
    auto* hidden = fullLayer(kRed);
    hidden->setVisible(false);
    empty->addChild(hidden);
    scene()->addChild(empty);
    auto* above = eng::LayerColor::create(kGreen, 400, 400);
    above->setPosition(1000, 1000);
    scene()->addChild(above);
    eng::Image image = frame();
    // Both green layers must go out in a single call. The hidden child leaves the clip without
    // content, so neither its shape nor a change of stencil state may split the batch.
    EXPECT_EQ(renderer().getLastFrameDrawCalls(), 1u);
    EXPECT_TRUE(colorNear(at(image, 1200, 1200), kGreen));
    EXPECT_TRUE(colorNear(at(image, 600, 600), kBlack));
    EXPECT_EQ(renderer().getStencilDepth(), 0);
}

}  // namespace
