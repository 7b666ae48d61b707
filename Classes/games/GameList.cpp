#include "games/GameList.h"

#include <array>

#include "core/Global.h"

#include "games/butterfly/ButterflyGame.h"
#include "games/hockey/HockeyGame.h"
#include "games/icecream/IcecreamGame.h"
#include "games/mole/MoleGame.h"
#include "games/platform/PlatformGame.h"

namespace games {

static_assert(kCount == Global::kGameCount);

namespace {

// In macro order. A game that has not landed yet keeps its name and unlock flag here until its
// folder brings its record.
const std::array<GameRecord, kCount>& list() {
    static const std::array<GameRecord, kCount> records = {
        GameRecord::planned("stick", 0, 5),
        GameRecord::planned("baseball", 1, 10),
        GameRecord::planned("race", 2, 6),
        GameRecord::planned("rocket", 3, 2),
        HockeyGame::record(),
        GameRecord::planned("marine", 5, 7),
        ButterflyGame::record(),
        GameRecord::planned("wire", 7, 9),
        IcecreamGame::record(),
        GameRecord::planned("curling", 9, 8),
        PlatformGame::record(),
        GameRecord::planned("crazyhit", 11, 13),
        MoleGame::record(),
    };
    return records;
}

}  // namespace

std::span<const GameRecord> all() {
    return list();
}

const GameRecord* byMacro(int macro) {
    if (macro < 0 || macro >= kCount) return nullptr;
    return &list()[static_cast<size_t>(macro)];
}

const GameRecord* byName(const std::string& name) {
    for (const GameRecord& record : list())
        if (name == record.name) return &record;
    return nullptr;
}

}  // namespace games
