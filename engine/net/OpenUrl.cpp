#include "engine/net/OpenUrl.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/base/Log.h"

extern char** environ;

namespace eng {

namespace {

constexpr size_t kMaxUrlLength = 8192;

struct OpenerSettings {
    std::mutex mutex;
    std::string program = "xdg-open";
    std::string storeScheme = "market";
};

OpenerSettings& settings() {
    static OpenerSettings s;
    return s;
}

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool isSchemeName(const std::string& text) {
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) return false;
    return std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '+' || c == '-' || c == '.';
    });
}

// Schemes that read local files or run script in the browser; never a store link.
bool isLocalScheme(const std::string& scheme) {
    const std::string name = lowered(scheme);
    return name == "file" || name == "javascript" || name == "data" || name == "vbscript";
}

bool isControl(unsigned char c) {
    return c < 0x20 || c == 0x7f;
}

// The address as it may appear in a log line: one line, nothing a terminal would act on.
std::string printable(std::string text) {
    if (text.size() > 200) text = text.substr(0, 200) + "...";
    std::replace_if(
        text.begin(), text.end(), [](char c) { return isControl(static_cast<unsigned char>(c)); },
        '?');
    return text;
}

// Why the address may not be opened; empty when it may.
std::string refusalReason(const std::string& url, const std::string& storeScheme) {
    if (url.empty()) return "empty address";
    if (url.size() > kMaxUrlLength) return "address too long";
    if (std::any_of(url.begin(), url.end(),
                    [](char c) { return isControl(static_cast<unsigned char>(c)); })) {
        return "control character in the address";
    }
    const size_t separator = url.find("://");
    if (separator == std::string::npos) return "no scheme";
    const std::string scheme = lowered(url.substr(0, separator));
    if (!isSchemeName(scheme)) return "no scheme";  // this also catches a leading '-'
    if (scheme != "http" && scheme != "https" && scheme != lowered(storeScheme)) {
        return "scheme not allowed";
    }
    if (url.size() == separator + 3) return "nothing after the scheme";
    return {};
}

// The opener usually exits at once (it hands over to a running browser) but may linger;
// a detached waiter reaps it whenever it ends, so no zombie is left and the game never waits.
void reapWhenDone(pid_t pid) {
    try {
        std::thread([pid] {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error& e) {
        eng::log("openURL: cannot wait for the opener (%s)", e.what());
    }
}

bool spawnOpener(const std::string& program, const std::string& url) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The opener gets no terminal input and none of the game's files or sockets.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t noSignals;
    sigemptyset(&noSignals);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    sigset_t defaultSignals;
    sigemptyset(&defaultSignals);
    sigaddset(&defaultSignals, SIGPIPE);
    sigaddset(&defaultSignals, SIGCHLD);
    posix_spawnattr_setsigdefault(&attributes, &defaultSignals);
    // Its own session: a Ctrl-C meant for the game does not reach the browser.
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);

    std::string programArg = program;
    std::string urlArg = url;
    std::vector<char*> argv{programArg.data(), urlArg.data(), nullptr};
    pid_t pid = 0;
    const int error =
        posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);

    if (error != 0) {
        eng::log("openURL: cannot start \"%s\": %s", printable(program).c_str(),
                 std::strerror(error));
        return false;
    }
    reapWhenDone(pid);
    return true;
}

}  // namespace

bool openURL(const std::string& url) {
    std::string program;
    std::string storeScheme;
    {
        std::lock_guard lock(settings().mutex);
        program = settings().program;
        storeScheme = settings().storeScheme;
    }
    const std::string reason = refusalReason(url, storeScheme);
    if (!reason.empty()) {
        eng::log("openURL: refused \"%s\": %s", printable(url).c_str(), reason.c_str());
        return false;
    }
    if (program.empty()) {
        eng::log("openURL: no opener program set");
        return false;
    }
    return spawnOpener(program, url);
}

void setUrlOpener(const std::string& program) {
    std::lock_guard lock(settings().mutex);
    settings().program = program;
}

std::string getUrlOpener() {
    std::lock_guard lock(settings().mutex);
    return settings().program;
}

void setStoreLinkScheme(const std::string& scheme) {
    if (!isSchemeName(scheme) || isLocalScheme(scheme)) {
        eng::log("openURL: \"%s\" cannot be the store link scheme, left unchanged",
                 printable(scheme).c_str());
        return;
    }
    std::lock_guard lock(settings().mutex);
    settings().storeScheme = scheme;
}

std::string getStoreLinkScheme() {
    std::lock_guard lock(settings().mutex);
    return settings().storeScheme;
}

}  // namespace eng
