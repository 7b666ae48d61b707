#pragma once

#include "engine/base/Math.h"
#include "engine/base/Ref.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/Touch.h"
#include "engine/scene/Layer.h"

namespace eng {
class Scene;
}

class StartContainer;

// The screen between the menu and a new game: each half shows how to play, then the game's
// tutorial, and waits for its player's tap (the computer's half readies itself). The game's
// data loads in the first frames; the game opens once both halves are ready, never before
// frame 22.
class StartLayer : public eng::Layer {
public:
    static constexpr int kSideZOrder = 1001;
    static constexpr const char* kSheet = "tuto/sprite.pv.plist";
    static constexpr const char* kMusic = "bgm/tuto.mp3";
    // From this frame on the layer opens the game as soon as both sides are ready.
    static constexpr int kFirstStartFrame = 21;

    // A plain scene holding one start layer.
    static eng::Scene* scene();
    static StartLayer* create();

    bool init() override;
    // The loading steps by frame, then the start check.
    void update(float dt) override;
    // Leaving, also through a fade: the loading steps stop here.
    void onExitTransitionDidStart() override;
    void onKeyReleased(int keyCode);
    // Opens the game when both sides are ready.
    void tryStart();

    int getFrameCount() const { return frameCount; }
    StartContainer* getTopSide() const { return topSide; }
    StartContainer* getBottomSide() const { return bottomSide; }

protected:
    StartLayer();
    ~StartLayer() override;

private:
    void onTouchesBegan(const std::vector<eng::Touch*>& touches);
    void onTouchesEnded(const std::vector<eng::Touch*>& touches);
    void onTouchesCancelled(const std::vector<eng::Touch*>& touches);
    void onSideTapped(StartContainer* side);
    void showKeyHints();
    bool hasSides() const { return topSide && bottomSide; }

    int frameCount = 0;
    eng::Size viewSize;
    eng::RefPtr<eng::Touch> bottomTouch;
    eng::RefPtr<eng::Touch> topTouch;
    StartContainer* topSide = nullptr;     // child
    StartContainer* bottomSide = nullptr;  // child
    bool startAsked_ = false;
    eng::InputKind hintsFor_ = eng::InputKind::Touch;  // what the sides were last told
    eng::RefPtr<eng::TouchAllAtOnceListener> touchListener_;
    eng::RefPtr<eng::KeyboardListener> keyboard_;
};
