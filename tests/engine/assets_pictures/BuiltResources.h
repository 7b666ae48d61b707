#pragma once

#include <filesystem>
#include <string>

namespace pictures_test {

// build/<preset>/Resources/pawtumble beside the test program, or "" before the pictures
// have been built.
inline std::string builtResources() {
    std::error_code ignored;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ignored);
    auto dir = exe.parent_path().parent_path() / "Resources" / "pawtumble";
    return std::filesystem::exists(dir / "roles" / "roles.pv.plist", ignored) ? dir.string()
                                                                              : std::string();
}

}  // namespace pictures_test
