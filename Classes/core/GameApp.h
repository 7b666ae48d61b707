#pragma once

#include <functional>
#include <string>

// How the player or a tester asked the game to start.
struct LaunchOptions {
    std::string gameName;   // open this game's start screen right after loading ("random" too)
    int aiLevel = -1;       // with a game: against the computer at this level (0..2)
    bool autoplay = false;  // bots play every human side
};

// The application object: the platform calls it when launching has finished and when the
// app goes to the background and comes back.
class GameApp {
public:
    // What the drawing surface is asked for (the platform opens it with these): the clipping
    // nodes need the stencil; nothing is drawn with depth, so there is no depth buffer.
    struct SurfaceAttributes {
        int redBits = 8, greenBits = 8, blueBits = 8, alphaBits = 8;
        int depthBits = 0, stencilBits = 8;
    };
    static constexpr float kDesignWidth = 1536;
    static constexpr float kDesignHeight = 2048;
    static constexpr double kFrameInterval = 1.0 / 60;
    static constexpr float kMusicVolumeOn = 0.3f;
    static constexpr float kEffectsVolumeOn = 1.0f;
    // The desktop's window: a phone screen in pixels, shown at this zoom.
    static constexpr int kWindowWidth = 640;
    static constexpr int kWindowHeight = 1136;
    static constexpr double kWindowZoom = 0.7;
    static constexpr int kHighestAiLevel = 2;
    static constexpr float kControllerToastSeconds = 2;
    static constexpr int kLastAiGameMacro = 8;  // macros 0..8 can be played against the computer

    explicit GameApp(LaunchOptions options = {});

    static SurfaceAttributes getSurfaceAttributes();

    // Before the platform opens its window: the first screen's picture is read and decoded on
    // a worker meanwhile (the data folder becomes the search path already, as launching sets it).
    static void prefetchFirstScreen();
    // Design resolution, data folder, frame rate, volumes, and the splash scene.
    bool applicationDidFinishLaunching();
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();

    // A player's game controller came (connected) or went; player 1 plays the bottom side.
    // Says so in a toast; a controller lost during a match pauses it.
    void controllerChanged(int player, bool connected);

    // Stopping and starting the frame loop is the platform's part; it hands in how.
    void setFrameLoopControl(std::function<void(bool running)> control);

    float getMusicVolume() const { return musicVolume_; }
    float getEffectsVolume() const { return effectsVolume_; }

    // The game macro the options ask for (a random one for "random"), or -1 with a log line
    // for a name that is no game.
    static int resolveGame(const std::string& name);

private:
    LaunchOptions options_;
    float musicVolume_ = kMusicVolumeOn;
    float effectsVolume_ = kEffectsVolumeOn;
    std::function<void(bool)> frameLoopControl_;
};
