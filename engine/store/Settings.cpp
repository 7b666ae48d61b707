/*
 * Keeps typed values in a map in memory and converts them to and from tab-separated text. Lookups,
 * changes and removals first go through ensureLoaded(), so whichever comes first loads the file;
 * splitLines() and parseLine() decode it, dropping bad lines one at a time. Changes only raise
 * dirty_, and flush() encodes the whole map and replaces the file. The encoding and decoding
 * helpers mirror each other, so a change to one side needs its match on the other.
 */
#include "engine/store/Settings.h"

#include <charconv>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/base/Log.h"
#include "engine/store/FileUtils.h"

namespace eng {

// File format, one entry per line:  <tag> TAB <key> TAB <value>
// Tags: b (true/false), i (decimal int), f (float), s (text). Backslash, tab, newline and
// carriage return in keys and texts are written as \\, \t, \n and \r, so every line stays one
// line and splits cleanly. Lines starting with '#' and empty lines are ignored.

namespace {

using Value = std::variant<bool, int, float, std::string>;

constexpr std::string_view kHeader = "# pawtumble settings: type<TAB>key<TAB>value\n";

std::string escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Reverses escape(). An unknown escape or a lone backslash at the end makes the whole text
// invalid, so parseLine() rejects the line instead of keeping a half-decoded value.
std::optional<std::string> unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size()) return std::nullopt;
        switch (text[i]) {
            case '\\':
                out += '\\';
                break;
            case 't':
                out += '\t';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            default:
                return std::nullopt;
        }
    }
    return out;
}

template <class Number>
std::optional<Number> parseNumber(std::string_view text) {
    Number value{};
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    // from_chars() stops at the first character it cannot use, so the stop check is what rejects
    // "12x"; "99999999999" read as an int fails through the error code.
    if (error != std::errc() || stop != end || text.empty()) return std::nullopt;
    return value;
}

std::optional<Value> parseValue(char tag, std::string_view text) {
    switch (tag) {
        case 'b':
            if (text == "true") return Value(true);
            if (text == "false") return Value(false);
            return std::nullopt;
        case 'i':
            if (auto number = parseNumber<int>(text)) return Value(*number);
            return std::nullopt;
        case 'f':
            if (auto number = parseNumber<float>(text)) return Value(*number);
            return std::nullopt;
        case 's':
            if (auto decoded = unescape(text)) return Value(std::move(*decoded));
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

struct Entry {
    std::string key;
    Value value;
};

// "<tag> TAB <key> TAB <value>"; nullopt for anything else.
std::optional<Entry> parseLine(std::string_view line) {
    if (line.size() < 2 || line[1] != '\t') return std::nullopt;
    // The tag is one character, so the key starts at index 2. In an entry with tag i, key lives
    // and value 3, keyEnd is 7 and the value starts at 8.
    const size_t keyEnd = line.find('\t', 2);
    if (keyEnd == std::string_view::npos) return std::nullopt;
    std::optional<std::string> key = unescape(line.substr(2, keyEnd - 2));
    std::optional<Value> value = parseValue(line[0], line.substr(keyEnd + 1));
    if (!key || !value) return std::nullopt;
    return Entry{std::move(*key), std::move(*value)};
}

// The returned views point into data, so the caller must keep that buffer alive and unchanged
// while using them. A newline at the very end adds no empty last line.
std::vector<std::string_view> splitLines(std::string_view data) {
    std::vector<std::string_view> lines;
    while (!data.empty()) {
        size_t end = data.find('\n');
        std::string_view line = data.substr(0, end);
        // Accepts CRLF line ends. A carriage return that belongs to a text is not lost here,
        // because escape() stored it as a backslash and an r.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        data.remove_prefix(end + 1);
    }
    return lines;
}

// Without a precision, to_chars() gives the shortest text that from_chars() reads back as the same
// float, and it ignores the locale, so no decimal comma can appear.
std::string formatFloat(float value) {
    char buffer[32];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : "0";
}

// The letters follow the order of the alternatives in Value; a type added or moved there must be
// matched here and in the cases of formatValue().
char tagOf(const Value& value) {
    static constexpr char kTags[] = {'b', 'i', 'f', 's'};
    return kTags[value.index()];
}

std::string formatValue(const Value& value) {
    switch (value.index()) {
        case 0:
            return std::get<bool>(value) ? "true" : "false";
        case 1:
            return std::to_string(std::get<int>(value));
        case 2:
            return formatFloat(std::get<float>(value));
        default:
            return escape(std::get<std::string>(value));
    }
}

}  // namespace

Settings& Settings::getInstance() {
    static Settings settings;
    return settings;
}

void Settings::ensureLoaded() {
    if (!loaded_) reload();
}

void Settings::reload() {
    values_.clear();
    dirty_ = false;
    // Set before the read, so a missing or unreadable file counts as loaded and is not tried again
    // on every access.
    loaded_ = true;
    // Remembered for flush(), which writes to the file chosen here even if the writable folder
    // changes later.
    path_ = FileUtils::instance().writableDir() + kFileName;
    if (!FileUtils::fileExists(path_)) return;  // first run

    std::optional<std::string> data = FileUtils::readFile(path_);
    if (!data) {
        log("settings: cannot read %s, using defaults", path_.c_str());
        return;
    }
    int damaged = 0;
    for (std::string_view line : splitLines(*data)) {
        if (line.empty() || line.front() == '#') continue;
        if (std::optional<Entry> entry = parseLine(line)) {
            // When a key appears twice, the later line wins.
            values_[std::move(entry->key)] = std::move(entry->value);
        } else {
            // Damage does not raise dirty_, so the line stays on disk until a real change makes
            // flush() rewrite the file from the map.
            ++damaged;
        }
    }
    if (damaged > 0) {
        log("settings: %d damaged line(s) in %s ignored, their keys use defaults", damaged,
            path_.c_str());
    }
}

void Settings::resetForTests() {
    values_.clear();
    path_.clear();
    loaded_ = false;
    dirty_ = false;
}

template <class T>
T Settings::get(const std::string& key, const T& defaultValue) {
    ensureLoaded();
    auto found = values_.find(key);
    if (found == values_.end()) return defaultValue;
    // Nothing is converted: get_if() gives null for another type, so an int 1 read as a float
    // yields the default.
    const T* value = std::get_if<T>(&found->second);
    return value ? *value : defaultValue;
}

bool Settings::getBool(const std::string& key, bool defaultValue) {
    return get<bool>(key, defaultValue);
}
int Settings::getInt(const std::string& key, int defaultValue) {
    return get<int>(key, defaultValue);
}
float Settings::getFloat(const std::string& key, float defaultValue) {
    return get<float>(key, defaultValue);
}
std::string Settings::getString(const std::string& key, const std::string& defaultValue) {
    return get<std::string>(key, defaultValue);
}

void Settings::set(const std::string& key, Value value) {
    ensureLoaded();
    auto found = values_.find(key);
    // The comparison covers type as well as value: replacing int 1 with true is a change, while
    // storing an equal value again causes no disk write.
    if (found != values_.end() && found->second == value) return;
    values_[key] = std::move(value);
    dirty_ = true;
}

void Settings::setBool(const std::string& key, bool value) {
    set(key, value);
}
void Settings::setInt(const std::string& key, int value) {
    set(key, value);
}
void Settings::setFloat(const std::string& key, float value) {
    set(key, value);
}
void Settings::setString(const std::string& key, const std::string& value) {
    set(key, value);
}

bool Settings::has(const std::string& key) {
    ensureLoaded();
    return values_.count(key) != 0;
}

void Settings::remove(const std::string& key) {
    ensureLoaded();
    if (values_.erase(key) != 0) dirty_ = true;
}

bool Settings::flush() {
    if (!loaded_ || !dirty_) return true;
    std::string data(kHeader);
    for (const auto& [key, value] : values_) {
        data += tagOf(value);
        data += '\t';
        data += escape(key);
        data += '\t';
        data += formatValue(value);
        data += '\n';
    }
    if (!FileUtils::writeFileAtomic(path_, data)) return false;
    dirty_ = false;
    return true;
}

}  // namespace eng
