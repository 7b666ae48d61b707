// Paints the cells of a digit atlas: every glyph centred in its cell, one baseline for all.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "AtlasPlan.h"

namespace fonts {

// Straight (not premultiplied) RGBA, rows from the top.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;

    Picture() = default;
    Picture(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 0) {}
    uint8_t alphaAt(int x, int y) const {
        return rgba[(static_cast<size_t>(y) * width + x) * 4 + 3];
    }
};

struct PaintResult {
    std::optional<Picture> picture;
    std::vector<std::string> errors;
};

PaintResult paintAtlas(const AtlasPlan& plan);

// A line of text in one font, dark on light, for comparing candidate fonts by eye.
PaintResult paintSample(const std::string& fontPath, int faceIndex, float pixelSize,
                        const std::u32string& text);

// The atlas twice, over a light and over a dark backdrop, with the cell edges marked: for
// looking at an atlas the way it will sit on pictures.
Picture previewAtlas(const AtlasPlan& plan, const Picture& atlas);

}  // namespace fonts
