#pragma once

#include "engine/base/Math.h"

class CSNode;
namespace eng {
class Node;
}  // namespace eng

// The bang of a bomb or a rocket, shared by every game that blows something up: one of the two
// in-game explosion files added to a node at a point of it. The flash and shake of the whole
// layer that often go with it are BaseGame::afterBomb.
//
//     addExplosion(fxLayer, at, {.size = ExplosionSize::Big});                 // plays, then goes
//     CSNode* bang = addExplosion(fxLayer, at, {.removeAtEnd = false, .zOrder = 102});
//     bang->runAction(...);                                                   // the caller's own end
enum class ExplosionSize { Small, Big };

struct ExplosionLook {
    ExplosionSize size = ExplosionSize::Small;
    // Looping: with removeAtEnd the node still goes after one pass (at the end of its first
    // loop); without it a looping bang would go on until the caller removes it.
    bool loop = true;
    bool removeAtEnd = true;
    float scale = 1;
    int zOrder = 0;
};

// "ingame/ingame_explode_small.csb" or "ingame/ingame_explode_big.csb".
const char* explosionFile(ExplosionSize size);

// Adds the explosion to `parent` at `at` (a point of the parent) and returns it; null for no
// parent. A missing file is logged once by the loader and leaves an empty node in its place.
CSNode* addExplosion(eng::Node* parent, const eng::Vec2& at, const ExplosionLook& look = {});
