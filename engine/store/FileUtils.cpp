#include "engine/store/FileUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/base/Log.h"

namespace eng {

FileUtils& FileUtils::instance() {
    static FileUtils files;
    return files;
}

namespace {
std::string withSlash(std::string dir) {
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}
}  // namespace

void FileUtils::setResourceRoot(const std::string& dir) {
    // Kept absolute, so every full path handed out names the same file whatever the working
    // folder, and a full path fed back in (a sheet's picture beside the sheet) is not resolved
    // against the root a second time.
    std::string root = dir;
    if (!root.empty() && !isAbsolute(root)) {
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd)) root = withSlash(cwd) + root;
    }
    root_ = withSlash(root);
}

void FileUtils::setSearchPaths(const std::vector<std::string>& entries) {
    searchPaths_.clear();
    for (const std::string& e : entries)
        searchPaths_.push_back(withSlash(e));
}

void FileUtils::addSearchPath(const std::string& entry, bool front) {
    std::string e = withSlash(entry);
    if (front) {
        searchPaths_.insert(searchPaths_.begin(), e);
    } else {
        searchPaths_.push_back(e);
    }
}

std::string FileUtils::fullPathFor(const std::string& name) const {
    if (name.empty()) return "";
    if (isAbsolute(name)) return fileExists(name) ? name : "";
    for (const std::string& entry : searchPaths_) {
        std::string candidate = isAbsolute(entry) ? entry + name : root_ + entry + name;
        if (fileExists(candidate)) return candidate;
    }
    return "";
}

std::optional<std::string> FileUtils::readAll(const std::string& name) const {
    std::string path = fullPathFor(name);
    if (path.empty()) return std::nullopt;
    return readFile(path);
}

const std::string& FileUtils::writableDir() {
    if (writable_.empty()) writable_ = withSlash(defaultWritableDir("pawtumble"));
    makeDirs(writable_);
    return writable_;
}

void FileUtils::setWritableDir(const std::string& dir) {
    writable_ = withSlash(dir);
    if (writable_.empty()) return;
    if (!makeDirs(writable_)) log("writable folder %s cannot be created", writable_.c_str());
}

std::string FileUtils::defaultWritableDir(const std::string& gameId) {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
        return withSlash(xdg) + gameId + "/";
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return withSlash(home) + ".local/share/" + gameId + "/";
    }
    return "/tmp/" + gameId + "/";
}

bool FileUtils::fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<std::string> FileUtils::readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream data;
    data << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(data).str();
}

bool FileUtils::makeDirs(const std::string& dir) {
    if (dir.empty()) return false;
    std::string partial;
    for (size_t i = 0; i < dir.size(); ++i) {
        partial += dir[i];
        if ((dir[i] == '/' || i + 1 == dir.size()) && partial.size() > 1) {
            if (::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) return false;
        }
    }
    struct stat st {};
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

bool writeAll(int fd, const std::string& data) {
    size_t written = 0;
    while (written < data.size()) {
        ssize_t n = ::write(fd, data.data() + written, data.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        written += static_cast<size_t>(n);
    }
    return true;
}

// Over the existing file, from its start, then cut to the new length: not safe against a
// crash half way, but the one way left when the folder takes no new files.
bool writeInPlace(const std::string& path, const std::string& data) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        log("cannot write %s in place either: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    bool ok = writeAll(fd, data) && ::ftruncate(fd, static_cast<off_t>(data.size())) == 0 &&
              ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (!ok) log("cannot write %s in place: %s", path.c_str(), std::strerror(errno));
    return ok;
}

}  // namespace

bool FileUtils::writeFileAtomic(const std::string& path, const std::string& data) {
    std::string temp = path + ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        const int why = errno;
        log("cannot write %s: %s", temp.c_str(), std::strerror(why));
        // A folder that refuses new files may still hold a file we may change (a read-only
        // folder around a writable file); losing the write would lose what it holds.
        if ((why == EACCES || why == EPERM) && fileExists(path)) {
            log("writing %s in place", path.c_str());
            return writeInPlace(path, data);
        }
        return false;
    }
    bool ok = writeAll(fd, data) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) {
        log("cannot write %s: %s", path.c_str(), std::strerror(errno));
        ::unlink(temp.c_str());
        return false;
    }
    // The new name lives in the folder: without this a power cut right after the rename could
    // bring back the old file, or none.
    const std::string folder = std::filesystem::path(path).parent_path().string();
    int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace eng
