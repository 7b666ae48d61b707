#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace eng {

class Scheduler;

// One finished GET.
//
// `succeeded` means the exchange completed, whatever the status: a 404 or a 503 is still an
// answer with its status, headers and body, because some callers only want a header (the
// network clock reads "Date", which servers send on every status). Use isStatusOk() when
// only a 2xx will do. Connection, TLS, time-out, redirect and size failures set
// `succeeded` false and fill `error`; `statusCode` and `headers` then keep whatever the
// server had sent by that point, and `body` is left empty (a cut-off body is not data).
struct HttpResponse {
    bool succeeded = false;
    long statusCode = 0;  // 0: no status line arrived
    // The final reply's header block as received, status line first, CRLF line ends kept.
    // Headers of redirects and interim (1xx) replies are not included.
    std::string headers;
    std::string body;
    std::string error;  // empty when succeeded

    bool isStatusOk() const { return statusCode >= 200 && statusCode < 300; }
};

using HttpCallback = std::function<void(const HttpResponse&)>;

namespace detail {
struct HttpRequest;
class HttpWorker;
}  // namespace detail

// Ties a request to its owner. The callback runs once, on the main thread, only while the
// handle lives and has not been cancelled; destroying the handle cancels. Keep it as a
// member of whatever the callback touches. Moving a handle moves the request with it.
// Handles belong to the main thread; they may outlive the client that made them.
class RequestHandle {
public:
    RequestHandle() = default;
    ~RequestHandle();
    RequestHandle(RequestHandle&& other) noexcept;
    RequestHandle& operator=(RequestHandle&& other) noexcept;  // cancels what it held
    RequestHandle(const RequestHandle&) = delete;
    RequestHandle& operator=(const RequestHandle&) = delete;

    // Drops the callback (it never runs) and stops the transfer if it is still going.
    void cancel();
    // True from get() until the callback has run, the request was cancelled or the client
    // that made it was destroyed.
    bool isPending() const;

private:
    friend class HttpClient;
    RequestHandle(std::shared_ptr<detail::HttpRequest> request,
                  std::weak_ptr<detail::HttpWorker> worker);

    std::shared_ptr<detail::HttpRequest> request_;
    std::weak_ptr<detail::HttpWorker> worker_;
};

// HTTP and HTTPS GET on a worker thread (libcurl), answers handed to the main thread.
//
// Certificates and host names are always verified. Only http and https addresses are
// fetched, redirects are followed at most kMaxRedirects times and only to http or https.
// The answer arrives through Scheduler::runOnMainThread, so the callback runs during a
// later Scheduler::update, never inside get(). The scheduler must outlive the client.
//
// Destroying the client stops its transfers at once (no wait for a time-out) and drops
// every answer not delivered yet: no callback runs after that. Use it from the main thread.
//
// libcurl itself is opened by the worker on the first request, so neither making a client
// nor get() waits for the dynamic loader. Where it cannot be opened, that is logged once and
// every request fails with the error "HTTP is unavailable".
class HttpClient {
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{10000};
    static constexpr size_t kDefaultMaxBodyBytes = size_t{8} << 20;
    static constexpr long kMaxRedirects = 4;

    explicit HttpClient(Scheduler& scheduler);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Settings apply to requests started afterwards.
    // Whole-request limit: connecting, TLS and transfer together.
    void setTimeout(std::chrono::milliseconds timeout);
    std::chrono::milliseconds getTimeout() const { return timeout_; }
    // A body larger than this fails the request (a hostile server cannot fill memory).
    void setMaxBodyBytes(size_t bytes);
    size_t getMaxBodyBytes() const { return maxBodyBytes_; }
    // PEM file of the certificate authorities to trust instead of the system's; empty
    // restores the system's. Verification itself cannot be turned off.
    void setCaBundle(const std::string& pemPath) { caBundle_ = pemPath; }
    const std::string& getCaBundle() const { return caBundle_; }

    [[nodiscard]] RequestHandle get(const std::string& url, HttpCallback onAnswer);

private:
    std::shared_ptr<detail::HttpWorker> worker_;
    std::chrono::milliseconds timeout_ = kDefaultTimeout;
    size_t maxBodyBytes_ = kDefaultMaxBodyBytes;
    std::string caBundle_;
};

}  // namespace eng
