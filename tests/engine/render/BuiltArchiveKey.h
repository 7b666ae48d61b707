#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/render/TextureCache.h"

namespace render_test {

// build/<preset> above the test program: the built data files and the build's settings.
inline std::filesystem::path buildFolder() {
    std::error_code ignored;
    return std::filesystem::read_symlink("/proc/self/exe", ignored).parent_path().parent_path();
}

// The archive key the build sealed its sheet pictures with (32 hex digits), or "".
inline std::string builtArchiveKeyHex() {
    std::ifstream settings(buildFolder() / "CMakeCache.txt");
    const std::string entry = "PAWTUMBLE_TEXTURE_KEY:STRING=";
    std::string line;
    while (std::getline(settings, line)) {
        if (line.rfind(entry, 0) == 0) return line.substr(entry.size());
    }
    return "";
}

// Hands that key to the texture cache as the game does; false when the build has none.
inline bool useBuiltArchiveKey() {
    const std::string hex = builtArchiveKeyHex();
    if (hex.size() != 32) return false;
    uint32_t parts[4];
    for (int i = 0; i < 4; ++i)
        parts[i] = static_cast<uint32_t>(std::strtoul(hex.substr(i * 8, 8).c_str(), nullptr, 16));
    eng::TextureCache::getInstance().setArchiveKey(parts[0], parts[1], parts[2], parts[3]);
    return true;
}

}  // namespace render_test
