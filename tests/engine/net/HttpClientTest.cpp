/*
 * Checks the HTTP client against small local servers: what an answer holds, on which thread it
 * arrives, and when it must not arrive at all. A request runs on a worker, and its answer waits
 * until the scheduler is updated on the thread that owns the client, so the tests step frames by
 * hand until the callback has run. The returned handle controls delivery: cancelling, dropping or
 * overwriting it silences the callback. The last test reruns itself in a fresh process where
 * libcurl cannot be loaded.
 */
#include "engine/net/HttpClient.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "NetTestSupport.h"
#include "engine/base/Log.h"
#include "engine/time/Scheduler.h"

using namespace std::chrono_literals;
using nettest::LocalHttpServer;

namespace {

// Collects the answers a test's requests receive.
struct Answers {
    // Both vectors grow together, so index i in each describes the same answer.
    std::vector<eng::HttpResponse> received;
    std::vector<std::thread::id> threads;

    // The callback keeps a pointer to this object, so it must stay in place while a request can
    // still answer. The tests declare it before their handles, which are therefore destroyed
    // first.
    eng::HttpCallback collector() {
        return [this](const eng::HttpResponse& response) {
            received.push_back(response);
            threads.push_back(std::this_thread::get_id());
        };
    }
    size_t count() const { return received.size(); }
};

class HttpClientTest : public ::testing::Test {
protected:
    // Steps frames the way the game does until `done` holds; the budget only stops a test
    // that would otherwise hang.
    bool pumpUntil(const std::function<bool()>& done, int frameBudget = 1500) {
        // The update comes before the check, so at least one frame runs even if the condition
        // already holds. With the default budget the sleeps alone add up to 1500 * 5 ms, or 7.5
        // seconds, before it gives up.
        for (int frame = 0; frame < frameBudget; ++frame) {
            scheduler.update(1 / 60.f);
            if (done()) return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }
    void pumpFrames(int frames) {
        // The condition is never met, so the whole budget is spent and the false result means
        // nothing.
        pumpUntil([] { return false; }, frames);
    }
    eng::HttpResponse fetchOne(const std::string& url) {
        Answers answers;
        eng::RequestHandle handle = client.get(url, answers.collector());
        EXPECT_TRUE(pumpUntil([&] { return answers.count() > 0; })) << url;
        // A few more frames give a wrongly repeated answer the chance to show up before the count
        // is checked.
        pumpFrames(3);
        EXPECT_EQ(answers.count(), 1u) << url;
        // A missing answer has already failed the test above; the blank response just spares
        // front() an empty vector.
        return answers.received.empty() ? eng::HttpResponse{} : answers.received.front();
    }

    eng::Scheduler scheduler;  // outlives the client, as the director's does in the game
    eng::HttpClient client{scheduler};
};

LocalHttpServer::Handler answerAlways(int status, const std::string& body) {
    // Status and body are captured by value, since the server calls the handler after these
    // arguments are gone.
    return [status, body](const std::string&) { return LocalHttpServer::reply(status, body); };
}

LocalHttpServer::Handler neverAnswer() {
    // An empty optional means no reply, so the client connects and then waits until its timeout.
    return [](const std::string&) { return std::optional<std::string>(); };
}

TEST_F(HttpClientTest, AnswerArrivesOnTheMainThreadDuringALaterUpdate) {
    LocalHttpServer server(answerAlways(200, "meow"));
    Answers answers;
    eng::RequestHandle first = client.get(server.getUrl("/time"), answers.collector());
    eng::RequestHandle handle = std::move(first);  // the request moves with its handle
    EXPECT_TRUE(handle.isPending());

    // The worker is done long before anyone steps a frame; the answer still waits for one.
    ASSERT_TRUE(nettest::waitFor([&] { return server.getAnsweredCount() == 1; }));
    // The server has replied, but the worker may still be reading. The pause lets it finish, so a
    // count of zero shows the answer waiting for an update rather than still travelling.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(answers.count(), 0u);

    ASSERT_TRUE(pumpUntil([&] { return answers.count() > 0; }));
    pumpFrames(3);
    ASSERT_EQ(answers.count(), 1u);
    EXPECT_EQ(answers.threads[0], std::this_thread::get_id());
    const eng::HttpResponse& answer = answers.received[0];
    EXPECT_TRUE(answer.succeeded);
    EXPECT_TRUE(answer.isStatusOk());
    EXPECT_EQ(answer.statusCode, 200);
    EXPECT_EQ(answer.body, "meow");
    EXPECT_EQ(answer.error, "");
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test.
    EXPECT_EQ(answer.headers.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer.headers;
    EXPECT_NE(answer.headers.find(std::string(LocalHttpServer::kDateHeader) + "\r\n"),
              std::string::npos)
        << answer.headers;
    EXPECT_FALSE(handle.isPending());
}

// The clock reads the Date header of whatever comes back, so an error status is an answer.
TEST_F(HttpClientTest, ErrorStatusesAreAnswersWithHeadersAndBody) {
    for (const int status : {404, 500, 503}) {
        LocalHttpServer server(answerAlways(status, "sorry"));
        const eng::HttpResponse answer = fetchOne(server.getUrl("/"));
        EXPECT_TRUE(answer.succeeded) << status;
        EXPECT_FALSE(answer.isStatusOk()) << status;
        EXPECT_EQ(answer.statusCode, status);
        EXPECT_EQ(answer.body, "sorry");
        EXPECT_NE(answer.headers.find(LocalHttpServer::kDateHeader), std::string::npos);
    }
}

TEST_F(HttpClientTest, RefusedConnectionFailsWithErrorText) {
    const eng::HttpResponse answer =
        fetchOne("http://127.0.0.1:" + std::to_string(nettest::unusedPort()) + "/");
    EXPECT_FALSE(answer.succeeded);
    EXPECT_EQ(answer.statusCode, 0);
    EXPECT_FALSE(answer.error.empty());
    EXPECT_EQ(answer.body, "");
}

TEST_F(HttpClientTest, SilentServerTimesOut) {
    LocalHttpServer server(neverAnswer());
    // Half a second is far below the 7.5 seconds that fetchOne waits, so the timeout ends the
    // request before the frame budget does.
    client.setTimeout(500ms);
    const eng::HttpResponse answer = fetchOne(server.getUrl("/"));
    EXPECT_EQ(server.getAcceptedCount(), 1);
    EXPECT_FALSE(answer.succeeded);
    EXPECT_NE(answer.error.find("timed out"), std::string::npos) << answer.error;
}

TEST_F(HttpClientTest, OnlyHttpAndHttpsAreFetched) {
    std::vector<std::string> lines;
    eng::LogSink previous =
        eng::setLogSink([&](const std::string& line) { lines.push_back(line); });
    // The list mixes foreign schemes, text with no scheme at all, and "httpx", which a check for
    // the mere prefix "http" would let through.
    for (const std::string url :
         {"file:///etc/hostname", "ftp://127.0.0.1/", "gopher://127.0.0.1/", "", "/etc/hostname",
          "javascript:alert(1)", "httpx://127.0.0.1/"}) {
        lines.clear();
        Answers answers;
        eng::RequestHandle handle = client.get(url, answers.collector());
        // Even a request refused at once is answered from a later update, so a caller already
        // holds its handle when the callback runs.
        EXPECT_EQ(answers.count(), 0u) << "answered inside get: " << url;
        ASSERT_TRUE(pumpUntil([&] { return answers.count() > 0; })) << url;
        EXPECT_FALSE(answers.received[0].succeeded) << url;
        EXPECT_EQ(answers.received[0].body, "") << url;
        EXPECT_FALSE(answers.received[0].error.empty()) << url;
        EXPECT_EQ(lines.size(), 1u) << url;
    }
    // The sink writes to a local vector, so the previous one goes back before that vector is
    // destroyed.
    eng::setLogSink(previous);
}

TEST_F(HttpClientTest, RedirectsStayOnHttpAndAreLimited) {
    LocalHttpServer server([](const std::string& request) {
        const std::string path = LocalHttpServer::requestPath(request);
        if (path == "/hop") return LocalHttpServer::reply(302, "", "Location: /final\r\n");
        if (path == "/final") return LocalHttpServer::reply(200, "arrived");
        if (path == "/local") {
            return LocalHttpServer::reply(302, "", "Location: file:///etc/hostname\r\n");
        }
        // Every path not named above, /loop included, is sent to /loop, which gives an endless
        // chain.
        return LocalHttpServer::reply(302, "", "Location: /loop\r\n");
    });

    const eng::HttpResponse followed = fetchOne(server.getUrl("/hop"));
    EXPECT_TRUE(followed.succeeded);
    EXPECT_EQ(followed.statusCode, 200);
    EXPECT_EQ(followed.body, "arrived");
    // Only the final reply's header block is kept.
    EXPECT_EQ(followed.headers.find("Location"), std::string::npos) << followed.headers;
    EXPECT_EQ(followed.headers.rfind("HTTP/1.1 200", 0), 0u) << followed.headers;

    // The first hop is plain HTTP and only its target is a file, so this shows that the scheme
    // rule holds for redirects as well as for the address passed to get.
    const eng::HttpResponse local = fetchOne(server.getUrl("/local"));
    EXPECT_FALSE(local.succeeded);
    EXPECT_EQ(local.body, "");
    EXPECT_FALSE(local.error.empty());

    const int before = server.getAnsweredCount();
    const eng::HttpResponse loop = fetchOne(server.getUrl("/loop"));
    EXPECT_FALSE(loop.succeeded);
    EXPECT_FALSE(loop.error.empty());
    // The first request is not a redirect, hence the extra one: a limit of 5 would make 6 replies,
    // the last of which is not followed.
    EXPECT_EQ(server.getAnsweredCount() - before, eng::HttpClient::kMaxRedirects + 1);
}

TEST_F(HttpClientTest, BodyLargerThanTheLimitFails) {
    constexpr size_t kLimit = 1024;
    client.setMaxBodyBytes(kLimit);
    // The limit is inclusive: a body of exactly 1024 bytes arrives whole, while the 4096 byte one
    // fails.
    const std::string atLimit(kLimit, 'a');
    const std::string overLimit(4 * kLimit, 'b');
    // The handler reads both bodies by reference; they are declared before the server and so
    // outlive it.
    LocalHttpServer server([&](const std::string& request) {
        const std::string path = LocalHttpServer::requestPath(request);
        if (path == "/exact") return LocalHttpServer::reply(200, atLimit);
        if (path == "/announced") return LocalHttpServer::reply(200, overLimit);
        // No length: the size only shows while the body streams in.
        return "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + overLimit;
    });
    std::vector<std::string> lines;
    eng::LogSink previous =
        eng::setLogSink([&](const std::string& line) { lines.push_back(line); });

    EXPECT_EQ(fetchOne(server.getUrl("/exact")).body, atLimit);
    for (const std::string path : {"/announced", "/streamed"}) {
        const eng::HttpResponse answer = fetchOne(server.getUrl(path));
        EXPECT_FALSE(answer.succeeded) << path;
        EXPECT_EQ(answer.body, "") << path;
        EXPECT_EQ(answer.error, "response body larger than 1024 bytes") << path;
        // The status line came in before the body grew too large, so the code is kept although the
        // body is dropped.
        EXPECT_EQ(answer.statusCode, 200) << path;
    }
    eng::setLogSink(previous);
    // One line for each oversized body and none for the body at the limit.
    EXPECT_EQ(lines.size(), 2u);
}

TEST_F(HttpClientTest, HttpsToAPlainHttpPortFailsCleanly) {
    LocalHttpServer server(answerAlways(400, "not TLS"));
    const eng::HttpResponse answer = fetchOne(server.getUrl("/", "https"));
    // An accepted connection shows that the failure came while setting up TLS, not from a refused
    // port.
    EXPECT_GE(server.getAcceptedCount(), 1);
    EXPECT_FALSE(answer.succeeded);
    EXPECT_EQ(answer.statusCode, 0);
    EXPECT_EQ(answer.body, "");
    EXPECT_FALSE(answer.error.empty());
}

// The answer is dropped whether the owner lets go before the transfer ends or after the
// answer was already queued for the main thread.
TEST_F(HttpClientTest, NoCallbackOnceTheHandleIsGone) {
    LocalHttpServer server(answerAlways(200, "late"));
    int calls = 0;
    auto counter = [&calls](const eng::HttpResponse&) { ++calls; };

    // Three ways of letting go are tried: destroying the handle, cancelling it, and assigning over
    // it.
    auto gone = std::make_unique<eng::RequestHandle>(client.get(server.getUrl("/a"), counter));
    gone.reset();
    eng::RequestHandle cancelled = client.get(server.getUrl("/b"), counter);
    cancelled.cancel();
    EXPECT_FALSE(cancelled.isPending());
    eng::RequestHandle queued = client.get(server.getUrl("/c"), counter);
    ASSERT_TRUE(nettest::waitFor([&] { return server.getAnsweredCount() >= 1; }));
    std::this_thread::sleep_for(200ms);
    queued = eng::RequestHandle();  // assigning over a handle cancels what it held

    // Sixty frames leave ample room for a wrongly kept answer to be delivered.
    pumpFrames(60);
    EXPECT_EQ(calls, 0);
}

TEST_F(HttpClientTest, CallbackMayDropItsOwnHandle) {
    LocalHttpServer server(answerAlways(200, "x"));
    // The handle lives on the heap so that the callback can destroy it while its own request is
    // being delivered.
    auto handle = std::make_unique<eng::RequestHandle>();
    int calls = 0;
    *handle = client.get(server.getUrl("/"), [&](const eng::HttpResponse&) {
        ++calls;
        handle.reset();
    });
    ASSERT_TRUE(pumpUntil([&] { return calls > 0; }));
    EXPECT_EQ(handle, nullptr);
}

TEST(HttpClientLifetime, DestroyingTheClientDropsEverythingInFlight) {
    eng::Scheduler scheduler;
    LocalHttpServer silent(neverAnswer());
    LocalHttpServer answering(answerAlways(200, "queued"));
    auto client = std::make_unique<eng::HttpClient>(scheduler);
    int calls = 0;
    auto counter = [&calls](const eng::HttpResponse&) { ++calls; };

    eng::RequestHandle stuck = client->get(silent.getUrl("/"), counter);
    eng::RequestHandle answered = client->get(answering.getUrl("/"), counter);
    // Waits until one request is connected but unanswered and the other has its reply, so both
    // stages are present when the client goes.
    ASSERT_TRUE(nettest::waitFor(
        [&] { return silent.getAcceptedCount() == 1 && answering.getAnsweredCount() == 1; }));
    std::this_thread::sleep_for(200ms);

    client.reset();  // one transfer still running, one answer waiting for the main thread
    EXPECT_FALSE(stuck.isPending());
    // The scheduler outlives the client and keeps updating, which would expose an answer or an
    // update hook left behind in it.
    for (int frame = 0; frame < 30; ++frame)
        scheduler.update(1 / 60.f);
    EXPECT_EQ(calls, 0);
    stuck.cancel();  // handles outlive their client harmlessly
}

// Run in a process of its own where a file that is no library stands first on the library
// path as libcurl: the client must open libcurl on its worker (the frame that asks would
// otherwise wait for the loader), say once that it cannot, and fail every request plainly on
// the main thread. What went wrong is printed and the exit code is the number of faults.
[[noreturn]] void requestWithoutLibcurl() {
    int faults = 0;
    auto fault = [&faults](const std::string& what) {
        std::fprintf(stderr, "%s\n", what.c_str());
        ++faults;
    };
    // The log line is expected from the worker, so the sink and the final reading of the lines
    // share this lock.
    std::mutex mutex;
    std::vector<std::pair<std::thread::id, std::string>> lines;
    eng::setLogSink([&](const std::string& line) {
        std::lock_guard lock(mutex);
        lines.emplace_back(std::this_thread::get_id(), line);
    });
    const std::thread::id mainThread = std::this_thread::get_id();
    {
        // The inner block destroys the client before the sink is removed and the lines are
        // counted.
        eng::Scheduler scheduler;
        eng::HttpClient client(scheduler);
        Answers answers;
        std::vector<eng::RequestHandle> handles;
        handles.push_back(client.get("http://127.0.0.1:9/", answers.collector()));
        for (int frame = 0; frame < 500 && answers.count() < 1; ++frame) {
            scheduler.update(1 / 60.f);
            std::this_thread::sleep_for(5ms);
        }
        // Asked only once the first request has failed or run out of frames, so it meets a library
        // already known to be unusable and must add no second log line.
        handles.push_back(client.get("http://127.0.0.1:9/again", answers.collector()));
        for (int frame = 0; frame < 500 && answers.count() < 2; ++frame) {
            scheduler.update(1 / 60.f);
            std::this_thread::sleep_for(5ms);
        }
        if (answers.count() != 2) fault("answers: " + std::to_string(answers.count()));
        for (size_t i = 0; i < answers.count(); ++i) {
            if (answers.received[i].succeeded) fault("a request succeeded without libcurl");
            if (answers.received[i].error != "HTTP is unavailable")
                fault("error: " + answers.received[i].error);
            if (answers.threads[i] != mainThread) fault("answered off the main thread");
        }
    }
    eng::setLogSink(nullptr);
    std::lock_guard lock(mutex);
    if (lines.size() != 1) fault("log lines: " + std::to_string(lines.size()));
    for (const auto& [thread, line] : lines) {
        if (line.rfind("http: cannot open libcurl.so.4 (", 0) != 0) fault("line: " + line);
        if (thread == mainThread) fault("libcurl was opened on the main thread: " + line);
    }
    std::fflush(stderr);
    // Ends the process at once, without static destructors or exit handlers, so the code seen by
    // the parent is the fault count.
    std::_Exit(faults);
}

TEST(HttpClientLibrary, OpensLibcurlOnTheWorkerAndFailsEveryRequestPlainlyWithoutIt) {
    // Where the bad file lies is known to the fresh process too, as it runs this test again.
    const std::filesystem::path folder = std::filesystem::path(PAW_BUILD_DIR) / "tests/no-libcurl";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "libcurl.so.4") << "not a library\n";
    const char* previous = std::getenv("LD_LIBRARY_PATH");
    // Copied into a string because setenv may invalidate the pointer that getenv returned.
    const std::string kept = previous ? previous : "";
    // The loader reads this variable when a process starts, so it affects the fresh process and
    // not the one running now.
    setenv("LD_LIBRARY_PATH", folder.c_str(), 1);
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, libcurl not loaded
    EXPECT_EXIT(requestWithoutLibcurl(), ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
    // Unset and empty are different states, so a variable that was missing is removed again
    // instead of being set to nothing.
    if (previous) {
        setenv("LD_LIBRARY_PATH", kept.c_str(), 1);
    } else {
        unsetenv("LD_LIBRARY_PATH");
    }
}

}  // namespace
