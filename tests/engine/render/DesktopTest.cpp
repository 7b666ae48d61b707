/*
 * Runs the built game as a separate process and judges it by what can be seen from outside: exit
 * status, log, screenshot files and window geometry. One fixture runs it headless to its end; the
 * others open a window on a virtual X display, the last of them under a window manager. Clicks and
 * keys go in through xdotool, and the game's answers come back as log lines, which the tests poll
 * for because the two processes share no other signal. The display must be up before the manager
 * and the game, and goes down after them. Where the executable or a tool is missing, tests are
 * skipped, not failed.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "RenderFixture.h"
#include "engine/render/Image.h"
#include "support/Harness.h"
#include "support/ProcessSupport.h"

using test::ChildProcess;
using test::colorNear;

namespace {

// One touch as the game logged it, with x and y in design units and y counted from the bottom of
// the screen.
struct TouchLine {
    std::string phase;
    int id = -1;
    float x = 0, y = 0;
};

// "input: touch began 0 at 577.0 1025.3" lines, in order.
std::vector<TouchLine> touchesIn(const std::string& log) {
    std::vector<TouchLine> touches;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        // The format reads at most 15 characters into this, which leaves one byte for the
        // terminating zero.
        char phase[16] = {};
        TouchLine t;
        // The text must match from the start of the line and give all four values; other log lines
        // give fewer and are passed over.
        if (std::sscanf(line.c_str(), "input: touch %15s %d at %f %f", phase, &t.id, &t.x, &t.y) ==
            4) {
            t.phase = phase;
            touches.push_back(t);
        }
    }
    return touches;
}

class DesktopCommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        game_ = test::gameExecutable();
        if (game_.empty()) GTEST_SKIP() << "the pawtumble executable is not built";
    }
    // Runs the game to its end and returns its exit status, with everything it printed in output
    // if asked for. The log must hold this run alone, since the --version check compares it whole.
    int runGame(const std::vector<std::string>& args, std::string* output = nullptr) {
        std::vector<std::string> argv{game_};
        argv.insert(argv.end(), args.begin(), args.end());
        ChildProcess game(argv, {}, dir_.file("log.txt"));
        int status = game.wait(60);
        if (output) *output = test::readText(dir_.file("log.txt"));
        return status;
    }
    std::string game_;
    test::TempDir dir_;
};

TEST_F(DesktopCommandLine, HeadlessRunWritesTheLastFrameAsAPictureOfTheScreen) {
    std::string out = dir_.file("out.png");
    ASSERT_EQ(runGame({"--headless", "--frames", "30", "--screenshot", out, "--writable-dir",
                       dir_.path()}),
              0);
    // Tested before use, because a missing or unreadable picture gives no image to look into.
    auto image = eng::readPng(out);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 640);
    EXPECT_EQ(image->height, 1136);
    // Half a second in, the splash picture nearly fills the window: sky above, grass below,
    // and plenty of colours in between (a blank or black frame has a handful).
    eng::Color4B sky = image->pixelAt(40, 300);
    EXPECT_GT(sky.b, sky.r + 20) << "blue sky near the top";
    eng::Color4B grass = image->pixelAt(60, 1000);
    EXPECT_GT(grass.g, grass.r);
    EXPECT_GT(grass.g, grass.b) << "green grass near the bottom";
    std::set<uint32_t> colours;
    for (int y = 0; y < image->height; y += 2)
        for (int x = 0; x < image->width; x += 2) {
            eng::Color4B c = image->pixelAt(x, y);
            // Packs red, green and blue into one number, so (1, 2, 3) becomes 0x010203 and the set
            // counts distinct colours. Alpha is left out, or it could make one colour count twice.
            colours.insert(uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b);
        }
    EXPECT_GT(colours.size(), 500u) << "the splash picture is drawn, not a blank frame";

    // Writes to the same path as the first run, so the sizes read below also show that the old
    // picture was replaced.
    ASSERT_EQ(runGame({"--headless", "--frames", "2", "--size", "1080x2340", "--screenshot", out}),
              0);
    image = eng::readPng(out);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 1080);
    EXPECT_EQ(image->height, 2340);
}

TEST_F(DesktopCommandLine, UnknownOptionsFailClearlyAndHelpListsTheOptions) {
    std::string output;
    EXPECT_EQ(runGame({"--frobnicate"}, &output), 2);
    EXPECT_NE(output.find("unknown option: --frobnicate"), std::string::npos) << output;
    // An option that lacks its value is refused with the same status as an unknown one.
    EXPECT_EQ(runGame({"--frames"}, &output), 2);
    EXPECT_EQ(runGame({"--help"}, &output), 0);
    for (const char* option :
         {"--headless", "--frames", "--dt", "--size", "--render-every", "--screenshot",
          "--writable-dir", "--seed", "--lang", "--resources", "--fullscreen", "--version"})
        EXPECT_NE(output.find(option), std::string::npos) << option;
    // The version the build gives the project, and nothing else: scripts read it.
    EXPECT_EQ(runGame({"--version"}, &output), 0);
    EXPECT_EQ(output, std::string("pawtumble ") + PAW_PROJECT_VERSION + "\n");
}

// A real window on an X server of our own, driven with xdotool like a person would.
class DesktopWindow : public ::testing::Test {
protected:
    // An ASSERT or GTEST_SKIP leaves only the function it stands in. That is why launch() comes
    // last here, and why a derived SetUp has to look at IsSkipped() itself.
    void SetUp() override {
        game_ = test::gameExecutable();
        if (game_.empty()) GTEST_SKIP() << "the pawtumble executable is not built";
        if (!test::haveProgram("Xvfb") || !test::haveProgram("xdotool"))
            GTEST_SKIP() << "needs Xvfb and xdotool (Debian packages xvfb and xdotool)";
        display_ = std::make_unique<test::VirtualDisplay>();
        ASSERT_TRUE(display_->isUp()) << "Xvfb did not start";
        log_ = dir_.file("game.log");
        if (launchAtOnce_) launch();
    }
    // The clients go before the server: the game first, so that it can quit in an orderly way
    // while its display still exists, then the window manager, then the display.
    void TearDown() override {
        game_process_.reset();
        manager_.reset();
        display_.reset();
    }
    // Fullscreen and window frames need a window manager, as every desktop has.
    bool startWindowManager() {
        if (!test::haveProgram("openbox")) return false;
        manager_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{"openbox"},
            std::vector<std::string>{"DISPLAY=" + display_->display()}, dir_.file("wm.log"));
        // Up once it has told the root window who manages it.
        for (int i = 0; i < 250; ++i) {
            // Asked up to 250 times, 20 ms apart, so for at least five seconds before giving up.
            // Starting the process is not enough: a window opened before the manager is ready
            // might not be managed as the tests expect.
            if (test::runCommand("DISPLAY=" + display_->display() +
                                 " xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null")
                    .find("window id") != std::string::npos)
                return true;
            ::usleep(20000);
        }
        return false;
    }
    // Starts the game and returns once its window is ready and its id is known. A test that
    // launches twice must call quit() in between: the new process starts before the old pointer is
    // let go, so two games would otherwise share one log and one settings folder for a while.
    void launch(std::vector<std::string> args = {}) {
        std::vector<std::string> argv{game_, "--trace-input", "--writable-dir", dir_.path()};
        argv.insert(argv.end(), args.begin(), args.end());
        // Empties the log, or the "window: ready" of an earlier launch would end the wait below at
        // once, and old touches would be counted as new.
        std::ofstream(log_, std::ios::trunc).close();
        game_process_ = std::make_unique<ChildProcess>(
            argv, std::vector<std::string>{"DISPLAY=" + display_->display(), "SDL_VIDEODRIVER=x11"},
            log_);
        ASSERT_TRUE(test::waitForLine(log_, "window: ready", 20)) << test::readText(log_);
        // The pattern is anchored at both ends, so a window that merely has the name in its title
        // is not taken. The search may still print several ids, one to a line; the first is kept.
        window_ = xdotool("search --sync --name '^Pawtumble$'");
        ASSERT_FALSE(window_.empty());
        window_ = window_.substr(0, window_.find('\n'));
    }
    // Asks the game to quit as the desktop does when it logs out (SDL hears the signal as a
    // quit request), and waits for it.
    void quit() { game_process_.reset(); }
    // Returns what the command printed. Its error output is dropped, so a failed command shows as
    // an empty string or as a log line that never comes.
    std::string xdotool(const std::string& arguments) {
        return test::runCommand("DISPLAY=" + display_->display() + " xdotool " + arguments +
                                " 2>/dev/null");
    }
    // "x y width height" of the window's inside.
    std::string geometry() {
        return test::runCommand(
            "DISPLAY=" + display_->display() + " xwininfo -id " + window_ +
            " | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4}"
            " /Width/{w=$2} /Height/{h=$2} END{print x, y, w, h}'");
    }
    // Takes points from the window's top left corner. The pointer has to arrive before the button
    // goes down, hence --sync on the move.
    void clickAt(int x, int y) {
        xdotool("mousemove --sync --window " + window_ + " " + std::to_string(x) + " " +
                std::to_string(y));
        xdotool("click 1");
    }
    // Waits until the game has reported `count` touches and returns them.
    std::vector<TouchLine> touches(size_t count) {
        // Counts from the start of the log, not from the last call: a click makes two touches,
        // began and ended, so a second click is waited for with 4. After about five seconds it
        // returns what there is, and the caller's size check then fails with the log shown.
        for (int i = 0; i < 250; ++i) {
            auto found = touchesIn(test::readText(log_));
            if (found.size() >= count) return found;
            ::usleep(20000);
        }
        return touchesIn(test::readText(log_));
    }

    // Whether SetUp starts the game itself; a derived fixture clears it before calling the base
    // SetUp.
    bool launchAtOnce_ = true;
    std::string game_, log_, window_;
    test::TempDir dir_;
    // These three are destroyed in reverse order, so even without TearDown the game would end
    // first and the display last.
    std::unique_ptr<test::VirtualDisplay> display_;
    std::unique_ptr<ChildProcess> manager_;
    std::unique_ptr<ChildProcess> game_process_;
};

// The same under a window manager, started by each test with the options it needs.
class DesktopManagedWindow : public DesktopWindow {
protected:
    void SetUp() override {
        launchAtOnce_ = false;
        DesktopWindow::SetUp();
        // A skip in the base SetUp only returns from there; without this check the code would go
        // on with no display to use.
        if (IsSkipped()) return;
        if (!test::haveProgram("xwininfo"))
            GTEST_SKIP() << "needs xwininfo (Debian package x11-utils)";
        if (!startWindowManager())
            GTEST_SKIP() << "needs a window manager (Debian package openbox)";
    }
};

TEST_F(DesktopWindow, OpensAtThePhoneSizeZoomedAndTitledWithTheGame) {
    std::string geometry = xdotool("getwindowgeometry " + window_);
    // 640 * 0.7 = 448 and 1136 * 0.7 = 795.2, cut to 795. The design width follows from the same
    // shape: 2048 * 640 / 1136 = 1153.8, so 1154.
    EXPECT_NE(geometry.find("448x795"), std::string::npos)
        << "640 x 1136 at zoom 0.7: " << geometry;
    EXPECT_TRUE(test::waitForLine(log_, "design 1154x2048", 10));
}

TEST_F(DesktopWindow, MouseClicksArriveAsTouchesInDesignUnitsAlsoAfterAResize) {
    // The window shows 2048 design units over 795 points: 2.576 units a point.
    clickAt(224, 397);
    auto seen = touches(2);
    ASSERT_EQ(seen.size(), 2u) << test::readText(log_);
    EXPECT_EQ(seen[0].phase, "began");
    EXPECT_EQ(seen[1].phase, "ended");
    EXPECT_EQ(seen[0].id, 0);
    EXPECT_NEAR(seen[0].x, 224 * 2048 / 795.2f, 3);
    // Window points count down from the top and design units up from the bottom, hence the
    // subtraction: 397 points down is 1022.5 units, which leaves 1025.5. The tolerance of 3 units
    // is a little over one point.
    EXPECT_NEAR(seen[0].y, 2048 - 397 * 2048 / 795.2f, 3);

    // A wider window keeps the screen it opened with, scaled to its height and centred: the
    // picture is 800 points high and 800 * 1154 / 2048 = 450.8 wide, 74.6 points from the left.
    xdotool("windowsize --sync " + window_ + " 600 800");
    ASSERT_TRUE(test::waitForLine(log_, "window: resized 600x800, design 1154x2048", 20))
        << test::readText(log_);
    clickAt(150, 600);
    seen = touches(4);
    ASSERT_EQ(seen.size(), 4u) << test::readText(log_);
    const float left = (600 - 800 * 1154 / 2048.0f) / 2;
    // (150 - 74.6) * 2.56 = 193 across and 2048 - 600 * 2.56 = 512 up. Without taking off the left
    // margin, x would come out at 384.
    EXPECT_NEAR(seen[2].x, (150 - left) * 2048 / 800.0f, 3);
    EXPECT_NEAR(seen[2].y, 2048 - 600 * 2048 / 800.0f, 3);
}

TEST_F(DesktopWindow, EscapeIsTheBackKeyAndHidingTheWindowSendsTheAppAway) {
    // Keys go to the window that has the focus, and there is no window manager here to give it to
    // the game.
    xdotool("windowfocus --sync " + window_);
    xdotool("key Escape");
    EXPECT_TRUE(test::waitForLine(log_, "input: key released 6", 20)) << test::readText(log_);
    xdotool("key BackSpace");
    xdotool("windowunmap --sync " + window_);
    EXPECT_TRUE(test::waitForLine(log_, "app: background", 20)) << test::readText(log_);
    xdotool("windowmap --sync " + window_);
    EXPECT_TRUE(test::waitForLine(log_, "app: foreground", 20)) << test::readText(log_);
    std::string log = test::readText(log_);
    // Counted only after the trip to the background and back, which gives the Backspace release
    // time to reach the log; it has no wait of its own.
    size_t releases = 0;
    for (size_t at = log.find("key released 6"); at != std::string::npos;
         at = log.find("key released 6", at + 1))
        ++releases;
    EXPECT_EQ(releases, 2u) << "Escape and Backspace";
    // The first and the last find agree only when the line stands in the log once.
    EXPECT_EQ(log.find("app: background"), log.rfind("app: background"))
        << "one trip away, told once";
}

TEST_F(DesktopManagedWindow, FullscreenShowsTheScreenLetterboxedAndF11SwitchesBack) {
    const std::string picture = dir_.file("fullscreen.png");
    launch({"--fullscreen", "--screenshot", picture});
    ASSERT_TRUE(test::waitForLine(log_, "window: resized 1280x1400, design 1154x2048", 10))
        << test::readText(log_);
    EXPECT_EQ(geometry(), "0 0 1280 1400") << "the whole of the virtual screen";

    // The screen keeps its shape, as high as the monitor and centred: 1400 * 1154 / 2048 =
    // 788.9 points wide, 245.6 from the left. (One click: the first tap leaves the intro.)
    clickAt(300, 350);
    auto seen = touches(2);
    ASSERT_EQ(seen.size(), 2u) << test::readText(log_);
    // 54.4 points in from the left edge of the picture is 79.6 design units; 350 points down is
    // 512 units, so y is 1536.
    EXPECT_NEAR(seen[0].x, (300 - 245.6f) * 2048 / 1400, 3);
    EXPECT_NEAR(seen[0].y, 2048 - 350 * 2048 / 1400.0f, 3);

    xdotool("windowactivate --sync " + window_);
    xdotool("key F11");
    ASSERT_TRUE(test::waitForLine(log_, "window: fullscreen off", 20)) << test::readText(log_);
    ASSERT_TRUE(test::waitForLine(log_, "window: resized 448x795", 20)) << test::readText(log_);
    xdotool("key F11");
    ASSERT_TRUE(test::waitForLine(log_, "window: resized 1280x1400", 20)) << test::readText(log_);
    ::usleep(300000);
    // quit() waits for the game to end, so the screenshot is complete when it is read.
    quit();
    auto image = eng::readPng(picture);
    ASSERT_TRUE(image) << test::readText(log_);
    // The screenshot is the game's screen as drawn: the monitor's height, its own shape.
    EXPECT_EQ(image->width, 789);
    EXPECT_EQ(image->height, 1400);
}

TEST_F(DesktopManagedWindow, TheWindowOpensWhereItWasLeftButNeverOffEveryScreen) {
    launch();
    xdotool("windowsize --sync " + window_ + " 500 700");
    xdotool("windowmove --sync " + window_ + " 100 120");
    ASSERT_TRUE(test::waitForLine(log_, "window: resized 500x700", 20)) << test::readText(log_);
    ::usleep(200000);
    const std::string left = geometry();
    // The next launch uses the same writable folder, which is how the place is carried from one
    // run to the other.
    quit();
    launch();
    EXPECT_EQ(geometry(), left) << "the same place and size as last time";
    quit();

    // Remembered places that cannot be used: a screen unplugged since, a damaged file.
    struct Case {
        const char* remembered;
        const char* logLine;
        const char* size;
    };
    // The first place is off the screen but its size is good, so the size is kept and only the
    // position is given up. In the other two the size itself is too small or not a number, so the
    // window opens at its usual 448 x 795.
    const Case cases[] = {
        {"9000 -9000 500 700", "window: the remembered place 9000,-9000 is off every screen",
         "500 700"},
        {"100 120 40 20", "is no usable size", "448 795"},
        {"banana", "is no usable size", "448 795"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remembered);
        // Written while no game is running, so a closing game cannot put its own place over it.
        // The temporary stream closes at the end of the statement, before the launch reads the
        // file.
        std::ofstream(dir_.file("settings.txt")) << "s\tUD_WindowRect\t" << c.remembered << "\n";
        launch();
        EXPECT_TRUE(test::waitForLine(log_, c.logLine, 20)) << test::readText(log_);
        std::istringstream place(geometry());
        // These starting values fail the checks below if the geometry comes back empty.
        int x = -1, y = -1, w = 0, h = 0;
        place >> x >> y >> w >> h;
        EXPECT_EQ(std::to_string(w) + " " + std::to_string(h), c.size);
        EXPECT_TRUE(x >= 0 && y >= 0 && x + w <= 1280 && y + h <= 1400) << geometry();
        quit();
    }

    // A size asked for on the command line wins over the remembered one.
    std::ofstream(dir_.file("settings.txt")) << "s\tUD_WindowRect\t100 120 500 700\n";
    launch({"--zoom", "0.5"});
    // 640 and 1136 at zoom 0.5, not the remembered 500 x 700. The leading space keeps a longer
    // number that ends in 320 from matching.
    EXPECT_NE(geometry().find(" 320 568"), std::string::npos) << geometry();
}

TEST_F(DesktopManagedWindow, LosingTheFocusSendsTheAppAwayAndAMinimisedWindowIsQuiet) {
    launch();
    xdotool("windowactivate --sync " + window_);
    // The root window takes the focus away while the game's window stays in full view, which sets
    // this case apart from the minimised one below.
    const std::string root = test::runCommand("DISPLAY=" + display_->display() +
                                              " xwininfo -root | awk '/Window id/{print $4}'");
    xdotool("windowfocus --sync " + root);
    EXPECT_TRUE(test::waitForLine(log_, "app: background", 20)) << test::readText(log_);
    xdotool("windowactivate --sync " + window_);
    EXPECT_TRUE(test::waitForLine(log_, "app: foreground", 20)) << test::readText(log_);
    // Read after the foreground line has arrived, so a "sound off" from the time without focus
    // would already be in the log.
    EXPECT_EQ(test::readText(log_).find("app: sound off"), std::string::npos)
        << "a window in sight plays on";

    // Now the window is out of sight, and the sound has to stop until it is activated again.
    xdotool("windowminimize --sync " + window_);
    EXPECT_TRUE(test::waitForLine(log_, "app: sound off", 20)) << test::readText(log_);
    xdotool("windowactivate --sync " + window_);
    EXPECT_TRUE(test::waitForLine(log_, "app: sound on", 20)) << test::readText(log_);
}

}  // namespace
