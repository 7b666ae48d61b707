#include "core/Autoplay.h"

#include "core/Global.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/director/Transition.h"
#include "engine/scene/Scene.h"
#include "games/GameList.h"
#include "match/BaseGame.h"
#include "match/EndLayer.h"
#include "match/StartLayer.h"

namespace autoplay {

namespace {

constexpr const char* kStepKey = "autoplay";

struct State {
    bool enabled = false;
    const eng::Scene* scene = nullptr;  // the scene the bots were set up for
    float sinceTap = 0;
};

State& state() {
    static State s;
    return s;
}

template <class T>
T* layerOf(eng::Scene* scene) {
    for (eng::Node* child : scene->getChildren())
        if (auto* layer = dynamic_cast<T*>(child)) return layer;
    return nullptr;
}

bool isHuman(bool isTop) {
    return !isTop || Global::GetInstance()->aiLevel < 0;
}

// The game's record knows its bot; each human side gets one.
void attachBots(BaseGame* game) {
    const GameRecord* record = games::byMacro(Global::GetInstance()->curGameMacro);
    if (!record || !record->attachBot) return;
    for (bool isTop : {false, true})
        if (isHuman(isTop)) record->attachBot(game, isTop);
}

void tapStartScreen() {
    eng::Director* director = eng::Director::getInstance();
    const eng::Size win = director->getWinSize();
    for (bool isTop : {false, true}) {
        if (!isHuman(isTop)) continue;
        const int id = kStartScreenTouchBase + (isTop ? 1 : 0);
        const eng::Vec2 at{win.width / 2, isTop ? win.height * 0.75f : win.height * 0.25f};
        director->getEventDispatcher().touchDown(id, at);
        director->getEventDispatcher().touchUp(id, at);
    }
}

void step(float dt) {
    State& s = state();
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    if (!scene || dynamic_cast<eng::TransitionScene*>(scene)) return;
    const bool fresh = scene != s.scene;
    s.scene = scene;
    if (fresh) s.sinceTap = 0;

    if (layerOf<StartLayer>(scene)) {
        s.sinceTap += dt;
        if (s.sinceTap >= kStartTapInterval) {
            s.sinceTap = 0;
            tapStartScreen();
        }
    } else if (fresh) {
        const Global* global = Global::GetInstance();
        const std::string game = Global::chooseGameNameByGameMacro(global->curGameMacro);
        if (BaseGame* layer = layerOf<BaseGame>(scene)) {
            attachBots(layer);
            if (global->aiLevel >= 0)
                eng::log("autoplay: %s, computer level %d", game.c_str(), global->aiLevel);
            else
                eng::log("autoplay: %s, two players", game.c_str());
        } else if (layerOf<EndLayer>(scene)) {
            // What a run with --frames has to show for itself.
            eng::log("autoplay: %s over, top %d bottom %d", game.c_str(), global->topScore,
                     global->bottomScore);
        }
    }
}

}  // namespace

void enable() {
    State& s = state();
    s.enabled = true;
    s.scene = nullptr;
    eng::Scheduler& scheduler = eng::Director::getInstance()->getScheduler();
    if (!scheduler.isScheduled(kStepKey, &s)) scheduler.schedule(kStepKey, &s, 0, step);
}

void disable() {
    State& s = state();
    if (!s.enabled) return;
    s.enabled = false;
    eng::Director::getInstance()->getScheduler().unschedule(kStepKey, &s);
}

bool isEnabled() {
    return state().enabled;
}

bool isOnPauseButton(const BaseGame* game, const eng::Vec2& windowPoint) {
    constexpr float kKeepOff = 60;
    const eng::Node* menu = game ? game->getChildByTag(BaseGame::kPauseMenuTag) : nullptr;
    if (!menu) return false;
    const eng::Vec2 at = menu->convertToNodeSpace(windowPoint);
    for (const eng::Node* button : menu->getChildren()) {
        const eng::Rect box = button->getBoundingBox();
        const eng::Rect near(box.origin.x - kKeepOff, box.origin.y - kKeepOff,
                             box.size.width + 2 * kKeepOff, box.size.height + 2 * kKeepOff);
        if (near.contains(at)) return true;
    }
    return false;
}

}  // namespace autoplay
