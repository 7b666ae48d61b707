#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "persistence/tTimeSeperatePara.h"

namespace eng {
struct HttpResponse;
}

namespace services {

// The clock the lucky wheel trusts: the "Date" header of a well-known web page, asked for over
// HTTPS with the engine's HTTP client (peer verified) and never waited on for more than
// kTimeout. Global::netReq_time sends the request and Global::netOn_time reads the answer with
// the parsing below, which takes whatever a server (or something pretending to be one) sends:
// HTTP/2's lower-case names, other headers that mention "GMT" or "Date", lines cut short,
// numbers out of range. Anything that is not a plain date and time gives nothing.
class NetworkTime {
public:
    static constexpr std::chrono::milliseconds kTimeout{15000};
    // Longest Date line written to the log.
    static constexpr size_t kLoggedLineLength = 120;

    // The page asked for; the build's https address until set. Plain http is taken only when
    // set here (the command line's --time-url, for tests against a local server).
    static void setServerUrl(const std::string& url);
    static std::string getServerUrl();
    // Tests shorten the wait; the game keeps kTimeout.
    static void setTimeout(std::chrono::milliseconds timeout);

    // One GET of the page; `onAnswer` runs once on the main thread, failures included.
    static void request(std::function<void(const eng::HttpResponse&)> onAnswer);
    static size_t getPendingCount();
    // Stops every request (no answer comes) and lets the client go; the next request makes a
    // new one. Before the director goes.
    static void shutdown();

    // The value of the first header line named "Date" in any case ("date: ..." over HTTP/2),
    // without the blanks round it. Other names that hold "date" ("X-Date", "Update") do not
    // count, nor do folded continuation lines.
    static std::optional<std::string> findDateHeader(const std::string& headers);
    // "Tue, 07 Jul 2026 09:05:03 GMT" gives " 07 Jul 2026 09:05:03 ": what lies between the
    // first comma and the "GMT" after it.
    static std::optional<std::string> dateBody(const std::string& dateValue);
    // "07 Jul 2026 09:05:03" as its fields. Day, year, hour, minute and second must be plain
    // numbers in range (a leap second counts as 59); an unknown month name reads as January.
    static std::optional<tTimeSeperatePara> parseDateText(const std::string& text);
    // "YYYY-MM-DD hh:mm:ss".
    static std::string formatTime(const tTimeSeperatePara& time);
};

}  // namespace services
