#include "core/SceneAP.h"

#include "core/Global.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/director/Transition.h"

namespace {
constexpr const char* kNextSceneKey = "SceneAP.nextSceneSch";
}

SceneAP::SceneAP(float fadeTime) : fadeTime_(fadeTime) {
    // Counted from now, not from when the fade into this scene ends. The scheduler forgets
    // the call if the scene goes first.
    eng::Director::getInstance()->getScheduler().scheduleOnce(kNextSceneKey, this, kWait,
                                                              [this](float) { nextSceneSch(); });
}

SceneAP* SceneAP::create(float fadeTime) {
    return eng::createInited(new SceneAP(fadeTime));
}

void SceneAP::nextSceneSch() {
    eng::Scene* game = Global::GetInstance()->genGameScene();
    if (!game) {
        eng::log("SceneAP: game %d has no scene", Global::GetInstance()->curGameMacro);
        return;
    }
    eng::Director::getInstance()->replaceScene(eng::TransitionFade::create(fadeTime_, game));
}
