#pragma once

#include <vector>

#include "engine/render/Renderer.h"
#include "engine/scene/Node.h"

namespace eng {

// Solid shapes in the node's own space: rectangles, circles, convex polygons. Stencils for
// clipping are usually made of these. Colours are multiplied by the node's displayed
// colour and opacity.
class ShapeNode : public Node {
public:
    static ShapeNode* create();

    // The rectangle spanned by two opposite corners.
    void drawSolidRect(const Vec2& from, const Vec2& to, const Color4B& color);
    void drawSolidCircle(const Vec2& centre, float radius, int segments, const Color4B& color);
    // A convex polygon, corners in order.
    void drawSolidPolygon(const std::vector<Vec2>& corners, const Color4B& color);
    void clear();
    bool isEmpty() const { return vertices_.empty(); }

    void setBlendFunc(BlendFunc blend) { blend_ = blend; }
    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;

protected:
    ShapeNode() = default;

private:
    struct Corner {
        Vec2 position;
        Color4B color;  // straight alpha
    };
    std::vector<Corner> vertices_;
    std::vector<uint16_t> indices_;
    std::vector<Vertex> scratch_;
    BlendFunc blend_;
};

}  // namespace eng
