/*
 * Finds the function that builds a screen, a game scene or a dialog, and calls it. Each lookup
 * tries the overrides held in one static Builders value first and the built-in entries after that.
 * A screen without a scene falls back to a placeholder that keeps the run going, while a game
 * without a builder simply gives null. The set functions and hideGame change only the overrides,
 * and resetBuilders drops them all at once.
 */
#include "core/ScreenFactory.h"

#include <array>
#include <cstdio>

#include "core/AppInfo.h"
#include "core/Global.h"
#include "core/PlaceholderScreen.h"
#include "engine/base/Log.h"
#include "engine/scene/Scene.h"
#include "games/GameList.h"
#include "match/EndLayer.h"
#include "match/StartLayer.h"
#include "menus/HelloWorld.h"
#include "menus/IngameLayer.h"
#include "menus/IntroScene.h"

namespace screens {

namespace {

// The number of Screen values, which index the override array directly as 0 to 3; a new screen
// needs a higher count.
constexpr size_t kScreenCount = 4;

struct Builders {
    std::array<Builder, kScreenCount> screens;
    std::array<Builder, Global::kGameCount> games;
    // Kept apart from the builders because an empty game builder means the built-in entry, not a
    // game that is absent.
    std::array<bool, Global::kGameCount> hidden{};
    DialogBuilder dialog;
};

Builders& overrides() {
    static Builders builders;
    return builders;
}

// The screens and games that exist, each by its own scene(). An empty entry is not built yet.
Builder builtInScreen(Screen screen) {
    switch (screen) {
        case Screen::Intro:
            return &IntroScene::scene;
        case Screen::MainMenu:
            return &HelloWorld::createScene;
        case Screen::Start:
            return &StartLayer::scene;
        case Screen::End:
            return &EndLayer::scene;
        default:
            return {};
    }
}

Builder builtInGame(int macro) {
    const GameRecord* game = games::byMacro(macro);
    // An unbuilt game yields an empty builder, so hasGame says no and makeGame returns null
    // without calling anything.
    if (!game || !game->isBuilt()) return {};
    return game->scene;
}

DialogBuilder builtInDialog() {
    return [](int kind, int value, bool side, const std::string& title,
              const std::string& text) -> eng::Node* {
        return IngameLayer::create(kind, value, side, title, text);
    };
}

Builder screenBuilder(Screen screen) {
    const Builder& set = overrides().screens[static_cast<size_t>(screen)];
    // Returned by value, so a builder that is running outlives a change or reset of the table it
    // came from.
    return set ? set : builtInScreen(screen);
}

Builder gameBuilder(int macro) {
    // The range check comes first because the macro indexes both arrays below. Hiding is checked
    // next and so wins over a builder set for the same game.
    if (macro < 0 || macro >= Global::kGameCount) return {};
    if (overrides().hidden[static_cast<size_t>(macro)]) return {};
    const Builder& set = overrides().games[static_cast<size_t>(macro)];
    return set ? set : builtInGame(macro);
}

std::string gameTitle() {
    Global* global = Global::GetInstance();
    char key[32];
    // Macros count from 0 and the text keys from 1: macro 0 looks up Game_Name_1, macro 12
    // Game_Name_13. If the string table lacks the key, the name comes from getCurGameName.
    std::snprintf(key, sizeof key, "Game_Name_%d", global->curGameMacro + 1);
    auto found = global->stringTable.find(key);
    return found != global->stringTable.end() ? found->second : global->getCurGameName();
}

// Stand-ins that keep the flow of a run going when a screen gives no scene (tests take the
// screens away to see this).
eng::Scene* placeholder(Screen screen) {
    Global* global = Global::GetInstance();
    switch (screen) {
        case Screen::Intro:
            return PlaceholderScreen::create(app::kGameName, "Tap to go on",
                                             [] { Global::GetInstance()->endGame(true); });
        case Screen::MainMenu:
            return PlaceholderScreen::create("Main menu", "Games start with --game NAME");
        case Screen::Start: {
            // What the start screen does while its tutorial shows.
            global->loadRes();
            return PlaceholderScreen::create(gameTitle(), "Tap when both players are ready", [] {
                // Read when the tap comes, so the game and level are the ones current then, not
                // those at the time the placeholder was made.
                Global* g = Global::GetInstance();
                g->startGame(g->curGameMacro, g->aiLevel, false);
            });
        }
        case Screen::End: {
            global->pushCurGamePara();
            char score[64];
            // Top score first: 3 for the top side and 5 for the bottom one show as "3 : 5".
            std::snprintf(score, sizeof score, "%d : %d", global->topScore, global->bottomScore);
            return PlaceholderScreen::create(score, "Tap for the main menu",
                                             [] { Global::GetInstance()->endGame(true); });
        }
    }
    return nullptr;
}

}  // namespace

const char* getScreenName(Screen screen) {
    switch (screen) {
        case Screen::Intro:
            return "intro";
        case Screen::MainMenu:
            return "main menu";
        case Screen::Start:
            return "start screen";
        case Screen::End:
            return "end screen";
    }
    return "?";
}

eng::Scene* make(Screen screen) {
    if (Builder builder = screenBuilder(screen)) {
        // A builder that returns null is treated like no builder at all and falls through to the
        // log line and the placeholder.
        if (eng::Scene* scene = builder()) return scene;
    }
    eng::log("screen: the %s is not built yet; showing a placeholder", getScreenName(screen));
    return placeholder(screen);
}

eng::Scene* makeGame(int gameMacro) {
    Builder builder = gameBuilder(gameMacro);
    return builder ? builder() : nullptr;
}

bool hasGame(int gameMacro) {
    // Looks only for a builder and does not run it, so asking creates no scene.
    return static_cast<bool>(gameBuilder(gameMacro));
}

eng::Node* makeDialog(int kind, int value, bool side, const std::string& title,
                      const std::string& text) {
    DialogBuilder builder = overrides().dialog ? overrides().dialog : builtInDialog();
    if (!builder) {
        eng::log("screen: no dialog layer yet for dialog %d", kind);
        return nullptr;
    }
    return builder(kind, value, side, title, text);
}

void setBuilder(Screen screen, Builder builder) {
    overrides().screens[static_cast<size_t>(screen)] = std::move(builder);
}

void setGameBuilder(int gameMacro, Builder builder) {
    // A macro outside the table is ignored without a word, as it is in hideGame.
    if (gameMacro < 0 || gameMacro >= Global::kGameCount) return;
    overrides().games[static_cast<size_t>(gameMacro)] = std::move(builder);
}

void hideGame(int gameMacro) {
    if (gameMacro < 0 || gameMacro >= Global::kGameCount) return;
    overrides().hidden[static_cast<size_t>(gameMacro)] = true;
}

void setDialogBuilder(DialogBuilder builder) {
    overrides().dialog = std::move(builder);
}

void resetBuilders() {
    // A fresh value clears the screen, game and dialog overrides together with the hidden flags,
    // so the built-in entries apply again.
    overrides() = Builders{};
}

}  // namespace screens
