#pragma once

#include <array>

// The computer players' strength, drawn once per match from a range that grows with the level.
// Some play perfectly until a count of theirs (their score, or the hits of a rally) reaches the
// number, and from then on let the human win, so the computer is strong for a while at every
// level and lasts longer the higher the level; others draw how many wasted shots go into their
// plan (computer::shuffledPlan).
//
//     constexpr ComputerThreshold::Table kDodgeUntil{{{5, 8}, {20, 30}, {70, 100}}};
//     aiThreshold = ComputerThreshold::draw(kDodgeUntil, global->aiLevel);
namespace ComputerThreshold {

// Both ends included.
struct Range {
    int low = 0;
    int high = 0;
};
// One range for each of the levels 0, 1 and 2.
using Table = std::array<Range, 3>;

// A number from the level's range, drawn with Utility::randomInt (the game's one random source,
// so --seed replays the match); `otherwise` for any other level (-1: two players).
int draw(const Table& table, int aiLevel, int otherwise = 0);

}  // namespace ComputerThreshold
