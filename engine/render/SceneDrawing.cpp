// Drawing of the plain scene node kinds: solid and shaded rectangles.
#include "engine/render/Renderer.h"
#include "engine/scene/Layer.h"

namespace eng {

namespace {

// Treats both numbers as fractions of 255 and rounds to nearest, the 127 being half the divisor:
// 128 * 127 gives (16256 + 127) / 255 = 64, where plain division would give 63.
uint8_t mul(unsigned a, unsigned b) {
    return static_cast<uint8_t>((a * b + 127) / 255);
}

}  // namespace

void LayerColor::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
    uint8_t opacity = getDisplayedOpacity();
    if (opacity == 0) return;
    Size size = getContentSize();
    Vertex quad[4];
    setQuadPositions(quad, nodeToWorld, {0, 0, size.width, size.height});
    setQuadTexCoords(quad, 0, 0, 1, 1);
    setQuadColor(quad, premultipliedColor(getDisplayedColor(), opacity));
    renderer.drawQuad(renderer.getWhiteTexture(), quad, BlendFunc::normal());
}

void LayerGradient::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
    uint8_t opacity = getDisplayedOpacity();
    if (opacity == 0) return;
    Size size = getContentSize();
    Vertex quad[4];
    setQuadPositions(quad, nodeToWorld, {0, 0, size.width, size.height});
    setQuadTexCoords(quad, 0, 0, 1, 1);
    // The shade is linear across the box, so its four corners describe it exactly.
    const Vec2 corners[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    const Color3B& tint = getDisplayedColor();
    // The corner list follows quad order (bottom-left, bottom-right, top-left, top-right), so
    // index i means the same corner in both arrays.
    for (int i = 0; i < 4; ++i) {
        Color4B c = colorAt(corners[i]);
        Color3B rgb{mul(c.r, tint.r), mul(c.g, tint.g), mul(c.b, tint.b)};
        // Opacity goes into the alpha before premultiplying, so the colour is scaled once by the
        // combined alpha, as the normal blend expects.
        quad[i].color = premultipliedColor(rgb, mul(c.a, opacity));
    }
    renderer.drawQuad(renderer.getWhiteTexture(), quad, BlendFunc::normal());
}

}  // namespace eng
