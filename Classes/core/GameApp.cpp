#include "core/GameApp.h"

#include <algorithm>

#include "Controls/Toast.h"
#include "core/Autoplay.h"
#include "core/Global.h"
#include "core/KeyPlay.h"
#include "core/SplashScene.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/notify/NotificationCenter.h"
#include "engine/scene/Scene.h"
#include "engine/store/FileUtils.h"
#include "engine/store/Settings.h"
#include "games/GameList.h"
#include "match/BaseGame.h"
#include "menus/IngameLayer.h"
#include "persistence/Utility.h"

GameApp::GameApp(LaunchOptions options) : options_(std::move(options)) {}

GameApp::SurfaceAttributes GameApp::getSurfaceAttributes() {
    return {};
}

int GameApp::resolveGame(const std::string& name) {
    // Among the games that are built: one that is not would stay on its start screen.
    if (name == Global::chooseGameNameByGameMacro(Global::kRandomMacro))
        return games::randomBuiltMacro();
    const int macro = Global::getGameMacroByName(name);
    if (macro >= 0) return macro;
    std::string known;
    for (int i = 0; i <= Global::kRandomMacro; ++i)
        known += " " + Global::chooseGameNameByGameMacro(i);
    eng::log("launch: there is no game \"%s\"; the games are:%s", name.c_str(), known.c_str());
    return -1;
}

// Opening the window and starting the driver take about as long as decoding the splash
// picture, and neither needs the other.
void GameApp::prefetchFirstScreen() {
    eng::FileUtils::instance().setSearchPaths({Global::kDataFolder});
    SplashScene::readPictureAhead();
}

bool GameApp::applicationDidFinishLaunching() {
    // The platform has made the view by now (on the desktop: the window or the off-screen
    // surface of kWindowWidth x kWindowHeight); the design size follows its shape.
    eng::Director* director = eng::Director::getInstance();
    director->setDesignResolution(kDesignWidth, kDesignHeight);
    eng::FileUtils::instance().setSearchPaths({Global::kDataFolder});
    director->setAnimationInterval(kFrameInterval);

    // The settings say "off" when true.
    eng::Settings& settings = eng::Settings::getInstance();
    effectsVolume_ = settings.getBool("UD_SFX", false) ? 0.0f : kEffectsVolumeOn;
    musicVolume_ = settings.getBool("UD_BMG", false) ? 0.0f : kMusicVolumeOn;
    Utility::setBMGVolume(musicVolume_);
    Utility::setSFXVolume(effectsVolume_);

    SplashScene* splash = SplashScene::create();
    if (!options_.gameName.empty()) {
        const int macro = resolveGame(options_.gameName);
        int level = options_.aiLevel;
        if (level > kHighestAiLevel) {
            eng::log("launch: the computer's levels are 0 to %d; playing level %d", kHighestAiLevel,
                     kHighestAiLevel);
            level = kHighestAiLevel;
        }
        // The computer plays only the first nine games; the others are for two players.
        if (level >= 0 && macro > kLastAiGameMacro) {
            eng::log("launch: %s has no computer player; two players play it",
                     Global::chooseGameNameByGameMacro(macro).c_str());
            level = -1;
        }
        if (macro >= 0) splash->setShortcut(macro, std::max(level, -1));
    } else if (options_.aiLevel >= 0) {
        eng::log("launch: a computer level needs a game to play it in");
    }
    if (options_.autoplay) {
        // Without a game the bots tour the menus and every game, as a player would.
        if (options_.gameName.empty()) {
            autoplay::enableTour();
        } else {
            autoplay::enable();
        }
    }
    keyplay::enable();
    director->runWithScene(splash);
    return true;
}

void GameApp::applicationDidEnterBackground() {
    if (frameLoopControl_) frameLoopControl_(false);
    eng::NotificationCenter::getInstance().post(notification::kDidEnterBackground);
    eng::AudioEngine::getInstance().pauseAllEffects();
    musicVolume_ = Utility::getBMGVolume();
    effectsVolume_ = Utility::getSFXVolume();
    // A phone may end an app in the background without a word: what was set must be on disk.
    eng::Settings::getInstance().flush();
}

void GameApp::applicationWillEnterForeground() {
    if (frameLoopControl_) frameLoopControl_(true);
    eng::NotificationCenter::getInstance().post(notification::kWillEnterForeground);
    eng::AudioEngine::getInstance().resumeAllEffects();
    // What held when the app left wins over anything changed while it was away.
    Utility::setBMGVolume(musicVolume_);
    Utility::setSFXVolume(effectsVolume_);
}

void GameApp::setFrameLoopControl(std::function<void(bool running)> control) {
    frameLoopControl_ = std::move(control);
}

void GameApp::controllerChanged(int player, bool connected) {
    Global* global = Global::GetInstance();
    // Before the strings are loaded (a controller plugged in at launch) the splash shows no text.
    if (global->loadingDone)
        Toast::showToast(global->getStringWithNumber(
                             connected ? "Sys_PadConnected" : "Sys_PadDisconnected", player),
                         kControllerToastSeconds, 0);
    if (connected) return;
    // A player whose controller went cannot play on: the match waits in its pause dialog.
    const eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    if (!scene) return;
    for (eng::Node* child : scene->getChildren())
        if (dynamic_cast<BaseGame*>(child) && !dynamic_cast<IngameLayer*>(child)) {
            BaseGame::pauseCB();
            return;
        }
}
