#pragma once

#include "engine/base/Ref.h"
#include "persistence/Utility.h"

// What the games' bots (the synthetic players of autoplay and the tests) share: handing a new
// bot to its game, and their random draws, all from Utility::randomInt (the game's one random
// source, so --seed replays a bot's match).
//
//     RaceBot* RaceBot::attach(RaceGame* game, bool isTop) {
//         return game ? bots::addTo(game, new RaceBot(game, isTop)) : nullptr;
//     }
namespace bots {

// Initialises a newly made bot and adds it to the game as a child, where it is scheduled with
// the game's scene and goes with it. Returns the bot.
template <class Bot, class Game>
Bot* addTo(Game* game, Bot* fresh) {
    Bot* bot = eng::createInited(fresh);
    game->addChild(bot);
    return bot;
}

// True with `percent` chances in 100.
inline bool chance(int percent) {
    return Utility::randomInt(0, 99) < percent;
}

// A number of seconds from `low` to `high`, both included, in steps of 1/`perSecond`.
inline float randomSeconds(float low, float high, int perSecond) {
    return static_cast<float>(Utility::randomInt(static_cast<int>(low * perSecond),
                                                 static_cast<int>(high * perSecond))) /
           perSecond;
}

}  // namespace bots
