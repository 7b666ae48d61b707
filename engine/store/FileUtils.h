#pragma once

#include <optional>
#include <string>
#include <vector>

namespace eng {

// Where data files are found and where the game may write.
//
// Resource names are relative ("ingame/sprite.pv.plist"). They are looked up in each search
// path entry in order, and the first entry that has the file wins. Entries are relative to the
// resource root (or absolute). The writable folder is the one place the game writes to.
class FileUtils {
public:
    static FileUtils& instance();

    // A relative folder is taken from the working folder and kept absolute.
    void setResourceRoot(const std::string& dir);
    const std::string& resourceRoot() const { return root_; }

    void setSearchPaths(const std::vector<std::string>& entries);
    void addSearchPath(const std::string& entry, bool front = false);
    const std::vector<std::string>& searchPaths() const { return searchPaths_; }

    // Full path of the first match along the search path, or "" when nothing matches.
    // Absolute names are taken as they are. Does not report to the missing-asset counter:
    // callers that treat absence as a fault report it themselves.
    std::string fullPathFor(const std::string& name) const;
    bool exists(const std::string& name) const { return !fullPathFor(name).empty(); }

    // Whole file along the search path; nullopt when not found or unreadable.
    std::optional<std::string> readAll(const std::string& name) const;

    // The writable folder, with a trailing '/'. Created on first use.
    const std::string& writableDir();
    // An empty text forgets the folder; the next writableDir() picks the default again.
    void setWritableDir(const std::string& dir);
    bool hasWritableDir() const { return !writable_.empty(); }
    // $XDG_DATA_HOME/<gameId>/ or ~/.local/share/<gameId>/.
    static std::string defaultWritableDir(const std::string& gameId);

    // Plain path helpers (no search path).
    static bool isAbsolute(const std::string& path) { return !path.empty() && path[0] == '/'; }
    static bool fileExists(const std::string& path);
    static std::optional<std::string> readFile(const std::string& path);
    // Writes to a temporary file beside `path`, flushes it to disk, then renames it over
    // `path`, so a crash or a full disk never leaves a half-written file. When the folder
    // refuses the temporary file (no permission) but `path` exists, writes `path` in place
    // (flushed and synced) and logs it. False on failure.
    static bool writeFileAtomic(const std::string& path, const std::string& data);
    static bool makeDirs(const std::string& dir);

private:
    FileUtils() = default;

    std::string root_;
    std::vector<std::string> searchPaths_{""};
    std::string writable_;
};

}  // namespace eng
