/*
 * Sets up window-sized, plain-coloured and shaded layers, and works out a gradient's colour at a
 * point. Sizes come from the director's window or from the caller. Gradient set-up ends in the
 * plain colour's initWithColor, so a gradient has its two end colours and, apart from them, the
 * colour and opacity that Node cascades.
 */
#include "engine/scene/Layer.h"

#include <algorithm>

#include "engine/director/Director.h"

namespace eng {

Layer* Layer::create() { return createInited(new Layer()); }

Layer::Layer() {
    // Position places the lower-left corner, while scaling and turning still pivot on the centre.
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint({0.5f, 0.5f});
}

bool Layer::init() {
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

LayerColor* LayerColor::create() { return createInited(new LayerColor()); }

LayerColor* LayerColor::create(const Color4B& color) {
    Size win = Director::getInstance()->getWinSize();
    return create(color, win.width, win.height);
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
    auto* layer = new LayerColor();
    if (layer->initWithColor(color, width, height)) return autoreleased(layer);
    layer->release();
    return nullptr;
}

bool LayerColor::init() {
    Size win = Director::getInstance()->getWinSize();
    return initWithColor({0, 0, 0, 0}, win.width, win.height);
}

bool LayerColor::initWithColor(const Color4B& color, float width, float height) {
    setContentSize({width, height});
    setColor(color.rgb());
    setOpacity(color.a);
    return true;
}

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end) {
    return create(start, end, {0, -1});
}

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end,
                                     const Vec2& direction) {
    auto* layer = new LayerGradient();
    if (layer->initWithColors(start, end, direction)) return autoreleased(layer);
    layer->release();
    return nullptr;
}

bool LayerGradient::initWithColors(const Color4B& start, const Color4B& end,
                                   const Vec2& direction) {
    startColor_ = start.rgb();
    endColor_ = end.rgb();
    startOpacity_ = start.a;
    endOpacity_ = end.a;
    direction_ = direction;
    Size win = Director::getInstance()->getWinSize();
    // White at full opacity multiplies to no change, so the node's displayed colour and opacity
    // are just what its parent passes down.
    return initWithColor({255, 255, 255, 255}, win.width, win.height);
}

Color4B LayerGradient::colorAt(const Vec2& fraction) const {
    // Project the point onto the direction: 0 at the start edge, 1 at the end edge.
    Vec2 dir = direction_.normalized();
    if (dir.lengthSquared() == 0) dir = {0, -1};
    Vec2 centred{fraction.x - 0.5f, fraction.y - 0.5f};
    // Half the box's reach along the direction, so the end colours fall on its outermost corners:
    // for direction (1, 1), dir is about (0.71, 0.71), extent is 0.71, and the corner (1, 1) gives
    // t = 0.5 + 0.71 / 1.42 = 1.
    float extent = 0.5f * (std::abs(dir.x) + std::abs(dir.y));
    float t = std::clamp(0.5f + centred.dot(dir) / (2 * extent), 0.0f, 1.0f);
    auto mix = [t](uint8_t a, uint8_t b) {
        // Adding 0.5 rounds to nearest: from 0 to 255 at t = 0.5 gives 128.
        return static_cast<uint8_t>(a + (b - a) * t + 0.5f);
    };
    return {mix(startColor_.r, endColor_.r), mix(startColor_.g, endColor_.g),
            mix(startColor_.b, endColor_.b), mix(startOpacity_, endOpacity_)};
}

}  // namespace eng
