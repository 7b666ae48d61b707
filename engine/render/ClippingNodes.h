#pragma once

#include "engine/base/Ref.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Node.h"

namespace eng {

// Draws its children only inside a rectangle of the window (design units), with the
// scissor test: the rectangle stays put whatever the node's own position, rotation or
// scale. Clipping does not nest: an inner clipping node switches clipping off when it is
// done, even inside an outer one.
class ClippingRectNode : public Node {
public:
    // The whole window.
    static ClippingRectNode* create();
    static ClippingRectNode* create(const Rect& windowRect);

    void setClipRect(const Rect& windowRect) { clipRect_ = windowRect; }
    const Rect& getClipRect() const { return clipRect_; }
    void setClippingEnabled(bool enabled) { enabled_ = enabled; }
    bool isClippingEnabled() const { return enabled_; }

    bool init() override;
    void visit(Renderer& renderer, const AffineTransform& parentToWorld) override;

protected:
    ClippingRectNode() = default;

private:
    Rect clipRect_;
    bool enabled_ = true;
};

// Draws its children only where its stencil node draws (or, inverted, only where it does
// not). The stencil lives in this node's space and is not a child: it is never seen. With
// an alpha threshold below 1, pixels of the stencil at or below that alpha do not count
// (sprites cut out along their shape); at 1, every pixel the stencil covers counts (solid
// shapes). Stencil clipping nests.
class ClippingNode : public Node {
public:
    static ClippingNode* create();
    static ClippingNode* create(Node* stencil);

    void setStencil(Node* stencil);
    Node* getStencil() const { return stencil_.get(); }
    void setAlphaThreshold(float threshold) { alphaThreshold_ = threshold; }
    float getAlphaThreshold() const { return alphaThreshold_; }
    void setInverted(bool inverted) { inverted_ = inverted; }
    bool isInverted() const { return inverted_; }

    void visit(Renderer& renderer, const AffineTransform& parentToWorld) override;
    void onEnter() override;
    void onExit() override;
    void cleanup() override;

protected:
    ClippingNode() = default;
    ~ClippingNode() override;

private:
    RefPtr<Node> stencil_;
    float alphaThreshold_ = 1;
    bool inverted_ = false;
};

// Visits a node's children around its own drawing, in z-order: the part every clipping
// node shares with a plain node.
void visitChildrenAndSelf(Node* node, Renderer& renderer, const AffineTransform& nodeToWorld);

}  // namespace eng
