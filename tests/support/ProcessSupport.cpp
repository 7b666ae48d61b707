/*
 * Starts, watches and stops other programs for tests, using POSIX fork, exec, pipes and signals.
 * Each object that starts a child keeps its process id and gives it up through stopChild() or a
 * successful wait, so children are reaped and don't stay behind as zombies. Waits have a time
 * limit measured by secondsSince(), except in runCommand() and runUnprivileged(), which block
 * until the child is done. Failures come back as -1, an empty string or false, and no exceptions
 * are thrown for them here.
 */
#include "support/ProcessSupport.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace test {

namespace {

// The steady clock keeps the limits right even if the system time is changed during a wait.
double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The pointers borrow from `strings`, which must outlive the result and stay unchanged. The null
// at the end is how exec finds the end of the arguments.
std::vector<char*> cStrings(const std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (const std::string& s : strings)
        out.push_back(const_cast<char*>(s.c_str()));
    out.push_back(nullptr);
    return out;
}

void stopChild(pid_t pid) {
    // Needed because kill() gives such values a wider meaning: 0 addresses the caller's whole
    // process group and -1 every process it may signal.
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    // Leaves the child about two seconds (100 times 20 ms) to end by itself before it is killed
    // outright. The waitpid calls also collect its exit status.
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

}  // namespace

std::string gameExecutable() {
    // Tests live in <build>/tests/, the game in <build>/.
    std::error_code error;
    // The kernel's link to the running program, so the result doesn't depend on the working
    // directory.
    auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    auto game = self.parent_path().parent_path() / "pawtumble";
    return std::filesystem::exists(game) ? game.string() : std::string();
}

bool haveProgram(const std::string& name) {
    int status = 0;
    // `command -v` is built into the shell and exits with 0 when it finds the name; its output is
    // thrown away.
    runCommand("command -v " + name + " >/dev/null 2>&1", &status);
    return status == 0;
}

int runUnprivileged(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        constexpr uid_t kNobody = 65534;
        // The order matters: once the user id is given up, the process may no longer change its
        // groups. If a step fails the child exits with 125 instead of running the body as root. A
        // run that isn't root skips all this and keeps its own user.
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(125);
        // _exit: the child shares the parent's test state and must not report or clean it up.
        ::_exit(body());
    }
    int status = 0;
    // A signal can interrupt the wait without the child having ended, so that case tries again.
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    // An exit status keeps only the low eight bits: a body returning 256 is seen as 0, and one
    // returning -1 as 255.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::vector<std::string>& extraEnv, const std::string& logFile) {
    pid_ = ::fork();
    // The parent leaves here. A failed fork leaves pid_ at -1, so isStarted() is false; a program
    // that can't be run still counts as started and shows up as exit code 127 in wait().
    if (pid_ != 0) return;
    int out = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0) {
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::close(out);
    }
    for (const std::string& assignment : extraEnv)
        ::putenv(const_cast<char*>(assignment.c_str()));
    std::vector<char*> args = cStrings(argv);
    ::execvp(args[0], args.data());
    ::_exit(127);
}

ChildProcess::~ChildProcess() {
    terminate();
}

void ChildProcess::terminate() {
    stopChild(pid_);
    pid_ = -1;
}

int ChildProcess::wait(double seconds) {
    auto start = std::chrono::steady_clock::now();
    while (pid_ > 0 && secondsSince(start) < seconds) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            // A death by signal is reported the way shells do it, as 128 plus the signal number:
            // SIGKILL, 9, gives 137. Clearing pid_ first keeps a later terminate() from signalling
            // an id that the system may have given to another process.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    terminate();
    return -1;
}

VirtualDisplay::VirtualDisplay() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
        ::close(fds[0]);
        int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, 1);
        ::dup2(quiet, 2);
        // The pipe's write end stays open across exec, so the server can be told its number as
        // text.
        std::string fd = std::to_string(fds[1]);
        // -displayfd: the server picks a free display and writes its number to us.
        std::vector<std::string> argv = {"Xvfb", "-displayfd",   fd,          "-screen",
                                         "0",    "1280x1400x24", "-nolisten", "tcp"};
        std::vector<char*> args = cStrings(argv);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    pollfd wait{fds[0], POLLIN, 0};
    auto start = std::chrono::steady_clock::now();
    // With the parent's copy of the write end closed, a server that exits early makes read return
    // 0 and ends the loop at once. The 100 ms polls keep the ten-second limit checked while
    // nothing arrives.
    while (secondsSince(start) < 10 && number.find('\n') == std::string::npos) {
        if (::poll(&wait, 1, 100) > 0) {
            char buffer[32];
            ssize_t n = ::read(fds[0], buffer, sizeof buffer);
            if (n <= 0) break;
            number.append(buffer, static_cast<size_t>(n));
        }
    }
    ::close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' '))
        number.pop_back();
    // "99\n" becomes ":99". Without a number display_ stays empty, and isUp() reports that.
    if (!number.empty()) display_ = ":" + number;
}

VirtualDisplay::~VirtualDisplay() {
    stopChild(pid_);
}

// Only standard output is captured. The status is the command's exit code, or -1 when the pipe
// couldn't be opened or the shell didn't exit normally.
std::string runCommand(const std::string& command, int* status) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        if (status) *status = -1;
        return out;
    }
    char buffer[256];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    int result = ::pclose(pipe);
    if (status) *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

// A file that can't be opened reads as empty text, which lets waitForLine() start polling before
// the file exists.
std::string readText(const std::string& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool waitForLine(const std::string& file, const std::string& text, double seconds) {
    auto start = std::chrono::steady_clock::now();
    while (secondsSince(start) < seconds) {
        // Reads the whole file again on every round, so a text that was written in several pieces
        // is still found.
        if (readText(file).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

}  // namespace test
