#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Helpers for the network tests: a local HTTP server, temporary folders and child programs.
namespace nettest {

// A tiny HTTP/1.1 server on 127.0.0.1 (port chosen by the system). One thread takes one
// connection at a time; a handler picks the reply from the raw request.
class LocalHttpServer {
public:
    // The bytes to send back (the connection is closed afterwards), or nullopt to hold the
    // connection open without a word until the server stops.
    using Handler = std::function<std::optional<std::string>(const std::string& request)>;

    explicit LocalHttpServer(Handler handler);
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    uint16_t getPort() const { return port_; }
    std::string getUrl(const std::string& path, const std::string& scheme = "http") const;
    int getAcceptedCount() const { return accepted_; }
    int getAnsweredCount() const { return answered_; }

    // A complete reply with a Date header, a Content-Length and "Connection: close".
    static std::string reply(int status, const std::string& body,
                             const std::string& extraHeaders = "");
    static constexpr const char* kDateHeader = "Date: Tue, 07 Jul 2026 09:05:03 GMT";
    // "/path" of the request line, empty if there is none.
    static std::string requestPath(const std::string& request);

private:
    void serve();
    std::string readRequest(int connection);

    Handler handler_;
    int listener_ = -1;
    int stopPipe_[2] = {-1, -1};
    uint16_t port_ = 0;
    std::vector<int> heldConnections_;
    std::atomic<int> accepted_{0};
    std::atomic<int> answered_{0};
    std::thread thread_;
};

// A port on 127.0.0.1 that nothing listens on (bound, then released).
uint16_t unusedPort();

// Polls `condition` every few milliseconds until it holds or `limit` has passed.
bool waitFor(const std::function<bool()>& condition,
             std::chrono::milliseconds limit = std::chrono::seconds(10));

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& getPath() const { return path_; }

private:
    std::filesystem::path path_;
};

// Runs a program (looked up on PATH) with its output discarded and waits for it.
// Returns its exit status, or -1 when it could not be started.
int runProgram(const std::vector<std::string>& argv);
bool isProgramAvailable(const std::string& name);

// A program started in the background and killed (then reaped) when this goes.
class BackgroundProgram {
public:
    explicit BackgroundProgram(const std::vector<std::string>& argv);
    ~BackgroundProgram();
    BackgroundProgram(const BackgroundProgram&) = delete;
    BackgroundProgram& operator=(const BackgroundProgram&) = delete;
    bool isRunning() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

// True once something accepts TCP connections on 127.0.0.1:port.
bool isAcceptingConnections(uint16_t port);

}  // namespace nettest
