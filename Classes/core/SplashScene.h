#pragma once

#include "engine/scene/Scene.h"

namespace eng {
class Node;
}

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

    // Starts reading and decoding the picture on a worker thread (the launch does it while
    // the driver starts). A splash made after it does not wait for the picture: the first
    // frame, where the picture would be drawn at no size, goes out without it, and the
    // picture comes in, to grow from nothing, on a later frame once it is decoded. Without a
    // read started ahead the splash reads the picture itself, before its first frame.
    static void readPictureAhead();

    // A game macro (0..12) and a computer level (-1: two players); set before the scene runs.
    void setShortcut(int gameMacro, int aiLevel);

    void load();
    void over();

protected:
    SplashScene() = default;

private:
    void waitForPicture();
    void showPictureFromFile();
    void show(eng::Node* shown, float fill);
    void showDrawnSplash();
    void waitForLoading();

    int pictureTicks_ = 0;

    int shortcutGame_ = -1;
    int shortcutLevel_ = -1;
};
