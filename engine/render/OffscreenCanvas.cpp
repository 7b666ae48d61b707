/*
 * Renders a scene to an Image without a window, by pairing a headless GLSurface with a Renderer of
 * its own and reading the pixels back after each frame.
 */
#include "engine/render/OffscreenCanvas.h"

namespace eng {

std::unique_ptr<OffscreenCanvas> OffscreenCanvas::create(int pixelsWide, int pixelsHigh,
                                                         int depthBits) {
    GLSurface::Settings settings;
    settings.depthBits = depthBits;
    settings.headless = true;
    settings.width = pixelsWide;
    settings.height = pixelsHigh;
    std::unique_ptr<OffscreenCanvas> canvas(new OffscreenCanvas());
    canvas->surface_ = GLSurface::create(settings);
    if (!canvas->surface_) return nullptr;
    // Comes after the surface, whose creation made a GL context current for the renderer to use.
    canvas->renderer_ = std::make_unique<Renderer>();
    // Frames use the size the surface reports, which need not be the one asked for.
    canvas->surface_->getDrawableSize(canvas->wide_, canvas->high_);
    return canvas;
}

OffscreenCanvas::~OffscreenCanvas() {
    renderer_.reset();  // its GL objects go while the context is still there
    surface_.reset();
}

Image OffscreenCanvas::draw(Node* root, const Size& designSize, const Color4F& background) {
    renderer_->beginFrame(wide_, high_, designSize);
    renderer_->clear(background);
    renderer_->drawScene(root);
    renderer_->endFrame();
    return renderer_->readPixels();
}

}  // namespace eng
