// Every screen of the game looks the same drawn the fast way and the old way (--old-drawing):
// each pixel within one colour level. The half-size sheets a small screen picks are compared
// with the old drawing at that density.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/render/Image.h"
#include "support/Harness.h"
#include "support/ProcessSupport.h"

namespace {

// The name becomes the test's suffix, so it has to be unique within the table and made of letters,
// digits or underscores. The args are added to the command line that shot() builds.
struct Screen {
    const char* name;
    std::vector<std::string> args;
};

// GoogleTest finds this by argument-dependent lookup and prints the short name for a failing
// parameter instead of the raw bytes of the struct.
void PrintTo(const Screen& screen, std::ostream* out) { *out << screen.name; }

const Screen kScreens[] = {
    {"splash", {"--frames", "5"}},
    {"intro", {"--frames", "900"}},
    {"moleStart", {"--game", "mole", "--frames", "240"}},
    {"moleMatch", {"--game", "mole", "--autoplay", "--frames", "1500"}},
    {"moleEnd", {"--game", "mole", "--autoplay", "--frames", "3400"}},
    {"hockeyStart", {"--game", "hockey", "--frames", "240"}},
    {"hockeyMatch", {"--game", "hockey", "--autoplay", "--frames", "1500"}},
    // The other games mid-match: pictures over pictures, and the stencils some clip with.
    {"stickMatch", {"--game", "stick", "--autoplay", "--frames", "700"}},
    {"baseballMatch", {"--game", "baseball", "--autoplay", "--frames", "700"}},
    {"raceMatch", {"--game", "race", "--autoplay", "--frames", "700"}},
    {"rocketMatch", {"--game", "rocket", "--autoplay", "--frames", "700"}},
    {"marineMatch", {"--game", "marine", "--autoplay", "--frames", "700"}},
    {"butterflyMatch", {"--game", "butterfly", "--autoplay", "--frames", "700"}},
    {"wireMatch", {"--game", "wire", "--autoplay", "--frames", "700"}},
    {"icecreamMatch", {"--game", "icecream", "--autoplay", "--frames", "700"}},
    {"curlingMatch", {"--game", "curling", "--autoplay", "--frames", "700"}},
    {"platformMatch", {"--game", "platform", "--autoplay", "--frames", "700"}},
    {"crazyhitMatch", {"--game", "crazyhit", "--autoplay", "--frames", "700"}},
};

class SpeedupScreens : public ::testing::TestWithParam<Screen> {
protected:
    void SetUp() override {
        game_ = test::gameExecutable();
        // A skip in SetUp keeps the test body from running, so shot() is not reached with an empty
        // program path.
        if (game_.empty()) GTEST_SKIP() << "the pawtumble executable is not built";
    }
    // The last frame of a run from a fresh writable folder, same seed each time.
    eng::Image shot(const std::string& tag, std::vector<std::string> extra) {
        // A new folder for each call keeps what one run saves from changing the next. The picture
        // and the log go to dir_ instead, which lasts as long as the test.
        test::TempDir writable;
        std::string png = dir_.file(tag + ".png");
        std::vector<std::string> argv{game_, "--headless", "--seed", "7", "--writable-dir",
                                      writable.path(), "--screenshot", png};
        const std::vector<std::string>& args = GetParam().args;
        argv.insert(argv.end(), args.begin(), args.end());
        argv.insert(argv.end(), extra.begin(), extra.end());
        test::ChildProcess run(argv, {}, dir_.file(tag + ".log"));
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value. After a failed run the code goes on to the picture, and the child's log is
        // printed with the failure.
        EXPECT_EQ(run.wait(120), 0) << test::readText(dir_.file(tag + ".log"));
        auto image = eng::readPng(png);
        // An unreadable picture becomes an empty image, which differingPixels() counts as
        // different, so two failed runs cannot pass as equal.
        return image ? *image : eng::Image();
    }
    static size_t differingPixels(const eng::Image& a, const eng::Image& b) {
        // Once the sizes match, testing one image for emptiness covers both. SIZE_MAX can't be
        // mistaken for the 0 the test expects.
        if (a.width != b.width || a.height != b.height || a.isEmpty()) return SIZE_MAX;
        size_t differing = 0;
        // Four values make one pixel, and the break counts a pixel once however many of its
        // channels are off. For example 10,20,30,255 against 11,18,30,255 passes on red, which is
        // off by 1, and is counted on green, which is off by 2.
        for (size_t i = 0; i < a.pixels.size(); i += 4) {
            for (size_t c = 0; c < 4; ++c) {
                if (std::abs(a.pixels[i + c] - b.pixels[i + c]) > 1) {
                    ++differing;
                    break;
                }
            }
        }
        return differing;
    }
    std::string game_;
    test::TempDir dir_;
};

TEST_P(SpeedupScreens, LookAsTheyDidAtFullAndHalfDensity) {
    for (const char* density : {"1", "0.5"}) {
        std::string d = density;
        // The density is part of the tag, as in "fast0.5", so the four runs of a screen do not
        // overwrite one another's pictures and logs.
        eng::Image fast = shot("fast" + d, {"--sheet-density", density});
        eng::Image old = shot("old" + d, {"--old-drawing", "--sheet-density", density});
        EXPECT_EQ(differingPixels(fast, old), 0u) << "sheet density " << density;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryScreen, SpeedupScreens, ::testing::ValuesIn(kScreens),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
