#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "Controllers.h"
#include "Options.h"
#include "engine/base/Math.h"
#include "engine/render/GLSurface.h"
#include "engine/render/Renderer.h"

union SDL_Event;

namespace eng {
class Scene;
}

// The desktop "activity": the window (or the off-screen surface), the frame loop, input and
// the app's trips to the background. Everything the game sees arrives through the director.
class DesktopApp {
public:
    // The settings key of the window's place and size: "x y width height" in screen points.
    static constexpr const char* kWindowRectKey = "UD_WindowRect";
    // Smallest window, and how much of a remembered one must be on a screen to be used.
    static constexpr int kSmallestWindow = 160;
    static constexpr int kVisibleEnough = 100;

    explicit DesktopApp(const Options& options);
    ~DesktopApp();

    // Opens the surface and sets the screen; false if no GL context can be had.
    bool open();
    // Runs frames until the frame count is reached or the window closes; then writes the
    // screenshot if one was asked for. Returns the process exit code.
    int run();

    // Called when the window goes away (minimised, hidden, focus lost) and comes back; the
    // frame loop itself stands still in between.
    void setLifecycleHandlers(std::function<void()> onBackground,
                              std::function<void()> onForeground);
    // Told when a player's game controller comes or goes (player 1 plays the bottom side).
    void setControllerHandler(std::function<void(int player, bool connected)> handler);
    // Stencil bits the drawing surface really has (0 before open).
    int getStencilBits() const;

private:
    void announceReady() const;
    void runHeadless();
    void runWindowed();
    bool pumpEvents();  // false once the app should quit
    void handleEvent(const SDL_Event& event);
    void handleWindowEvent(const SDL_Event& event);
    void handleKey(const SDL_Event& event);
    void handleWheel(const SDL_Event& event);
    void enterBackground();
    void enterForeground();
    void setSoundHeard(bool heard);
    // Fullscreen: the screen at the desktop's resolution, letterboxed as a resized window is.
    void setFullscreen(bool on);
    bool isFullscreen() const;
    // The window's size and place are kept in the settings between runs.
    void restoreWindowRect();
    void rememberWindowRect();
    void updateScreenSize();
    void pickSheetDensity();
    bool drewFirstFrame_ = false;
    // Window points (y down) to design units (y up).
    eng::Vec2 windowToDesign(float x, float y) const;
    int touchIdFor(long long fingerId);

    void drawFrame(eng::Scene* scene);
    void stepFrame(float dt, bool draw);
    bool writeScreenshot();
    void installInputTrace();

    Options options_;
    double zoom_ = 1;
    int openedWidth_ = 0, openedHeight_ = 0;
    // Where the screen is shown in the window, in window points (y down). The game's screen
    // (and so its design size) is chosen when the window opens; a window resized to another
    // shape shows the same picture scaled to fit, centred, with black bars beside it.
    struct View {
        float x = 0, y = 0, wide = 1, high = 1;
    };
    View view_;
    bool screenChosen_ = false;
    std::unique_ptr<eng::GLSurface> surface_;
    std::unique_ptr<eng::Renderer> renderer_;
    bool quit_ = false;
    bool inBackground_ = false;
    bool hidden_ = false;  // minimised or hidden: no sound either
    bool mouseDown_ = false;
    bool captureNextDraw_ = false;
    bool captured_ = false;
    std::map<long long, int> fingerIds_;
    std::function<void()> onBackground_, onForeground_;
    std::function<void(int, bool)> onController_;
    std::unique_ptr<Controllers> controllers_;  // windows only: bots play headless runs
    int nextFingerId_ = 1;
};
