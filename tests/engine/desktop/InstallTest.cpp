/*
 * Installs the build once into a temporary prefix and checks the result from outside, as files on
 * disk and as a program that is run. SetUpTestSuite runs the install and keeps its status and
 * output; SetUp then skips or fails each test on that outcome. The tests share the one installed
 * tree and only read from it, looking at the layout and icons, a headless run, and the verdict of
 * the desktop validators.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "engine/render/Image.h"
#include "support/Harness.h"
#include "support/ProcessSupport.h"

namespace {

namespace fs = std::filesystem;

// The desktop entry, the metainfo and the icons are all installed under this id, so a new id has
// to change here and in the install rules together.
constexpr const char* kAppId = "com.torvane.pawtumble";

// Keeps spaces and shell signs in a path from being interpreted. The text must not hold a single
// quote itself, which would end the quoting early.
std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

// The build installed into a prefix of its own, as a packager or a player would.
class Install : public ::testing::Test {
protected:
    // Runs once for the whole suite, as installing for each test would be slow. A failure is only
    // recorded here, and SetUp reports it with the log.
    static void SetUpTestSuite() {
        if (test::gameExecutable().empty()) return;
        prefix_ = new test::TempDir();
        int status = -1;
        installLog_ = test::runCommand(std::string(quoted(PAW_CMAKE_COMMAND)) + " --install " +
                                           quoted(PAW_BUILD_DIR) + " --prefix " +
                                           quoted(prefix_->path()) + " 2>&1",
                                       &status);
        installed_ = status == 0;
    }
    static void TearDownTestSuite() {
        delete prefix_;
        prefix_ = nullptr;
    }
    void SetUp() override {
        // This comes before the assertion because without an executable no install was tried and
        // installed_ is still false, which would look like a failure.
        if (test::gameExecutable().empty()) GTEST_SKIP() << "the pawtumble executable is not built";
        ASSERT_TRUE(installed_) << installLog_;
    }
    static fs::path at(const std::string& relative) { return fs::path(prefix_->path()) / relative; }

    static inline test::TempDir* prefix_ = nullptr;
    static inline bool installed_ = false;
    static inline std::string installLog_;
};

TEST_F(Install, LaysOutTheExecutableItsDataTheDesktopEntryTheIconsAndTheMetainfo) {
    EXPECT_TRUE(fs::is_regular_file(at("bin/pawtumble")));
    EXPECT_TRUE(fs::is_directory(at("share/pawtumble/pawtumble/mole"))) << "the data folder";
    EXPECT_TRUE(fs::is_regular_file(at("share/applications/" + std::string(kAppId) + ".desktop")));
    EXPECT_TRUE(fs::is_regular_file(at("share/metainfo/" + std::string(kAppId) + ".metainfo.xml")));
    EXPECT_TRUE(fs::is_regular_file(
        at("share/icons/hicolor/scalable/apps/" + std::string(kAppId) + ".svg")));
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        SCOPED_TRACE(size);
        const std::string side = std::to_string(size);
        auto icon = eng::readPng(
            at("share/icons/hicolor/" + side + "x" + side + "/apps/" + kAppId + ".png").string());
        // Stops the test here, since the lines below read through the icon.
        ASSERT_TRUE(icon);
        EXPECT_EQ(icon->width, size);
        EXPECT_EQ(icon->height, size);
        // Drawn, not blank: the cat's orange fur fills the middle.
        eng::Color4B middle = icon->pixelAt(size / 2, size * 5 / 8);
        // The sample lies halfway across and five eighths of the way down: pixel (8, 10) in the 16
        // icon, (256, 320) in the 512 one.
        EXPECT_GT(middle.a, 200);
        EXPECT_GT(middle.r, middle.b) << "orange, not the sky behind";
    }
}

TEST_F(Install, TheInstalledGameFindsItsDataFromWhereItIsAndRuns) {
    test::TempDir elsewhere;  // no Resources folder here, and no option says where data is
    const std::string picture = elsewhere.file("frame.png");
    int status = -1;
    // Starting from an empty folder means that data can be found only by way of the executable's
    // own place. Both output streams are joined, so a "missing:" line shows up whichever one it is
    // written to.
    const std::string log = test::runCommand(
        "cd " + quoted(elsewhere.path()) + " && " + quoted(at("bin/pawtumble").string()) +
            " --headless --frames 20 --writable-dir " + quoted(elsewhere.path()) +
            " --screenshot " + quoted(picture) + " 2>&1",
        &status);
    ASSERT_EQ(status, 0) << log;
    EXPECT_EQ(log.find("missing:"), std::string::npos) << log;
    auto image = eng::readPng(picture);
    ASSERT_TRUE(image) << log;
    // Looks at every fourth pixel both ways and packs red, green and blue into one number, so
    // equal colours count once. A blank or plain screen would give only a few.
    std::set<uint32_t> colours;
    for (int y = 0; y < image->height; y += 4)
        for (int x = 0; x < image->width; x += 4) {
            eng::Color4B c = image->pixelAt(x, y);
            colours.insert(uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b);
        }
    EXPECT_GT(colours.size(), 200u) << "the splash picture from the installed data";

    EXPECT_EQ(test::runCommand(quoted(at("bin/pawtumble").string()) + " --version"),
              std::string("pawtumble ") + PAW_PROJECT_VERSION);
}

TEST_F(Install, TheDesktopEntryAndTheMetainfoPassTheirValidators) {
    struct Check {
        const char* program;
        std::string command;
    };
    const Check checks[] = {
        {"desktop-file-validate",
         "desktop-file-validate " +
             quoted(at("share/applications/" + std::string(kAppId) + ".desktop").string())},
        {"appstreamcli",
         "appstreamcli validate --no-net --explain " +
             quoted(at("share/metainfo/" + std::string(kAppId) + ".metainfo.xml").string())},
    };
    int ran = 0;
    for (const Check& check : checks) {
        SCOPED_TRACE(check.program);
        // A validator that is not installed is passed over and the other still counts. Only when
        // neither could run is the test marked as skipped, so it never passes without having
        // checked anything.
        if (!test::haveProgram(check.program)) continue;
        ++ran;
        int status = -1;
        const std::string output = test::runCommand(check.command + " 2>&1", &status);
        EXPECT_EQ(status, 0) << output;
    }
    if (ran == 0)
        GTEST_SKIP() << "needs desktop-file-validate and appstreamcli (Debian packages "
                        "desktop-file-utils and appstream)";
}

}  // namespace
