/*
 * Holds the records of the mini-games in one fixed array and looks them up by macro, by name or at
 * random. The array is built on first use and lives until the program ends, so the spans and
 * pointers given out stay valid.
 */
#include "games/GameList.h"

#include <array>
#include <vector>

#include "core/Global.h"
#include "persistence/Utility.h"

#include "games/baseball/BaseballGame.h"
#include "games/butterfly/ButterflyGame.h"
#include "games/crazyhit/CrazyhitGame.h"
#include "games/curling/CurlingGame.h"
#include "games/hockey/HockeyGame.h"
#include "games/icecream/IcecreamGame.h"
#include "games/marine/MarineGame.h"
#include "games/mole/MoleGame.h"
#include "games/platform/PlatformGame.h"
#include "games/race/RaceGame.h"
#include "games/rocket/RocketGame.h"
#include "games/stick/StickGame.h"
#include "games/wire/WireGame.h"

namespace games {

static_assert(kCount == Global::kGameCount);

namespace {

// In macro order. A game that has not landed yet keeps its name and unlock flag here until its
// folder brings its record.
const std::array<GameRecord, kCount>& list() {
    // byMacro indexes by position, so moving a line changes which game a macro gives: place 0 is
    // StickGame, place 12 MoleGame.
    static const std::array<GameRecord, kCount> records = {
        StickGame::record(),
        BaseballGame::record(),
        RaceGame::record(),
        RocketGame::record(),
        HockeyGame::record(),
        MarineGame::record(),
        ButterflyGame::record(),
        WireGame::record(),
        IcecreamGame::record(),
        CurlingGame::record(),
        PlatformGame::record(),
        CrazyhitGame::record(),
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

int randomBuiltMacro() {
    std::vector<int> built;
    for (const GameRecord& record : list())
        if (record.isBuilt()) built.push_back(record.macro);
    // With nothing built, the draw below would run from 0 to -1 and index an empty vector.
    if (built.empty()) return -1;
    // With macros 0, 3 and 7 built, an index from 0 to 2 is drawn and the macro stored there
    // returned.
    return built[static_cast<size_t>(Utility::randomInt(0, static_cast<int>(built.size()) - 1))];
}

}  // namespace games
