#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Node.h"

// Where nodes are on the screen, for tests that press buttons by name and check that what a
// screen draws stays inside the window.
namespace screen_nodes {

// A node by name anywhere under `from` (itself included).
inline eng::Node* findNamed(eng::Node* from, const std::string& name) {
    if (!from) return nullptr;
    if (from->getName() == name) return from;
    for (eng::Node* child : from->getChildren())
        if (eng::Node* found = findNamed(child, name)) return found;
    return nullptr;
}

// The middle of a node's box on the screen.
inline eng::Vec2 centreOf(eng::Node* node) {
    const eng::Size size = node->getContentSize();
    return node->convertToWorldSpace({size.width / 2, size.height / 2});
}

// The node's box on the screen, however it is turned.
inline eng::Rect screenBox(eng::Node* node) {
    const eng::Size size = node->getContentSize();
    const eng::Vec2 a = node->convertToWorldSpace({0, 0});
    const eng::Vec2 b = node->convertToWorldSpace({size.width, size.height});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

// The box round every visible sprite under a node (and every label, when asked), on the
// screen; an empty box when there is none.
inline eng::Rect drawnBox(eng::Node* node, bool withLabels) {
    eng::Rect box;
    bool any = false;
    std::function<void(eng::Node*)> visit = [&](eng::Node* at) {
        if (!at->isVisible()) return;
        if (dynamic_cast<eng::Sprite*>(at) || (withLabels && dynamic_cast<eng::Label*>(at))) {
            const eng::Rect part = screenBox(at);
            if (!any) {
                box = part;
                any = true;
            } else {
                const float x0 = std::min(box.minX(), part.minX());
                const float y0 = std::min(box.minY(), part.minY());
                const float x1 = std::max(box.maxX(), part.maxX());
                const float y1 = std::max(box.maxY(), part.maxY());
                box = {x0, y0, x1 - x0, y1 - y0};
            }
        }
        for (eng::Node* child : at->getChildren())
            visit(child);
    };
    visit(node);
    return box;
}

}  // namespace screen_nodes
