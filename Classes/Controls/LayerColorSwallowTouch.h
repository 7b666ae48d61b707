#pragma once

#include "engine/input/EventDispatcher.h"
#include "engine/scene/Layer.h"

// A modal shade: a coloured rectangle that takes every touch that begins while it is in
// the scene, so nothing drawn below it hears one.
class LayerColorSwallowTouch : public eng::LayerColor {
public:
    static LayerColorSwallowTouch* create(const eng::Color4B& color, float width, float height);
    bool initWithColor(const eng::Color4B& color, float width, float height) override;
    void onEnter() override;

protected:
    LayerColorSwallowTouch() = default;

private:
    void listen();

    eng::RefPtr<eng::TouchOneByOneListener> listener_;
};
