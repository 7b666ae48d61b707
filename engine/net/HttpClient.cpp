#include "engine/net/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <mutex>
#include <system_error>
#include <thread>
#include <type_traits>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/SystemLibrary.h"
#include "engine/time/Scheduler.h"

namespace eng {

namespace {

// Header blocks are small; this only stops a server that streams headers forever.
constexpr size_t kMaxHeaderBytes = 64 * 1024;
// The worker sleeps this long at most when nothing happens; new work and shutdown wake it.
constexpr int kIdleWaitMs = 1000;
constexpr const char* kAllowedProtocols = "http,https";
constexpr const char* kCurlLibrary = "libcurl.so.4";
constexpr const char* kUnavailableText = "HTTP is unavailable";

bool startsWithNoCase(const std::string& text, const std::string& prefix) {
    if (text.size() < prefix.size()) return false;
    return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == static_cast<unsigned char>(b);
    });
}

bool hasHttpScheme(const std::string& url) {
    return startsWithNoCase(url, "http://") || startsWithNoCase(url, "https://");
}

std::string bodyLimitText(size_t limit) {
    return "response body larger than " + std::to_string(limit) + " bytes";
}

// libcurl is opened by the first request's worker, not at launch: with what it brings in
// (TLS, Kerberos, LDAP, SSH and more) it was a good part of the dynamic loader's work before
// the first frame, and on the main thread it would stall the frame that asks (about 15 ms).
// The game goes online only for the network time.
struct CurlLibrary {
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&::curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&::curl_multi_info_read) multi_info_read = nullptr;
    decltype(&::curl_multi_init) multi_init = nullptr;
    decltype(&::curl_multi_perform) multi_perform = nullptr;
    decltype(&::curl_multi_poll) multi_poll = nullptr;
    decltype(&::curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&::curl_multi_wakeup) multi_wakeup = nullptr;
};

const CurlLibrary* curlLibrary() {
    static const CurlLibrary* opened = []() -> const CurlLibrary* {
        static eng::SystemLibrary file(kCurlLibrary, "http", "no request can be made");
        static CurlLibrary library;
        file.bind(library.easy_cleanup, "curl_easy_cleanup");
        file.bind(library.easy_getinfo, "curl_easy_getinfo");
        file.bind(library.easy_init, "curl_easy_init");
        file.bind(library.easy_setopt, "curl_easy_setopt");
        file.bind(library.easy_strerror, "curl_easy_strerror");
        file.bind(library.global_init, "curl_global_init");
        file.bind(library.multi_add_handle, "curl_multi_add_handle");
        file.bind(library.multi_cleanup, "curl_multi_cleanup");
        file.bind(library.multi_info_read, "curl_multi_info_read");
        file.bind(library.multi_init, "curl_multi_init");
        file.bind(library.multi_perform, "curl_multi_perform");
        file.bind(library.multi_poll, "curl_multi_poll");
        file.bind(library.multi_remove_handle, "curl_multi_remove_handle");
        file.bind(library.multi_wakeup, "curl_multi_wakeup");
        return file.complete() ? &library : nullptr;
    }();
    return opened;
}

const CurlLibrary& curl() {
    return *curlLibrary();
}

bool initCurlOnce() {
    static const bool ready = [] {
        if (!curlLibrary()) return false;
        const CURLcode code = curl().global_init(CURL_GLOBAL_DEFAULT);
        if (code != CURLE_OK) eng::log("http: libcurl init failed: %s", curl().easy_strerror(code));
        return code == CURLE_OK;
    }();
    return ready;
}

}  // namespace

namespace detail {

struct HttpRequest {
    // Fixed at creation; the worker reads these.
    std::string url;
    std::chrono::milliseconds timeout{};
    size_t maxBodyBytes = 0;
    std::string caBundle;
    std::atomic<bool> cancelled{false};
    // Main thread only.
    HttpCallback callback;
    bool delivered = false;
};

// Owns the curl multi handle and the thread that drives it. One thread serves every
// request of a client; curl_multi_wakeup lets new work, cancels and shutdown interrupt
// its wait at once.
class HttpWorker : public std::enable_shared_from_this<HttpWorker> {
public:
    explicit HttpWorker(Scheduler& scheduler);
    ~HttpWorker();
    HttpWorker(const HttpWorker&) = delete;
    HttpWorker& operator=(const HttpWorker&) = delete;

    void start(std::shared_ptr<HttpRequest> request);  // main thread
    void stop();                                       // main thread; joins
    void wake();                                       // any thread
    // Hands the answer to the main thread; it is dropped there if the worker has died or
    // the request was cancelled meanwhile.
    void deliver(std::shared_ptr<HttpRequest> request, HttpResponse response);
    void fail(std::shared_ptr<HttpRequest> request, const std::string& error);

private:
    struct Transfer {
        std::shared_ptr<HttpRequest> request;
        CURL* easy = nullptr;
        HttpResponse response;
        bool bodyTooLarge = false;
        bool headersTooLarge = false;
        char errorText[CURL_ERROR_SIZE] = {};
    };
    using Transfers = std::vector<std::unique_ptr<Transfer>>;

    void run();
    // Opens libcurl and makes the multi handle, on the worker: the first request would
    // otherwise hold up the frame that makes it. Without them every request fails.
    bool openTransferEngine();
    void begin(std::shared_ptr<HttpRequest> request, Transfers& transfers);
    void configure(Transfer& transfer);
    void dropCancelled(Transfers& transfers);
    void collectFinished(Transfers& transfers);
    void finish(Transfer& transfer, CURLcode result);
    void release(Transfer& transfer);

    static size_t onBody(char* data, size_t size, size_t count, void* user);
    static size_t onHeader(char* data, size_t size, size_t count, void* user);

    Scheduler& scheduler_;
    std::thread thread_;
    std::mutex mutex_;
    // Made and cleaned up by the worker; set and cleared under the mutex, as wake() reads it.
    CURLM* multi_ = nullptr;
    std::vector<std::shared_ptr<HttpRequest>> queue_;
    bool stopping_ = false;
    bool unavailable_ = false;  // libcurl or its multi handle could not be had
};

HttpWorker::HttpWorker(Scheduler& scheduler) : scheduler_(scheduler) {}

HttpWorker::~HttpWorker() {
    stop();
}

void HttpWorker::start(std::shared_ptr<HttpRequest> request) {
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread(&HttpWorker::run, this);
        } catch (const std::system_error& e) {
            eng::log("http: cannot start the worker: %s", e.what());
            fail(std::move(request), "cannot start the HTTP worker");
            return;
        }
    }
    {
        std::lock_guard lock(mutex_);
        // A worker that found no libcurl has ended; it said why once.
        if (!unavailable_) queue_.push_back(std::move(request));
    }
    if (request) {
        fail(std::move(request), kUnavailableText);
        return;
    }
    wake();
}

void HttpWorker::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake();
    if (thread_.joinable()) thread_.join();
}

void HttpWorker::wake() {
    // Before the worker has its multi handle it has not waited yet: it reads the queue first.
    std::lock_guard lock(mutex_);
    if (multi_) curl().multi_wakeup(multi_);
}

void HttpWorker::deliver(std::shared_ptr<HttpRequest> request, HttpResponse response) {
    std::weak_ptr<HttpWorker> owner = weak_from_this();
    scheduler_.runOnMainThread(
        [owner, request = std::move(request), response = std::move(response)] {
            if (owner.expired() || request->cancelled) return;
            // Moved out first: the callback may destroy its own handle.
            HttpCallback callback = std::move(request->callback);
            request->callback = nullptr;
            request->delivered = true;
            if (callback) callback(response);
        });
}

void HttpWorker::fail(std::shared_ptr<HttpRequest> request, const std::string& error) {
    HttpResponse response;
    response.error = error;
    deliver(std::move(request), std::move(response));
}

bool HttpWorker::openTransferEngine() {
    CURLM* multi = initCurlOnce() ? curl().multi_init() : nullptr;
    if (!multi && curlLibrary()) eng::log("http: no transfer engine, every request will fail");
    std::vector<std::shared_ptr<HttpRequest>> refused;
    {
        std::lock_guard lock(mutex_);
        if (multi) {
            multi_ = multi;
            return true;
        }
        unavailable_ = true;
        refused.swap(queue_);
    }
    for (auto& request : refused)
        fail(std::move(request), kUnavailableText);
    return false;
}

void HttpWorker::run() {
    if (!openTransferEngine()) return;
    Transfers transfers;
    for (;;) {
        std::vector<std::shared_ptr<HttpRequest>> fresh;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) break;
            fresh.swap(queue_);
        }
        for (auto& request : fresh)
            begin(std::move(request), transfers);
        dropCancelled(transfers);
        int running = 0;
        curl().multi_perform(multi_, &running);
        collectFinished(transfers);
        curl().multi_poll(multi_, nullptr, 0, kIdleWaitMs, nullptr);
    }
    for (auto& transfer : transfers)
        release(*transfer);
    CURLM* multi = nullptr;
    {
        std::lock_guard lock(mutex_);
        std::swap(multi, multi_);
    }
    if (multi) curl().multi_cleanup(multi);
}

void HttpWorker::begin(std::shared_ptr<HttpRequest> request, Transfers& transfers) {
    if (request->cancelled) return;
    auto transfer = std::make_unique<Transfer>();
    transfer->easy = curl().easy_init();
    if (!transfer->easy) {
        fail(std::move(request), "cannot create a transfer");
        return;
    }
    transfer->request = std::move(request);
    configure(*transfer);
    if (curl().multi_add_handle(multi_, transfer->easy) != CURLM_OK) {
        curl().easy_cleanup(transfer->easy);
        fail(std::move(transfer->request), "cannot start the transfer");
        return;
    }
    transfers.push_back(std::move(transfer));
}

void HttpWorker::configure(Transfer& transfer) {
    CURL* easy = transfer.easy;
    const HttpRequest& request = *transfer.request;
    curl().easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl().easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    curl().easy_setopt(easy, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
    curl().easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
    curl().easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl().easy_setopt(easy, CURLOPT_MAXREDIRS, HttpClient::kMaxRedirects);
    // These are libcurl's defaults; spelled out because they must never change.
    curl().easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl().easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.caBundle.empty())
        curl().easy_setopt(easy, CURLOPT_CAINFO, request.caBundle.c_str());

    const long timeoutMs = static_cast<long>(request.timeout.count());
    curl().easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl().easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    // Signals and threads do not mix; the threaded resolver keeps DNS interruptible.
    curl().easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // A transfer dropped while its name is still resolving leaves the resolver thread to
    // finish alone instead of holding up shutdown until DNS gives up.
    curl().easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
    // Refuse early when the server announces the size; onBody catches the rest.
    if (request.maxBodyBytes > 0) {
        curl().easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                           static_cast<curl_off_t>(request.maxBodyBytes));
    }

    curl().easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpWorker::onBody);
    curl().easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    curl().easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpWorker::onHeader);
    curl().easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    curl().easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.errorText);
    curl().easy_setopt(easy, CURLOPT_PRIVATE, &transfer);
    curl().easy_setopt(easy, CURLOPT_USERAGENT, "pawtumble");
}

size_t HttpWorker::onBody(char* data, size_t size, size_t count, void* user) {
    Transfer& transfer = *static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    if (transfer.response.body.size() + bytes > transfer.request->maxBodyBytes) {
        transfer.bodyTooLarge = true;
        return 0;  // anything but `bytes` aborts the transfer
    }
    transfer.response.body.append(data, bytes);
    return bytes;
}

size_t HttpWorker::onHeader(char* data, size_t size, size_t count, void* user) {
    Transfer& transfer = *static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    std::string& headers = transfer.response.headers;
    // A status line opens a new reply (after a redirect or a 1xx): keep the last one only.
    if (bytes >= 5 && std::equal(data, data + 5, "HTTP/")) headers.clear();
    if (headers.size() + bytes > kMaxHeaderBytes) {
        transfer.headersTooLarge = true;
        return 0;
    }
    headers.append(data, bytes);
    return bytes;
}

void HttpWorker::dropCancelled(Transfers& transfers) {
    std::erase_if(transfers, [this](const std::unique_ptr<Transfer>& transfer) {
        if (!transfer->request->cancelled) return false;
        release(*transfer);
        return true;
    });
}

void HttpWorker::collectFinished(Transfers& transfers) {
    int left = 0;
    while (CURLMsg* message = curl().multi_info_read(multi_, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        const CURLcode result = message->data.result;  // `message` dies with the handle
        char* privateData = nullptr;
        curl().easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &privateData);
        Transfer* done = static_cast<Transfer*>(static_cast<void*>(privateData));
        finish(*done, result);
        release(*done);
        std::erase_if(transfers, [done](const auto& transfer) { return transfer.get() == done; });
    }
}

void HttpWorker::finish(Transfer& transfer, CURLcode result) {
    HttpResponse& response = transfer.response;
    curl().easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &response.statusCode);
    if (result == CURLE_OK) {
        response.succeeded = true;
    } else {
        response.body.clear();
        if (transfer.bodyTooLarge || result == CURLE_FILESIZE_EXCEEDED) {
            response.error = bodyLimitText(transfer.request->maxBodyBytes);
            eng::log("http: %s: %s", transfer.request->url.c_str(), response.error.c_str());
        } else if (transfer.headersTooLarge) {
            response.error = "response headers too large";
        } else if (transfer.errorText[0] != '\0') {
            response.error = transfer.errorText;
        } else {
            response.error = curl().easy_strerror(result);
        }
    }
    deliver(std::move(transfer.request), std::move(response));
}

void HttpWorker::release(Transfer& transfer) {
    curl().multi_remove_handle(multi_, transfer.easy);
    curl().easy_cleanup(transfer.easy);
    transfer.easy = nullptr;
}

}  // namespace detail

RequestHandle::RequestHandle(std::shared_ptr<detail::HttpRequest> request,
                             std::weak_ptr<detail::HttpWorker> worker)
    : request_(std::move(request)), worker_(std::move(worker)) {}

RequestHandle::~RequestHandle() {
    cancel();
}

RequestHandle::RequestHandle(RequestHandle&& other) noexcept
    : request_(std::move(other.request_)), worker_(std::move(other.worker_)) {}

RequestHandle& RequestHandle::operator=(RequestHandle&& other) noexcept {
    if (this != &other) {
        cancel();
        request_ = std::move(other.request_);
        worker_ = std::move(other.worker_);
    }
    return *this;
}

void RequestHandle::cancel() {
    if (!request_) return;
    request_->cancelled = true;
    request_->callback = nullptr;  // released here, on the main thread
    if (auto worker = worker_.lock()) worker->wake();
    request_.reset();
    worker_.reset();
}

bool RequestHandle::isPending() const {
    return request_ && !request_->cancelled && !request_->delivered && !worker_.expired();
}

HttpClient::HttpClient(Scheduler& scheduler)
    : worker_(std::make_shared<detail::HttpWorker>(scheduler)) {}

HttpClient::~HttpClient() {
    worker_->stop();
}

void HttpClient::setTimeout(std::chrono::milliseconds timeout) {
    // libcurl reads 0 as "no limit".
    timeout_ = std::max(timeout, std::chrono::milliseconds{1});
}

void HttpClient::setMaxBodyBytes(size_t bytes) {
    maxBodyBytes_ = bytes;
}

RequestHandle HttpClient::get(const std::string& url, HttpCallback onAnswer) {
    auto request = std::make_shared<detail::HttpRequest>();
    request->url = url;
    request->timeout = timeout_;
    request->maxBodyBytes = maxBodyBytes_;
    request->caBundle = caBundle_;
    request->callback = std::move(onAnswer);
    RequestHandle handle(request, worker_);

    if (hasHttpScheme(url)) {
        worker_->start(std::move(request));
    } else {
        eng::log("http: refused \"%s\": only http and https are fetched", url.c_str());
        worker_->fail(std::move(request), "only http and https addresses are fetched");
    }
    return handle;
}

}  // namespace eng
