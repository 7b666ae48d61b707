#include "engine/render/GLSurface.h"

#include <SDL2/SDL.h>

#include "engine/base/Log.h"
#include "engine/render/GL.h"

namespace eng {

namespace {

// What SDL is asked before it loads the GL library decides which library that is: with the
// ES profile asked for first, off-screen drawing takes only libEGL and libGLESv2; otherwise
// the desktop libGL and GLX load too. (A window on X draws through GLX, as SDL picks.)
void requestAttributes(const GLSurface::Settings& settings) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, settings.redBits);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, settings.greenBits);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, settings.blueBits);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, settings.alphaBits);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, settings.depthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, settings.stencilBits);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

bool startVideo(const GLSurface::Settings& settings) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        log("surface: no video: %s", SDL_GetError());
        return false;
    }
    requestAttributes(settings);
    return true;
}

// Video and the GL library stay loaded until the process ends. Unloading Mesa's driver
// between surfaces would cost time, and the memory it keeps would show up as leaks from
// unloaded code that no leak suppression can name.
bool g_driverLoaded = false;

bool loadDriver() {
    if (g_driverLoaded) return true;
    if (SDL_GL_LoadLibrary(nullptr) != 0) return false;
    SDL_InitSubSystem(SDL_INIT_VIDEO);  // the reference that keeps both
    g_driverLoaded = true;
    return true;
}

}  // namespace

std::unique_ptr<GLSurface> GLSurface::create(const Settings& settings) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        // Headless means off-screen even where a display (or SDL_VIDEODRIVER) says otherwise.
        if (settings.headless)
            SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    }
    if (!startVideo(settings)) return nullptr;
    if (!loadDriver()) {
        log("surface: no GL library: %s", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    std::unique_ptr<GLSurface> surface(new GLSurface());
    surface->headless_ = settings.headless;
    Uint32 flags = SDL_WINDOW_OPENGL;
    if (settings.headless) {
        flags |= SDL_WINDOW_HIDDEN;
    } else {
        flags |= SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI;
        if (settings.resizable) flags |= SDL_WINDOW_RESIZABLE;
    }
    surface->window_ =
        SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         settings.width, settings.height, flags);
    if (!surface->window_) {
        log("surface: no window: %s", SDL_GetError());
        return nullptr;
    }
    surface->context_ = SDL_GL_CreateContext(surface->window_);
    if (!surface->context_) {
        log("surface: no GL ES 2 context: %s", SDL_GetError());
        return nullptr;
    }
    SDL_GL_MakeCurrent(surface->window_, surface->context_);
    if (!settings.headless && settings.vsync) surface->vsync_ = SDL_GL_SetSwapInterval(1) == 0;
    if (!surface->vsync_) SDL_GL_SetSwapInterval(0);
    if (surface->getStencilBits() < settings.stencilBits)
        log("surface: only %d stencil bits of %d; masked pictures may show whole",
            surface->getStencilBits(), settings.stencilBits);
    return surface;
}

GLSurface::~GLSurface() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

unsigned GLSurface::getWindowId() const {
    return window_ ? SDL_GetWindowID(window_) : 0;
}

void GLSurface::getDrawableSize(int& width, int& height) const {
    SDL_GL_GetDrawableSize(window_, &width, &height);
}

void GLSurface::getWindowSize(int& width, int& height) const {
    SDL_GetWindowSize(window_, &width, &height);
}

void GLSurface::setWindowSize(int width, int height) {
    SDL_SetWindowSize(window_, width, height);
}

void GLSurface::makeCurrent() {
    SDL_GL_MakeCurrent(window_, context_);
}

void GLSurface::swapBuffers() {
    SDL_GL_SwapWindow(window_);
}

void GLSurface::flush() {
    glFlush();
}

int GLSurface::getStencilBits() const {
    GLint bits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &bits);
    return bits;
}

int GLSurface::getDepthBits() const {
    GLint bits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &bits);
    return bits;
}

}  // namespace eng
