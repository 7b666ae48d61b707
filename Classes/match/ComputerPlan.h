#pragma once

#include <array>
#include <vector>

// What the computer players of several games share: strength drawn once per match from a
// range per level, and shuffled plans of aimed and wasted shots.
namespace computer {

// A whole-number range, both ends included.
struct LevelRange {
    int low = 0;
    int high = 0;
};
// One range per aiLevel 0, 1 and 2.
using LevelTable = std::array<LevelRange, 3>;

// A number drawn from the level's range (Utility::randomInt, the game's one random source, so
// --seed replays the match); `otherwise` for a level outside 0..2.
int drawForLevel(const LevelTable& table, int aiLevel, int otherwise);

// A plan of shots: `aimed` true entries and `wasted` false ones, shuffled (each place from the
// second on swapped with a place drawn from those up to it), then one more aimed entry at the
// end, so a plan never ends on a wasted shot. Negative counts count as 0.
//
//     aiPlan = computer::shuffledPlan(4, computer::drawForLevel(kWastedShots, aiLevel, 10));
std::vector<bool> shuffledPlan(int aimed, int wasted);

}  // namespace computer
