#pragma once

#include <functional>
#include <string>
#include <vector>

namespace eng {

// Plain log lines, no levels: the game writes a handful ("loadingpro 2", ...).
// Lines go to stderr unless a sink is installed (tests capture them).
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logLine(const std::string& line);

using LogSink = std::function<void(const std::string&)>;
// Replaces the sink; an empty sink restores stderr. Returns the previous one.
LogSink setLogSink(LogSink sink);

// Missing data files, frames, animations, strings and sounds: every module that looks
// something up and finds nothing reports here. Each name is logged once as
// "missing: <kind> <name>"; a full tour of the game should leave the count at zero.
class MissingAssets {
public:
    static void report(const std::string& kind, const std::string& name);
    static size_t count();  // distinct kind+name pairs reported
    static std::vector<std::string> entries();  // "kind name", in order of first report
    static void reset();
};

}  // namespace eng
