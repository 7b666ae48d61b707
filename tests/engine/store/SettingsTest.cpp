/*
 * Runs the settings store against real files in a temporary writable folder. Values travel from a
 * setter to memory, through flush() to the file and through reload() back to the getters, so a
 * test that reads after reload() checks the file and not the memory. Other tests write the file by
 * hand to see how damaged content is read. The store is a singleton shared by the tests, so the
 * fixture resets it before and after each one and collects log lines to show when the store
 * complains.
 */
#include "engine/store/Settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "engine/base/Log.h"
#include "engine/store/FileUtils.h"

namespace eng {
namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings.resetForTests();
        // The sink captures this, so TearDown has to put the previous one back before logLines is
        // destroyed with the fixture.
        previousSink = setLogSink([this](const std::string& line) { logLines.push_back(line); });
    }
    void TearDown() override {
        setLogSink(std::move(previousSink));
        settings.resetForTests();
    }

    // The folder path ends in a slash, which is why plain concatenation gives a valid path.
    std::string filePath() const { return writable.folder().path() + Settings::kFileName; }
    void writeFile(const std::string& data) const {
        writable.folder().write(Settings::kFileName, data);
    }

    // Declared first, so the folder is in place before the other members and goes away after them.
    testing::ScopedWritableFolder writable;
    Settings& settings = Settings::getInstance();
    std::vector<std::string> logLines;
    LogSink previousSink;
};

TEST_F(SettingsTest, MissingFileGivesDefaultsSilently) {
    EXPECT_FALSE(settings.getBool("UD_SFX"));
    EXPECT_TRUE(settings.getBool("UD_SFX", true));
    EXPECT_EQ(settings.getInt("UD_Wheel_Interval", 10800), 10800);
    EXPECT_EQ(settings.getFloat("volume", 0.3f), 0.3f);
    EXPECT_EQ(settings.getString("ud_video_date"), "");
    EXPECT_FALSE(settings.has("UD_SFX"));
    EXPECT_EQ(settings.getFilePath(), filePath());
    EXPECT_TRUE(logLines.empty());
}

TEST_F(SettingsTest, ValuesRoundTripThroughTheFile) {
    // Tab separates the fields of a line, newline ends it and backslash starts an escape, so these
    // texts would break a file written without escaping. The last one passes its length of 8,
    // because a plain C string would end after "nul".
    const std::vector<std::string> awkward = {
        "",
        "plain",
        "tab\there",
        "line\nbreak",
        "back\\slash\\",
        "\\n not a newline",
        "cr\r\n",
        "# looks like a comment",
        "\t\n\\",
        "utf-8 猫 ✓",
        std::string("nul\0byte", 8),
    };
    settings.setBool("UD_SFX", true);
    settings.setBool("UD_BMG", false);
    settings.setInt("max", std::numeric_limits<int>::max());
    settings.setInt("min", std::numeric_limits<int>::min());
    // Compared for exact equality later, so the text in the file needs enough digits to give back
    // the same float.
    settings.setFloat("third", 1.0f / 3.0f);
    settings.setFloat("tiny", -1.5e-38f);
    for (size_t i = 0; i < awkward.size(); ++i) {
        settings.setString("text" + std::to_string(i), awkward[i]);
        // The same texts go into keys, since a tab or newline there would split the line just as
        // it would in a value.
        settings.setInt(awkward[i] + " as key", static_cast<int>(i));
    }
    EXPECT_TRUE(settings.getBool("UD_SFX"));  // visible before any flush
    ASSERT_TRUE(settings.flush());

    settings.reload();
    EXPECT_TRUE(settings.getBool("UD_SFX"));
    EXPECT_TRUE(settings.has("UD_BMG"));
    // The default is the opposite of the stored value, so a lost entry cannot pass as false.
    EXPECT_FALSE(settings.getBool("UD_BMG", true));
    EXPECT_EQ(settings.getInt("max"), std::numeric_limits<int>::max());
    EXPECT_EQ(settings.getInt("min"), std::numeric_limits<int>::min());
    EXPECT_EQ(settings.getFloat("third"), 1.0f / 3.0f);
    EXPECT_EQ(settings.getFloat("tiny"), -1.5e-38f);
    for (size_t i = 0; i < awkward.size(); ++i) {
        // "?" is none of the stored texts, which tells a missing entry from the stored empty
        // string.
        EXPECT_EQ(settings.getString("text" + std::to_string(i), "?"), awkward[i]) << i;
        EXPECT_EQ(settings.getInt(awkward[i] + " as key", -1), static_cast<int>(i)) << i;
    }
    EXPECT_TRUE(logLines.empty());
}

TEST_F(SettingsTest, UnflushedChangesAreNotWrittenAndRemoveIsPersisted) {
    settings.setInt("kept", 1);
    settings.setInt("removed", 2);
    ASSERT_TRUE(settings.flush());

    // Both a removal and an addition are left pending here, so the reload has to undo each kind of
    // change.
    settings.remove("removed");
    settings.setInt("never flushed", 3);
    settings.reload();  // drops the pending changes
    EXPECT_TRUE(settings.has("removed"));
    EXPECT_FALSE(settings.has("never flushed"));

    settings.remove("removed");
    ASSERT_TRUE(settings.flush());
    settings.reload();
    EXPECT_FALSE(settings.has("removed"));
    EXPECT_EQ(settings.getInt("kept"), 1);
}

TEST_F(SettingsTest, WrongTypeGivesTheDefaultAndSetReplacesTheType) {
    // The stored type decides, not the text: a string "true" is not converted for getBool.
    settings.setString("UD_SFX", "true");
    EXPECT_FALSE(settings.getBool("UD_SFX"));
    EXPECT_EQ(settings.getInt("UD_SFX", 7), 7);
    EXPECT_EQ(settings.getFloat("UD_SFX", 0.5f), 0.5f);

    settings.setBool("UD_SFX", true);
    EXPECT_TRUE(settings.getBool("UD_SFX"));
    EXPECT_EQ(settings.getString("UD_SFX", "none"), "none");
}

TEST_F(SettingsTest, DamagedLinesGiveDefaultsAndOneLogLine) {
    // A line is a type tag, a key and a value with tabs between them. Three of the fourteen lines
    // are good: the first, the one ending in a carriage return and the last. 99999999999 is a
    // number but does not fit an int, and "ii" starts with a known tag but is not one.
    writeFile(
        "i\tgood int\t42\n"
        "garbage without tabs\n"
        "i\tnot a number\t12abc\n"
        "i\ttoo big\t99999999999\n"
        "b\tnot a bool\tyes\n"
        "f\tnot a float\t1.5.5\n"
        "x\tunknown tag\t1\n"
        "ii\tlong tag\t1\n"
        "s\tbad escape\tab\\q\n"
        "s\tdangling escape\tab\\\n"
        "i\ttruncated\n"
        "\xff\xfe\x01\n"
        "s\tgood text\thello\\tworld\r\n"
        "b\tgood bool\ttrue");  // no final newline
    EXPECT_EQ(settings.getInt("good int"), 42);
    EXPECT_EQ(settings.getString("good text"), "hello\tworld");
    EXPECT_TRUE(settings.getBool("good bool"));
    for (const char* key : {"not a number", "too big", "truncated", "long tag"}) {
        EXPECT_EQ(settings.getInt(key, -1), -1) << key;
    }
    EXPECT_FALSE(settings.getBool("not a bool"));
    EXPECT_EQ(settings.getFloat("not a float", 2.0f), 2.0f);
    EXPECT_EQ(settings.getString("bad escape", "default"), "default");
    EXPECT_FALSE(settings.has("unknown tag"));

    // Eleven bad lines give one report for the whole file, so a ruined file cannot flood the log.
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_NE(logLines[0].find("settings"), std::string::npos) << logLines[0];
    EXPECT_NE(logLines[0].find(filePath()), std::string::npos) << logLines[0];

    // The next flush writes a clean file that reads without complaint.
    settings.setInt("new", 1);
    ASSERT_TRUE(settings.flush());
    // Cleared so that the check below sees only what the reload logs.
    logLines.clear();
    settings.reload();
    EXPECT_EQ(settings.getInt("good int"), 42);
    EXPECT_TRUE(logLines.empty());
}

TEST_F(SettingsTest, BinaryGarbageFileDoesNotCrash) {
    std::string garbage;
    // 131 is odd, so the sequence 7, 138, 13 and so on passes through all 256 byte values, 16
    // times each, and is the same on every run.
    for (int i = 0; i < 4096; ++i)
        garbage += static_cast<char>((i * 131 + 7) % 256);
    writeFile(garbage);
    EXPECT_EQ(settings.getInt("UD_Video_Count", 100), 100);
    EXPECT_EQ(logLines.size(), 1u);
}

TEST_F(SettingsTest, FlushReplacesTheFileAndLeavesNoTemporaryBehind) {
    // Written before the store is first used, so the flush has to carry over an entry that no
    // setter made.
    writeFile("i\told\t1\n");
    settings.setInt("new", 2);
    ASSERT_TRUE(settings.flush());

    std::vector<std::string> names;
    // A temporary file left beside the settings would show up as a second name.
    for (const auto& entry : std::filesystem::directory_iterator(writable.folder().path())) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, (std::vector<std::string>{Settings::kFileName}));
    std::optional<std::string> written = FileUtils::readFile(filePath());
    ASSERT_TRUE(written);
    EXPECT_NE(written->find("i\told\t1\n"), std::string::npos);
    EXPECT_NE(written->find("i\tnew\t2\n"), std::string::npos);
}

TEST_F(SettingsTest, FailedFlushIsRetriedByTheNextOne) {
    settings.setInt("value", 5);
    // A folder where the file should be makes the rename fail.
    std::filesystem::create_directory(filePath());
    EXPECT_FALSE(settings.flush());
    EXPECT_FALSE(logLines.empty());

    std::filesystem::remove(filePath());
    // Nothing is set between the two flushes, so the value reaches the file only if the failed one
    // left the change pending.
    EXPECT_TRUE(settings.flush());
    settings.reload();
    EXPECT_EQ(settings.getInt("value"), 5);
}

}  // namespace
}  // namespace eng
