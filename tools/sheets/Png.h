#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sheets {

// Straight-alpha RGBA, rows top to bottom.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    Picture() = default;
    Picture(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 0) {}

    uint8_t* at(int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
    const uint8_t* at(int x, int y) const {
        return &rgba[(static_cast<size_t>(y) * width + x) * 4];
    }
    uint8_t alphaAt(int x, int y) const { return at(x, y)[3]; }
};

// Any PNG libpng reads comes back as 8-bit RGBA. Empty with `error` set on failure.
std::optional<Picture> readPng(const std::string& path, std::string& error);

// Fixed compression settings and no time or text chunks, so equal pixels give equal bytes.
std::optional<std::string> encodePng(const Picture& picture, std::string& error);
// The same bytes, written beside the target and renamed over it.
bool writePng(const std::string& path, const Picture& picture, std::string& error);

}  // namespace sheets
