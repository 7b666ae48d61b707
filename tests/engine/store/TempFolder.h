#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/store/FileUtils.h"

namespace eng::testing {

// A fresh folder under /tmp, deleted with everything in it when the test ends.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pawstore-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path_ = pattern + "/";
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // With a trailing '/'.
    const std::string& path() const { return path_; }

    // Writes `data` to path()/relative, creating folders on the way.
    void write(const std::string& relative, const std::string& data) const {
        std::filesystem::path file = std::filesystem::path(path_) / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << data;
    }

private:
    std::string path_;
};

// Points the writable folder at a fresh temporary folder and puts back the previous one.
class ScopedWritableFolder {
public:
    ScopedWritableFolder() : previous_(FileUtils::instance().writableDir()) {
        FileUtils::instance().setWritableDir(folder_.path());
    }
    ~ScopedWritableFolder() { FileUtils::instance().setWritableDir(previous_); }
    ScopedWritableFolder(const ScopedWritableFolder&) = delete;
    ScopedWritableFolder& operator=(const ScopedWritableFolder&) = delete;

    const TempFolder& folder() const { return folder_; }

private:
    TempFolder folder_;
    std::string previous_;
};

}  // namespace eng::testing
