#pragma once

#include <functional>

#include "engine/base/Math.h"

class CSNode;
namespace eng {
class Node;
}  // namespace eng

// The crash that ends a rider's run: what the cat rides (a board, a segway) is thrown off the
// screen in one high jump, and the cat on it turns into its lost pose on the spot.
struct CrashFling {
    eng::Vec2 by;  // where the jump lands, from where it starts
    float seconds = 1.2f;
    float height = 400;
    bool removeAtEnd = false;  // the vehicle goes once it has landed
};

// Runs the fling on `vehicle` and swaps `role` (a cat figure somewhere on it; may be null) for
// its lost form, which is returned. `onOver` runs as the jump ends, before any removal.
CSNode* flingOff(eng::Node* vehicle, CSNode* role, const CrashFling& fling,
                 std::function<void()> onOver);
