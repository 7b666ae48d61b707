#pragma once

#include <memory>
#include <string>

#include "engine/base/Math.h"

struct SDL_Window;

namespace eng {

// A GL ES 2 context to draw in, made through SDL: a real window on a desktop, or, headless,
// SDL's off-screen video driver (Mesa's EGL gives a full context with no display and no GPU).
// Both go through EGL, so only the GL ES libraries load, not the desktop libGL and GLX; a
// window falls back to GLX where EGL cannot be had.
class GLSurface {
public:
    struct Settings {
        std::string title = "Pawtumble";
        int width = 640, height = 1136;  // window size in screen points
        bool headless = false;
        bool resizable = true;
        bool vsync = true;
        // The framebuffer asked for: by default 8-bit RGBA and 8-bit stencil, and no depth
        // buffer (nothing is drawn with depth; benchmarks ask for 24 to compare with the old
        // surface).
        int redBits = 8, greenBits = 8, blueBits = 8, alphaBits = 8;
        int depthBits = 0, stencilBits = 8;
    };

    // Null (with a log line) when no context can be had.
    static std::unique_ptr<GLSurface> create(const Settings& settings);
    ~GLSurface();
    GLSurface(const GLSurface&) = delete;
    GLSurface& operator=(const GLSurface&) = delete;

    SDL_Window* getWindow() const { return window_; }
    unsigned getWindowId() const;
    bool isHeadless() const { return headless_; }
    // Whether swapping waits for the display (else the caller limits the frame rate).
    bool hasVsync() const { return vsync_; }

    // The drawable in pixels (larger than the window on high-density screens).
    void getDrawableSize(int& width, int& height) const;
    // The window in screen points, the unit of mouse positions.
    void getWindowSize(int& width, int& height) const;
    void setWindowSize(int width, int height);
    void makeCurrent();
    void swapBuffers();
    // Hands what is queued to the driver. Headless frames are never swapped: without this the
    // driver keeps queueing them, and their memory with them.
    void flush();

    // Stencil and depth bits the context really has.
    int getStencilBits() const;
    int getDepthBits() const;

private:
    GLSurface() = default;

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool headless_ = false;
    bool vsync_ = false;
};

}  // namespace eng
