#pragma once

#include <map>
#include <string>
#include <variant>

namespace eng {

// The player's settings: sound switches, saved menu pages, counters, tunables.
//
// Typed values under text keys, each read with a default for when it is absent. The store is
// read from "settings.txt" in the writable folder on first use. Setters change the values in
// memory at once but do not write: the game calls flush() after writes that matter. Settings
// may lose the last change on a crash; progress lives in its own file and is written at once.
//
// A key holds one type at a time. Reading it as another type gives the default; setting it
// with another type replaces it.
//
// Main thread only.
class Settings {
public:
    static Settings& getInstance();

    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    bool getBool(const std::string& key, bool defaultValue = false);
    int getInt(const std::string& key, int defaultValue = 0);
    float getFloat(const std::string& key, float defaultValue = 0.0f);
    std::string getString(const std::string& key, const std::string& defaultValue = "");

    void setBool(const std::string& key, bool value);
    void setInt(const std::string& key, int value);
    void setFloat(const std::string& key, float value);
    void setString(const std::string& key, const std::string& value);

    bool has(const std::string& key);
    void remove(const std::string& key);

    // Writes the file (replacing it atomically) when something changed since the last write.
    // On failure the changes stay pending and the next flush tries again.
    bool flush();

    // Drops what is in memory, unflushed changes included, and reads the file again from the
    // current writable folder.
    void reload();
    // Drops what is in memory without reading; the next use reads from whatever the writable
    // folder is then. Tests call it when they switch folders.
    void resetForTests();

    // The file the store was read from ("" before the first use).
    const std::string& getFilePath() const { return path_; }
    static constexpr const char* kFileName = "settings.txt";

private:
    using Value = std::variant<bool, int, float, std::string>;

    Settings() = default;

    void ensureLoaded();
    void set(const std::string& key, Value value);
    template <class T>
    T get(const std::string& key, const T& defaultValue);

    std::map<std::string, Value> values_;
    std::string path_;
    bool loaded_ = false;
    bool dirty_ = false;
};

}  // namespace eng
