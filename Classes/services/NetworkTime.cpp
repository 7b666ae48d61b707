/*
 * Fetches a web page for its Date header and turns that header into a time the game can use.
 * Global::netReq_time starts the request, netOn_time picks the header out of the answer, and
 * resolveNetworkTimeStr parses it and posts the formatted result as a notification. A failure at a
 * step along the way ends the chain without a post, so listeners hear only of times that parsed.
 * The address, timeout, client and request handles live in one static state; shutdown drops the
 * client and handles but leaves the address and timeout as set.
 */
#include "services/NetworkTime.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/BuildSettings.h"
#include "core/Global.h"
#include "core/NotificationNames.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/net/HttpClient.h"
#include "engine/notify/NotificationCenter.h"
#include "engine/notify/TextObject.h"

namespace services {

namespace {

// Starts with the build's address and the standard timeout; the client stays null until the first
// request needs it.
struct TimeRequests {
    std::string url = build::kTimeUrl;
    std::chrono::milliseconds timeout = NetworkTime::kTimeout;
    std::unique_ptr<eng::HttpClient> client;
    std::vector<eng::RequestHandle> handles;
};

TimeRequests& requests() {
    static TimeRequests state;
    return state;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string stripBlanks(const std::string& text) {
    size_t first = 0, last = text.size();
    while (first < last && isBlank(text[first]))
        ++first;
    while (last > first && isBlank(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

// Only the text is lowered, so the word passed in must already be in lower case.
bool equalsNoCase(const std::string& text, const char* word) {
    const size_t length = std::char_traits<char>::length(word);
    if (text.size() != length) return false;
    for (size_t i = 0; i < length; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != word[i]) return false;
    return true;
}

// A plain decimal number of at most `digits` digits within low..high.
std::optional<int> number(const std::string& text, size_t digits, int low, int high) {
    // The limit on digits is checked before any arithmetic, so a long run of digits cannot
    // overflow the int. Signs, blanks and points are refused by the loop, and leading zeros are
    // fine: "07" gives 7.
    if (text.empty() || text.size() > digits) return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < low || value > high) return std::nullopt;
    return value;
}

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> pieces;
    std::string piece;
    for (char c : text) {
        if (isBlank(c)) {
            // Runs of blanks leave no empty pieces, so " 07  Jul " gives just "07" and "Jul". The
            // clear after the move puts the string back into a known state before it is filled
            // again.
            if (!piece.empty()) pieces.push_back(std::move(piece));
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.empty()) pieces.push_back(std::move(piece));
    return pieces;
}

// Takes the month as 1 to 12, as it indexes the table with month - 1. By the century rule 2000 has
// a 29 February and 1900 has none.
int daysIn(int month, int year) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// The match is exact, case included, so "jul" is treated as unknown and gives 1.
int monthOf(const std::string& name) {
    static constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int i = 0; i < 12; ++i)
        if (name == kMonths[i]) return i + 1;
    return 1;
}

}  // namespace

void NetworkTime::setServerUrl(const std::string& url) {
    requests().url = url;
}

std::string NetworkTime::getServerUrl() {
    return requests().url;
}

void NetworkTime::setTimeout(std::chrono::milliseconds timeout) {
    requests().timeout = timeout;
}

void NetworkTime::request(std::function<void(const eng::HttpResponse&)> onAnswer) {
    TimeRequests& state = requests();
    // Without a director there is no scheduler to build the client on, so nothing is sent and
    // onAnswer is not called.
    if (!eng::Director::exists()) return;
    if (!state.client)
        state.client =
            std::make_unique<eng::HttpClient>(eng::Director::getInstance()->getScheduler());
    // Set again for each request, so a timeout changed after the client was made still applies to
    // the next one.
    state.client->setTimeout(state.timeout);
    // Finished handles are swept out here, which keeps the list from growing over a long run.
    std::erase_if(state.handles, [](const eng::RequestHandle& h) { return !h.isPending(); });
    state.handles.push_back(state.client->get(state.url, std::move(onAnswer)));
}

size_t NetworkTime::getPendingCount() {
    const std::vector<eng::RequestHandle>& handles = requests().handles;
    return static_cast<size_t>(
        std::count_if(handles.begin(), handles.end(), [](const auto& h) { return h.isPending(); }));
}

void NetworkTime::shutdown() {
    TimeRequests& state = requests();
    // Handles go before the client that issued them. The next request finds a null client and
    // builds another on the director of that moment.
    state.handles.clear();
    state.client.reset();
}

std::optional<std::string> NetworkTime::findDateHeader(const std::string& headers) {
    size_t start = 0;
    while (start < headers.size()) {
        size_t end = headers.find('\n', start);
        if (end == std::string::npos) end = headers.size();
        std::string line = headers.substr(start, end - start);
        // Steps past the line break before any of the skips below, so each continue still moves
        // on. A last line without a break puts start beyond the size, which ends the loop.
        start = end + 1;
        // Header lines end in CR LF; the search above cut at the LF and the CR is taken off here.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || isBlank(line[0])) continue;  // a folded continuation
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;  // the status line
        // The whole name before the first colon is compared, and the value keeps its later colons,
        // which the clock part needs.
        if (equalsNoCase(stripBlanks(line.substr(0, colon)), "date"))
            return stripBlanks(line.substr(colon + 1));
    }
    return std::nullopt;
}

std::optional<std::string> NetworkTime::dateBody(const std::string& dateValue) {
    const size_t comma = dateValue.find(',');
    if (comma == std::string::npos) return std::nullopt;
    // Searched from behind the comma, so the subtraction below cannot go under zero. With the
    // comma at 3 and "GMT" at 26, the result is the 22 characters from position 4.
    const size_t gmt = dateValue.find("GMT", comma + 1);
    if (gmt == std::string::npos) return std::nullopt;
    return dateValue.substr(comma + 1, gmt - comma - 1);
}

std::optional<tTimeSeperatePara> NetworkTime::parseDateText(const std::string& text) {
    const std::vector<std::string> pieces = words(text);
    // The order is day, month, year, clock; pieces after the fourth are ignored.
    if (pieces.size() < 4) return std::nullopt;
    std::vector<std::string> clock;
    size_t from = 0;
    // Splits the clock at its colons: "09:05:03" gives "09", "05", "03". "09:05" gives two parts
    // and fails the count below, while "09:05:" gives three, of which the empty last one is
    // refused by number().
    for (;;) {
        const size_t colon = pieces[3].find(':', from);
        clock.push_back(pieces[3].substr(from, colon == std::string::npos ? colon : colon - from));
        if (colon == std::string::npos) break;
        from = colon + 1;
    }
    if (clock.size() != 3) return std::nullopt;
    const auto year = number(pieces[2], 4, 1970, 9999);
    const auto day = number(pieces[0], 2, 1, 31);
    const auto hour = number(clock[0], 2, 0, 23);
    const auto minute = number(clock[1], 2, 0, 59);
    const auto second = number(clock[2], 2, 0, 60);
    if (!year || !day || !hour || !minute || !second) return std::nullopt;
    tTimeSeperatePara time;
    time.year = *year;
    time.month = monthOf(pieces[1]);
    time.day = *day;
    // The range check on the day let up to 31 through; this one turns down 30 Feb or 31 Apr. It
    // has to follow the month, which decides the limit.
    if (time.day > daysIn(time.month, time.year)) return std::nullopt;
    time.hour = *hour;
    time.minute = *minute;
    // A second of 60 passes the range check above for leap seconds and is stored as 59, so the
    // fields always form an ordinary clock time.
    time.second = std::min(*second, 59);
    return time;
}

std::string NetworkTime::formatTime(const tTimeSeperatePara& time) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", time.year, time.month,
                  time.day, time.hour, time.minute, time.second);
    return text;
}

}  // namespace services

// --- Global ------------------------------------------------------------------------------------

void Global::netReq_time() {
    // The instance is looked up when the answer arrives, not held from the time of the request.
    services::NetworkTime::request(
        [](const eng::HttpResponse& response) { Global::GetInstance()->netOn_time(response); });
}

void Global::netOn_time(const eng::HttpResponse& response) {
    using services::NetworkTime;
    if (!response.succeeded) {
        eng::log("response failed");
        eng::log("error buffer: %s", response.error.c_str());
        return;
    }
    // Only the Date line: the rest of the header block may carry cookies.
    const std::optional<std::string> date = NetworkTime::findDateHeader(response.headers);
    if (!date) {
        eng::log("resolveNetworkTime: the answer has no Date header");
        return;
    }
    eng::log("resolveNetworkTime Date: %s",
             date->substr(0, NetworkTime::kLoggedLineLength).c_str());
    // A value without a comma, or without "GMT" after it, ends here and nothing is posted.
    if (const std::optional<std::string> body = NetworkTime::dateBody(*date))
        resolveNetworkTimeStr(*body);
}

void Global::resolveNetworkTimeStr(const std::string& text) {
    using services::NetworkTime;
    eng::log("resolveNetworkTime %s", text.substr(0, NetworkTime::kLoggedLineLength).c_str());
    const std::optional<tTimeSeperatePara> time = NetworkTime::parseDateText(text);
    if (!time) {
        eng::log("resolveNetworkTime: not a date and time");
        return;
    }
    // Listeners receive text in the fixed form of formatTime, not the server's own wording.
    eng::NotificationCenter::getInstance().post(
        notification::kNetworkTime, eng::TextObject::create(NetworkTime::formatTime(*time)));
}
