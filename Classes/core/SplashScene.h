#pragma once

#include "engine/scene/Scene.h"

// The first scene: the splash picture grows to fill the window height, Global starts its
// loading, and 1.8 s later the intro opens. With a launch shortcut the intro is skipped: the
// chosen game's start screen opens as soon as loading is done.
class SplashScene : public eng::Scene {
public:
    static constexpr float kGrowSeconds = 0.6f;
    static constexpr float kHoldSeconds = 1.8f;
    static constexpr const char* kPicture = "Default.png";

    static SplashScene* create();
    bool init() override;

    // A game macro (0..12) and a computer level (-1: two players); set before the scene runs.
    void setShortcut(int gameMacro, int aiLevel);

    void load();
    void over();

protected:
    SplashScene() = default;

private:
    void waitForLoading();

    int shortcutGame_ = -1;
    int shortcutLevel_ = -1;
};
