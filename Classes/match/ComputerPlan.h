#pragma once

#include <vector>

// What the computer players of several games share: shuffled plans of aimed and wasted shots
// (how many are wasted is drawn per level with ComputerThreshold::draw).
namespace computer {

// A plan of shots: `aimed` true entries and `wasted` false ones, shuffled (each place from the
// second on swapped with a place drawn from those up to it), then one more aimed entry at the
// end, so a plan never ends on a wasted shot. Negative counts count as 0.
//
//     aiPlan = computer::shuffledPlan(4, ComputerThreshold::draw(kWastedShots, aiLevel, 10));
std::vector<bool> shuffledPlan(int aimed, int wasted);

}  // namespace computer
