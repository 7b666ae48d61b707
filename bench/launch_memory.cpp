// Launch time and memory of the game executable, headless, as a player's machine pays them:
//  - launch to the first drawn frame ("window: first frame drawn" in its log), median and
//    least of several runs, warm (the game's files in the page cache, as on a second start)
//    and cold (see below);
//  - peak memory (resident set) of a whole match with every frame drawn, bots on both sides,
//    from launch through the start screen and the match to the end screen, per game and
//    screen size;
// each beside the old drawing (--old-drawing), run by turns.
//
// Cold: before each cold run the game's own files, the executable and every data file, are
// dropped from the page cache with posix_fadvise(POSIX_FADV_DONTNEED) (after fdatasync, so
// that no page is kept for being dirty), and mincore() counts the pages that stayed (pages
// some other process has mapped stay). Nothing else is dropped: the system libraries and the
// driver's shader cache are shared with every other program, and dropping the whole page
// cache would need root. So cold is "the game was just installed or rebuilt", not "the machine
// was just switched on".
//
//   build/default/bench/launch_memory [--runs N] [--sizes 640x1136,1080x1920]
//                                     [--games mole,hockey] [--skip-memory]
//                                     [--against OTHER_BUILD/pawtumble]
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kMatchFramesAtMost = 20000;  // a stuck match still ends
constexpr double kEndScreenSeconds = 3.0;  // how long the end screen runs before the run ends

double now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::filesystem::path buildFolder() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
}

// --against: another build's executable (its data folder beside it), launched in the same
// rounds as a baseline.
std::string againstExecutable;

std::string gameExecutable(bool against = false) {
    return against ? againstExecutable : (buildFolder() / "pawtumble").string();
}
std::string dataFolder(bool against = false) {
    return against ? (std::filesystem::path(againstExecutable).parent_path() / "Resources").string()
                   : (buildFolder() / "Resources").string();
}

struct Run {
    double firstFrameSeconds = -1;  // from fork to the first-frame line
    // The launch steps the game marks (--trace-launch), in seconds from fork, in order.
    std::vector<std::pair<std::string, double>> steps;
    long peakKilobytes = 0;
    bool ok = false;
};

// "launch step: <what> at <seconds>" lines, CLOCK_MONOTONIC's seconds as this process reads
// them too.
void readSteps(const std::string& log, double start,
               std::vector<std::pair<std::string, double>>& steps) {
    const std::string tag = "launch step: ";
    for (size_t at = log.find(tag); at != std::string::npos; at = log.find(tag, at + 1)) {
        const size_t end = log.find('\n', at);
        const std::string line = log.substr(at + tag.size(), end - at - tag.size());
        const size_t split = line.rfind(" at ");
        if (split == std::string::npos) continue;
        steps.emplace_back(line.substr(0, split), std::atof(line.c_str() + split + 4) - start);
    }
}

// Runs the game with `args`, reading its log as it comes. With `endAfter`, the run is ended
// (as a window closed) kEndScreenSeconds after a log line holding it.
Run runGame(const std::vector<std::string>& args, const std::string& endAfter = "",
            bool against = false) {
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
        std::vector<std::string> all{gameExecutable(against), "--headless",
                                     "--writable-dir",        writable,
                                     "--resources",           dataFolder(against)};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(pipeEnds[1]);
    fcntl(pipeEnds[0], F_SETFL, O_NONBLOCK);
    std::string log;
    char buffer[4096];
    double endAt = -1;
    bool open = true;
    while (open) {
        ssize_t n = read(pipeEnds[0], buffer, sizeof buffer);
        if (n > 0) {
            log.append(buffer, static_cast<size_t>(n));
        } else if (n == 0) {
            open = false;
        } else {
            usleep(2000);
        }
        if (run.firstFrameSeconds < 0 && log.find("window: first frame drawn") != std::string::npos)
            run.firstFrameSeconds = now() - start;
        if (!endAfter.empty() && endAt < 0 && log.find(endAfter) != std::string::npos)
            endAt = now() + kEndScreenSeconds;
        if (endAt > 0 && now() >= endAt) {
            kill(child, SIGTERM);  // SDL takes it for a closed window
            endAt = 0;
        }
    }
    close(pipeEnds[0]);
    readSteps(log, start, run.steps);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    run.peakKilobytes = usage.ru_maxrss;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
             (endAfter.empty() || log.find(endAfter) != std::string::npos);
    std::filesystem::remove_all(writable);
    return run;
}

// --- cold runs ---------------------------------------------------------------------------------

struct Eviction {
    size_t files = 0;
    size_t pages = 0;
    size_t stayed = 0;  // still in the page cache afterwards
};

size_t residentPages(int fd, size_t size) {
    if (size == 0) return 0;
    void* map = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) return 0;
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> in((size + page - 1) / page);
    size_t resident = 0;
    if (mincore(map, size, in.data()) == 0)
        for (unsigned char p : in)
            resident += p & 1;
    munmap(map, size);
    return resident;
}

void evict(const std::string& path, Eviction& total) {
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return;
    struct stat info {};
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        const size_t size = static_cast<size_t>(info.st_size);
        fdatasync(fd);
        posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        total.files += 1;
        total.pages += (size + page - 1) / page;
        total.stayed += residentPages(fd, size);
    }
    close(fd);
}

Eviction evictGameFiles(bool against) {
    Eviction total;
    evict(gameExecutable(against), total);
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(
             dataFolder(against), std::filesystem::directory_options::follow_directory_symlink,
             error))
        if (entry.is_regular_file(error)) evict(entry.path().string(), total);
    return total;
}

// --- figures -----------------------------------------------------------------------------------

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double least(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> items;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ','))
        if (!item.empty()) items.push_back(item);
    return items;
}

const std::vector<std::string> kLaunchArgs{"--frames", "1", "--render-every", "1"};

// The launch steps of several runs: each step's median time from fork, in the order of the
// first run.
struct Steps {
    std::vector<std::string> names;
    std::vector<std::vector<double>> times;
    void add(const Run& run) {
        for (const auto& [name, seconds] : run.steps) {
            auto it = std::find(names.begin(), names.end(), name);
            if (it == names.end()) {
                names.push_back(name);
                times.emplace_back();
                it = names.end() - 1;
            }
            times[static_cast<size_t>(it - names.begin())].push_back(seconds * 1000);
        }
    }
};

std::vector<std::string> withOld(std::vector<std::string> args, bool old) {
    if (old) args.push_back("--old-drawing");
    return args;
}

// The launches measured: this build new [0] and old [1], and the --against build [2].
constexpr int kNew = 0, kOld = 1, kAgainst = 2, kKinds = 3;

// Launch times in ms. Each round runs every kind warm, then every kind cold (evicting before
// each), so that what else the machine does falls on all alike. Only this build is asked to
// trace its steps: another may not know the option.
bool measureLaunch(int runs, std::vector<double> (&warm)[kKinds],
                   std::vector<double> (&cold)[kKinds], Steps (&steps)[2][2], Eviction& eviction) {
    const int kinds = againstExecutable.empty() ? 2 : 3;
    for (int i = 0; i < runs; ++i) {
        for (bool evicted : {false, true}) {
            for (int kind = 0; kind < kinds; ++kind) {
                const bool against = kind == kAgainst;
                if (evicted) {
                    Eviction made = evictGameFiles(against);
                    if (!against) eviction = made;
                }
                std::vector<std::string> args = withOld(kLaunchArgs, kind == kOld);
                if (!against) args.push_back("--trace-launch");
                Run r = runGame(args, "", against);
                if (!r.ok || r.firstFrameSeconds < 0) return false;
                (evicted ? cold : warm)[kind].push_back(r.firstFrameSeconds * 1000);
                if (!against) steps[evicted][kind].add(r);
            }
        }
    }
    return true;
}

void printLaunch(const char* kind, int runs, const std::vector<double> (&times)[kKinds],
                 const Steps (&steps)[2]) {
    std::printf(
        "launch to first frame, %s, %d runs: median %.1f ms, least %.1f ms (old: median "
        "%.1f ms, least %.1f ms)\n",
        kind, runs, median(times[kNew]), least(times[kNew]), median(times[kOld]),
        least(times[kOld]));
    if (!againstExecutable.empty())
        std::printf(
            "  against %s: median %.1f ms, least %.1f ms (%.2fx the median of this build)\n",
            againstExecutable.c_str(), median(times[kAgainst]), least(times[kAgainst]),
            median(times[kAgainst]) / median(times[kNew]));
    // Where the time goes: each step's median, in ms from the start of the process.
    for (int old = 0; old < 2; ++old) {
        std::printf("  %s steps, ms from start:", old ? "old" : "new");
        for (size_t i = 0; i < steps[old].names.size(); ++i)
            std::printf("%s %s %.1f", i ? "," : "", steps[old].names[i].c_str(),
                        median(steps[old].times[i]));
        std::printf("\n");
    }
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 9;
    bool memory = true;
    std::vector<std::string> sizes{"640x1136", "1080x1920"};
    std::vector<std::string> games{"mole", "hockey"};
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--sizes") && i + 1 < argc) {
            sizes = splitList(argv[++i]);
        } else if (!std::strcmp(argv[i], "--games") && i + 1 < argc) {
            games = splitList(argv[++i]);
        } else if (!std::strcmp(argv[i], "--skip-memory")) {
            memory = false;
        } else if (!std::strcmp(argv[i], "--against") && i + 1 < argc) {
            againstExecutable = std::filesystem::absolute(argv[++i]).string();
        } else {
            std::fprintf(stderr,
                         "usage: launch_memory [--runs N] [--sizes WxH,...] [--games a,b] "
                         "[--skip-memory] [--against OTHER_BUILD/pawtumble]\n");
            return 2;
        }
    }
    for (bool against : {false, true}) {
        if (against && againstExecutable.empty()) continue;
        if (!std::filesystem::exists(gameExecutable(against))) {
            std::fprintf(stderr, "launch_memory: %s is not built\n",
                         gameExecutable(against).c_str());
            return 1;
        }
    }

    std::vector<double> warm[kKinds], cold[kKinds];
    Steps steps[2][2];  // [cold][old]
    Eviction eviction;
    // The page cache holds the game's files from here on.
    runGame(kLaunchArgs);
    if (!againstExecutable.empty()) runGame(kLaunchArgs, "", true);
    if (!measureLaunch(runs, warm, cold, steps, eviction)) {
        std::printf("launch could not be measured (no first-frame line)\n");
        return 1;
    }
    printLaunch("warm", runs, warm, steps[0]);
    printLaunch("cold", runs, cold, steps[1]);
    std::printf(
        "  cold: the executable and %zu data files (%zu pages) evicted before each run; "
        "%zu pages stayed in the page cache\n",
        eviction.files - 1, eviction.pages, eviction.stayed);
    std::fflush(stdout);
    if (!memory) return 0;

    long most = 0;
    for (const std::string& size : sizes) {
        for (const std::string& game : games) {
            long peak[2] = {0, 0};
            for (int old = 0; old < 2; ++old) {
                const std::vector<std::string> args{"--game",
                                                    game,
                                                    "--autoplay",
                                                    "--seed",
                                                    "3",
                                                    "--size",
                                                    size,
                                                    "--frames",
                                                    std::to_string(kMatchFramesAtMost),
                                                    "--render-every",
                                                    "1"};
                Run r = runGame(withOld(args, old), "autoplay: " + game + " over");
                peak[old] = r.ok ? r.peakKilobytes : -1;
            }
            most = std::max(most, peak[0]);
            std::printf("%-9s %-7s whole match, peak memory %.0f MB (old %.0f MB)%s\n",
                        size.c_str(), game.c_str(), peak[0] / 1024.0, peak[1] / 1024.0,
                        peak[0] < 0 || peak[1] < 0 ? "  [a run did not reach the end screen]" : "");
            std::fflush(stdout);
        }
    }
    std::printf("peak memory of a match, most: %.0f MB\n", most / 1024.0);
    return 0;
}
