#pragma once

#include "engine/render/ClippingNodes.h"

// A node whose children are drawn only inside a rectangle of the window (the whole window
// unless told otherwise). The rectangle is in window coordinates and stays put however the
// node itself is moved, turned or scaled: a side turned upside down still clips to its half.
// Clipping does not nest: an inner one switches clipping off when it is done.
class ScrollRectNode : public eng::ClippingRectNode {
public:
    static ScrollRectNode* create();
    static ScrollRectNode* create(const eng::Rect& clipRect);

protected:
    ScrollRectNode() = default;
};
