#include "DesktopApp.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "LaunchTrace.h"
#include "core/AppInfo.h"
#include "core/GameApp.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/input/EventDispatcher.h"
#include "engine/render/GL.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/scene/Scene.h"
#include "engine/store/Settings.h"

namespace {

constexpr double kLongestStep = 0.1;  // a stall longer than this does not move the game further
constexpr int kOldDepthBits = 24;     // --old-drawing: the surface as it was, with a depth buffer

eng::EventDispatcher& dispatcher() {
    return eng::Director::getInstance()->getEventDispatcher();
}

bool isBackKey(SDL_Keycode key) {
    return key == SDLK_ESCAPE || key == SDLK_BACKSPACE || key == SDLK_AC_BACK;
}

}  // namespace

DesktopApp::DesktopApp(const Options& options) : options_(options) {
    zoom_ = options.headless ? 1.0 : options.zoom;
}

DesktopApp::~DesktopApp() {
    controllers_.reset();
    renderer_.reset();
    surface_.reset();
}

bool DesktopApp::open() {
    // Touch screens give finger events only; the mouse stays the mouse.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    eng::GLSurface::Settings settings;
    settings.title = app::kGameName;
    settings.headless = options_.headless;
    settings.width = static_cast<int>(std::lround(options_.width * zoom_));
    settings.height = static_cast<int>(std::lround(options_.height * zoom_));
    const GameApp::SurfaceAttributes asked = GameApp::getSurfaceAttributes();
    settings.redBits = asked.redBits;
    settings.greenBits = asked.greenBits;
    settings.blueBits = asked.blueBits;
    settings.alphaBits = asked.alphaBits;
    settings.depthBits = options_.oldDrawing ? kOldDepthBits : asked.depthBits;
    settings.stencilBits = asked.stencilBits;
    surface_ = eng::GLSurface::create(settings);
    if (!surface_) return false;
    launch_trace::mark("surface");
    renderer_ = std::make_unique<eng::Renderer>();
    launch_trace::mark("renderer");
    if (options_.oldDrawing) renderer_->setOptions({false, false});
    surface_->getWindowSize(openedWidth_, openedHeight_);
    if (!options_.headless) {
        if (!options_.windowSizeGiven) restoreWindowRect();
        if (options_.fullscreen) setFullscreen(true);
    }
    updateScreenSize();
    pickSheetDensity();
    eng::Director::getInstance()->setDrawHook([this](eng::Scene* scene) { drawFrame(scene); });
    if (options_.traceInput) installInputTrace();
    if (!options_.headless) {
        controllers_ = std::make_unique<Controllers>([](int code, bool pressed) {
            if (pressed) {
                dispatcher().keyPressed(code);
            } else {
                dispatcher().keyReleased(code);
            }
        });
        controllers_->setChangeHandler([this](int player, bool connected, const std::string&) {
            if (onController_) onController_(player, connected);
        });
        controllers_->start();
    }
    launch_trace::mark("window");
    return true;
}

// Sheets come at the density the screen needs: its drawable pixels per design unit, as it
// opens (a window shown at a zoom has fewer than the screen it emulates).
void DesktopApp::pickSheetDensity() {
    double density = options_.sheetDensity;
    if (density < 0) density = options_.oldDrawing ? 1 : 0;
    float perUnit = 0;
    if (density == 0) {
        int w = 0, h = 0;
        surface_->getDrawableSize(w, h);
        float designHigh = eng::Director::getInstance()->getWinSize().height;
        perUnit = designHigh > 0 ? static_cast<float>(h) / designHigh : 0;
    } else if (density < 1) {
        perUnit = static_cast<float>(density);
    }
    eng::SpriteFrameCache::getInstance().setScreenPixelsPerUnit(perUnit);
}

void DesktopApp::announceReady() const {
    int w = 0, h = 0;
    surface_->getWindowSize(w, h);
    eng::Size design = eng::Director::getInstance()->getWinSize();
    eng::log("window: ready %dx%d, design %.0fx%.0f%s", w, h, design.width, design.height,
             surface_->hasVsync() ? ", vsync" : "");
}

void DesktopApp::updateScreenSize() {
    int w = 0, h = 0;
    surface_->getWindowSize(w, h);
    eng::Director* director = eng::Director::getInstance();
    if (!screenChosen_) {
        // The emulated screen is the window seen without the zoom: exactly the screen asked
        // for (the zoomed window size is rounded).
        director->setFrameSize(
            {static_cast<float>(options_.width), static_cast<float>(options_.height)});
        screenChosen_ = true;
    }
    // The screen at the window's opening zoom, scaled to fit the window as it is now.
    const eng::Size screen = director->getFrameSize();
    const float atOpening = static_cast<float>(openedHeight_) / screen.height;
    const float fit = std::min(static_cast<float>(w) / (screen.width * atOpening),
                               static_cast<float>(h) / (screen.height * atOpening));
    view_.wide = screen.width * atOpening * fit;
    view_.high = screen.height * atOpening * fit;
    if (w == openedWidth_ && h == openedHeight_) {
        view_.wide = static_cast<float>(w);
        view_.high = static_cast<float>(h);
    }
    view_.x = (static_cast<float>(w) - view_.wide) / 2;
    view_.y = (static_cast<float>(h) - view_.high) / 2;
}

eng::Vec2 DesktopApp::windowToDesign(float x, float y) const {
    const eng::Size screen = eng::Director::getInstance()->getFrameSize();
    return eng::Director::getInstance()->pixelsToDesign(
        {(x - view_.x) / view_.wide * screen.width, (y - view_.y) / view_.high * screen.height});
}

int DesktopApp::touchIdFor(long long fingerId) {
    auto it = fingerIds_.find(fingerId);
    if (it != fingerIds_.end()) return it->second;
    // Finger ids start at 1: 0 is the mouse.
    return fingerIds_[fingerId] = nextFingerId_++;
}

void DesktopApp::drawFrame(eng::Scene* scene) {
    int w = 0, h = 0, windowWide = 0, windowHigh = 0;
    surface_->getDrawableSize(w, h);
    surface_->getWindowSize(windowWide, windowHigh);
    // The view in drawable pixels (a window may have more pixels than points), y up.
    const float perPoint = windowWide > 0 ? static_cast<float>(w) / windowWide : 1;
    const int viewWide = static_cast<int>(std::lround(view_.wide * perPoint));
    const int viewHigh = static_cast<int>(std::lround(view_.high * perPoint));
    const int viewX = static_cast<int>(std::lround(view_.x * perPoint));
    const int viewY = h - viewHigh - static_cast<int>(std::lround(view_.y * perPoint));
    renderer_->beginFrame(viewWide, viewHigh, eng::Director::getInstance()->getWinSize(), viewX,
                          viewY);
    renderer_->clear({0, 0, 0, 1});
    if (!drewFirstFrame_) launch_trace::mark("first frame begun");
    renderer_->drawScene(scene);
    renderer_->endFrame();
    if (!drewFirstFrame_) launch_trace::mark("first frame sent");
    // Headless frames are never swapped. Each is finished as a window's swap finishes it:
    // merely flushed, the driver keeps several frames on the way, and the memory of each.
    if (options_.headless && !options_.oldDrawing) glFinish();
    if (!drewFirstFrame_) {
        // The launch benchmark waits for this line.
        drewFirstFrame_ = true;
        launch_trace::mark("first frame finished");
        eng::log("window: first frame drawn");
    }
    if (captureNextDraw_) {
        captureNextDraw_ = false;
        captured_ = writeScreenshot();
    }
}

bool DesktopApp::writeScreenshot() {
    if (eng::writeScreenshot(*renderer_, options_.screenshot)) {
        eng::log("screenshot: %s", options_.screenshot.c_str());
        return true;
    }
    return false;
}

void DesktopApp::stepFrame(float dt, bool draw) {
    eng::Director::getInstance()->step(dt, draw);
}

int DesktopApp::run() {
    // Only now: the game has set up its first scene and input is read from here on.
    announceReady();
    if (options_.headless) {
        runHeadless();
    } else {
        runWindowed();
    }
    if (!options_.screenshot.empty() && !captured_) {
        // The loop ended between draws (the window closed): draw the state it ended in.
        captureNextDraw_ = true;
        if (eng::Scene* scene = eng::Director::getInstance()->getRunningScene()) {
            drawFrame(scene);
        }
        if (!captured_) return 1;
    }
    return 0;
}

void DesktopApp::runHeadless() {
    float dt = options_.dt > 0 ? static_cast<float>(options_.dt) : 1.0f / 60;
    bool screenshot = !options_.screenshot.empty();
    for (long frame = 0; options_.frames < 0 || frame < options_.frames; ++frame) {
        bool last = options_.frames >= 0 && frame == options_.frames - 1;
        bool draw =
            (options_.renderEvery > 0 && frame % options_.renderEvery == 0) || (last && screenshot);
        captureNextDraw_ = last && screenshot;
        stepFrame(dt, draw);
        // Only quit requests (signals) matter here; looking every few frames is enough.
        if (frame % 30 == 0 && !pumpEvents()) break;
        if (eng::Director::getInstance()->isEndRequested()) {
            eng::log("window: the game ends the run");
            break;
        }
    }
}

void DesktopApp::runWindowed() {
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    auto nextFrame = last;
    bool screenshot = !options_.screenshot.empty();
    for (long frame = 0; options_.frames < 0 || frame < options_.frames;) {
        if (!pumpEvents()) break;
        if (inBackground_) {
            // The frame loop stands still until the window comes back.
            SDL_WaitEventTimeout(nullptr, 100);
            last = Clock::now();
            nextFrame = last;
            continue;
        }
        auto now = Clock::now();
        double elapsed = std::chrono::duration<double>(now - last).count();
        last = now;
        float dt = options_.dt > 0 ? static_cast<float>(options_.dt)
                                   : static_cast<float>(std::clamp(elapsed, 0.0, kLongestStep));
        captureNextDraw_ = screenshot && options_.frames >= 0 && frame == options_.frames - 1;
        stepFrame(dt, true);
        surface_->swapBuffers();
        ++frame;
        // Without vsync (or when the swap does not wait) the loop keeps to the frame rate itself.
        double interval = eng::Director::getInstance()->getAnimationInterval();
        nextFrame +=
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(interval));
        now = Clock::now();
        if (nextFrame > now) {
            std::this_thread::sleep_until(nextFrame);
        } else if (now - nextFrame > std::chrono::milliseconds(100)) {
            nextFrame = now;  // fell far behind: do not rush to catch up
        }
    }
}

bool DesktopApp::pumpEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event))
        handleEvent(event);
    // The game asked to end (the intro's second back press).
    if (eng::Director::getInstance()->isEndRequested()) {
        eng::log("window: the game ends the run");
        quit_ = true;
    }
    return !quit_;
}

namespace {

// What the player last played with, for the screens that show keys or buttons. Only a press
// counts: a mouse nudged or a stick resting near its middle does not take the hints away.
void noteInputKind(const SDL_Event& event) {
    switch (event.type) {
        case SDL_KEYDOWN:
            dispatcher().setLastInputKind(eng::InputKind::Keyboard);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_FINGERDOWN:
            dispatcher().setLastInputKind(eng::InputKind::Touch);
            break;
        default:
            if (Controllers::isPress(event))
                dispatcher().setLastInputKind(eng::InputKind::Controller);
            break;
    }
}

}  // namespace

void DesktopApp::handleEvent(const SDL_Event& event) {
    noteInputKind(event);
    if (controllers_ && controllers_->handleEvent(event)) return;
    switch (event.type) {
        case SDL_QUIT:
            quit_ = true;
            break;
        case SDL_WINDOWEVENT:
            handleWindowEvent(event);
            break;
        case SDL_APP_DIDENTERBACKGROUND:
            enterBackground();
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            enterForeground();
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            handleKey(event);
            break;
        case SDL_MOUSEWHEEL:
            handleWheel(event);
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID) {
                mouseDown_ = true;
                dispatcher().touchDown(0, windowToDesign(event.button.x, event.button.y));
            }
            break;
        case SDL_MOUSEMOTION:
            if (mouseDown_ && event.motion.which != SDL_TOUCH_MOUSEID)
                dispatcher().touchMove(0, windowToDesign(event.motion.x, event.motion.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (mouseDown_ && event.button.button == SDL_BUTTON_LEFT) {
                mouseDown_ = false;
                dispatcher().touchUp(0, windowToDesign(event.button.x, event.button.y));
            }
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            int w = 0, h = 0;
            surface_->getWindowSize(w, h);
            eng::Vec2 at = windowToDesign(event.tfinger.x * w, event.tfinger.y * h);
            int id = touchIdFor(event.tfinger.fingerId);
            if (event.type == SDL_FINGERDOWN) {
                dispatcher().touchDown(id, at);
            } else if (event.type == SDL_FINGERMOTION) {
                dispatcher().touchMove(id, at);
            } else {
                dispatcher().touchUp(id, at);
                fingerIds_.erase(event.tfinger.fingerId);
            }
            break;
        }
        default:
            break;
    }
}

namespace {

// The game's own key for an SDL key, or -1: the back keys, and each player's six buttons.
int gameKeyOf(SDL_Keycode key) {
    using namespace eng::KeyCode;
    switch (key) {
        case SDLK_LEFT:
            return kLeft;
        case SDLK_RIGHT:
            return kRight;
        case SDLK_UP:
            return kUp;
        case SDLK_DOWN:
            return kDown;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return kEnter;
        case SDLK_RSHIFT:
            return kRightShift;
        case SDLK_a:
            return kA;
        case SDLK_d:
            return kD;
        case SDLK_w:
            return kW;
        case SDLK_s:
            return kS;
        case SDLK_SPACE:
            return kSpace;
        case SDLK_LSHIFT:
            return kLeftShift;
        case SDLK_q:
            return kQ;
        case SDLK_e:
            return kE;
        case SDLK_F11:
            return kFullscreen;  // the window switches; the game may hear it too
        default:
            return isBackKey(key) ? kBack : -1;
    }
}

}  // namespace

void DesktopApp::handleKey(const SDL_Event& event) {
    if (event.key.keysym.sym == SDLK_F11 && event.type == SDL_KEYDOWN && !event.key.repeat &&
        !options_.headless)
        setFullscreen(!isFullscreen());
    const int code = gameKeyOf(event.key.keysym.sym);
    if (code < 0) return;
    if (event.type == SDL_KEYDOWN) {
        if (!event.key.repeat) dispatcher().keyPressed(code);
    } else {
        dispatcher().keyReleased(code);
    }
}

void DesktopApp::handleWheel(const SDL_Event& event) {
    // One notch turns a page towards the side the wheel rolls to. Its own codes, not the
    // arrows': those move the menu focus and play the games.
    const int notch = event.wheel.x != 0 ? event.wheel.x : -event.wheel.y;
    if (notch == 0) return;
    const int code = notch > 0 ? eng::KeyCode::kPageRight : eng::KeyCode::kPageLeft;
    dispatcher().keyPressed(code);
    dispatcher().keyReleased(code);
}

void DesktopApp::handleWindowEvent(const SDL_Event& event) {
    if (surface_ && event.window.windowID != surface_->getWindowId()) return;
    switch (event.window.event) {
        case SDL_WINDOWEVENT_MOVED:
            rememberWindowRect();
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
            updateScreenSize();
            rememberWindowRect();
            if (options_.traceInput) {
                eng::Size design = eng::Director::getInstance()->getWinSize();
                eng::log("window: resized %dx%d, design %.0fx%.0f", event.window.data1,
                         event.window.data2, design.width, design.height);
            }
            break;
        }
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
            enterBackground();
            setSoundHeard(false);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // Away from the window the players cannot play: a match waits in its pause dialog
            // (the game layers pause on the trip to the background).
            enterBackground();
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
            setSoundHeard(true);
            enterForeground();
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            enterForeground();
            break;
        case SDL_WINDOWEVENT_CLOSE:
            quit_ = true;
            break;
        default:
            break;
    }
}

void DesktopApp::enterBackground() {
    if (inBackground_) return;
    inBackground_ = true;
    // Fingers and the mouse held down when the app goes away never come up: cancel them, or
    // the game would hold those touches for ever.
    if (mouseDown_) {
        mouseDown_ = false;
        dispatcher().touchCancel(0);
    }
    for (const auto& [finger, id] : fingerIds_)
        dispatcher().touchCancel(id);
    fingerIds_.clear();
    if (controllers_) controllers_->releaseAll();
    if (options_.traceInput) eng::log("app: background");
    if (onBackground_) onBackground_();
}

void DesktopApp::enterForeground() {
    if (!inBackground_) return;
    inBackground_ = false;
    if (options_.traceInput) eng::log("app: foreground");
    if (onForeground_) onForeground_();
}

void DesktopApp::setLifecycleHandlers(std::function<void()> onBackground,
                                      std::function<void()> onForeground) {
    onBackground_ = std::move(onBackground);
    onForeground_ = std::move(onForeground);
}

// Effects pause on the trip to the background; the music plays on there, as on a phone. A
// window that cannot be seen is quiet altogether: the whole sound device pauses.
void DesktopApp::setSoundHeard(bool heard) {
    if (hidden_ == !heard) return;
    hidden_ = !heard;
    SDL_PauseAudio(heard ? 0 : 1);
    if (options_.traceInput) eng::log("app: sound %s", heard ? "on" : "off");
}

bool DesktopApp::isFullscreen() const {
    SDL_Window* window = surface_ ? surface_->getWindow() : nullptr;
    return window && (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void DesktopApp::setFullscreen(bool on) {
    SDL_Window* window = surface_ ? surface_->getWindow() : nullptr;
    if (!window || isFullscreen() == on) return;
    if (on) rememberWindowRect();
    if (SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        eng::log("window: cannot switch fullscreen %s (%s)", on ? "on" : "off", SDL_GetError());
        return;
    }
    eng::log("window: fullscreen %s", on ? "on" : "off");
}

void DesktopApp::rememberWindowRect() {
    SDL_Window* window = surface_ ? surface_->getWindow() : nullptr;
    if (!window || options_.headless) return;
    // Only a plain window: a fullscreen or maximised one does not say the size to come back to.
    const Uint32 flags = SDL_GetWindowFlags(window);
    if (flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MAXIMIZED |
                 SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN))
        return;
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(window, &x, &y);
    SDL_GetWindowSize(window, &w, &h);
    // The place of the frame, title bar included, which is what a window asks for when it
    // opens (the inside would come back lower by the title bar each run).
    int top = 0, left = 0;
    if (SDL_GetWindowBordersSize(window, &top, &left, nullptr, nullptr) == 0) {
        x -= left;
        y -= top;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%d %d %d %d", x, y, w, h);
    eng::Settings::getInstance().setString(kWindowRectKey, text);
}

void DesktopApp::restoreWindowRect() {
    SDL_Window* window = surface_->getWindow();
    const std::string text = eng::Settings::getInstance().getString(kWindowRectKey);
    if (!window || text.empty()) return;
    SDL_Rect rect{};
    char rest = 0;
    if (std::sscanf(text.c_str(), "%d %d %d %d %c", &rect.x, &rect.y, &rect.w, &rect.h, &rest) !=
            4 ||
        rect.w < kSmallestWindow || rect.h < kSmallestWindow || rect.w > 16384 || rect.h > 16384) {
        eng::log(
            "window: the remembered window \"%s\" is no usable size; the window opens as usual",
            text.c_str());
        return;
    }
    // A screen unplugged since (or a settings file from another machine) may leave the place
    // off every screen there is: then only the size is kept.
    bool seen = false;
    int widest = 0, highest = 0;
    const int displays = SDL_GetNumVideoDisplays();
    for (int i = 0; i < displays; ++i) {
        SDL_Rect bounds{}, common{};
        if (SDL_GetDisplayBounds(i, &bounds) != 0) continue;
        widest = std::max(widest, bounds.w);
        highest = std::max(highest, bounds.h);
        if (SDL_IntersectRect(&rect, &bounds, &common))
            seen = seen || (common.w >= kVisibleEnough && common.h >= kVisibleEnough);
    }
    // Nor larger than the largest screen.
    if (widest > 0 && highest > 0) {
        rect.w = std::min(rect.w, widest);
        rect.h = std::min(rect.h, highest);
    }
    SDL_SetWindowSize(window, rect.w, rect.h);
    if (seen) {
        SDL_SetWindowPosition(window, rect.x, rect.y);
    } else {
        eng::log("window: the remembered place %d,%d is off every screen; the window opens centred",
                 rect.x, rect.y);
        SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
}

void DesktopApp::setControllerHandler(std::function<void(int player, bool connected)> handler) {
    onController_ = std::move(handler);
}

int DesktopApp::getStencilBits() const {
    return surface_ ? surface_->getStencilBits() : 0;
}

void DesktopApp::installInputTrace() {
    // Listens first, takes nothing: it only says what the game is about to hear.
    auto* touches = eng::TouchAllAtOnceListener::create();
    auto report = [](const char* phase) {
        return [phase](const std::vector<eng::Touch*>& list) {
            for (eng::Touch* t : list)
                eng::log("input: touch %s %d at %.1f %.1f", phase, t->getId(), t->getLocation().x,
                         t->getLocation().y);
        };
    };
    touches->onTouchesBegan = report("began");
    touches->onTouchesMoved = report("moved");
    touches->onTouchesEnded = report("ended");
    touches->onTouchesCancelled = report("cancelled");
    dispatcher().addEventListenerWithFixedPriority(touches, -1000000);
    auto* keys = eng::KeyboardListener::create();
    keys->onKeyPressed = [](int code) { eng::log("input: key pressed %d", code); };
    keys->onKeyReleased = [](int code) { eng::log("input: key released %d", code); };
    dispatcher().addEventListenerWithFixedPriority(keys, -1000000);
}
