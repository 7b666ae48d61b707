#include "FuzzSupport.h"

#include <unistd.h>

#include <filesystem>

#include "engine/base/Log.h"

namespace fuzz {

void quietLog() {
    static const bool once = [] {
        const char* wanted = std::getenv("PAWTUMBLE_FUZZ_LOG");
        if (!wanted || std::string(wanted) != "1") eng::setLogSink([](const std::string&) {});
        return true;
    }();
    (void)once;
}

const std::string& scratchFolder() {
    // Kept for the whole run: the exit handler that removes the folder needs its name after
    // the statics are gone.
    static const std::string* folder = [] {
        std::string pattern = "/tmp/pawtumble-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(scratchFolder(), ignored);
        });
        return new std::string(pattern + "/");
    }();
    return *folder;
}

const std::string& resourcesFolder() {
    static const std::string folder = [] {
        if (const char* given = std::getenv("PAWTUMBLE_FUZZ_RESOURCES")) return std::string(given);
        std::error_code error;
        auto self = std::filesystem::read_symlink("/proc/self/exe", error);
        // build/<preset>/fuzz/<target>: the data files are in build/<preset>/Resources.
        auto resources = self.parent_path().parent_path() / "Resources";
        return std::filesystem::is_directory(resources, error) ? resources.string() + "/"
                                                               : std::string();
    }();
    return folder;
}

}  // namespace fuzz
