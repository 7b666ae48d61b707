/*
 * Checks that opening an address starts the opener with that address as one untouched argument,
 * and that unsuitable addresses start nothing. The fixture swaps the configured opener for a shell
 * script in a temporary folder; each start leaves a file in calls/ that the tests read back. The
 * script runs as a separate process, so tests poll for its files. Opener, scheme and log sink
 * outlive a single test, so SetUp saves them and TearDown puts them back.
 */
#include "engine/net/OpenUrl.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "NetTestSupport.h"
#include "engine/base/Log.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// A stand-in opener that records each start as one file in calls/: its argument count,
// then every argument, each ended by a NUL byte. Written aside and renamed, so a file that
// is there is complete.
constexpr const char* kFakeOpener =
    "#!/bin/sh\n"
    "calls=\"$(dirname \"$0\")/calls\"\n"
    "printf '%s\\000' \"$#\" \"$@\" > \"$calls/.$$\"\n"
    "mv \"$calls/.$$\" \"$calls/$$\"\n";

class OpenUrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(callsFolder());
        // The unnamed stream closes at the end of this statement, so the script is fully written
        // before anything runs it.
        std::ofstream(opener()) << kFakeOpener;
        fs::permissions(opener(), fs::perms::owner_all);
        previousOpener = eng::getUrlOpener();
        previousScheme = eng::getStoreLinkScheme();
        eng::setUrlOpener(opener().string());
        previousSink =
            eng::setLogSink([this](const std::string& line) { logLines.push_back(line); });
    }
    void TearDown() override {
        // The sink captures `this`, so it must be replaced before the fixture is destroyed.
        eng::setLogSink(previousSink);
        eng::setUrlOpener(previousOpener);
        eng::setStoreLinkScheme(previousScheme);
    }

    fs::path opener() const { return folder.getPath() / "opener.sh"; }
    fs::path callsFolder() const { return folder.getPath() / "calls"; }

    // Arguments of every start so far (argument count first).
    std::vector<std::vector<std::string>> calls() const {
        std::vector<std::vector<std::string>> found;
        for (const auto& entry : fs::directory_iterator(callsFolder())) {
            // A leading dot marks a record that is still being written.
            if (entry.path().filename().string().front() == '.') continue;
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string record{std::istreambuf_iterator<char>(in), {}};
            std::vector<std::string> args;
            // Splits at the NUL bytes: 2 NUL a NUL b NUL becomes {"2", "a", "b"}. This relies on
            // the script ending every argument with NUL, the last one included.
            for (size_t start = 0; start < record.size();) {
                const size_t end = record.find('\0', start);
                args.push_back(record.substr(start, end - start));
                start = end + 1;
            }
            found.push_back(args);
        }
        return found;
    }
    bool waitForCalls(size_t count) {
        // Passes with more records than asked for, so tests that need an exact number check
        // calls().size() afterwards.
        return nettest::waitFor([&] { return calls().size() >= count; }, 10s);
    }
    void clearCalls() {
        for (const auto& entry : fs::directory_iterator(callsFolder()))
            fs::remove(entry.path());
    }
    bool logged(const std::string& part) const {
        for (const std::string& line : logLines) {
            if (line.find(part) != std::string::npos) return true;
        }
        return false;
    }

    nettest::TempDir folder;
    std::vector<std::string> logLines;
    std::string previousOpener;
    std::string previousScheme;
    eng::LogSink previousSink;
};

// The list mixes plain addresses with ones whose shell syntax would create the marker file if a
// shell ever read them. Quotes, backticks and spaces must all arrive unchanged in a single
// argument.
TEST_F(OpenUrlTest, ShellTextReachesTheOpenerVerbatimAsOneArgument) {
    const std::string marker = (folder.getPath() / "pwned").string();
    const std::string touch = "touch " + marker;
    const std::vector<std::string> urls = {
        "https://example.org/privacy",
        "https://example.org/a;" + touch,
        "https://example.org/?q=$(" + touch + ")",
        "https://example.org/`" + touch + "`",
        "https://example.org/a && " + touch + " && echo",
        "https://example.org/a' ; " + touch + " ; '",
        "https://example.org/a\" ; " + touch + " ; \"",
        "http://example.org/a | " + touch + " > /dev/null & ",
        "HTTPS://example.org/%20spaces and more spaces",
        "market://details?id=com.torvane.dralo&x=$(" + touch + ")",
    };
    for (const std::string& url : urls) {
        // Cleared for each address, so the one record found must belong to it.
        clearCalls();
        ASSERT_TRUE(eng::openURL(url)) << url;
        ASSERT_TRUE(waitForCalls(1)) << url;
        const auto recorded = calls();
        ASSERT_EQ(recorded.size(), 1u) << url;
        EXPECT_EQ(recorded[0], (std::vector<std::string>{"1", url}));
    }
    // A stray touch could finish after the opener's record appears, so it gets a moment before the
    // marker is looked for.
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(fs::exists(marker));
}

TEST_F(OpenUrlTest, RefusedAddressesNeverStartTheOpener) {
    // Covers schemes that are not allowed, leading dashes that a program could take for options, a
    // missing // or host, control characters, and a length of 9020. `marketplace` begins with the
    // allowed `market`, so comparing only the start of the name would let it in.
    const std::vector<std::string> refused = {
        "",
        "file:///etc/passwd",
        "javascript:alert(1)",
        "javascript://%0aalert(1)",
        "data://text/html,<script>",
        "ftp://example.org/",
        "-https://example.org/",
        "--help",
        "https:example.org",
        "https://",
        "marketplace://details?id=x",
        "https://example.org/\nfile:///etc/passwd",
        std::string("https://example.org/\x01"),
        std::string("https://example.org/\x7f"),
        "https://example.org/\t",
        "https://example.org/" + std::string(9000, 'a'),
    };
    for (const std::string& url : refused) {
        // Cleared so that the `refused` line must come from this address.
        logLines.clear();
        EXPECT_FALSE(eng::openURL(url)) << url;
        EXPECT_TRUE(logged("refused")) << url;
    }
    // The one allowed start marks the end; anything refused would have started before it.
    ASSERT_TRUE(eng::openURL("https://example.org/ok"));
    ASSERT_TRUE(waitForCalls(1));
    // A wrongly started opener might record itself after the allowed one, so late files get time
    // to show up in the count.
    std::this_thread::sleep_for(200ms);
    const auto recorded = calls();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0], (std::vector<std::string>{"1", "https://example.org/ok"}));
}

TEST_F(OpenUrlTest, StoreLinkSchemeIsASetting) {
    // SetUp read these before changing anything, so they show the defaults as long as earlier
    // tests restored them.
    EXPECT_EQ(previousOpener, "xdg-open");
    EXPECT_EQ(previousScheme, "market");

    eng::setStoreLinkScheme("itms-apps");
    // The setting replaces the store scheme instead of adding one, so `market` is now turned away.
    EXPECT_FALSE(eng::openURL("market://details?id=x"));
    EXPECT_TRUE(eng::openURL("itms-apps://apps.example/app/id1"));
    ASSERT_TRUE(waitForCalls(1));

    // A rejected scheme leaves the previous value in force and writes a log line. `file` and
    // `JavaScript` are well formed and still turned down.
    for (const std::string scheme : {"file", "JavaScript", "", "-x", "a b", "mar:ket"}) {
        logLines.clear();
        eng::setStoreLinkScheme(scheme);
        EXPECT_EQ(eng::getStoreLinkScheme(), "itms-apps") << scheme;
        EXPECT_FALSE(logLines.empty()) << scheme;
    }
}

TEST_F(OpenUrlTest, OpenerThatCannotStartFailsWithALogLine) {
    const fs::path notExecutable = folder.getPath() / "plain.txt";
    std::ofstream(notExecutable) << "#!/bin/sh\n";
    // Four ways to fail: a path that does not exist, a name not on PATH, a file without execute
    // permission, and a folder. openURL has to know of the failure before it returns.
    for (const std::string& program :
         {(folder.getPath() / "missing").string(), std::string("pawtumble-no-such-opener"),
          notExecutable.string(), folder.getPath().string()}) {
        logLines.clear();
        eng::setUrlOpener(program);
        EXPECT_FALSE(eng::openURL("https://example.org/")) << program;
        EXPECT_TRUE(logged("cannot start")) << program;
    }
}

TEST_F(OpenUrlTest, FinishedOpenerLeavesNoZombie) {
    ASSERT_TRUE(eng::openURL("https://example.org/"));
    ASSERT_TRUE(waitForCalls(1));
    // WNOWAIT only looks: an exited child that nobody reaped would show up here forever.
    const bool reaped = nettest::waitFor(
        [] {
            // Zeroed so that si_pid reads 0 when no child has exited. A nonzero result, such as
            // having no children left at all, counts as reaped too.
            siginfo_t info{};
            const int result = waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT);
            return result != 0 || info.si_pid == 0;
        },
        5s);
    EXPECT_TRUE(reaped);
}

}  // namespace
