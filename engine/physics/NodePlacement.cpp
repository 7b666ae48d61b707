#include "engine/physics/NodePlacement.h"

#include <cmath>

#include "engine/scene/Node.h"

namespace eng {

namespace {

AffineTransform parentToScene(const Node& node) {
    const Node* parent = node.getParent();
    return parent ? parent->getNodeToWorldTransform() : AffineTransform::identity();
}

// The point of the parent's space the node's anchor sits on.
Vec2 anchorInParent(const Node& node) {
    Vec2 origin = node.getPosition();
    if (node.isIgnoreAnchorPointForPosition()) origin += node.getAnchorPointInPoints();
    return origin;
}

// The node's x axis as the parent sees it (its own mirror, if any, is left out).
Vec2 axisInParent(float clockwiseDegrees) {
    return Vec2{1, 0}.rotated(-degToRad(clockwiseDegrees));
}

}  // namespace

Vec2 getScenePosition(const Node& node) {
    return parentToScene(node).apply(anchorInParent(node));
}

float getSceneRotation(const Node& node) {
    Vec2 axis = parentToScene(node).applyToVector(axisInParent(node.getRotation()));
    return -radToDeg(axis.angle());
}

void placeNodeInScene(Node& node, const Vec2& scenePosition, float sceneRotation) {
    AffineTransform toScene = parentToScene(node);
    // A parent scaled to nothing has no inside to place the node in; leave it be.
    if (std::abs(toScene.determinant()) < 1e-12f) return;
    AffineTransform sceneToParent = toScene.inverted();
    Vec2 position = sceneToParent.apply(scenePosition);
    if (node.isIgnoreAnchorPointForPosition()) position -= node.getAnchorPointInPoints();
    Vec2 axis = sceneToParent.applyToVector(axisInParent(sceneRotation));
    // Stay within half a turn of the present rotation, so a spinning node's angle keeps
    // growing instead of jumping at +-180.
    float current = node.getRotation();
    float rotation = current + std::remainder(-radToDeg(axis.angle()) - current, 360.0f);
    node.setPosition(position);
    node.setRotation(rotation);
}

}  // namespace eng
