#include "core/Global.h"

#include <algorithm>
#include <climits>

#include "Controls/CSNode.h"
#include "core/SceneAP.h"
#include "core/ScreenFactory.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/director/Transition.h"
#include "engine/render/TextureCache.h"
#include "games/GameList.h"
#include "persistence/Utility.h"
#include "persistence/ValueSystem.h"
#include "services/NetworkTime.h"
#include "services/TevroRate.h"
#include "services/WheelManager.h"

namespace {

Global* g_instance = nullptr;

constexpr int kUnknownGameStoreId = 2;

constexpr float kReplayFadeIn = 0.12f;  // into the blank scene
constexpr float kReplayFadeOut = 0.3f;  // out of it into the game
constexpr float kMenuFade = 0.3f;
constexpr float kEndLayerDelay = 0.2f;
constexpr int kDialogZOrderBase = 100;
constexpr const char* kGotoEndLayerKey = "Global.gotoEndLayerSch";
constexpr const char* kDropDecorKey = "Global.dropRoleDecorAfter";

eng::Director& director() {
    return *eng::Director::getInstance();
}

// The scene a new layer should join: during a fade, the one coming in.
eng::Scene* currentScene() {
    eng::Scene* running = director().getRunningScene();
    if (auto* transition = dynamic_cast<eng::TransitionScene*>(running))
        return transition->getInScene();
    return running;
}

}  // namespace

Global* Global::GetInstance() {
    if (!g_instance) g_instance = new Global();
    return g_instance;
}

bool Global::hasInstance() {
    return g_instance != nullptr;
}

void Global::destroyInstance() {
    // The services that run for the whole run go with it: their timers and requests belong to
    // this director.
    WheelManager::destroyInstance();
    TevroRate::destroyInstance();
    services::NetworkTime::shutdown();
    if (!g_instance) return;
    g_instance->releaseDepot(g_instance->topRoleDepot);
    g_instance->releaseDepot(g_instance->bottomRoleDepot);
    if (eng::Director::exists()) director().getScheduler().unscheduleAllFor(g_instance);
    g_instance->release();
    g_instance = nullptr;
}

Global::~Global() = default;

// --- registry ----------------------------------------------------------------------------------

std::string Global::chooseGameNameByGameMacro(int macro) {
    if (const GameRecord* game = games::byMacro(macro)) return game->name;
    return macro == kRandomMacro ? "random" : "";
}

int Global::getGameMacroByName(const std::string& name) {
    const GameRecord* game = games::byName(name);
    return game ? game->macro : -1;
}

std::string Global::getCurGameName() const {
    return chooseGameNameByGameMacro(curGameMacro);
}

std::string Global::getGameSpecFolder() const {
    return std::string(kDataFolder) + "/" + getCurGameName();
}

int Global::getGDIndexByGameMacro(int macro) {
    const GameRecord* game = games::byMacro(macro);
    return game ? game->storeId : kUnknownGameStoreId;
}

eng::Scene* Global::genGameScene() const {
    // A replay comes back from the end screen, which let the game's own sheet go.
    loadGameSheets();
    return screens::makeGame(curGameMacro);
}

void Global::clearCurGamePara() {
    topScore = 0;
    bottomScore = 0;
    curGameMacro = -1;
}

void Global::pushCurGamePara() {
    if (singleMode) return;
    matchHistory.push_back({topScore, bottomScore, curGameMacro});
}

void Global::addValueToSecureData(int id, int delta) {
    ValueSystem* store = ValueSystem::GetInstance();
    // In 64 bits: a large credit on a large balance must not wrap round to a negative.
    const long long sum = static_cast<long long>(store->getSecureData(id)) + delta;
    store->setSecureData(id, static_cast<int>(std::clamp<long long>(sum, 0, INT_MAX)));
}

// --- scene switching ---------------------------------------------------------------------------

eng::Scene* Global::replaceScene(eng::Scene* scene, float fadeSeconds) {
    if (!scene) return nullptr;
    if (fadeSeconds > 0) scene = eng::TransitionFade::create(fadeSeconds, scene);
    director().replaceScene(scene);
    return scene;
}

void Global::startGame(int macro, int level, bool withFade) {
    const int previousMacro = curGameMacro;
    clearCurGamePara();
    curGameMacro = macro;
    aiLevel = level;

    if (macro != previousMacro) {
        replaceScene(screens::make(screens::Screen::Start), 0);
        return;
    }
    if (!screens::hasGame(macro)) {
        eng::log("startGame: game %d \"%s\" has no scene yet; staying on this one", macro,
                 getCurGameName().c_str());
        return;
    }
    if (withFade) {
        replaceScene(SceneAP::create(kReplayFadeOut), kReplayFadeIn);
    } else {
        replaceScene(genGameScene(), 0);
    }
    Utility::stopBMG();
}

void Global::startCurGame() {
    startGame(curGameMacro, aiLevel, true);
}

void Global::endGame(bool withFade) {
    // A decided match may still have its end screen on the way.
    director().getScheduler().unschedule(kGotoEndLayerKey, this);
    aiLevel = -1;
    clearCurGamePara();
    unloadRes();
    eng::Scene* shown =
        replaceScene(screens::make(screens::Screen::MainMenu), withFade ? kMenuFade : 0);
    if (auto* fade = dynamic_cast<eng::TransitionScene*>(shown)) {
        dropRoleDecorAfter(fade);
    } else {
        // The match is not drawn again: its scene goes before the menu's first frame, and the
        // game's sheet with it once nothing hangs on the cats.
        dropRoleDecor();
    }
}

// A fade draws the match to its end, cats and what they carry included; what the game hung
// on them goes once it is over (or cut short by another change of scene), and the game's
// sheet with it.
void Global::dropRoleDecorAfter(eng::TransitionScene* fade) {
    eng::RefPtr<eng::TransitionScene> watched(fade);
    director().getScheduler().schedule(
        kDropDecorKey, this, 0, [this, watched, seenRunning = false](float) mutable {
            const eng::Scene* running = director().getRunningScene();
            seenRunning = seenRunning || running == watched.get();
            if (!watched->isFinished() && !(seenRunning && running != watched.get())) return;
            dropRoleDecor();
            eng::TextureCache::getInstance().removeUnusedTextures();
            director().getScheduler().unschedule(kDropDecorKey, this);
        });
}

void Global::gotoEndLayer() {
    director().getScheduler().schedule(kGotoEndLayerKey, this, kEndLayerDelay,
                                       [this](float) { gotoEndLayerSch(); });
}

void Global::gotoEndLayerSch() {
    director().getScheduler().unschedule(kGotoEndLayerKey, this);
    // The end screen draws nothing from the game's own sheet: its picture goes with the
    // game's scene, before the end screen's pictures are drawn, and a replay loads it again.
    unloadGameOwnSheet();
    dropRoleDecor();
    replaceScene(screens::make(screens::Screen::End), 0);
}

void Global::showInGameLayer(int kind, int value, bool side, const std::string& title,
                             const std::string& text) {
    eng::Scene* scene = currentScene();
    if (!scene) return;
    dialogSide = side;
    // The texts come as a pair or not at all.
    const bool withTexts = !text.empty();
    eng::Node* dialog =
        screens::makeDialog(kind, value, side, withTexts ? title : "", withTexts ? text : "");
    if (dialog) scene->addChild(dialog, kind + kDialogZOrderBase);
}
