// Launch time and memory of the game executable, headless, as a player's machine pays them:
//  - launch to the first drawn frame ("window: first frame drawn" in its log), median and
//    least of several warm runs (the data files in the page cache);
//  - peak memory (resident set) of a whole match with every frame drawn, bots on both sides,
//    per game and screen size, with the old drawing (--old-drawing) beside it.
//
//   build/default/bench/launch_memory [--runs N] [--match-frames N]
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

double now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::string gameExecutable() {
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
    return (exe.parent_path().parent_path() / "pawtumble").string();
}

struct Run {
    double firstFrameSeconds = -1;  // from fork to the first-frame line
    long peakKilobytes = 0;
    bool ok = false;
};

// Runs the game with `args`, reading its log as it comes.
Run runGame(const std::vector<std::string>& args) {
    Run run;
    const std::string writable =
        "/tmp/pawtumble-launch-" + std::to_string(::getpid()) + "-" + std::to_string(rand());
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return run;
    const double start = now();
    pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], STDERR_FILENO);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        close(pipeEnds[0]);
        std::vector<std::string> all{gameExecutable(), "--headless", "--writable-dir", writable};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(pipeEnds[1]);
    std::string log;
    char buffer[4096];
    for (;;) {
        ssize_t n = read(pipeEnds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        log.append(buffer, static_cast<size_t>(n));
        if (run.firstFrameSeconds < 0 && log.find("window: first frame drawn") != std::string::npos)
            run.firstFrameSeconds = now() - start;
    }
    close(pipeEnds[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    run.peakKilobytes = usage.ru_maxrss;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::filesystem::remove_all(writable);
    return run;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 9;
    int matchFrames = 3400;  // a whole Mole match and its end screen
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--match-frames") && i + 1 < argc) {
            matchFrames = std::max(60, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: launch_memory [--runs N] [--match-frames N]\n");
            return 2;
        }
    }
    if (!std::filesystem::exists(gameExecutable())) {
        std::fprintf(stderr, "launch_memory: %s is not built\n", gameExecutable().c_str());
        return 1;
    }
    // Launch: new and old by turns.
    std::vector<double> launch[2];
    runGame({"--frames", "1", "--render-every", "1"});  // warms the page cache
    for (int i = 0; i < runs; ++i) {
        for (int old = 0; old < 2; ++old) {
            std::vector<std::string> args{"--frames", "1", "--render-every", "1"};
            if (old) args.push_back("--old-drawing");
            Run r = runGame(args);
            if (r.ok && r.firstFrameSeconds >= 0) launch[old].push_back(r.firstFrameSeconds * 1000);
        }
    }
    if (launch[0].empty() || launch[1].empty()) {
        std::printf("launch could not be measured (no first-frame line)\n");
        return 1;
    }
    std::printf("launch to first frame, warm, %d runs: median %.1f ms, least %.1f ms (old: median "
                "%.1f ms, least %.1f ms)\n",
                runs, median(launch[0]), *std::min_element(launch[0].begin(), launch[0].end()),
                median(launch[1]), *std::min_element(launch[1].begin(), launch[1].end()));
    std::fflush(stdout);

    long most = 0;
    for (const char* size : {"640x1136", "1080x1920"}) {
        for (const char* game : {"mole", "hockey"}) {
            long peak[2] = {0, 0};
            for (int old = 0; old < 2; ++old) {
                std::vector<std::string> args{"--game", game, "--autoplay", "--seed", "3",
                                              "--size", size, "--render-every", "1",
                                              "--frames", std::to_string(matchFrames)};
                if (old) args.push_back("--old-drawing");
                Run r = runGame(args);
                peak[old] = r.ok ? r.peakKilobytes : -1;
            }
            most = std::max(most, peak[0]);
            std::printf("%-9s %-7s whole match, peak memory %.0f MB (old %.0f MB)\n", size, game,
                        peak[0] / 1024.0, peak[1] / 1024.0);
            std::fflush(stdout);
        }
    }
    std::printf("peak memory of a match, most: %.0f MB\n", most / 1024.0);
    return 0;
}
