// The desktop entry point: options, files, the director, then the window (or the off-screen
// surface) and its frame loop.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "DesktopApp.h"
#include "Options.h"
#include "PlaceholderScene.h"
#include "core/AppInfo.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/store/FileUtils.h"

namespace {

// "Resources" in the working folder, else the one the build puts beside the executable.
std::string defaultResourceRoot() {
    std::error_code error;
    if (std::filesystem::is_directory("Resources", error)) return "Resources";
    auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return "Resources";
    return (self.parent_path() / "Resources").string();
}

}  // namespace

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
    files.setResourceRoot(options->resources.empty() ? defaultResourceRoot() : options->resources);
    files.setSearchPaths({app::kGameId});

    eng::Director* director = eng::Director::getInstance();
    director->setFrameSize(
        {static_cast<float>(options->width), static_cast<float>(options->height)});
    director->setDesignResolution(1536, 2048);
    director->setAnimationInterval(1.0 / 60);

    int status = 0;
    {
        DesktopApp app(*options);
        if (!app.open()) {
            std::fprintf(
                stderr, "pawtumble: no GL ES 2 drawing surface%s\n",
                options->headless ? " (headless needs SDL's offscreen driver and Mesa EGL)" : "");
            eng::Director::destroy();
            return 1;
        }
        director->runWithScene(createPlaceholderScene());
        status = app.run();
        eng::Director::destroy();  // nodes go while the renderer can still free their textures
    }
    return status;
}
