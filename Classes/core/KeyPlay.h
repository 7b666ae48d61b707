#pragma once

class BaseGame;
class KeyControls;
class StartLayer;

// Keys and game controllers play each match that starts: every human side gets the game's
// control table (games/<name>/, its record's `controls`), read by one mapper that turns
// presses into synthetic touches.
namespace keyplay {

void enable();
void disable();
// The mapper for a running game layer of the current game; null for a game without a table.
KeyControls* attachTo(BaseGame* game);
// The start screen: any of a player's buttons makes that player ready.
KeyControls* attachToStartScreen(StartLayer* start);

}  // namespace keyplay
