/*
 * Two factories for a clipping node; the second sets the rectangle once creation has succeeded.
 */
#include "Controls/ScrollRectNode.h"

ScrollRectNode* ScrollRectNode::create() {
    return eng::createInited(new ScrollRectNode());
}

ScrollRectNode* ScrollRectNode::create(const eng::Rect& clipRect) {
    ScrollRectNode* node = create();
    if (node) node->setClipRect(clipRect);
    return node;
}
