/*
 * Gathers coloured convex shapes into one indexed triangle list in node space and draws them all
 * in a single call. Rectangles and circles become corner lists that go through drawSolidPolygon,
 * so its limits hold for them too. Shapes add up until clear; draw leaves the stored corners
 * untouched and rebuilds a scratch array with the transform, tint and opacity each time.
 */
#include "engine/render/ShapeNode.h"

#include <algorithm>
#include <cmath>

namespace eng {

ShapeNode* ShapeNode::create() {
    return createInited(new ShapeNode());
}

void ShapeNode::drawSolidRect(const Vec2& from, const Vec2& to, const Color4B& color) {
    drawSolidPolygon({{from.x, from.y}, {to.x, from.y}, {to.x, to.y}, {from.x, to.y}}, color);
}

void ShapeNode::drawSolidCircle(const Vec2& centre, float radius, int segments,
                                const Color4B& color) {
    // Fewer than 3 corners would be dropped by drawSolidPolygon, so a low count becomes a
    // triangle.
    segments = std::clamp(segments, 3, 1024);
    std::vector<Vec2> corners;
    corners.reserve(static_cast<size_t>(segments));
    for (int i = 0; i < segments; ++i) {
        float angle = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
        corners.push_back(
            {centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)});
    }
    drawSolidPolygon(corners, color);
}

void ShapeNode::drawSolidPolygon(const std::vector<Vec2>& corners, const Color4B& color) {
    // Indices are 16 bits wide and count from the start of the shared vertex list. A shape that
    // would take the list past 65535 corners is left out whole; those added before it stay.
    if (corners.size() < 3 || vertices_.size() + corners.size() > 65535) return;
    auto base = static_cast<uint16_t>(vertices_.size());
    for (const Vec2& p : corners)
        vertices_.push_back({p, color});
    // A fan from the first corner.
    for (size_t i = 1; i + 1 < corners.size(); ++i) {
        // Five corners give (0, 1, 2), (0, 2, 3) and (0, 3, 4), each shifted by base. Such a fan
        // fills the outline correctly for convex shapes.
        indices_.push_back(base);
        indices_.push_back(static_cast<uint16_t>(base + i));
        indices_.push_back(static_cast<uint16_t>(base + i + 1));
    }
}

void ShapeNode::clear() {
    vertices_.clear();
    indices_.clear();
}

void ShapeNode::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
    if (vertices_.empty() || getDisplayedOpacity() == 0) return;
    const Color3B& tint = getDisplayedColor();
    unsigned opacity = getDisplayedOpacity();
    scratch_.resize(vertices_.size());
    for (size_t i = 0; i < vertices_.size(); ++i) {
        const Corner& corner = vertices_[i];
        // Channels multiply as ints and round down: 200 tinted by 128 gives 25600 / 255 = 100, and
        // a tint of 255 changes nothing.
        Color3B rgb{static_cast<uint8_t>(corner.color.r * tint.r / 255),
                    static_cast<uint8_t>(corner.color.g * tint.g / 255),
                    static_cast<uint8_t>(corner.color.b * tint.b / 255)};
        auto alpha = static_cast<uint8_t>(corner.color.a * opacity / 255);
        scratch_[i] = {
            nodeToWorld.apply(corner.position), {0.5f, 0.5f}, premultipliedColor(rgb, alpha)};
    }
    renderer.drawTriangles(renderer.getWhiteTexture(), scratch_.data(), scratch_.size(),
                           indices_.data(), indices_.size(), blend_);
}

}  // namespace eng
