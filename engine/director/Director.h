#pragma once

#include <cstdint>
#include <functional>

#include "engine/actions/ActionManager.h"
#include "engine/base/Math.h"
#include "engine/base/Ref.h"
#include "engine/input/EventDispatcher.h"
#include "engine/time/Scheduler.h"

namespace eng {

class Scene;
class Renderer;

// Owns the running scene and the frame: the platform layer (or a test) calls step(dt) once
// per frame. Design units: the design height is fixed and the width follows the screen's
// shape, W = ceil(screenWidth / (screenHeight / designHeight)).
class Director {
public:
    static Director* getInstance();
    static bool exists();
    // Ends the running scene, drops every listener, callback and action, and starts over
    // with a fresh director (tests; program exit).
    static void destroy();

    // --- resolution ---------------------------------------------------------------------------
    // The screen (window) in pixels.
    void setFrameSize(const Size& pixels);
    const Size& getFrameSize() const { return frameSize_; }
    // Fixed-height policy: only the height is honoured, the width follows the frame.
    void setDesignResolution(float width, float height);
    const Size& getWinSize() const { return winSize_; }
    // Pixels per design unit.
    float getContentScale() const { return contentScale_; }
    Vec2 pixelsToDesign(const Vec2& pixelTopLeftOrigin) const;  // y down in, y up out

    // --- scenes ---------------------------------------------------------------------------------
    void runWithScene(Scene* scene);
    // The switch happens at the start of the next step; the old scene exits and is cleaned up.
    void replaceScene(Scene* scene);
    Scene* getRunningScene() const { return runningScene_; }
    // A scene switch is waiting for the next frame.
    bool hasPendingScene() const { return nextScene_ != nullptr; }

    // --- time
    // ------------------------------------------------------------------------------------- Paused:
    // scheduled steps and actions stand still; input is still delivered.
    void pause();
    void resume();
    bool isPaused() const { return paused_; }

    // One frame: switch scenes if asked, advance time by dt (unless paused), run work handed
    // over from other threads, draw through the draw hook when asked, drain the autorelease
    // pool. In a frame where a scene went (a fade's outgoing scene once the fade is over), the
    // texture cache then drops what nothing holds: the pictures only that scene drew.
    void step(float dt, bool draw = false);
    uint64_t getTotalFrames() const { return frames_; }
    double getTotalTime() const { return totalTime_; }
    void setAnimationInterval(double seconds) { animationInterval_ = seconds; }
    double getAnimationInterval() const { return animationInterval_; }

    // The renderer draws the running scene through this hook (set by the platform layer).
    using DrawHook = std::function<void(Scene* scene)>;
    void setDrawHook(DrawHook hook) { drawHook_ = std::move(hook); }

    // --- ending the program ------------------------------------------------------------------
    // Asks the platform layer to end the run after this frame: it leaves its frame loop, and
    // the program then flushes what it keeps and closes the window and the sound as on any
    // other way out. Nothing else changes; a test can see the request and clear it.
    void end() { endRequested_ = true; }
    bool isEndRequested() const { return endRequested_; }
    void clearEndRequest() { endRequested_ = false; }

    Scheduler& getScheduler() { return scheduler_; }
    ActionManager& getActionManager() { return actionManager_; }
    EventDispatcher& getEventDispatcher() { return dispatcher_; }

private:
    Director();
    ~Director();
    void switchToNextScene();
    void endScene(Scene* scene);
    void endRunningScene();

    Scheduler scheduler_;
    ActionManager actionManager_;
    EventDispatcher dispatcher_;

    Scene* runningScene_ = nullptr;  // retained
    Scene* nextScene_ = nullptr;     // retained
    bool paused_ = false;
    bool endRequested_ = false;
    bool sceneWent_ = false;  // a scene ended this frame
    uint64_t frames_ = 0;
    double totalTime_ = 0;
    double animationInterval_ = 1.0 / 60;
    Size frameSize_{640, 1136};
    Size designSize_{1536, 2048};
    Size winSize_{1536, 2048};
    float contentScale_ = 1;
    DrawHook drawHook_;
};

}  // namespace eng
