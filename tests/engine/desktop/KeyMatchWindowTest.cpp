#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/render/Image.h"
#include "support/Harness.h"
#include "support/ProcessSupport.h"

using test::ChildProcess;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void pause(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// An X server whose screen the test can see: Xvfb keeps its frame buffer in a file in the
// XWD format (-fbdir), which we map and read as it changes.
class WatchedDisplay {
public:
    static constexpr int kWidth = 1280, kHeight = 1400;

    explicit WatchedDisplay(const std::string& folder) : folder_(folder) {
        // A display number nobody holds; Xvfb refuses one that is taken, and we try the next.
        for (int n = 400 + static_cast<int>(::getpid() % 400); n < 1200 && !up_; n += 7) {
            if (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)) ||
                std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock"))
                continue;
            display_ = ":" + std::to_string(n);
            server_ = std::make_unique<ChildProcess>(
                std::vector<std::string>{
                    "Xvfb", display_, "-screen", "0",
                    std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24", "-fbdir",
                    folder_, "-nolisten", "tcp"},
                std::vector<std::string>{}, folder_ + "/xvfb.log");
            for (int i = 0; i < 100 && !up_; ++i) {
                pause(0.05);
                up_ = std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)) &&
                      mapFrameBuffer();
            }
            if (!up_) server_.reset();
        }
    }
    ~WatchedDisplay() {
        if (map_) ::munmap(map_, mapSize_);
        server_.reset();
    }
    bool isUp() const { return up_; }
    const std::string& display() const { return display_; }

    Rgb pixel(int x, int y) const {
        const uint8_t* p = pixels_ + static_cast<size_t>(y) * bytesPerLine_ + x * 4;
        return {p[2], p[1], p[0]};  // 32-bit pixels, blue first
    }

private:
    static uint32_t bigEndian(const uint8_t* at) {
        return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | at[3];
    }
    bool mapFrameBuffer() {
        const std::string file = folder_ + "/Xvfb_screen0";
        const int fd = ::open(file.c_str(), O_RDONLY);
        if (fd < 0) return false;
        struct stat info {};
        ::fstat(fd, &info);
        mapSize_ = static_cast<size_t>(info.st_size);
        void* map =
            mapSize_ > 100 ? ::mmap(nullptr, mapSize_, PROT_READ, MAP_SHARED, fd, 0) : MAP_FAILED;
        ::close(fd);
        if (map == MAP_FAILED) return false;
        map_ = static_cast<uint8_t*>(map);
        // The XWD header: 25 big-endian words, then the colour map (12 bytes an entry).
        const uint32_t headerSize = bigEndian(map_);
        const uint32_t bitsPerPixel = bigEndian(map_ + 11 * 4);
        bytesPerLine_ = bigEndian(map_ + 12 * 4);
        const uint32_t colours = bigEndian(map_ + 19 * 4);
        pixels_ = map_ + headerSize + colours * 12;
        return bitsPerPixel == 32 &&
               pixels_ + static_cast<size_t>(bytesPerLine_) * kHeight <= map_ + mapSize_;
    }

    std::string folder_, display_;
    std::unique_ptr<ChildProcess> server_;
    bool up_ = false;
    uint8_t* map_ = nullptr;
    size_t mapSize_ = 0;
    const uint8_t* pixels_ = nullptr;
    size_t bytesPerLine_ = 0;
};

// Two players at one keyboard play a whole match in the real window, pressing keys as people
// do (xdotool), until the end screen shows. The game runs at a 3:4 screen shown at its own
// size, so the test sees it pixel for design unit / 2.
class KeyMatchWindow : public ::testing::Test {
protected:
    static constexpr int kScreenWidth = 768, kScreenHeight = 1024;

    void SetUp() override {
        game_ = test::gameExecutable();
        if (game_.empty()) GTEST_SKIP() << "the pawtumble executable is not built";
        if (!test::haveProgram("Xvfb") || !test::haveProgram("xdotool"))
            GTEST_SKIP() << "needs Xvfb and xdotool (Debian packages xvfb and xdotool)";
        display_ = std::make_unique<WatchedDisplay>(dir_.path());
        ASSERT_TRUE(display_->isUp()) << "Xvfb did not start with a readable screen";
        log_ = dir_.file("game.log");
    }
    void TearDown() override {
        game_process_.reset();
        display_.reset();
    }
    void launch(const std::string& gameName) {
        std::ofstream(log_, std::ios::trunc).close();
        game_process_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{
                game_, "--trace-input", "--writable-dir", dir_.path(), "--size",
                std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight), "--zoom", "1",
                "--seed", "7", "--game", gameName},
            std::vector<std::string>{"DISPLAY=" + display_->display(), "SDL_VIDEODRIVER=x11"},
            log_);
        ASSERT_TRUE(test::waitForLine(log_, "window: ready", 20)) << test::readText(log_);
        window_ = xdotool("search --sync --name '^Pawtumble$'");
        window_ = window_.substr(0, window_.find('\n'));
        ASSERT_FALSE(window_.empty());
        xdotool("windowfocus --sync " + window_);
        // Where the window's inside lies on the screen.
        const std::string where = xdotool("getwindowgeometry " + window_);
        ASSERT_EQ(std::sscanf(where.substr(where.find("Position:")).c_str(), "Position: %d,%d",
                              &left_, &top_),
                  2)
            << where;
    }
    std::string xdotool(const std::string& arguments) {
        return test::runCommand("DISPLAY=" + display_->display() + " xdotool " + arguments +
                                " 2>/dev/null");
    }
    // Through the X server's test extension, as a keyboard would (events sent to a window
    // are marked as sent and ignored).
    void press(const std::string& key) { xdotool("key " + key); }
    void hold(const std::string& key) { xdotool("keydown " + key); }
    void letGo(const std::string& key) { xdotool("keyup " + key); }

    // A pixel of the game's screen, in design units from its lower left corner.
    Rgb at(float x, float y) const {
        const int px = left_ + static_cast<int>(x * kScreenWidth / 1536);
        const int py = top_ + static_cast<int>((2048 - y) * kScreenHeight / 2048);
        return display_->pixel(std::clamp(px, 0, WatchedDisplay::kWidth - 1),
                               std::clamp(py, 0, WatchedDisplay::kHeight - 1));
    }
    // The window's picture as the screen shows it, kept in screenshots/ beside the test
    // programs for a person to look at.
    void keepPicture(const std::string& name) const {
        eng::Image image(kScreenWidth, kScreenHeight);
        for (int y = 0; y < kScreenHeight; ++y)
            for (int x = 0; x < kScreenWidth; ++x) {
                const Rgb p = display_->pixel(std::min(left_ + x, WatchedDisplay::kWidth - 1),
                                              std::min(top_ + y, WatchedDisplay::kHeight - 1));
                image.setPixel(x, y,
                               {static_cast<uint8_t>(p.r), static_cast<uint8_t>(p.g),
                                static_cast<uint8_t>(p.b), 255});
            }
        const auto folder =
            std::filesystem::read_symlink("/proc/self/exe").parent_path() / "screenshots";
        std::filesystem::create_directories(folder);
        eng::writePng(image, (folder / (name + ".png")).string());
    }
    // The end screen stands between red stage curtains down both sides; no game or start
    // screen has red there.
    bool endScreenShows() const {
        int red = 0, seen = 0;
        for (float y = 1100; y < 1900; y += 20)
            for (float x : {12.0f, 1524.0f}) {
                const Rgb p = at(x, y);
                ++seen;
                if (p.r > 110 && p.r > 2 * p.g && p.r > 2 * p.b) ++red;
            }
        return red > seen * 6 / 10;
    }
    // Both players make ready on the start screen: the first press skips to the tutorial,
    // the next one is ready.
    void bothReady() {
        ASSERT_TRUE(test::waitForLine(log_, "start: key hints", 10)) << test::readText(log_);
        for (int i = 0; i < 2; ++i) {
            pause(0.4);
            press("Return");
            press("space");
        }
    }

    std::string game_, log_, window_;
    int left_ = 0, top_ = 0;
    test::TempDir dir_;
    std::unique_ptr<WatchedDisplay> display_;
    std::unique_ptr<ChildProcess> game_process_;
};

TEST_F(KeyMatchWindow, HockeyIsPlayedToTheEndScreenByKeysAlone) {
    launch("hockey");
    // A key on the start screen brings up the keys of both players.
    press("Right");
    ASSERT_TRUE(test::waitForLine(log_, "start: key hints for the keyboard", 5))
        << test::readText(log_);
    pause(3);  // how to play slides by; the tutorial with the keys waits
    keepPicture("window_keys_hockey_start");
    bothReady();

    // The top player slides off to the left and waits there; the bottom one keeps to the
    // middle with a little to and fro. Balls reach the top end past an empty goal.
    pause(1);
    const auto start = Clock::now();
    hold("a");
    bool ended = false;
    while (!ended && secondsSince(start) < 75) {
        press("Left");
        press("Right");
        pause(0.25);
        ended = endScreenShows();
    }
    letGo("a");
    pause(2.5);  // the curtains open on the scores
    keepPicture("window_keys_hockey_end");
    EXPECT_TRUE(ended) << "no end screen after " << secondsSince(start) << " s\n"
                       << test::readText(log_);
    const std::string log = test::readText(log_);
    EXPECT_NE(log.find("input: key pressed 110"), std::string::npos) << "A, the top's left";
    EXPECT_NE(log.find("input: touch began 750"), std::string::npos)
        << "the top's keys steer with a finger of their own";
}

// The bottom player plays Mole by eye: the arrows move the yellow ring among the holes, and
// Enter taps when the other player's cat (the black and white one; the bottom player's own
// is the orange tabby) is up in the ring. The top player only moves their ring about, so the
// bottom reaches 30 first.
class KeyMoleWindow : public KeyMatchWindow {
protected:
    struct Look {
        bool ringFound = false;
        bool opponentUp = false;
    };
    static bool isRing(const Rgb& p) { return p.r > 225 && p.g > 222 && p.b > 55 && p.b < 110; }
    static bool isDark(const Rgb& p) { return std::max({p.r, p.g, p.b}) < 70; }
    static bool isWhite(const Rgb& p) { return p.r > 235 && p.g > 235 && p.b > 235; }
    static bool isOrange(const Rgb& p) { return p.r > 200 && p.g > 100 && p.g < 190 && p.b < 110; }
    // Where the bottom player's ring is, and what stands in it.
    Look look() const {
        double sumX = 0, sumY = 0;
        int count = 0;
        for (float y = 60; y < 1000; y += 4)
            for (float x = 0; x < 1536; x += 4)
                if (isRing(at(x, y))) {
                    sumX += x;
                    sumY += y;
                    ++count;
                }
        Look seen;
        if (count < 40) return seen;
        seen.ringFound = true;
        const float cx = static_cast<float>(sumX / count), cy = static_cast<float>(sumY / count);
        int dark = 0, white = 0, orange = 0, all = 0;
        for (float dy = -80; dy <= 80; dy += 4)
            for (float dx = -80; dx <= 80; dx += 4) {
                if (dx * dx + dy * dy > 80 * 80) continue;
                const Rgb p = at(cx + dx, cy + dy);
                ++all;
                dark += isDark(p);
                white += isWhite(p);
                orange += isOrange(p);
            }
        seen.opponentUp = dark > all / 8 && white > all / 30 && orange < all / 20;
        return seen;
    }
};

TEST_F(KeyMoleWindow, MoleIsPlayedToTheEndScreenByKeysAlone) {
    launch("mole");
    press("Right");
    ASSERT_TRUE(test::waitForLine(log_, "start: key hints for the keyboard", 5))
        << test::readText(log_);
    bothReady();

    const char* const ways[] = {"Left", "Right", "Up", "Down"};
    const char* const topWays[] = {"a", "d", "w", "s"};
    const auto start = Clock::now();
    bool ended = false;
    int taps = 0, step = 0;
    bool tapped = false;
    while (!ended && secondsSince(start) < 80) {
        // A cat that was hit ducks: on to the next hole rather than tap it again.
        const Look seen = tapped ? Look{} : look();
        tapped = seen.opponentUp;
        if (seen.opponentUp) {
            press("Return");
            ++taps;
        } else {
            press(ways[(step * 7 + step / 4) % 4]);
        }
        if (++step % 10 == 0) {
            press(topWays[(step / 10) % 4]);
            ended = endScreenShows();
        }
        pause(0.06);
    }
    RecordProperty("match_seconds", static_cast<int>(secondsSince(start)));
    RecordProperty("taps", taps);
    pause(2.5);  // the curtains open on the scores
    keepPicture("window_keys_mole_end");
    EXPECT_TRUE(ended) << "no end screen after " << secondsSince(start) << " s and " << taps
                       << " taps\n"
                       << test::readText(log_);
    const std::string log = test::readText(log_);
    EXPECT_NE(log.find("input: key pressed 104"), std::string::npos) << "Enter taps";
    EXPECT_NE(log.find("input: key pressed 111"), std::string::npos) << "D moves the top's ring";
    EXPECT_NE(log.find("input: touch began 702"), std::string::npos)
        << "the bottom's keys tap with a finger of their own";
}

}  // namespace
