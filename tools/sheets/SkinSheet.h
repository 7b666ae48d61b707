#pragma once

#include <string>
#include <vector>

#include "Skin.h"

namespace sheets {

// One line of roles/parts.txt: a part, the SVG it is drawn in (relative to the list's
// folder) or the palette value that names an extra picture, and its pivot.
struct PartSpec {
    std::string name;
    std::string source;    // empty for an extra
    std::string extraKey;  // e.g. "cloak_picture"; its value names extras/<value>.svg or "-"
    double pivotX = 0, pivotY = 0;
};

bool parsePartList(const std::string& text, std::vector<PartSpec>& parts, std::string& error);

// Where a part lies in a skin's combined picture, and the figure-space corner of its box.
struct LaidOutPart {
    std::string name;
    int x = 0, y = 0, width = 0, height = 0;
    double viewX = 0, viewY = 0;
};

struct SkinLayout {
    int width = 0, height = 0;  // of the combined picture
    std::vector<LaidOutPart> parts;
};

std::string layoutText(const SkinLayout& layout);
bool parseLayout(const std::string& text, SkinLayout& layout, std::string& error);

// Every part of one skin, restyled with its palette, side by side in one SVG, so that one
// run of the rasteriser draws a whole skin. Each part keeps its own size (its viewBox, one
// pixel a unit); its ids get the part's name in front so that parts cannot clash.
bool buildSkinSheet(const std::vector<PartSpec>& parts, const Palette& palette,
                    const std::string& css, const std::string& partsFolder, std::string& svg,
                    SkinLayout& layout, std::string& error);

// Helpers with their own uses and tests.
std::string prefixIds(const std::string& svg, const std::string& prefix);
struct SvgRoot {
    double viewX = 0, viewY = 0, viewWidth = 0, viewHeight = 0;
    std::string content;  // everything inside the root element
};
bool splitSvgRoot(const std::string& svg, SvgRoot& root, std::string& error);

}  // namespace sheets
