#pragma once

#include <functional>

#include "engine/base/Math.h"

class CSNode;
namespace eng {
class Node;
}  // namespace eng

// Moving a node to another parent without it jumping on the screen: same window position, and
// the same size on the screen when the two parents are scaled differently. It is kept alive
// and keeps its running actions. `zOrder` and `tag` as addChild takes them; the node's own
// tag is kept when `tag` is -1. Does nothing for a null node or parent.
void moveKeepingPlace(eng::Node* node, eng::Node* newParent, int zOrder = 0, int tag = -1);

// A cat knocked off whatever it stood on, or what a cat rides thrown off the screen: it flies
// off in one arc. Used for the lives that games take off a train, a ship or a board, and for
// the crash that ends a rider's run.
struct Fling {
    eng::Vec2 by{-360, -800};  // where it lands, from where it starts (points of its parent)
    float seconds = 1.2f;
    float height = 400;  // of the arc
    // Called when it lands, before any removal.
    std::function<void()> onLanded{};
    bool removeAtEnd = true;  // the node removes itself once it has landed
};

// Runs the fling on any node: one jump by `fling.by`, then onLanded, then (removeAtEnd) the
// node removes itself. Nothing happens for a null node.
void flingAway(eng::Node* node, const Fling& fling);

// The lost-pose fling: the figure is replaced by its "lost" pose in its place
// (Global::changePlayer_lost, which also plays the fall sound), the lost figure is moved into
// `flyLayer` keeping its place on the screen (null: it stays with its parent), and flung.
// Returns the lost figure; null (nothing happens, onLanded is not called) when the figure is
// null or has no parent.
//
//     knockOffLost(lives.back(), fxLayer, {.by = {360, -800}, .onLanded = [this] { ... }});
CSNode* knockOffLost(CSNode* figure, eng::Node* flyLayer, const Fling& fling = {});

// The crash that ends a rider's run: what the cat rides (a board, a segway) is flung with the
// cat still on it, and `role` (a cat figure somewhere on it; may be null) turns into its lost
// form on the spot (Global::changePlayer_lost, which also plays the fall sound), which is
// returned. Nothing happens for a null vehicle.
//
//     role = crashOff(board, role, {.by = {-600, -800}, .onLanded = [this] { onBoardOver(); }});
CSNode* crashOff(eng::Node* vehicle, CSNode* role, const Fling& fling);
