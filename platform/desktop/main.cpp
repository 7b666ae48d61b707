// The desktop entry point. Until the window and renderer land, the game runs its headless
// runtime: the director steps frames with a fixed dt.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Options.h"
#include "core/AppInfo.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/scene/Scene.h"
#include "engine/store/FileUtils.h"

int main(int argc, char** argv) {
    std::string error;
    auto options = parseOptions(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "pawtumble: %s\n%s", error.c_str(), optionsHelp());
        return 2;
    }
    if (options->help) {
        std::fputs(optionsHelp(), stdout);
        return 0;
    }
    if (options->seed) std::srand(*options->seed);

    auto& files = eng::FileUtils::instance();
    if (!options->writableDir.empty()) files.setWritableDir(options->writableDir);
    files.setResourceRoot(options->resources.empty() ? "Resources" : options->resources);
    files.setSearchPaths({"pawtumble"});

    eng::Director* director = eng::Director::getInstance();
    director->setFrameSize({static_cast<float>(options->width), static_cast<float>(options->height)});
    director->setDesignResolution(1536, 2048);
    director->runWithScene(eng::Scene::create());

    if (!options->headless) {
        eng::log("%s %s: the window is not built yet; running the headless runtime",
                 app::kGameName, app::versionText());
    }
    long frames = options->frames >= 0 ? options->frames : 600;
    float dt = options->dt > 0 ? static_cast<float>(options->dt) : 1.0f / 60;
    for (long i = 0; i < frames; ++i) director->step(dt);
    eng::Size win = director->getWinSize();
    eng::log("%s ran %ld frames, design size %.0f x %.0f", app::kGameName, frames, win.width,
             win.height);
    eng::Director::destroy();
    return 0;
}
