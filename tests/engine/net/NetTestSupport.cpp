/*
 * Lets network tests talk to a real server and real child processes on the local machine.
 * LocalHttpServer binds a loopback port in its constructor, then one thread loops through accept,
 * read, handler and reply. Its destructor writes one byte to a pipe that both of the thread's
 * polls watch; nobody reads that byte, so it ends whichever poll comes next. The program helpers
 * share spawnQuiet and waitExitStatus: runProgram waits at once, BackgroundProgram in its
 * destructor.
 */
#include "NetTestSupport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

extern char** environ;

namespace nettest {

namespace {

// With port 0 the system picks a free port at bind time, and boundPort reads back which one it
// was.
sockaddr_in loopback(uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

sockaddr* asSockaddr(sockaddr_in& address) {
    return reinterpret_cast<sockaddr*>(&address);
}

uint16_t boundPort(int socketFd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    getsockname(socketFd, asSockaddr(address), &length);
    return ntohs(address.sin_port);
}

// send may take only part of the bytes, so the loop goes on from `sent`. MSG_NOSIGNAL turns a
// write to a closed connection into an error return; otherwise SIGPIPE would end the test process.
void sendAll(int connection, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // the client hung up; fine for tests that abort transfers
        sent += static_cast<size_t>(n);
    }
}

const char* reasonFor(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 302:
            return "Found";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

// The pointers lead into `args`, so the caller must keep that vector alive and unchanged while
// they are in use. The closing null marks the end of the list.
std::vector<char*> argvPointers(std::vector<std::string>& args) {
    std::vector<char*> pointers;
    for (std::string& arg : args)
        pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Returns the child's pid, or -1 if it could not be started. `argv` must hold at least the program
// name.
pid_t spawnQuiet(const std::vector<std::string>& argv) {
    // posix_spawnp takes writable char pointers, so they point into this copy and not into the
    // caller's const strings.
    std::vector<std::string> args = argv;
    std::vector<char*> pointers = argvPointers(args);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // posix_spawnp returns the error number itself rather than setting errno, so only zero means
    // success.
    const int error =
        posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

// Reaps the child and gives its exit code. A child ended by a signal has none and gives -1, as
// does a failing waitpid.
int waitExitStatus(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

LocalHttpServer::LocalHttpServer(Handler handler) : handler_(std::move(handler)) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(0);
    if (listener_ < 0 || bind(listener_, asSockaddr(address), sizeof address) != 0 ||
        listen(listener_, 16) != 0 || pipe2(stopPipe_, O_CLOEXEC) != 0) {
        throw std::runtime_error("local server: cannot listen on 127.0.0.1");
    }
    port_ = boundPort(listener_);
    // Started last, because serve() uses the listener and the pipe set up above.
    thread_ = std::thread([this] { serve(); });
}

LocalHttpServer::~LocalHttpServer() {
    const char stop = 's';
    (void)!write(stopPipe_[1], &stop, 1);
    // The thread polls these descriptors and appends to heldConnections_ without a lock, so
    // nothing may be closed or walked through before the join.
    thread_.join();
    for (int connection : heldConnections_)
        close(connection);
    close(listener_);
    close(stopPipe_[0]);
    close(stopPipe_[1]);
}

std::string LocalHttpServer::getUrl(const std::string& path, const std::string& scheme) const {
    return scheme + "://127.0.0.1:" + std::to_string(port_) + path;
}

void LocalHttpServer::serve() {
    for (;;) {
        pollfd watched[2] = {{listener_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (poll(watched, 2, -1) < 0 && errno != EINTR) return;
        // The stop byte is still in the pipe if it cut readRequest short; the handler then runs on
        // what had arrived, and the next round ends here.
        if (watched[1].revents != 0) return;
        if ((watched[0].revents & POLLIN) == 0) continue;
        const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        ++accepted_;
        const std::optional<std::string> answer = handler_(readRequest(connection));
        if (!answer) {
            heldConnections_.push_back(connection);
            continue;
        }
        sendAll(connection, *answer);
        // Held connections never get here, so accepted_ can run ahead of answered_. A client that
        // hung up during sendAll is still counted.
        ++answered_;
        shutdown(connection, SHUT_WR);
        close(connection);
    }
}

// Reads up to the blank line that ends the request head. A client that sends something
// else (a TLS hello) gets whatever arrived once it goes quiet.
std::string LocalHttpServer::readRequest(int connection) {
    std::string request;
    char buffer[4096];
    // A silent client gets 20 waits of 100 ms, about two seconds. Once some bytes are in, one
    // quiet wait ends the read.
    for (int quietRounds = 0; quietRounds < 20;) {
        pollfd watched[2] = {{connection, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        const int ready = poll(watched, 2, 100);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
            if (!request.empty() || ++quietRounds >= 20) break;
            continue;
        }
        if (watched[1].revents != 0) break;
        const ssize_t n = recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, static_cast<size_t>(n));
        // Searching everything read so far finds a blank line even when it is split over two
        // reads.
        if (request.find("\r\n\r\n") != std::string::npos) break;
    }
    return request;
}

// `extraHeaders` lands right before the blank line, so each header in it must bring its own CR LF.
std::string LocalHttpServer::reply(int status, const std::string& body,
                                   const std::string& extraHeaders) {
    return "HTTP/1.1 " + std::to_string(status) + " " + reasonFor(status) + "\r\n" + kDateHeader +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n" +
           extraHeaders + "\r\n" + body;
}

// For "GET /a HTTP/1.1" the spaces are at 3 and 6, so two characters from position 4 are taken:
// "/a".
std::string LocalHttpServer::requestPath(const std::string& request) {
    const size_t start = request.find(' ');
    if (start == std::string::npos) return {};
    const size_t end = request.find(' ', start + 1);
    if (end == std::string::npos) return {};
    return request.substr(start + 1, end - start - 1);
}

uint16_t unusedPort() {
    const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(0);
    bind(probe, asSockaddr(address), sizeof address);
    const uint16_t port = boundPort(probe);
    close(probe);
    return port;
}

// The condition is tested before the clock, so one that already holds succeeds even with a limit
// of zero.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pawnet-XXXXXX").string();
    // mkdtemp creates the folder and writes its final name over the six X's, so `pattern` holds
    // the real path afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ignored);
}

int runProgram(const std::vector<std::string>& argv) {
    const pid_t pid = spawnQuiet(argv);
    return pid > 0 ? waitExitStatus(pid) : -1;
}

bool isProgramAvailable(const std::string& name) {
    // The name is passed as $0 of the script, so the shell looks it up as data and does not parse
    // it as code.
    return runProgram({"sh", "-c", "command -v \"$0\"", name}) == 0;
}

BackgroundProgram::BackgroundProgram(const std::vector<std::string>& argv)
    : pid_(spawnQuiet(argv)) {}

BackgroundProgram::~BackgroundProgram() {
    // After a failed spawn pid_ is -1, and kill with -1 would signal every process the user may
    // reach.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitExitStatus(pid_);
}

bool isAcceptingConnections(uint16_t port) {
    const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(port);
    const bool accepted = connect(probe, asSockaddr(address), sizeof address) == 0;
    close(probe);
    return accepted;
}

}  // namespace nettest
