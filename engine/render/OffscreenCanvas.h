#pragma once

#include <memory>

#include "engine/base/Math.h"
#include "engine/render/GLSurface.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"

namespace eng {

class Node;

// A headless surface and a renderer in one: draws a scene into a picture with no window.
// Tests and tools take screenshots with it; one canvas per thread, and one at a time.
class OffscreenCanvas {
public:
    // Null (with a log line) when no off-screen GL ES 2 context can be had.
    static std::unique_ptr<OffscreenCanvas> create(int pixelsWide, int pixelsHigh,
                                                   int depthBits = 0);
    ~OffscreenCanvas();

    // One frame of `root` (usually the running scene) showing `designSize` units, read back.
    Image draw(Node* root, const Size& designSize, const Color4F& background = {0, 0, 0, 1});
    Renderer& getRenderer() { return *renderer_; }
    int getPixelsWide() const { return wide_; }
    int getPixelsHigh() const { return high_; }

private:
    OffscreenCanvas() = default;

    std::unique_ptr<GLSurface> surface_;
    std::unique_ptr<Renderer> renderer_;
    int wide_ = 0, high_ = 0;
};

}  // namespace eng
