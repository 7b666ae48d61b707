/*
 * Hangs a key mapper on each match or start screen as it appears. While enabled, a step scheduled
 * at interval 0 looks at the running scene, skips transitions and scenes already handled, and
 * searches the direct children of a new one for a game layer or a start layer. One static State
 * remembers the last scene and also serves as the scheduler's target, so enable and disable find
 * the same entry.
 */
#include "core/KeyPlay.h"

#include "core/Global.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/director/Transition.h"
#include "engine/scene/Scene.h"
#include "games/GameList.h"
#include "match/BaseGame.h"
#include "match/KeyControls.h"
#include "match/StartLayer.h"

namespace keyplay {

namespace {

constexpr const char* kStepKey = "keyplay";

struct State {
    bool enabled = false;
    const eng::Scene* scene = nullptr;  // the scene the keys were set up for
};

State& state() {
    static State s;
    return s;
}

void step(float) {
    State& s = state();
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    // A transition is passed over without being remembered, so the scene that follows it still
    // counts as new. A settled scene is remembered before its children are searched, hence
    // searched once.
    if (!scene || dynamic_cast<eng::TransitionScene*>(scene) || scene == s.scene) return;
    s.scene = scene;
    for (eng::Node* child : scene->getChildren()) {
        if (auto* game = dynamic_cast<BaseGame*>(child)) {
            // Said once per match: a player at the keys (or a test of the window) sees the
            // match has begun.
            if (attachTo(game))
                if (const GameRecord* record = games::byMacro(Global::GetInstance()->curGameMacro))
                    eng::log("keys: %s begins", record->name);
            return;
        }
        if (auto* start = dynamic_cast<StartLayer*>(child)) {
            attachToStartScreen(start);
            return;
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

KeyControls* attachToStartScreen(StartLayer* start) {
    // The tap goes to the middle of the lower half: a 1000 by 2000 window gives (500, 500).
    const eng::Size win = eng::Director::getInstance()->getWinSize();
    // Getting ready is a tap on one's own half: any of the player's buttons does it.
    return KeyControls::attachTo(
        start,
        tapOnOwnHalf({PlayerButton::Press, PlayerButton::Alt, PlayerButton::Up, PlayerButton::Down,
                      PlayerButton::Left, PlayerButton::Right},
                     {win.width / 2, win.height / 4}),
        Global::GetInstance()->aiLevel < 0);
}

KeyControls* attachTo(BaseGame* game) {
    const Global* global = Global::GetInstance();
    const GameRecord* record = games::byMacro(global->curGameMacro);
    // The table is chosen by curGameMacro, not by the layer, so the macro must already name this
    // game.
    if (!game || !record || !record->controls) return nullptr;
    return KeyControls::attach(game, record->controls(*game), global->aiLevel < 0);
}

}  // namespace keyplay
