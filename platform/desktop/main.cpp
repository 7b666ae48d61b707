// The desktop entry point: options, files, the window (or the off-screen surface), then the
// game's application object and the frame loop.
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "DesktopApp.h"
#include "LaunchTrace.h"
#include "Options.h"
#include "core/AppInfo.h"
#include "core/GameApp.h"
#include "core/Global.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/store/FileUtils.h"
#include "engine/store/Settings.h"
#include "persistence/Utility.h"
#include "services/NetworkTime.h"

namespace {

constexpr int kOwnMappingBytes = 256 * 1024;

#ifndef PAW_DATA_FROM_EXECUTABLE
#define PAW_DATA_FROM_EXECUTABLE "../share/pawtumble"
#endif

// "Resources" in the working folder, else the one the build puts beside the executable, else
// the installed data folder (share/pawtumble beside the executable's bin folder).
std::string defaultResourceRoot() {
    std::error_code error;
    if (std::filesystem::is_directory("Resources", error)) return "Resources";
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        eng::log("launch: cannot tell where the executable is (%s); looking for data in Resources",
                 error.message().c_str());
        return "Resources";
    }
    const std::filesystem::path candidates[] = {
        self.parent_path() / "Resources",
        (self.parent_path() / PAW_DATA_FROM_EXECUTABLE).lexically_normal(),
    };
    for (const auto& folder : candidates)
        if (std::filesystem::is_directory(folder, error)) return folder.string();
    eng::log("launch: no data folder in Resources, %s or %s; --resources names one",
             candidates[0].c_str(), candidates[1].c_str());
    return "Resources";
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    auto options = parseOptions(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "pawtumble: %s\n%s", error.c_str(), optionsHelp());
        return 2;
    }
    // Pictures come and go by the megabyte as screens change. The allocator would otherwise
    // raise its threshold for mapping blocks of their own to the largest block freed so far,
    // after which pictures come from the heap and what they leave there is never given back.
    // (The old drawing, a benchmark's baseline, runs as the game did before.)
    if (!options->oldDrawing) mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);
    launch_trace::enable(options->traceLaunch);
    launch_trace::mark("main");
    if (options->help) {
        std::fputs(optionsHelp(), stdout);
        return 0;
    }
    if (options->version) {
        std::printf("%s %s\n", app::kGameId, app::versionText());
        return 0;
    }
    // A mistyped folder would start the game with nothing to show and a screenful of
    // "missing:" lines; say the one thing that is wrong instead.
    std::error_code notFound;
    if (!options->resources.empty() &&
        !std::filesystem::is_directory(options->resources, notFound)) {
        std::fprintf(stderr, "pawtumble: --resources %s is not a folder\n",
                     options->resources.c_str());
        return 2;
    }
    if (options->seed) std::srand(*options->seed);
    if (!options->lang.empty()) Utility::setDeviceLanguage(options->lang);
    if (!options->timeUrl.empty()) services::NetworkTime::setServerUrl(options->timeUrl);

    auto& files = eng::FileUtils::instance();
    if (!options->writableDir.empty()) files.setWritableDir(options->writableDir);
    // Absolute, so that paths made from found files (a sheet's picture) resolve as they are.
    std::error_code ignored;
    const std::string root =
        options->resources.empty() ? defaultResourceRoot() : options->resources;
    files.setResourceRoot(std::filesystem::absolute(root, ignored).string());
    if (!options->oldDrawing) GameApp::prefetchFirstScreen();
    launch_trace::mark("files");

    eng::Director* director = eng::Director::getInstance();
    director->setFrameSize(
        {static_cast<float>(options->width), static_cast<float>(options->height)});

    int status = 0;
    {
        DesktopApp window(*options);
        if (!window.open()) {
            std::fprintf(
                stderr, "pawtumble: no GL ES 2 drawing surface%s\n",
                options->headless ? " (headless needs SDL's offscreen driver and Mesa EGL)" : "");
            eng::Director::destroy();
            return 1;
        }

        GameApp game({options->game, options->aiLevel, options->autoplay});
        window.setLifecycleHandlers([&game] { game.applicationDidEnterBackground(); },
                                    [&game] { game.applicationWillEnterForeground(); });
        window.setControllerHandler(
            [&game](int player, bool connected) { game.controllerChanged(player, connected); });
        game.applicationDidFinishLaunching();
        launch_trace::mark("game");
        if (options->dialog >= 0) {
            // Once the splash has given way to the first screen.
            const int kind = options->dialog;
            director->getScheduler().scheduleOnce("main.dialog", director, 3.0f, [kind](float) {
                Global::GetInstance()->showInGameLayer(kind, 0, false, "", "");
            });
        }
        status = window.run();
        eng::Settings::getInstance().flush();
        // Nodes go while the renderer can still free their textures.
        Global::destroyInstance();
        eng::Director::destroy();
        eng::AudioEngine::getInstance().shutdown();
    }
    return status;
}
