#include "engine/store/FileUtils.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "TempFolder.h"
#include "engine/base/Log.h"

namespace eng {
namespace {

// Puts the search path and resource root back as they were.
class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedRoot = files.resourceRoot();
        savedPaths = files.searchPaths();
        root.write("res/first/shared.txt", "first");
        root.write("res/second/shared.txt", "second");
        root.write("res/second/only-second.txt", "only");
        outside.write("absolute.txt", "outside");
        outside.write("shared.txt", "outside shared");
        files.setResourceRoot(root.path() + "res");
    }
    void TearDown() override {
        files.setResourceRoot(savedRoot);
        files.setSearchPaths(savedPaths);
    }

    FileUtils& files = FileUtils::instance();
    testing::TempFolder root;
    testing::TempFolder outside;
    std::string savedRoot;
    std::vector<std::string> savedPaths;
};

TEST_F(FileUtilsTest, FirstSearchPathEntryThatHasTheFileWins) {
    files.setSearchPaths({"first", "second"});
    EXPECT_EQ(files.fullPathFor("shared.txt"), root.path() + "res/first/shared.txt");
    EXPECT_EQ(files.fullPathFor("only-second.txt"), root.path() + "res/second/only-second.txt");
    EXPECT_EQ(files.readAll("shared.txt"), "first");

    files.addSearchPath("second", /*front=*/true);
    EXPECT_EQ(files.readAll("shared.txt"), "second");
}

TEST_F(FileUtilsTest, AbsoluteEntriesAndNames) {
    files.setSearchPaths({outside.path(), "first"});
    EXPECT_EQ(files.fullPathFor("shared.txt"), outside.path() + "shared.txt");

    files.setSearchPaths({"first"});
    const std::string absolute = outside.path() + "absolute.txt";
    EXPECT_EQ(files.fullPathFor(absolute), absolute);
    EXPECT_EQ(files.readAll(absolute), "outside");
}

// A relative root is taken from the working folder once; the full paths it gives are
// absolute, so one fed back in (a picture named beside its sheet) finds the same file.
TEST_F(FileUtilsTest, RelativeRootGivesFullPathsThatResolveToThemselves) {
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir(root.path().c_str()), 0);
    files.setResourceRoot("res");
    ASSERT_EQ(::chdir(cwd), 0);

    files.setSearchPaths({"second"});
    const std::string full = files.fullPathFor("only-second.txt");
    EXPECT_TRUE(FileUtils::isAbsolute(full)) << full;
    EXPECT_EQ(files.fullPathFor(full), full);
    EXPECT_EQ(files.readAll("only-second.txt"), "only");
}

TEST_F(FileUtilsTest, MissingFileGivesEmptyPath) {
    files.setSearchPaths({"first", outside.path()});
    for (const std::string& name :
         {std::string("nothing.txt"), std::string(""), outside.path() + "nothing.txt",
          std::string("first")}) {  // a folder is not a file
        EXPECT_EQ(files.fullPathFor(name), "") << name;
        EXPECT_FALSE(files.exists(name)) << name;
        EXPECT_FALSE(files.readAll(name)) << name;
    }
}

TEST_F(FileUtilsTest, AtomicWriteReplacesTheFileAndLeavesNoTemporary) {
    const std::string path = outside.path() + "data.bin";
    ASSERT_TRUE(FileUtils::writeFileAtomic(path, "old"));
    ASSERT_TRUE(FileUtils::writeFileAtomic(path, std::string("new\0data", 8)));
    EXPECT_EQ(FileUtils::readFile(path), std::string("new\0data", 8));
    EXPECT_FALSE(FileUtils::fileExists(path + ".tmp"));

    std::vector<std::string> logLines;
    LogSink previous =
        setLogSink([&logLines](const std::string& line) { logLines.push_back(line); });
    EXPECT_FALSE(FileUtils::writeFileAtomic(outside.path() + "no/such/folder/x", "data"));
    setLogSink(std::move(previous));
    EXPECT_EQ(logLines.size(), 1u);
}

}  // namespace
}  // namespace eng
