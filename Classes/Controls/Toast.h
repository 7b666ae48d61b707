#pragma once

#include <string>

#include "engine/scene/Node.h"

namespace eng {
class Label;
class LayerColor;
}  // namespace eng

// A short message on a dark bar near the bottom of the window: it fades in, stays, fades out
// and removes itself. Only one shows at a time.
class Toast : public eng::Node {
public:
    // z-order and tag on the running scene.
    static constexpr int kTag = 2001;

    // Replaces the toast showing on the running scene, if any, at once. The bar stands
    // offsetY points above its usual place. Nothing happens without a running scene.
    static void showToast(const std::string& text, float duration, float offsetY);

    static Toast* create(const std::string& text, float duration, float offsetY);
    bool initWithText(const std::string& text, float duration, float offsetY);

    eng::LayerColor* getBackground() const { return background_; }
    eng::Label* getLabel() const { return label_; }

protected:
    Toast() = default;

private:
    // Children; the tree keeps them alive.
    eng::LayerColor* background_ = nullptr;
    eng::Label* label_ = nullptr;
};
