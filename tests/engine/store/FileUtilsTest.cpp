/*
 * Checks how file names are resolved against the resource root and the search path, and how files
 * are replaced on disk. The fixture builds one temporary folder that serves as the root and
 * another outside it, and points the one shared FileUtils at the first. A test that looks names up
 * sets its own search path first, and the earlier settings are put back when it ends. The write
 * tests use full paths, and also check what is logged and that no temporary file is left behind.
 */
#include "engine/store/FileUtils.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "TempFolder.h"
#include "engine/base/Log.h"
#include "support/ProcessSupport.h"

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
        // Has the same name as the files under the root but other contents, so a test can tell
        // which folder a look-up ended in.
        outside.write("shared.txt", "outside shared");
        // TempFolder paths end in a slash, so names are joined on without one here and throughout.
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

    // The name was already resolved to the first folder above, so this also shows that an earlier
    // answer does not outlive a change of the search path.
    files.addSearchPath("second", /*front=*/true);
    EXPECT_EQ(files.readAll("shared.txt"), "second");
}

TEST_F(FileUtilsTest, AbsoluteEntriesAndNames) {
    files.setSearchPaths({outside.path(), "first"});
    // An absolute entry is used as it stands and not joined to the resource root.
    EXPECT_EQ(files.fullPathFor("shared.txt"), outside.path() + "shared.txt");

    files.setSearchPaths({"first"});
    const std::string absolute = outside.path() + "absolute.txt";
    // The search path holds only "first", which lacks this file, so the name must have been taken
    // as a full path.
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
    // Going back before any look-up is the point of the test: a root resolved only now would be
    // sought in the wrong folder.
    ASSERT_EQ(::chdir(cwd), 0);

    files.setSearchPaths({"second"});
    const std::string full = files.fullPathFor("only-second.txt");
    EXPECT_TRUE(FileUtils::isAbsolute(full)) << full;
    EXPECT_EQ(files.fullPathFor(full), full);
    EXPECT_EQ(files.readAll("only-second.txt"), "only");
}

TEST_F(FileUtilsTest, MissingFileGivesEmptyPath) {
    files.setSearchPaths({"first", outside.path()});
    // An empty name needs care because, joined to a search folder, it gives the folder itself,
    // which exists but is no file.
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
    // The length is given because the text holds a zero byte, which would otherwise end it after
    // "new": 3 + 1 + 4 = 8.
    ASSERT_TRUE(FileUtils::writeFileAtomic(path, std::string("new\0data", 8)));
    EXPECT_EQ(FileUtils::readFile(path), std::string("new\0data", 8));
    EXPECT_FALSE(FileUtils::fileExists(path + ".tmp"));

    std::vector<std::string> logLines;
    LogSink previous =
        setLogSink([&logLines](const std::string& line) { logLines.push_back(line); });
    // Expected and not asserted, so that the test goes on to put the old sink back. The temporary
    // one writes to a local list and must not outlive it.
    EXPECT_FALSE(FileUtils::writeFileAtomic(outside.path() + "no/such/folder/x", "data"));
    setLogSink(std::move(previous));
    EXPECT_EQ(logLines.size(), 1u);
}

// A read-only folder holding a writable file: no temporary file can be made beside it, so the
// file is written where it is.
TEST_F(FileUtilsTest, AFolderThatRefusesNewFilesIsWrittenInPlace) {
    const std::string folder = outside.path() + "locked/";
    ASSERT_TRUE(FileUtils::makeDirs(folder));
    const std::string path = folder + "progress";
    // Longer than what is written later, so that a write in place which did not cut the file short
    // would leave a tail behind.
    ASSERT_TRUE(FileUtils::writeFileAtomic(path, "the old, longer contents"));
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(outside.path().c_str(), 0755), 0);
    // The order matters: the file has to be made before its folder stops taking new ones. The
    // modes set above let another user reach the file and write to it.
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);

    // A privileged user is not held back by folder modes, so the write must run without
    // privileges. Each failed step returns its own number, which the check on the result then
    // shows.
    const int result = test::runUnprivileged([&] {
        std::vector<std::string> lines;
        setLogSink([&lines](const std::string& line) { lines.push_back(line); });
        if (!FileUtils::writeFileAtomic(path, "new")) return 1;
        // Two lines are expected, and only the second, which tells of the write in place, is
        // compared word for word.
        if (lines.size() != 2 || lines[1] != "writing " + path + " in place") return 2;
        // A file that is not there cannot be made in place.
        if (FileUtils::writeFileAtomic(folder + "other", "x")) return 3;
        return 0;
    });
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(FileUtils::readFile(path), "new");
    EXPECT_FALSE(FileUtils::fileExists(path + ".tmp"));
    EXPECT_FALSE(FileUtils::fileExists(folder + "other"));
}

}  // namespace
}  // namespace eng
