// The cost of a frame in each game mid-match: the bots play both sides headless, and each
// frame is stepped and drawn off-screen and finished (glFinish), as a window pays for it when
// it swaps. Prints, per screen size and game, the CPU time of a frame (this process, all
// threads: on a machine without a GPU the software rasteriser's threads count too), the
// update's share of it (the main thread's time outside drawing, measured between draws as a
// real frame runs it), the draw calls, the pixels shaded in screens and the stencils drawn (and the
// pixels they cover: clips that are not rectangles), for the engine as it draws now and as it drew
// before its speed-ups ("old"), in one run, and then where the goals stand. Before the games, per
// screen size: the cost of a launch up to the first frame of the intro, and the longest single
// frame of the main menu while it builds itself (both modes).
//
//   build/default/bench/game_frame [frames] [--sizes 640x1136,1080x1920] [--games mole,hockey]
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "MatchProbe.h"
#include "core/Autoplay.h"
#include "core/GameApp.h"
#include "core/Global.h"
#include "engine/director/Director.h"
#include "engine/render/GL.h"
#include "engine/render/OffscreenCanvas.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Scene.h"
#include "engine/store/FileUtils.h"
#include "games/GameList.h"
#include "match/BaseGame.h"
#include "match/SideContainer.h"
#include "menus/HelloWorld.h"
#include "menus/IntroScene.h"

namespace {

using bench::bothSidesReady;
using bench::resourceRoot;
using bench::runningGame;

constexpr float kDt = 1.0f / 60;
constexpr double kMostScreens = 1.3;  // pixels shaded a frame, in screens, that a game may cost

double clockSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
double cpuSeconds() {
    return clockSeconds(CLOCK_PROCESS_CPUTIME_ID);
}
double threadSeconds() {
    return clockSeconds(CLOCK_THREAD_CPUTIME_ID);
}

struct Size {
    int wide, high;
};

struct Result {
    double cpuPerFrameMs = 0;
    double updateMs = 0;
    double drawCallsPerFrame = 0;
    double screensShaded = 0;
    double stencilsPerFrame = 0;
    double stencilScreens = 0;  // the pixels stencils cover, in screens
    bool ok = false;
};

// The engine before its speed-ups: a depth buffer, the stencil cleared alone and bit by bit,
// everything sent, every sheet at full density.
bool g_old = false;

Result measure(int macro, Size size, int frames) {
    Result result;
    std::srand(1);  // each round, old and new, plays the same match, frame for frame
    eng::Director* director = eng::Director::getInstance();
    director->setFrameSize({static_cast<float>(size.wide), static_cast<float>(size.high)});
    director->setDesignResolution(1536, 2048);
    auto canvas = eng::OffscreenCanvas::create(size.wide, size.high, g_old ? 24 : 0);
    if (!canvas) return result;
    eng::Renderer& renderer = canvas->getRenderer();
    if (g_old) renderer.setOptions({false, false});
    renderer.setCountingShadedPixels(true);
    eng::SpriteFrameCache::getInstance().setScreenPixelsPerUnit(
        g_old ? 0 : director->getContentScale());
    double drawThreadSeconds = 0;
    director->setDrawHook([&](eng::Scene* scene) {
        double start = threadSeconds();
        renderer.beginFrame(size.wide, size.high, director->getWinSize());
        renderer.clear({0, 0, 0, 1});
        renderer.drawScene(scene);
        renderer.endFrame();
        glFinish();
        drawThreadSeconds += threadSeconds() - start;
    });

    auto& files = eng::FileUtils::instance();
    files.setResourceRoot(resourceRoot());
    files.setSearchPaths({Global::kDataFolder});
    director->runWithScene(eng::Scene::create());
    Global* global = Global::GetInstance();
    global->preLoadRes();
    for (int i = 0; i < 600 && !global->loadingDone; ++i)
        director->step(kDt);

    autoplay::enable();
    global->singleMode = false;
    global->startGame(macro, -1, false);
    BaseGame* game = nullptr;
    for (int i = 0; i < 60 * 60 && !(game && bothSidesReady(game)); ++i) {
        director->step(kDt);
        game = runningGame();
    }
    if (game) {
        // A little play first, so the board is busy.
        for (int i = 0; i < 120; ++i)
            director->step(kDt, i % 4 == 0);
        long drawCalls = 0, stencils = 0;
        double shaded = 0, stenciled = 0;
        drawThreadSeconds = 0;
        const double threadStart = threadSeconds();
        const double start = cpuSeconds();
        for (int i = 0; i < frames; ++i) {
            director->step(kDt, true);
            drawCalls += static_cast<long>(renderer.getLastFrameDrawCalls());
            stencils += static_cast<long>(renderer.getLastFrameStencils());
            shaded += renderer.getLastFrameShadedPixels();
            stenciled += renderer.getLastFrameStencilPixels();
        }
        const double spent = cpuSeconds() - start;
        result.updateMs = (threadSeconds() - threadStart - drawThreadSeconds) * 1000 / frames;
        result.cpuPerFrameMs = spent * 1000 / frames;
        result.drawCallsPerFrame = static_cast<double>(drawCalls) / frames;
        result.stencilsPerFrame = static_cast<double>(stencils) / frames;
        result.screensShaded = shaded / frames / (static_cast<double>(size.wide) * size.high);
        result.stencilScreens = stenciled / frames / (static_cast<double>(size.wide) * size.high);
        result.ok = runningGame() != nullptr;
    }
    autoplay::disable();
    director->setDrawHook(nullptr);
    Global::destroyInstance();
    eng::Director::destroy();
    eng::SpriteFrameCache::getInstance().removeAll();
    eng::TextureCache::getInstance().removeAllTextures();
    return result;
}

template <class T>
T* runningLayer() {
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    if (!scene) return nullptr;
    for (eng::Node* child : scene->getChildren())
        if (auto* layer = dynamic_cast<T*>(child)) return layer;
    return nullptr;
}

struct MenuResult {
    int launchFrames = 0;        // splash included: it waits on purpose
    double launchCpuMs = 0;      // all of those frames, drawn
    double longestBuildMs[2]{};  // two players, single player
    int longestAtFrame[2]{};
    bool ok = false;
};

// The app as it launches: splash, loading, the intro's first frame drawn; then the menu in
// each mode, every frame of its build-up drawn and timed on its own.
MenuResult measureMenus(Size size) {
    MenuResult result;
    eng::Director* director = eng::Director::getInstance();
    director->setFrameSize({static_cast<float>(size.wide), static_cast<float>(size.high)});
    auto canvas = eng::OffscreenCanvas::create(size.wide, size.high, 0);
    if (!canvas) return result;
    eng::Renderer& renderer = canvas->getRenderer();
    director->setDrawHook([&](eng::Scene* scene) {
        renderer.beginFrame(size.wide, size.high, director->getWinSize());
        renderer.clear({0, 0, 0, 1});
        renderer.drawScene(scene);
        renderer.endFrame();
        glFinish();
    });
    eng::FileUtils::instance().setResourceRoot(resourceRoot());

    const double launched = cpuSeconds();
    GameApp app;
    app.applicationDidFinishLaunching();
    eng::SpriteFrameCache::getInstance().setScreenPixelsPerUnit(director->getContentScale());
    bool introDrawn = false;
    for (int i = 0; i < 60 * 10 && !introDrawn; ++i) {
        const bool introShows = runningLayer<IntroScene>() != nullptr;
        director->step(kDt, true);
        ++result.launchFrames;
        introDrawn = introShows;
    }
    result.launchCpuMs = (cpuSeconds() - launched) * 1000;

    for (int mode = 0; mode < 2 && introDrawn; ++mode) {
        Global::GetInstance()->singleMode = mode == 1;
        director->replaceScene(HelloWorld::createScene());
        for (int frame = 0; frame < HelloWorld::kMusicStage + 20; ++frame) {
            const double start = cpuSeconds();
            director->step(kDt, true);
            const double ms = (cpuSeconds() - start) * 1000;
            if (ms > result.longestBuildMs[mode]) {
                result.longestBuildMs[mode] = ms;
                result.longestAtFrame[mode] = frame;
            }
        }
        result.ok = runningLayer<HelloWorld>() != nullptr;
    }
    director->setDrawHook(nullptr);
    Global::destroyInstance();
    eng::Director::destroy();
    eng::SpriteFrameCache::getInstance().removeAll();
    eng::TextureCache::getInstance().removeAllTextures();
    return result;
}

template <class T, class Parse>
std::vector<T> parseList(const char* text, Parse parse) {
    std::vector<T> out;
    std::string all = text;
    size_t at = 0;
    while (at <= all.size()) {
        size_t comma = all.find(',', at);
        std::string item =
            all.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        if (!item.empty()) parse(item, out);
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 300;
    std::vector<Size> sizes{{640, 1136}, {1080, 1920}};
    std::vector<int> games;  // every game that is built, unless --games names some
    for (const GameRecord& record : games::all())
        if (record.isBuilt()) games.push_back(record.macro);
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--sizes") && i + 1 < argc) {
            sizes = parseList<Size>(argv[++i], [](const std::string& s, std::vector<Size>& out) {
                Size size{};
                if (std::sscanf(s.c_str(), "%dx%d", &size.wide, &size.high) == 2 && size.wide > 0 &&
                    size.high > 0)
                    out.push_back(size);
            });
        } else if (!std::strcmp(argv[i], "--games") && i + 1 < argc) {
            games = parseList<int>(argv[++i], [](const std::string& s, std::vector<int>& out) {
                int macro = Global::getGameMacroByName(s);
                if (macro >= 0) out.push_back(macro);
            });
        } else if (std::atoi(argv[i]) > 0) {
            frames = std::max(10, std::atoi(argv[i]));
        } else {
            std::fprintf(
                stderr, "usage: game_frame [frames] [--sizes WxH,...] [--games mole,hockey,...]\n");
            return 2;
        }
    }
    std::srand(1);
    const std::string tmp = "/tmp/pawtumble-bench-" + std::to_string(::getpid()) + "/";
    eng::FileUtils::instance().setWritableDir(tmp);
    std::printf(
        "%d frames mid-match, bots on both sides, each frame finished; old = the engine "
        "before its speed-ups\n",
        frames);
    for (Size size : sizes) {
        const MenuResult menus = measureMenus(size);
        if (!menus.ok) {
            std::printf("%dx%d menus could not be measured\n", size.wide, size.high);
            continue;
        }
        std::printf(
            "%dx%d launch to the intro's first frame: %d frames (%.2f s of play, the splash's "
            "wait included), cpu %.1f ms\n",
            size.wide, size.high, menus.launchFrames, menus.launchFrames * kDt, menus.launchCpuMs);
        std::printf(
            "%dx%d main menu build-up, longest frame: two players %.2f ms (frame %d), single "
            "player %.2f ms (frame %d)\n",
            size.wide, size.high, menus.longestBuildMs[0], menus.longestAtFrame[0],
            menus.longestBuildMs[1], menus.longestAtFrame[1]);
        std::fflush(stdout);
    }
    double worstRatio = 1e9, mostScreens = 0;
    std::string twiceLess, overScreens;  // the goals: 2x less cpu (mole, hockey), 1.3 screens
    bool twiceLessMet = true;
    for (Size size : sizes) {
        for (int macro : games) {
            const std::string name = Global::chooseGameNameByGameMacro(macro);
            // Old and new by turns, best of two each: a busy moment hurts one round only.
            Result best[2];
            for (int round = 0; round < 2; ++round) {
                for (int old = 1; old >= 0; --old) {
                    g_old = old != 0;
                    Result r = measure(macro, size, frames);
                    if (!r.ok) continue;
                    if (!best[old].ok || r.cpuPerFrameMs < best[old].cpuPerFrameMs) best[old] = r;
                }
            }
            if (!best[0].ok || !best[1].ok) {
                std::printf("%dx%d %-8s could not be measured (no game scene or no surface)\n",
                            size.wide, size.high, name.c_str());
                continue;
            }
            const Result& now = best[0];
            const Result& before = best[1];
            double ratio = before.cpuPerFrameMs / now.cpuPerFrameMs;
            worstRatio = std::min(worstRatio, ratio);
            mostScreens = std::max(mostScreens, now.screensShaded);
            char figure[96];
            if (name == "mole" || name == "hockey") {
                std::snprintf(figure, sizeof figure, " %s %dx%d %.2fx", name.c_str(), size.wide,
                              size.high, ratio);
                twiceLess += figure;
                twiceLessMet = twiceLessMet && ratio >= 2;
            }
            if (now.screensShaded > kMostScreens) {
                std::snprintf(figure, sizeof figure, " %s %dx%d %.2f", name.c_str(), size.wide,
                              size.high, now.screensShaded);
                overScreens += figure;
            }
            std::printf(
                "%dx%d %-8s cpu %7.3f ms per frame (old %7.3f, %.2fx less), update %.3f ms "
                "(old %.3f), %.1f draw calls (old %.1f), %.2f screens shaded (old %.2f), %.1f "
                "stencils (old %.1f) over %.3f screens (old %.3f)\n",
                size.wide, size.high, name.c_str(), now.cpuPerFrameMs, before.cpuPerFrameMs, ratio,
                now.updateMs, before.updateMs, now.drawCallsPerFrame, before.drawCallsPerFrame,
                now.screensShaded, before.screensShaded, now.stencilsPerFrame,
                before.stencilsPerFrame, now.stencilScreens, before.stencilScreens);
            std::fflush(stdout);
        }
    }
    std::printf("frame cpu ratio old/new, least: %.2f\n", worstRatio);
    std::printf("screens shaded, most: %.2f\n", mostScreens);
    if (!twiceLess.empty())
        std::printf("goal, cpu per frame at least 2x less than old:%s (%s)\n", twiceLess.c_str(),
                    twiceLessMet ? "met" : "not met");
    std::printf("goal, at most %.1f screens shaded: %s\n", kMostScreens,
                overScreens.empty() ? "met" : ("not met:" + overScreens).c_str());
    std::filesystem::remove_all(tmp);
    return 0;
}
