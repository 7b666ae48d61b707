/*
 * Runs a small HTTP server on one background thread that takes connections in turn and replies
 * with bytes chosen by the test. The test's thread and the server thread share the answer and the
 * silent flag under a mutex, and the request count as an atomic. A pipe watched together with the
 * listening socket lets the destructor wake the thread and end it.
 */
#include "support/TestHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace test {

namespace {

// The longest wait for the next piece of a request, in milliseconds; a client that stalls is
// answered after that.
constexpr int kPollMs = 2000;
constexpr size_t kLongestRequest = 64 * 1024;

int listenOnLoopback(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free one, and getsockname() below finds out which. The
    // caller's `port` is written only on success.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

// One send may take only part of the bytes, so it repeats from where the last stopped.
// MSG_NOSIGNAL turns a client that has hung up into an error return; otherwise SIGPIPE would end
// the whole test program.
void sendAll(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<size_t>(n);
    }
}

}  // namespace

TestHttpServer::TestHttpServer() {
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return;
    wakeRead_ = pipeEnds[0];
    wakeWrite_ = pipeEnds[1];
    listener_ = listenOnLoopback(port_);
    if (listener_ < 0) {
        port_ = 0;
        return;
    }
    // Set before the thread starts, so even the first connection finds a complete answer.
    setDate("Tue, 07 Jul 2026 09:05:03 GMT");
    thread_ = std::thread(&TestHttpServer::serve, this);
}

TestHttpServer::~TestHttpServer() {
    if (wakeWrite_ >= 0) {
        // The value of the byte doesn't matter; its arrival ends the poll, which has no time-out
        // of its own.
        const char stop = 'x';
        [[maybe_unused]] const ssize_t n = ::write(wakeWrite_, &stop, 1);
    }
    // The thread uses all these descriptors, so they may be closed only once it has ended.
    if (thread_.joinable()) thread_.join();
    for (int fd : held_)
        ::close(fd);
    for (int fd : {listener_, wakeRead_, wakeWrite_})
        if (fd >= 0) ::close(fd);
}

std::string TestHttpServer::url() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/";
}

void TestHttpServer::setAnswer(const std::string& bytes) {
    std::lock_guard lock(mutex_);
    answer_ = bytes;
}

void TestHttpServer::setHeaders(const std::vector<std::string>& lines) {
    std::string bytes = "HTTP/1.1 200 OK\r\n";
    for (const std::string& line : lines)
        bytes += line + "\r\n";
    // The length must match the body "ok"; change both together.
    bytes += "Content-Length: 2\r\nConnection: close\r\n\r\nok";
    setAnswer(bytes);
}

void TestHttpServer::setDate(const std::string& date) {
    setHeaders({"Date: " + date, "Content-Type: text/plain"});
}

void TestHttpServer::setSilent(bool silent) {
    std::lock_guard lock(mutex_);
    silent_ = silent;
}

int TestHttpServer::closedPort() {
    int port = 0;
    const int fd = listenOnLoopback(port);
    if (fd >= 0) ::close(fd);
    return port;
}

void TestHttpServer::serve() {
    for (;;) {
        pollfd watched[2] = {{listener_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        if (::poll(watched, 2, -1) < 0) continue;
        // Checked before the listener, so a stop takes precedence over a connection that is
        // waiting at the same time.
        if (watched[1].revents) return;
        if (!(watched[0].revents & POLLIN)) continue;
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0) answer(connection);
    }
}

void TestHttpServer::answer(int connection) {
    std::string request;
    char chunk[4096];
    // Reading ends at the blank line, at the size limit, after two seconds without data, or when
    // the client closes. In each case the request is counted and handled like a complete one.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < kLongestRequest) {
        pollfd readable{connection, POLLIN, 0};
        if (::poll(&readable, 1, kPollMs) <= 0) break;
        const ssize_t n = ::recv(connection, chunk, sizeof chunk, 0);
        if (n <= 0) break;
        request.append(chunk, static_cast<size_t>(n));
    }
    // Raised before anything is sent, so a client that has its reply already finds itself counted.
    ++requests_;
    std::string bytes;
    {
        std::lock_guard lock(mutex_);
        if (silent_) {
            // Left open on purpose, so the client waits instead of seeing the connection close;
            // the destructor closes it.
            held_.push_back(connection);
            return;
        }
        // Copied under the lock and sent outside it, so a slow client doesn't block a test that is
        // setting the next answer.
        bytes = answer_;
    }
    sendAll(connection, bytes);
    ::shutdown(connection, SHUT_WR);
    ::close(connection);
}

}  // namespace test
