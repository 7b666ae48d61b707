// What a finished atlas must satisfy for the game's atlas labels to show it well.
#pragma once

#include <string>
#include <vector>

#include "AtlasPainter.h"
#include "AtlasPlan.h"

namespace fonts {

// Empty when the picture is right: the grid the plan names, ink in every cell, nothing
// touching a cell edge (it would bleed into the neighbour when filtered), each glyph centred
// across its cell, and the digits standing on one baseline.
std::vector<std::string> checkAtlas(const AtlasPlan& plan, const Picture& picture);

}  // namespace fonts
