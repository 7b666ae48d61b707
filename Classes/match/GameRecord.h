#pragma once

#include <string>

#include "match/KeyControls.h"

class BaseGame;

namespace eng {
class Scene;
}  // namespace eng

// Everything the rest of the game needs to know about one mini-game, in one place: the game
// declares its record in its own folder (`MoleGame::record()`), and games/GameList.cpp
// collects the records in macro order. The registry of Global, the screen factory, the
// autoplay and the tests all read the list; none of them names a game.
struct GameRecord {
    const char* name = "";  // "mole"; also the game's data folder under "pawtumble/"
    int macro = -1;         // 0..12
    int storeId = 2;        // the game's unlock flag in the progress store
    // A new scene of the game; null while the game is not built yet.
    eng::Scene* (*scene)() = nullptr;
    // Hands one human side of a running match of this game to its autoplay bot.
    void (*attachBot)(BaseGame* game, bool isTop) = nullptr;
    // What keys and controller buttons do on a player's half of a running match (the game's
    // control table); null for a game played by touch alone.
    ControlTable (*controls)(const BaseGame& game) = nullptr;

    bool isBuilt() const { return scene != nullptr; }
    // "pawtumble/<name>", the folder the game's data files are looked up in first.
    std::string dataFolder() const;

    // A game of the registry whose folder has not landed yet: a name and an unlock flag.
    static constexpr GameRecord planned(const char* name, int macro, int storeId) {
        return GameRecord{name, macro, storeId, nullptr, nullptr, nullptr};
    }
};

// The bot hook of a record: `&attachBotAs<MoleGame, MoleBot>`. Nothing happens for a layer
// of another game (a test may stand a game of its own in for a registered one).
template <class Game, class Bot>
void attachBotAs(BaseGame* game, bool isTop) {
    if (auto* own = dynamic_cast<Game*>(game)) Bot::attach(own, isTop);
}
