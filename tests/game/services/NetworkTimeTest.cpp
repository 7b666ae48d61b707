/*
 * Follows the network time from a server's raw headers to the text posted as a notification. The
 * parsing tests work on strings alone: one finds the date header, the other runs its value through
 * dateBody, parseDateText and formatTime, where an empty result ends the chain. The server tests
 * send real requests to a local server and step the game until none is pending. NetworkTime keeps
 * its address and timeout statically, so the fixture sets both before a test and puts them back
 * afterwards.
 */
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "core/BuildSettings.h"
#include "core/Global.h"
#include "core/NotificationNames.h"
#include "engine/notify/NotificationCenter.h"
#include "engine/notify/TextObject.h"
#include "game/core/GameFixture.h"
#include "services/NetworkTime.h"
#include "support/TestHttpServer.h"

using services::NetworkTime;

// Reading the time out of whatever a server sends.
TEST(NetworkTimeParsing, TheDateHeaderIsFoundByItsNameInAnyCaseAndNothingElse) {
    struct Case {
        const char* what;
        std::string headers;
        std::optional<std::string> date;
    };
    // The header name must match as a whole, though in any case and with a blank before the colon;
    // the value comes back trimmed but keeps its GMT. A line that starts with a blank continues
    // the header above it, so a "Date:" there is only part of that header's value.
    const Case cases[] = {
        {"HTTP/1.1", "HTTP/1.1 200 OK\r\nDate: Tue, 07 Jul 2026 09:05:03 GMT\r\n\r\n",
         "Tue, 07 Jul 2026 09:05:03 GMT"},
        {"HTTP/2 lower case", "HTTP/2 200\r\ndate: Sat, 01 Aug 2026 00:00:00 GMT\r\n\r\n",
         "Sat, 01 Aug 2026 00:00:00 GMT"},
        {"an earlier GMT",
         "HTTP/1.1 200 OK\r\nExpires: Thu, 01 Jan 1970 00:00:00 GMT\r\n"
         "Last-Modified: Mon, 01 Jun 2026 10:00:00 GMT\r\nDATE :  Sun, 20 Dec 2026 21:28:09 GMT "
         "\r\n",
         "Sun, 20 Dec 2026 21:28:09 GMT"},
        {"names holding date",
         "HTTP/1.1 200 OK\r\nX-Date: Tue, 07 Jul 2026 09:05:03 GMT\r\n"
         "Update: 1\r\nSet-Cookie: date=Tue, 07 Jul 2026 09:05:03 GMT\r\n",
         std::nullopt},
        {"a folded line",
         "HTTP/1.1 200 OK\r\nX-Note: a\r\n Date: Tue, 07 Jul 2026 09:05:03 GMT\r\n", std::nullopt},
        {"bare line ends", "HTTP/1.1 200 OK\nDate: Tue, 07 Jul 2026 09:05:03 GMT",
         "Tue, 07 Jul 2026 09:05:03 GMT"},
        {"nothing", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(NetworkTime::findDateHeader(c.headers), c.date);
    }
}

TEST(NetworkTimeParsing, OnlyAPlainDateAndTimeGivesATime) {
    struct Case {
        const char* date;
        const char* posted;  // null: nothing
    };
    // The weekday is not checked against the date: 29 February 2028 is a Tuesday, yet the row with
    // "Mon" passes. The day is checked against month and year, so 29 February is refused in 2026.
    // A second of 60 is brought down to 59, while an hour of 24 or a minute of 60 gives nothing.
    // 9999999999 is too big for a 32-bit int and must be refused, not wrapped round.
    const Case cases[] = {
        {"Tue, 07 Jul 2026 09:05:03 GMT", "2026-07-07 09:05:03"},
        {"Sat, 01 Aug 2026 00:00:00 GMT", "2026-08-01 00:00:00"},
        {"Sun, 20 Dec 2026 21:28:09 GMT", "2026-12-20 21:28:09"},
        {"Wed, 01 Foo 2026 09:05:03 GMT", "2026-01-01 09:05:03"},  // an unknown month is January
        {"Tue, 30 Jun 2016 23:59:60 GMT", "2016-06-30 23:59:59"},  // a leap second
        {"Mon, 29 Feb 2028 12:00:00 GMT", "2028-02-29 12:00:00"},
        {"Tue, 29 Feb 2026 12:00:00 GMT", nullptr},
        {"Tue, 07 Jul 2026 24:05:03 GMT", nullptr},
        {"Tue, 07 Jul 2026 09:60:03 GMT", nullptr},
        {"Tue, 32 Jul 2026 09:05:03 GMT", nullptr},
        {"Tue, 07 Jul 99999 09:05:03 GMT", nullptr},
        {"Tue, -7 Jul 2026 09:05:03 GMT", nullptr},
        {"Tue, 07 Jul 2026 9999999999:05:03 GMT", nullptr},
        {"Tue, 07 Jul 2026 09:05 GMT", nullptr},
        {"Tue, 07 Jul 2026 09:05:03:04 GMT", nullptr},
        {"Tue, 07 Jul 2026", nullptr},  // cut short: no GMT
        {"Tue, 07 Jul", nullptr},
        {"GMT, Tue 07 Jul 2026 09:05:03", nullptr},  // GMT before the comma
        {"Tuesday 07 Jul 2026 09:05:03 GMT", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        std::optional<std::string> posted;
        // Either step may refuse the text, and posted then stays empty. Rows without GMT, for
        // instance, must not get through both.
        if (auto body = NetworkTime::dateBody(c.date))
            if (auto time = NetworkTime::parseDateText(*body))
                posted = NetworkTime::formatTime(*time);
        // The null has to be tested first, since building a std::string from a null pointer is
        // undefined.
        if (c.posted) {
            EXPECT_EQ(posted, std::optional<std::string>(c.posted));
        } else {
            EXPECT_EQ(posted, std::nullopt);
        }
    }
}

// Against a real server on 127.0.0.1, through the engine's HTTP client.
class NetworkTimeServer : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        eng::NotificationCenter::getInstance().addObserver(
            this, notification::kNetworkTime, [this](eng::Ref* object) {
                // The cast gives null for a missing object or one of another type, so only real
                // texts are gathered.
                if (auto* text = dynamic_cast<eng::TextObject*>(object))
                    posted.push_back(text->getText());
            });
        // A failure here leaves SetUp and keeps the test body from running; TearDown still runs,
        // so it has to cope with a half-finished setup.
        ASSERT_TRUE(server.isUp());
        NetworkTime::setServerUrl(server.url());
        // Short enough for the silent server's test to end well within its wait of 4 seconds.
        NetworkTime::setTimeout(std::chrono::milliseconds(1500));
    }
    // The observer goes first because it writes into this fixture. The address and timeout are
    // restored last, for the tests that follow.
    void TearDown() override {
        eng::NotificationCenter::getInstance().removeAllObservers(this);
        NetworkTime::shutdown();
        NetworkTime::setServerUrl(build::kTimeUrl);
        NetworkTime::setTimeout(NetworkTime::kTimeout);
        GameTest::TearDown();
    }
    // Asks and waits (in real time: the answer comes from another thread) until the request
    // has ended one way or the other.
    bool askAndWait(double seconds = 5) {
        Global::GetInstance()->netReq_time();
        const auto until = std::chrono::steady_clock::now() +
                           std::chrono::milliseconds(static_cast<int>(seconds * 1000));
        // The sleep gives the other thread real time to work, and step() lets the game take in
        // what has arrived. Past the deadline the result is false, so a request that never ends
        // fails the test and doesn't hang it.
        while (NetworkTime::getPendingCount() > 0) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            step();
        }
        return true;
    }

    test::TestHttpServer server;
    std::vector<std::string> posted;
};

TEST_F(NetworkTimeServer, TheAnswersDateIsPostedAndOnlyItsDateLineIsLogged) {
    // The Expires line comes before the date, so taking the first GMT in the block would post
    // 1970.
    server.setHeaders({"Set-Cookie: secret=hunter2", "Expires: Thu, 01 Jan 1970 00:00:00 GMT",
                       "date: Tue, 07 Jul 2026 09:05:03 GMT"});
    test::LogCapture log;
    ASSERT_TRUE(askAndWait());
    EXPECT_EQ(posted, std::vector<std::string>{"2026-07-07 09:05:03"});
    // The server sent the name in lower case; the log line writes it as "Date:" all the same.
    EXPECT_TRUE(log.contains("resolveNetworkTime Date: Tue, 07 Jul 2026 09:05:03 GMT"));
    EXPECT_FALSE(log.contains("hunter2")) << "the header block may carry cookies";
    EXPECT_EQ(server.getRequestCount(), 1);
}

TEST_F(NetworkTimeServer, BadAnswersPostNothing) {
    // 204800 characters in one header. The date after them is well formed, so an empty result
    // shows that the answer was given up because of its size.
    const std::string huge(200 * 1024, 'x');
    struct Case {
        const char* what;
        std::string answer;
    };
    const Case cases[] = {
        {"no date", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"},
        {"date cut short", "HTTP/1.1 200 OK\r\nDate: Tue, 07 Jul 20"},
        {"month and numbers out of range",
         "HTTP/1.1 200 OK\r\nDate: Tue, 77 Jul 2026 99:05:03 GMT\r\nContent-Length: 0\r\n\r\n"},
        {"megabytes of headers", "HTTP/1.1 200 OK\r\nX-Fill: " + huge +
                                     "\r\nDate: Tue, 07 Jul "
                                     "2026 09:05:03 GMT\r\nContent-Length: 0\r\n\r\n"},
        {"not http", "hello\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.setAnswer(c.answer);
        ASSERT_TRUE(askAndWait());
        // posted is not cleared between cases: it has to stay empty through all of them, so one
        // wrong post fails the later cases as well.
        EXPECT_TRUE(posted.empty());
    }
}

TEST_F(NetworkTimeServer, AServerThatNeverAnswersEndsInTheTimeOut) {
    server.setSilent(true);
    test::LogCapture log;
    // The wait of 4 seconds is longer than the 1.5 second timeout, so true means that the request
    // ended by itself.
    ASSERT_TRUE(askAndWait(4));
    EXPECT_TRUE(posted.empty());
    EXPECT_TRUE(log.contains("response failed"));
    EXPECT_TRUE(log.contains("error buffer:"));
}

TEST_F(NetworkTimeServer, NoServerGivesTheTwoLogLinesAndNothingElse) {
    // Nothing listens on this port, so the connection itself fails and there is no answer to read.
    NetworkTime::setServerUrl(
        "http://127.0.0.1:" + std::to_string(test::TestHttpServer::closedPort()) + "/");
    test::LogCapture log;
    ASSERT_TRUE(askAndWait());
    EXPECT_TRUE(posted.empty());
    // An assertion that stops the test, because the next lines index into the log.
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(log.lines()[0], "response failed");
    // rfind from position 0 can only match at the start, so this tests the prefix and leaves the
    // error text after it open.
    EXPECT_EQ(log.lines()[1].rfind("error buffer: ", 0), 0u);
}
