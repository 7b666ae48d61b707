// The real game in a window on an X server of our own, played from the keyboard as a person
// would with xdotool: from the intro through the menus to a match, without the mouse.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/Harness.h"
#include "support/ProcessSupport.h"

namespace {

class MenuKeysWindow : public ::testing::Test {
protected:
    void SetUp() override {
        game_ = test::gameExecutable();
        if (game_.empty()) GTEST_SKIP() << "the pawtumble executable is not built";
        if (!test::haveProgram("Xvfb") || !test::haveProgram("xdotool"))
            GTEST_SKIP() << "needs Xvfb and xdotool (Debian packages xvfb and xdotool)";
        display_ = std::make_unique<test::VirtualDisplay>();
        ASSERT_TRUE(display_->isUp()) << "Xvfb did not start";
        log_ = dir_.file("game.log");
    }
    void TearDown() override {
        game_process_.reset();
        display_.reset();
    }
    void launch() {
        std::ofstream(log_, std::ios::trunc).close();
        game_process_ = std::make_unique<test::ChildProcess>(
            std::vector<std::string>{game_, "--trace-input", "--writable-dir", dir_.path()},
            std::vector<std::string>{"DISPLAY=" + display_->display(), "SDL_VIDEODRIVER=x11"},
            log_);
        ASSERT_TRUE(test::waitForLine(log_, "window: ready", 20)) << test::readText(log_);
        window_ = xdotool("search --sync --name '^Pawtumble$'");
        ASSERT_FALSE(window_.empty());
        window_ = window_.substr(0, window_.find('\n'));
        xdotool("windowfocus --sync " + window_);
    }
    std::string xdotool(const std::string& arguments) {
        return test::runCommand("DISPLAY=" + display_->display() + " xdotool " + arguments +
                                " 2>/dev/null");
    }
    // One key, down and up, into the game's window; waits until the game has heard it let go.
    void press(const std::string& keyName, int gameCode) {
        const size_t heard = countOf("input: key released " + std::to_string(gameCode));
        xdotool("key --window " + window_ + " " + keyName);
        for (int i = 0;
             i < 250 && countOf("input: key released " + std::to_string(gameCode)) == heard; ++i)
            ::usleep(20000);
        ::usleep(250000);  // a few frames for what the key set going
    }
    size_t countOf(const std::string& line) const {
        const std::string log = test::readText(log_);
        size_t count = 0;
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
            ++count;
        return count;
    }

    std::string game_, log_, window_;
    test::TempDir dir_;
    std::unique_ptr<test::VirtualDisplay> display_;
    std::unique_ptr<test::ChildProcess> game_process_;
};

TEST_F(MenuKeysWindow, KeysAloneLeadFromTheIntroToAMatch) {
    // A player who has been to the main menu before (so the story may be skipped), with the
    // carousel last left on hockey, which a fresh installation has open.
    dir_.write(
        "settings.txt",
        "# pawtumble settings: type\tkey\tvalue\nb\tNotFirst\ttrue\ni\tUD_SavedPageTag\t4\n");
    launch();
    // Past the splash the story begins; the press key skips it, and again brings the three
    // buttons (pressed until they are up, however long the start takes).
    ASSERT_TRUE(test::waitForLine(log_, "loadingpro 3", 20)) << test::readText(log_);
    bool buttons = false;
    for (int i = 0; i < 20 && !buttons; ++i) {
        press("Return", 104);
        buttons = test::waitForLine(log_, "intro: the buttons are up", 0.5);
    }
    ASSERT_TRUE(buttons) << test::readText(log_);
    // The focus is on "single player".
    press("Down", 103);  // "two players"
    press("Return", 104);
    // The main menu builds itself with the focus on the carousel's hockey; a press there
    // opens hockey's start screen, where each player's press key makes them ready. Pressed
    // until the match begins, however long each screen takes to come in.
    bool begun = false;
    for (int i = 0; i < 12 && !begun; ++i) {
        press("Return", 104);
        press("space", 114);
        begun = test::waitForLine(log_, "keys: hockey begins", 1.5);
    }
    EXPECT_TRUE(begun) << test::readText(log_);
    // The only fingers on the way are the keys' own (the start screen's ready is a tap the
    // keys make, from finger 700 on); no mouse.
    const std::string log = test::readText(log_);
    const std::string began = "input: touch began ";
    for (size_t at = log.find(began); at != std::string::npos; at = log.find(began, at + 1))
        EXPECT_GE(std::stoi(log.substr(at + began.size())), 700) << log.substr(at, 40);
}

}  // namespace
