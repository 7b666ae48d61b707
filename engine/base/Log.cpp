/*
 * Formats log lines, sends them to stderr or an installed sink, and keeps a list of distinct
 * missing assets. log() builds the text and hands it to logLine(), which emits it under the log
 * mutex. The missing-asset list has a mutex of its own.
 */
#include "engine/base/Log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <set>

namespace eng {

namespace {
std::mutex g_logMutex;  // the HTTP worker may log
// Built on first use, so a log call during static initialisation finds a live sink. Callers hold
// g_logMutex.
LogSink& sink() {
    static LogSink s;
    return s;
}
}  // namespace

void logLine(const std::string& line) {
    std::lock_guard lock(g_logMutex);
    // The sink runs under the lock, so it must not log or swap sinks itself: std::mutex is not
    // recursive.
    if (sink()) {
        sink()(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

void log(const char* format, ...) {
    char buffer[2048];
    va_list args;
    va_start(args, format);
    // The first vsnprintf uses up args, so a second pass needs its own copy.
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // length leaves out the terminator: 2047 characters fit, 2048 take the second pass. A
    // formatting error logs an empty line.
    if (length < 0 || static_cast<size_t>(length) < sizeof buffer) {
        va_end(again);
        logLine(length < 0 ? std::string() : std::string(buffer, static_cast<size_t>(length)));
        return;
    }
    // Whole header blocks get logged ("resolveNetworkTime %s"); keep long lines whole.
    std::string line(static_cast<size_t>(length), '\0');
    std::vsnprintf(line.data(), line.size() + 1, format, again);
    va_end(again);
    logLine(line);
}

LogSink setLogSink(LogSink newSink) {
    std::lock_guard lock(g_logMutex);
    LogSink old = std::move(sink());
    sink() = std::move(newSink);
    return old;
}

namespace {
struct MissingState {
    std::mutex mutex;
    std::set<std::string> seen;
    std::vector<std::string> order;
};
MissingState& missing() {
    static MissingState state;
    return state;
}
}  // namespace

void MissingAssets::report(const std::string& kind, const std::string& name) {
    std::string key = kind + " " + name;
    {
        std::lock_guard lock(missing().mutex);
        if (!missing().seen.insert(key).second) return;
        missing().order.push_back(key);
    }
    // Logged after the lock is dropped, so a sink may query MissingAssets.
    logLine("missing: " + key);
}

size_t MissingAssets::count() {
    std::lock_guard lock(missing().mutex);
    return missing().order.size();
}

std::vector<std::string> MissingAssets::entries() {
    std::lock_guard lock(missing().mutex);
    return missing().order;
}

void MissingAssets::reset() {
    std::lock_guard lock(missing().mutex);
    missing().seen.clear();
    missing().order.clear();
}

}  // namespace eng
