#pragma once

#include <functional>

#include "engine/base/Math.h"

class CSNode;
namespace eng {
class Node;
}  // namespace eng

// The crash that ends a rider's run: what the cat rides (a board, a segway) is thrown off the
// screen in one high arc with the cat still on it, and the cat turns into its lost pose on the
// spot. The same shape as the lost-pose fling of a single figure, with the choice
// of keeping the vehicle once it has landed.
struct CrashFling {
    eng::Vec2 by{-600, -800};  // where it lands, from where it starts (points of its parent)
    float seconds = 1.2f;
    float height = 400;  // of the arc
    // Called when it lands, before any removal.
    std::function<void()> onLanded{};
    bool removeAtEnd = true;  // the vehicle goes once it has landed
};

// Runs the fling on `vehicle` and swaps `role` (a cat figure somewhere on it; may be null) for
// its lost form (Global::changePlayer_lost, which also plays the fall sound), which is
// returned. Nothing happens for a null vehicle.
//
//     role = crashOff(board, role, {.by = {-600, -800}, .onLanded = [this] { onBoardOver(); }});
CSNode* crashOff(eng::Node* vehicle, CSNode* role, const CrashFling& fling);
