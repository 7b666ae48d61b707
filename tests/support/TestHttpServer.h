#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace test {

// A tiny HTTP server on 127.0.0.1 (a free port) for tests of the network clock. Each
// connection's request is read up to its blank line; then the server sends exactly the bytes
// it was given (status line, headers, body: bad ones too), or, when told to keep silent,
// nothing at all, holding the connection open until the server stops.
class TestHttpServer {
public:
    TestHttpServer();
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    bool isUp() const { return port_ > 0; }
    int port() const { return port_; }
    std::string url() const;  // "http://127.0.0.1:PORT/"

    // The answer to every request from now on.
    void setAnswer(const std::string& bytes);
    // A complete 200 answer with these header lines (each without its line end).
    void setHeaders(const std::vector<std::string>& lines);
    // An answer with just this Date header.
    void setDate(const std::string& date);
    void setSilent(bool silent);
    int getRequestCount() const { return requests_; }

    // A port on 127.0.0.1 that nothing listens on (bound, then closed).
    static int closedPort();

private:
    void serve();
    void answer(int connection);

    int listener_ = -1;
    int wakeRead_ = -1, wakeWrite_ = -1;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::string answer_;
    bool silent_ = false;
    std::vector<int> held_;
    std::atomic<int> requests_{0};
};

}  // namespace test
