/*
 * Starts the built game as a separate process and judges it from outside, by exit code, printed
 * text and screenshots. Every test goes through run(), which puts standard output and error into
 * one log, so the order of lines from both can be checked. The log, the screenshots and the game's
 * writable folder share one temporary folder per test, and a second run in a test replaces the
 * first one's log. Without the executable the tests are skipped.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "engine/render/Image.h"
#include "support/Harness.h"
#include "support/ProcessSupport.h"

class CommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        game_ = test::gameExecutable();
        if (game_.empty()) GTEST_SKIP() << "the pawtumble executable is not built";
    }
    // Runs the game with SDL's off-screen driver; returns the exit code, the output in `log`.
    int run(const std::string& arguments, std::string& log, const std::string& environment = "") {
        const std::string logFile = dir_.file("run.log");
        // The shell applies the leading assignments to this one command. The dummy audio driver
        // lets the game run without a sound device.
        const std::string command = environment + " SDL_AUDIODRIVER=dummy " + game_ + " " +
                                    arguments + " --writable-dir " + dir_.path() + " >" + logFile +
                                    " 2>&1";
        const int status = std::system(command.c_str());
        std::ifstream in(logFile);
        std::stringstream text;
        text << in.rdbuf();
        log = text.str();
        // std::system gives a wait status, not an exit code. Anything but a normal exit becomes
        // -1, which no test can mistake for the 0 or 2 it expects.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string game_;
    test::TempDir dir_;
};

TEST_F(CommandLine, GameOptionOpensThatGamesStartScreenAfterLoading) {
    std::string log;
    const std::string shot = dir_.file("s.png");
    ASSERT_EQ(run("--headless --game mole --frames 600 --screenshot " + shot, log), 0) << log;
    EXPECT_NE(log.find("launch: straight to mole, two players"), std::string::npos) << log;
    const auto image = eng::readPng(shot);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 640);
    EXPECT_EQ(image->height, 1136);

    ASSERT_EQ(run("--headless --game hockey --ai 2 --frames 120", log), 0) << log;
    EXPECT_NE(log.find("launch: straight to hockey, against the computer"), std::string::npos)
        << log;
}

TEST_F(CommandLine, BadGameOptionsAreRefusedWithAReason) {
    struct Case {
        const char* arguments;
        const char* reason;
    };
    // The bare --game does not end the command line: run() adds --writable-dir after it, so an
    // option stands where the name should be.
    const Case cases[] = {
        {"--game chess", "--game needs a game's name"},
        {"--game", "--game needs a game's name"},
        {"--game mole --ai 3", "--ai needs a level"},
        {"--ai 1", "--ai needs --game"},
    };
    for (const Case& c : cases) {
        std::string log;
        EXPECT_EQ(run(std::string("--headless --frames 1 ") + c.arguments, log), 2) << c.arguments;
        EXPECT_NE(log.find(c.reason), std::string::npos) << log;
    }
}

TEST_F(CommandLine, AResourcesFolderThatIsNotAFolderIsRefusedAtOnce) {
    dir_.write("a-file", "not a folder");
    for (const std::string& folder : {dir_.file("no-such-folder"), dir_.file("a-file")}) {
        SCOPED_TRACE(folder);
        std::string log;
        EXPECT_EQ(run("--headless --frames 30 --resources " + folder, log), 2);
        // The whole log is compared, so nothing else may be printed before the refusal.
        EXPECT_EQ(log, "pawtumble: --resources " + folder + " is not a folder\n");
    }
}

TEST_F(CommandLine, AutoplayWithoutAGameToursTheMenusAndEveryGameFromTheIntro) {
    std::string log;
    // Long enough for the whole tour over all thirteen games: about six seconds of run.
    ASSERT_EQ(run("--headless --autoplay --frames 250000 --time-url http://127.0.0.1:9/", log), 0)
        << log;
    // The lines may stand anywhere in the log, as their order is not checked. The unlock line
    // stops at its blank, so whichever name follows will do.
    for (const char* line :
         {"autoplay: a tour of the menus", "autoplay: tour hockey two players", "autoplay: unlock ",
          "autoplay: tour hockey computer level 0", "autoplay: tour done"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_EQ(log.find("missing:"), std::string::npos) << log;
}

// The first frame waits for no library of sound or network: those open on first use (the sound
// device once loading reaches the sounds). The dynamic loader says when each library comes in.
TEST_F(CommandLine, SoundAndNetworkLibrariesOpenAfterTheFirstFrame) {
    std::string log;
    // LD_DEBUG=files makes the loader report on standard error, so its lines fall among the game's
    // own and their offsets can be compared.
    ASSERT_EQ(run("--headless --frames 150 --render-every 1 --trace-launch", log, "LD_DEBUG=files"),
              0)
        << log;
    const size_t firstFrame = log.find("window: first frame drawn");
    ASSERT_NE(firstFrame, std::string::npos) << log;
    EXPECT_EQ(log.find("libcurl"), std::string::npos) << "no request was made";
    const size_t mixer = log.find("file=libSDL2_mixer");
    ASSERT_NE(mixer, std::string::npos) << "the sounds were loaded";
    EXPECT_GT(mixer, firstFrame);
    EXPECT_EQ(log.find("audio: cannot"), std::string::npos) << log.substr(mixer);

    // Each step once, in order, on the monotonic clock.
    double last = 0;
    size_t at = 0;
    for (const char* step : {"main", "files", "surface", "renderer", "window", "game",
                             "first frame begun", "first frame sent", "first frame finished"}) {
        const std::string tag = std::string("launch step: ") + step + " at ";
        // The search goes on from the step before, so a step out of order is not found. Times may
        // be equal but must not fall.
        at = log.find(tag, at);
        ASSERT_NE(at, std::string::npos) << step;
        const double seconds = std::atof(log.c_str() + at + tag.size());
        EXPECT_GE(seconds, last) << step;
        last = seconds;
    }
    EXPECT_LT(at, firstFrame);
}

// Off screen, GL ES 2 needs libEGL and libGLESv2 only: the desktop libGL and GLX stay out.
// Off screen and in a window, the game draws its first screen.
TEST_F(CommandLine, OffScreenDrawingLoadsOnlyTheGlEsLibraries) {
    std::unique_ptr<test::VirtualDisplay> display;
    if (test::haveProgram("Xvfb")) display = std::make_unique<test::VirtualDisplay>();
    for (const bool window : {false, true}) {
        SCOPED_TRACE(window ? "in a window" : "off screen");
        // Only the window pass is dropped, so the off-screen checks still count where there is no
        // Xvfb.
        if (window && !(display && display->isUp())) {
            std::printf("  in a window: skipped, needs Xvfb (Debian package xvfb)\n");
            continue;
        }
        std::string log;
        const std::string shot = dir_.file("shot.png");
        // Both passes use one file name, and a picture left from the first would hide that the
        // second drew none.
        std::remove(shot.c_str());
        const std::string environment =
            std::string("LD_DEBUG=files") + (window ? " DISPLAY=" + display->display() : "");
        ASSERT_EQ(run(std::string(window ? "" : "--headless ") + "--frames 90 --screenshot " + shot,
                      log, environment),
                  0)
            << log;
        EXPECT_NE(log.find("file=libGLESv2.so.2"), std::string::npos);
        if (!window) {
            EXPECT_NE(log.find("file=libEGL.so.1"), std::string::npos);
            EXPECT_EQ(log.find("file=libGL.so.1"), std::string::npos);
            EXPECT_EQ(log.find("file=libGLX.so.0"), std::string::npos);
        }

        // The splash's sky and cats, not a cleared frame.
        const auto image = eng::readPng(shot);
        ASSERT_TRUE(image);
        std::set<uint32_t> colours;
        // Every seventh pixel each way is enough: 92 x 163 = 14,996 samples at 640 by 1136. A
        // cleared frame would give a single colour.
        for (int y = 0; y < image->height; y += 7)
            for (int x = 0; x < image->width; x += 7) {
                const eng::Color4B p = image->pixelAt(x, y);
                // Packed into 24 bits without alpha: red 255 alone becomes 0xFF0000.
                colours.insert(uint32_t{p.r} << 16 | uint32_t{p.g} << 8 | p.b);
            }
        EXPECT_GT(colours.size(), 100u);
    }
}
