#pragma once

#include <span>
#include <string>

#include "match/GameRecord.h"

// The one list of mini-games, by macro (0..12). Adding a game is its folder and its line in
// GameList.cpp.
namespace games {

inline constexpr int kCount = 13;

std::span<const GameRecord> all();
// Null outside 0..12.
const GameRecord* byMacro(int macro);
// Null for a name that is no game ("random" is none).
const GameRecord* byName(const std::string& name);
// The macro of a game picked at random among those that are built; -1 when none is.
int randomBuiltMacro();

}  // namespace games
