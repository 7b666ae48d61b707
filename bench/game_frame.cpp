// The cost of a frame in each game mid-match: the bots play both sides headless, and each
// frame is stepped and drawn off-screen. Prints the CPU time of a frame (update and draw,
// this process, all threads: on a machine without a GPU the software rasteriser's threads
// count too) and the draw calls per frame.
//
//   build/default/bench/game_frame [frames]
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/Autoplay.h"
#include "core/Global.h"
#include "engine/director/Director.h"
#include "engine/render/GL.h"
#include "engine/render/OffscreenCanvas.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Scene.h"
#include "engine/store/FileUtils.h"
#include "games/GameList.h"
#include "match/BaseGame.h"
#include "match/SideContainer.h"

namespace {

constexpr float kDt = 1.0f / 60;
constexpr int kScreenWide = 1080, kScreenHigh = 1920;

double wallSeconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::string resourceRoot() {
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
    return (exe.parent_path().parent_path() / "Resources").string() + "/";
}

BaseGame* runningGame() {
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    if (!scene) return nullptr;
    for (eng::Node* child : scene->getChildren())
        if (auto* game = dynamic_cast<BaseGame*>(child)) return game;
    return nullptr;
}

bool bothSidesReady(BaseGame* game) {
    int ready = 0;
    for (eng::Node* child : game->getChildren())
        if (auto* side = dynamic_cast<SideContainer*>(child); side && side->isReady) ++ready;
    return ready >= 2;
}

struct Result {
    double cpuPerFrameMs = 0;
    double updateOnlyMs = 0;
    double wallPerFrameMs = 0;
    double drawCallsPerFrame = 0;
    bool ok = false;
};

Result measure(int macro, int frames) {
    Result result;
    eng::Director* director = eng::Director::getInstance();
    director->setFrameSize({kScreenWide, kScreenHigh});
    director->setDesignResolution(1536, 2048);
    auto canvas = eng::OffscreenCanvas::create(kScreenWide, kScreenHigh);
    if (!canvas) return result;
    // Draw as the window does; glFinish so the software rasteriser's work lands in this frame.
    director->setDrawHook([&](eng::Scene* scene) {
        eng::Renderer& renderer = canvas->getRenderer();
        renderer.beginFrame(kScreenWide, kScreenHigh, director->getWinSize());
        renderer.clear({0, 0, 0, 1});
        renderer.drawScene(scene);
        renderer.endFrame();
        glFinish();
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
    if (!game) return result;
    // A little play first, so the board is busy.
    for (int i = 0; i < 120; ++i)
        director->step(kDt);

    const double updateStart = cpuSeconds();
    for (int i = 0; i < frames; ++i)
        director->step(kDt);
    result.updateOnlyMs = (cpuSeconds() - updateStart) * 1000 / frames;

    long drawCalls = 0;
    const double wallStart = wallSeconds();
    const double start = cpuSeconds();
    for (int i = 0; i < frames; ++i) {
        director->step(kDt, true);
        drawCalls += static_cast<long>(canvas->getRenderer().getLastFrameDrawCalls());
    }
    const double spent = cpuSeconds() - start;
    result.wallPerFrameMs = (wallSeconds() - wallStart) * 1000 / frames;
    result.cpuPerFrameMs = spent * 1000 / frames;
    result.drawCallsPerFrame = static_cast<double>(drawCalls) / frames;
    result.ok = runningGame() != nullptr;

    autoplay::disable();
    director->setDrawHook(nullptr);
    Global::destroyInstance();
    eng::Director::destroy();
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
    std::srand(1);
    const std::string tmp = "/tmp/pawtumble-bench-" + std::to_string(::getpid()) + "/";
    eng::FileUtils::instance().setWritableDir(tmp);
    std::printf("%d frames mid-match, %d x %d pixels, bots on both sides\n", frames, kScreenWide,
                kScreenHigh);
    for (const GameRecord& game : games::all()) {
        if (!game.isBuilt()) continue;
        const int macro = game.macro;
        const Result r = measure(macro, frames);
        const std::string name = Global::chooseGameNameByGameMacro(macro);
        if (!r.ok) {
            std::printf("%-8s could not be measured (no game scene or no drawing surface)\n",
                        name.c_str());
            continue;
        }
        std::printf(
            "%-8s cpu %.3f ms per frame (update and draw; %.3f ms of it the update), wall %.3f ms, "
            "%.1f draw calls per frame\n",
            name.c_str(), r.cpuPerFrameMs, r.updateOnlyMs, r.wallPerFrameMs, r.drawCallsPerFrame);
    }
    std::filesystem::remove_all(tmp);
    return 0;
}
