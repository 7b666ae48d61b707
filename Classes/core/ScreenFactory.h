#pragma once

#include <functional>
#include <string>

namespace eng {
class Node;
class Scene;
}  // namespace eng

// Where Global gets the scenes it switches to. Each screen puts its own `scene()` into the
// built-in table in ScreenFactory.cpp when it is written; until then it shows a plain
// placeholder (and says so in the log). Games come from the records of games/GameList; a game
// that has not landed has no scene at all. Tests put their own builders in front of both.
namespace screens {

enum class Screen { Intro, MainMenu, Start, End };

using Builder = std::function<eng::Scene*()>;
// An initialised dialog layer for Global::showInGameLayer; the texts are empty unless given.
using DialogBuilder = std::function<eng::Node*(int kind, int value, bool side,
                                               const std::string& title, const std::string& text)>;

const char* getScreenName(Screen screen);

eng::Scene* make(Screen screen);
// A new scene of the game with this macro; null for a game that is not in the table.
eng::Scene* makeGame(int gameMacro);
bool hasGame(int gameMacro);
// Null (and a log line) while there is no dialog layer.
eng::Node* makeDialog(int kind, int value, bool side, const std::string& title,
                      const std::string& text);

// An empty builder goes back to the built-in entry.
void setBuilder(Screen screen, Builder builder);
void setGameBuilder(int gameMacro, Builder builder);
// Tests: the game behaves as if it were not built yet (until resetBuilders).
void hideGame(int gameMacro);
void setDialogBuilder(DialogBuilder builder);
void resetBuilders();

}  // namespace screens
