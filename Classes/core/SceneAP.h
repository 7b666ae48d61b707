#pragma once

#include "engine/scene/Scene.h"

// The short blank scene of a replay: 0.2 s after it is made it fades into a fresh scene of
// the current game.
class SceneAP : public eng::Scene {
public:
    static constexpr float kWait = 0.2f;

    static SceneAP* create(float fadeTime);
    float getFadeTime() const { return fadeTime_; }

protected:
    explicit SceneAP(float fadeTime);

private:
    void nextSceneSch();

    float fadeTime_;
};
