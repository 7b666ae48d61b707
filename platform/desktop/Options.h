#pragma once

#include <optional>
#include <string>

#include "core/GameApp.h"

// Command-line options of the desktop executable.
struct Options {
    bool headless = false;
    bool help = false;
    bool version = false;
    bool fullscreen = false;  // the window fills the screen it opens on
    long frames = -1;         // run this many frames, then quit; -1 = until closed
    double dt = 0;            // fixed step; 0 = real time (1/60 headless)
    // The emulated screen in pixels.
    int width = GameApp::kWindowWidth, height = GameApp::kWindowHeight;
    int renderEvery = 0;  // headless: draw every Nth frame (0 = only for screenshots)
    std::string screenshot;
    std::string writableDir;
    std::string resources;
    std::string lang;  // "en" or "zh"; empty = from the environment
    std::optional<unsigned> seed;
    double zoom = GameApp::kWindowZoom;  // window: the emulated screen shown at this scale
    // --size or --zoom asked for a window of their own: the remembered one is not used.
    bool windowSizeGiven = false;
    bool traceInput = false;  // log every touch, key and window change (tests read it)
    // Log each step of the launch with the monotonic clock's time (the launch benchmark
    // reads them to say where the time to the first frame goes).
    bool traceLaunch = false;
    std::string game;       // open this game's start screen right after loading
    bool autoplay = false;  // bots play every human side
    int aiLevel = -1;       // with a game: the computer plays the top side at this level
    // For measuring: draw as the engine did before its speed-ups (a depth buffer, the old
    // stencil and batch handling, no flush per headless frame, sheets at full density).
    bool oldDrawing = false;
    // Sheet density: 0 = picked from the screen's pixels per unit; 1 = the sheets
    // themselves; 0.5 = their half-size copies where they have them.
    double sheetDensity = -1;  // -1: 0, or 1 with oldDrawing
    int dialog = -1;           // open this dialog window over the first screen (for looking at it)
    std::string timeUrl;  // the page whose Date header the lucky wheel reads; empty = the build's
};

// Parses argv. On a bad option returns nullopt and fills `error`.
std::optional<Options> parseOptions(int argc, char** argv, std::string& error);
const char* optionsHelp();
