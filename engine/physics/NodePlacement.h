#pragma once

#include "engine/base/Math.h"

namespace eng {

class Node;

// Where a node's anchor sits in scene space and which way it faces (degrees, clockwise),
// whatever its parents do; and the way back. Bodies live in scene space, nodes in their
// parent's, so these sit between the two.
Vec2 getScenePosition(const Node& node);
float getSceneRotation(const Node& node);
void placeNodeInScene(Node& node, const Vec2& scenePosition, float sceneRotation);

}  // namespace eng
