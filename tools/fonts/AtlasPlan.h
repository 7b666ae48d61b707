// The text file that describes one digit atlas: which font, how big, how it is painted, and
// the cell grid the game's atlas labels expect.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fonts {

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

struct AtlasPlan {
    std::string package;   // the Debian package that installs the font
    std::string fontPath;  // absolute
    int faceIndex = 0;
    float pixelSize = 0;  // pixels per em
    float squeeze = 1;    // horizontal scale of the glyphs, before the outline
    int cellWidth = 0, cellHeight = 0;
    std::string characters;  // consecutive codes, in cell order
    int columns = 0;         // cells per row; 0 = every cell in one row
    int margin = 2;          // transparent pixels kept inside every cell edge

    Rgba fillTop{255, 255, 255, 255}, fillBottom{255, 255, 255, 255};
    Rgba shadeColor{0, 0, 0, 0};  // lower rim of the fill, the one shadow tone
    float shadeDepth = 0;
    Rgba outlineColor{0, 0, 0, 255};
    float outlineWidth = 0;
    Rgba shadowColor{0, 0, 0, 0};
    float shadowDx = 0, shadowDy = 0;  // y down
    int shadowBlur = 0;

    char getFirstCharacter() const { return characters.empty() ? '\0' : characters.front(); }
    int getCellCount() const { return static_cast<int>(characters.size()); }
    int getColumns() const;
    int getRows() const;
    int getPictureWidth() const { return getColumns() * cellWidth; }
    int getPictureHeight() const { return getRows() * cellHeight; }
};

struct PlanResult {
    std::optional<AtlasPlan> plan;
    std::vector<std::string> errors;  // "line N: ..." where a line is at fault
};

// Lines are "key = value"; a line whose first non-blank character is "#" is a comment
// (colours are written "#rrggbb", so "#" inside a value is not one).
PlanResult parseAtlasPlan(const std::string& text);
PlanResult readAtlasPlan(const std::string& path);

}  // namespace fonts
