/*
 * Sets up an offscreen canvas for a test, draws the director's running scene on it and returns the
 * pixels for colour checks. The base class is set up before the canvas is made and torn down
 * before it is released. A picture goes from frame() to pixelAtDesign(), and colorNear() then
 * compares the colour found there channel by channel.
 */
#include "RenderFixture.h"

#include <cstdlib>
#include <string>

namespace test {

void RenderTest::SetUp() {
    EngineTest::SetUp();
    canvas_ = eng::OffscreenCanvas::create(static_cast<int>(pixels_.width),
                                           static_cast<int>(pixels_.height));
    ASSERT_TRUE(canvas_) << "no headless GL ES 2 context (SDL offscreen driver with Mesa EGL)";
}

void RenderTest::TearDown() {
    EngineTest::TearDown();  // nodes go first, while their textures can still be freed
    canvas_.reset();
}

eng::Image RenderTest::frame(eng::Color4F background) {
    eng::Image image = canvas_->draw(director().getRunningScene(), winSize(), background);
    // PAW_RENDER_DUMP=folder keeps every frame the render tests draw, for looking at them.
    if (const char* dump = std::getenv("PAW_RENDER_DUMP")) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Shared by the whole run, so several frames from one test get different file names.
        static int counter = 0;
        eng::writePng(image, std::string(dump) + "/" + info->test_suite_name() + "." +
                                 info->name() + "." + std::to_string(++counter) + ".png");
    }
    return image;
}

eng::Color4B RenderTest::pixelAtDesign(const eng::Image& image, eng::Vec2 at) const {
    // One scale serves both axes, for a design 2048 units high. In a frame 768 pixels high it is
    // 0.375, so (300, 1100) reads column 112 and row 767 - 412 = 355. A y of 2048 would give row
    // -1.
    float s = image.height / 2048.0f;
    int x = static_cast<int>(at.x * s);
    int y = image.height - 1 - static_cast<int>(at.y * s);
    return image.pixelAt(x, y);
}

::testing::AssertionResult colorNear(eng::Color4B actual, eng::Color4B expected, int tolerance) {
    auto off = [&](int a, int b) { return std::abs(a - b) > tolerance; };
    if (off(actual.r, expected.r) || off(actual.g, expected.g) || off(actual.b, expected.b) ||
        off(actual.a, expected.a)) {
        return ::testing::AssertionFailure()
               << "colour (" << int(actual.r) << ", " << int(actual.g) << ", " << int(actual.b)
               << ", " << int(actual.a) << "), expected (" << int(expected.r) << ", "
               << int(expected.g) << ", " << int(expected.b) << ", " << int(expected.a) << ")";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace test
