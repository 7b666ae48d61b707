/*
 * Draws a subtree with part of its output cut away, by putting renderer calls that switch clipping
 * on and off around the ordinary traversal. Both visit methods skip invisible nodes, build the
 * node's world transform and leave the drawing to visitChildrenAndSelf, clipped or not. The
 * stencil is held outside the child list, so enter, exit, cleanup and visit calls are passed to it
 * by hand.
 */
#include "engine/render/ClippingNodes.h"

#include "engine/director/Director.h"

namespace eng {

void visitChildrenAndSelf(Node* node, Renderer& renderer, const AffineTransform& nodeToWorld) {
    // Sorting comes first because the loop below stops at the first child that is not negative:
    // with z-orders -1, 0 and 2, only -1 is drawn beneath the node.
    node->sortAllChildren();
    const std::vector<Node*>& children = node->getChildren();
    size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i)
        children[i]->visit(renderer, nodeToWorld);
    node->draw(renderer, nodeToWorld);
    for (; i < children.size(); ++i)
        children[i]->visit(renderer, nodeToWorld);
}

// --- scissor ---------------------------------------------------------------------------------

ClippingRectNode* ClippingRectNode::create() {
    return createInited(new ClippingRectNode());
}

ClippingRectNode* ClippingRectNode::create(const Rect& windowRect) {
    ClippingRectNode* node = create();
    if (node) node->setClipRect(windowRect);
    return node;
}

bool ClippingRectNode::init() {
    Size win = Director::getInstance()->getWinSize();
    // Read once, so a later change of window size does not alter the rectangle.
    clipRect_ = {0, 0, win.width, win.height};
    return true;
}

void ClippingRectNode::visit(Renderer& renderer, const AffineTransform& parentToWorld) {
    if (!isVisible()) return;
    AffineTransform toWorld = parentToWorld * getNodeToParentTransform();
    if (!enabled_) {
        visitChildrenAndSelf(this, renderer, toWorld);
        return;
    }
    renderer.enableScissor(clipRect_);
    visitChildrenAndSelf(this, renderer, toWorld);
    renderer.disableScissor();
}

// --- stencil ---------------------------------------------------------------------------------

ClippingNode* ClippingNode::create() {
    return createInited(new ClippingNode());
}

ClippingNode* ClippingNode::create(Node* stencil) {
    ClippingNode* node = create();
    if (node) node->setStencil(stencil);
    return node;
}

ClippingNode::~ClippingNode() {
    if (stencil_ && stencil_->isRunning()) stencil_->onExit();
}

void ClippingNode::setStencil(Node* stencil) {
    if (stencil_ == stencil) return;
    // The old stencil exits before the assignment, which may drop the last reference to it.
    if (stencil_ && stencil_->isRunning()) stencil_->onExit();
    stencil_ = stencil;
    // If this node is not running yet, its own onEnter starts the stencil later.
    if (stencil_ && isRunning()) stencil_->onEnter();
}

// The stencil runs its actions like a child would.
void ClippingNode::onEnter() {
    Node::onEnter();
    if (stencil_ && !stencil_->isRunning()) stencil_->onEnter();
}

void ClippingNode::onExit() {
    if (stencil_ && stencil_->isRunning()) stencil_->onExit();
    Node::onExit();
}

void ClippingNode::cleanup() {
    if (stencil_) stencil_->cleanup();
    Node::cleanup();
}

void ClippingNode::visit(Renderer& renderer, const AffineTransform& parentToWorld) {
    if (!isVisible()) return;
    AffineTransform toWorld = parentToWorld * getNodeToParentTransform();
    if (!stencil_) {
        // Nothing to show through, except when inverted: then nothing is cut away.
        if (inverted_) visitChildrenAndSelf(this, renderer, toWorld);
        return;
    }
    // On refusal the content is drawn unclipped, and endStencil is not called.
    if (!renderer.beginStencil(inverted_, alphaThreshold_)) {
        visitChildrenAndSelf(this, renderer, toWorld);
        return;
    }
    // What is drawn before beginStencilContent shapes the mask; what follows is clipped by it.
    stencil_->visit(renderer, toWorld);
    renderer.beginStencilContent();
    visitChildrenAndSelf(this, renderer, toWorld);
    renderer.endStencil();
}

}  // namespace eng
