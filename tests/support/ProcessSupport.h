#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace test {

// Small helpers for tests that run programs: the game's own executable, Xvfb, xdotool.

// The pawtumble executable of this build ("" when it was not built).
std::string gameExecutable();
// Whether a program is on PATH.
bool haveProgram(const std::string& name);

// A child process whose stdout and stderr go to a file; killed (and waited for) when the
// object goes.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
                 const std::string& logFile);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool isStarted() const { return pid_ > 0; }
    // Waits for the exit; -1 on timeout (the process is then killed).
    int wait(double seconds);
    void terminate();

private:
    pid_t pid_ = -1;
};

// An X server of our own on a free display number.
class VirtualDisplay {
public:
    VirtualDisplay();
    ~VirtualDisplay();
    bool isUp() const { return !display_.empty(); }
    const std::string& display() const { return display_; }  // ":N"

private:
    pid_t pid_ = -1;
    std::string display_;
};

// Runs `body` in a forked child that file permissions hold back (a root test run drops to
// "nobody" there), so a read-only folder refuses it as it refuses a player. Returns what
// `body` returned, or -1 when the child could not start or did not exit by itself.
int runUnprivileged(const std::function<int()>& body);

// Runs a shell command, returns its standard output (trimmed) and sets `status`.
std::string runCommand(const std::string& command, int* status = nullptr);
// Polls a file until it holds a line containing `text`; false on timeout.
bool waitForLine(const std::string& file, const std::string& text, double seconds);
std::string readText(const std::string& file);

}  // namespace test
