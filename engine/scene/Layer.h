#pragma once

#include "engine/scene/Node.h"

namespace eng {

// A window-sized node positioned by its lower-left corner. Game screens derive from it.
class Layer : public Node {
public:
    static Layer* create();
    bool init() override;

protected:
    Layer();
};

// A solid rectangle of one colour. Its colour and opacity are the node's own.
class LayerColor : public Layer {
public:
    static LayerColor* create();
    static LayerColor* create(const Color4B& color);
    static LayerColor* create(const Color4B& color, float width, float height);
    bool init() override;
    virtual bool initWithColor(const Color4B& color, float width, float height);

    void changeWidth(float width) { setContentSize({width, getContentSize().height}); }
    void changeHeight(float height) { setContentSize({getContentSize().width, height}); }
    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;

protected:
    LayerColor() = default;
};

// A rectangle shaded from a start colour to an end colour along a direction
// (default (0, -1): start colour at the top edge, end colour at the bottom edge).
class LayerGradient : public LayerColor {
public:
    static LayerGradient* create(const Color4B& start, const Color4B& end);
    static LayerGradient* create(const Color4B& start, const Color4B& end, const Vec2& direction);
    bool initWithColors(const Color4B& start, const Color4B& end, const Vec2& direction);

    void setStartColor(const Color3B& color) { startColor_ = color; }
    void setEndColor(const Color3B& color) { endColor_ = color; }
    const Color3B& getStartColor() const { return startColor_; }
    const Color3B& getEndColor() const { return endColor_; }
    void setStartOpacity(uint8_t opacity) { startOpacity_ = opacity; }
    void setEndOpacity(uint8_t opacity) { endOpacity_ = opacity; }
    uint8_t getStartOpacity() const { return startOpacity_; }
    uint8_t getEndOpacity() const { return endOpacity_; }
    void setVector(const Vec2& direction) { direction_ = direction; }
    const Vec2& getVector() const { return direction_; }

    // Colour at a point of the content box (0..1 each way), before the node's opacity; the
    // renderer and tests use it.
    Color4B colorAt(const Vec2& fraction) const;
    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;

protected:
    LayerGradient() = default;

private:
    Color3B startColor_, endColor_;
    uint8_t startOpacity_ = 255, endOpacity_ = 255;
    Vec2 direction_{0, -1};
};

}  // namespace eng
