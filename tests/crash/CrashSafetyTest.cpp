// Crash safety of saved progress: the progress writer saves in a loop and is killed with
// SIGKILL at random moments; after every kill the file opens as this device's progress and
// holds every value the writer reported saved before it died.
//
//   paw_crash_safety [--long] [--kills N] [--seed S]
//
// A few dozen kills by default (the test suite), a thousand with --long. Exit status 0 when
// nothing was lost.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "CrashSafety.h"
#include "engine/base/Log.h"
#include "engine/store/FileUtils.h"
#include "persistence/ValueSystem.h"
#include "services/DeviceInfo.h"

namespace fs = std::filesystem;

namespace {

struct Writer {
    pid_t pid = -1;
    int out = -1;  // its stdout
    std::string said;
};

Writer start(const std::string& program, const std::string& folder) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return {};
    Writer writer;
    writer.pid = ::fork();
    if (writer.pid == 0) {
        ::dup2(pipeEnds[1], 1);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        ::execl(program.c_str(), program.c_str(), folder.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    writer.out = pipeEnds[0];
    return writer;
}

// Reads what is there (waiting up to `ms`); false at the end of the output.
bool readSome(Writer& writer, int ms) {
    pollfd p{writer.out, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return true;
    char buffer[4096];
    const ssize_t n = ::read(writer.out, buffer, sizeof buffer);
    if (n <= 0) return false;
    writer.said.append(buffer, static_cast<size_t>(n));
    return true;
}

// The number after the last whole line that starts with `word`, or -1.
long lastNumber(const std::string& said, const std::string& word) {
    long number = -1;
    size_t at = 0;
    while (at < said.size()) {
        const size_t end = said.find('\n', at);
        if (end == std::string::npos) break;  // a line cut by the kill was not said
        if (said.compare(at, word.size() + 1, word + " ") == 0)
            number = std::atol(said.c_str() + at + word.size() + 1);
        at = end + 1;
    }
    return number;
}

}  // namespace

int main(int argc, char** argv) {
    int kills = 40;
    unsigned seed = std::random_device{}();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--long") {
            kills = 1000;
        } else if (arg == "--kills" && i + 1 < argc) {
            kills = std::atoi(argv[++i]);
        } else if (arg == "--seed" && i + 1 < argc) {
            seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        } else {
            std::fprintf(stderr, "usage: paw_crash_safety [--long] [--kills N] [--seed S]\n");
            return 2;
        }
    }
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    const std::string program = (self.parent_path() / "paw_progress_writer").string();
    std::string folder = (fs::temp_directory_path() / "pawtumble-crash-XXXXXX").string();
    if (!::mkdtemp(folder.data())) return 1;
    eng::FileUtils::writeFileAtomic(folder + "/machine-id", "crash-test-machine");

    // This process reads the file as the game would on its next start.
    std::vector<std::string> logged;
    eng::setLogSink([&logged](const std::string& line) { logged.push_back(line); });
    eng::FileUtils::instance().setWritableDir(folder);
    services::DeviceInfo::setMachineIdFiles({folder + "/machine-id"});
    ValueSystem& store = *ValueSystem::GetInstance();
    const std::string dropped = folder + "/" + ValueSystem::kFileName + ValueSystem::kDroppedSuffix;

    std::mt19937 random(seed);
    std::uniform_int_distribution<int> wait(0, 20000);  // microseconds after it is ready
    long saved = -1;                                    // the credits last reported saved
    int failures = 0;
    for (int kill = 0; kill < kills && failures < 5; ++kill) {
        Writer writer = start(program, folder);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (lastNumber(writer.said, "ready") < 0 && std::chrono::steady_clock::now() < deadline)
            if (!readSome(writer, 100)) break;
        const long ready = lastNumber(writer.said, "ready");
        std::this_thread::sleep_for(std::chrono::microseconds(wait(random)));
        ::kill(writer.pid, SIGKILL);
        int status = 0;
        ::waitpid(writer.pid, &status, 0);
        while (readSome(writer, 0)) {
        }
        ::close(writer.out);

        auto fail = [&](const std::string& why) {
            std::fprintf(stderr, "crash safety: kill %d (seed %u): %s\n", kill, seed, why.c_str());
            for (const std::string& line : logged)
                std::fprintf(stderr, "  log: %s\n", line.c_str());
            ++failures;
        };
        if (ready < 0) {
            fail("the writer never got ready; it said: " + writer.said);
            continue;
        }
        if (saved >= 0 && ready < saved) {
            fail("the writer started from " + std::to_string(ready) + " after " +
                 std::to_string(saved) + " was saved");
        }
        saved = std::max({saved, ready, lastNumber(writer.said, "saved")});

        logged.clear();
        store.clearData();
        store.rollOverTime.clear();
        store.read();
        const long credits = store.getSecureData(ValueSystem::kCredits);
        // The write after the last report may have finished before the kill, too.
        if (credits != saved && credits != saved + 1)
            fail("credits " + std::to_string(credits) + " where " + std::to_string(saved) +
                 " was saved");
        if (!crash::holdsTheFixedValues(store)) fail("a value saved at the start is lost");
        if (fs::exists(dropped, error)) fail("the progress file was dropped");
        saved = std::max(saved, credits);
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    if (failures > 0) return 1;
    std::printf("crash safety: %d kills, nothing lost (last credits %ld, seed %u)\n", kills, saved,
                seed);
    return 0;
}
