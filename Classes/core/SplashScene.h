#pragma once

#include "engine/scene/Scene.h"

namespace eng {
class Node;
class Sprite;
}  // namespace eng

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
    // the driver starts). A splash made after it does not wait for the picture for its first
    // frame, which shows the picture at no size: it takes it on the second, when the growing
    // starts. Without a read started ahead the splash reads the picture itself, at once.
    static void readPictureAhead();

    // A game macro (0..12) and a computer level (-1: two players); set before the scene runs.
    void setShortcut(int gameMacro, int aiLevel);

    void load();
    void over();

protected:
    SplashScene() = default;

private:
    void startGrowing();
    void takePictureReadAhead();
    void showPictureFromFile();
    void show(eng::Sprite* picture);
    void showDrawnSplash();
    void waitForLoading();

    eng::Node* grower_ = nullptr;  // holds the picture, or the drawn splash
    bool firstFrameGone_ = false;

    int shortcutGame_ = -1;
    int shortcutLevel_ = -1;
};
