#pragma once

#include <memory>

#include "engine/render/Image.h"
#include "engine/render/OffscreenCanvas.h"
#include "support/Harness.h"

namespace test {

// A headless GL context and a renderer on an emulated screen, beside the usual headless
// director. frame() draws the running scene once and reads it back.
class RenderTest : public EngineTest {
protected:
    explicit RenderTest(eng::Size screen = {384, 512}) : EngineTest(screen), pixels_(screen) {}

    void SetUp() override;
    void TearDown() override;

    eng::Renderer& renderer() { return canvas_->getRenderer(); }
    eng::Image frame(eng::Color4F background = {0, 0, 0, 1});
    // Pixel at a point given in design units (y up), as the reader of a screenshot sees it.
    eng::Color4B pixelAtDesign(const eng::Image& image, eng::Vec2 at) const;

private:
    eng::Size pixels_;
    std::unique_ptr<eng::OffscreenCanvas> canvas_;
};

// Channels within `tolerance` of each other.
::testing::AssertionResult colorNear(eng::Color4B actual, eng::Color4B expected, int tolerance = 3);

}  // namespace test
