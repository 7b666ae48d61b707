#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Packer.h"
#include "Png.h"

namespace sheets {

struct SourceFrame {
    std::string name;
    Picture picture;
};

struct AtlasOptions {
    int padding = 2;     // pixels around every frame, filled by repeating its edge
    int maxSide = 4096;  // the sheet picture is a power of two no larger than this
    bool trim = true;    // cut fully transparent borders (the frame keeps its size)
};

// One frame of the sheet: where its (trimmed) pixels lie in the sheet picture and where they
// sat in the original picture.
struct AtlasFrame {
    std::string name;
    Box rect;
    int trimLeft = 0, trimTop = 0;
    int originalWidth = 0, originalHeight = 0;
};

struct Atlas {
    Picture picture;
    std::vector<AtlasFrame> frames;  // sorted by name
};

// The pixels of `box` (which lies inside the picture).
Picture cutOut(const Picture& source, const Box& box);

// The bounding box of the pixels that are not fully transparent; a 1 × 1 box at the origin
// for a wholly transparent picture (frames are never empty).
Box opaqueBounds(const Picture& picture);

// Trims, merges frames whose trimmed pixels are equal into one place, packs and draws the
// sheet picture. Fails when two frames share a name or the frames do not fit.
std::optional<Atlas> buildAtlas(const std::vector<SourceFrame>& frames, const AtlasOptions& options,
                                std::string& error);

// The frame list the engine's sprite-frame cache reads.
std::string sheetText(const Atlas& atlas, const std::string& pictureName);

}  // namespace sheets
