/*
 * Checks solid layers, gradients and the fade between scenes by sampling pixels of a rendered
 * frame at design positions, where y runs upwards. The layer tests add nodes straight to the
 * fixture's scene. The fade test goes through the director instead, stepping time until the
 * transition is partly done, and works out the expected grey from the opacity the transition
 * reports.
 */
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "engine/director/Transition.h"
#include "engine/scene/Layer.h"

using eng::Color4B;
using test::colorNear;

namespace {

class LayerDrawing : public test::RenderTest {};

TEST_F(LayerDrawing, ColourLayerCoversItsBoxWithItsColourAndOpacity) {
    auto* layer = eng::LayerColor::create({200, 40, 20, 255}, 768, 1024);
    // The position is the layer's lower left corner, so it covers 384 to 1152 across and 512 to
    // 1536 upwards. The samples at x 300 and y 1600 fall just outside.
    layer->setPosition(384, 512);
    scene()->addChild(layer);
    auto* half = eng::LayerColor::create({0, 0, 255, 128}, 200, 200);
    half->setPosition(100, 1700);
    scene()->addChild(half);

    eng::Image image = frame({0, 0, 0, 1});
    EXPECT_TRUE(colorNear(pixelAtDesign(image, {700, 1000}), {200, 40, 20, 255}));
    EXPECT_TRUE(colorNear(pixelAtDesign(image, {300, 1000}), {0, 0, 0, 255}));
    EXPECT_TRUE(colorNear(pixelAtDesign(image, {700, 1600}), {0, 0, 0, 255}));
    // Blue at opacity 128 over black gives 255 x 128 / 255 = 128.
    EXPECT_TRUE(colorNear(pixelAtDesign(image, {200, 1800}), {0, 0, 128, 255}));
    EXPECT_EQ(renderer().getLastFrameDrawCalls(), 1u) << "two solid layers share one batch";
}

TEST_F(LayerDrawing, GradientRunsFromStartColourAtTheTopToEndColourAtTheBottom) {
    auto* gradient = eng::LayerGradient::create({255, 0, 0, 255}, {0, 0, 255, 255});
    scene()->addChild(gradient);
    eng::Image image = frame();
    EXPECT_TRUE(colorNear(pixelAtDesign(image, {500, 2040}), {255, 0, 0, 255}, 4));
    EXPECT_TRUE(colorNear(pixelAtDesign(image, {500, 4}), {0, 0, 255, 255}, 4));
    // Halfway up, the two colours mix equally, so red and blue are each about 128.
    EXPECT_TRUE(colorNear(pixelAtDesign(image, {500, 1024}), {128, 0, 128, 255}, 4));
}

TEST_F(LayerDrawing, FadeTransitionDrawsItsCoverOverTheOutgoingScene) {
    auto* first = eng::Scene::create();
    first->addChild(eng::LayerColor::create({255, 255, 255, 255}));
    director().runWithScene(first);
    step();
    director().replaceScene(eng::TransitionFade::create(1.0f, eng::Scene::create()));
    step();
    step(14);  // a quarter of the way: the cover is half opaque over white
    auto* fade = dynamic_cast<eng::TransitionFade*>(director().getRunningScene());
    // While the fade runs, the director's running scene is the transition itself; the cast gives
    // null if it has already finished.
    ASSERT_NE(fade, nullptr);
    // A black cover over white leaves 255 minus its opacity: an opacity of 119 gives grey 136.
    int expected = 255 - fade->getCoverOpacity();
    eng::Image image = frame();
    eng::Color4B c = pixelAtDesign(image, {500, 1000});
    EXPECT_TRUE(colorNear(c, {uint8_t(expected), uint8_t(expected), uint8_t(expected), 255}, 3));
    // These bounds stop the test from passing with the cover still clear (255) or fully black (0).
    EXPECT_GT(c.r, 40);
    EXPECT_LT(c.r, 215);
}

}  // namespace
