#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Packer.h"
#include "Png.h"

namespace sheets {

// A frame's picture as rasterised: `density` pixels per design unit (a frame the game shows
// enlarged is drawn with more), so its size in design units is the picture's over that.
struct SourceFrame {
    std::string name;
    Picture picture;
    int density = 1;
    // A copy at half the pixels (see halved): `density` over 2 pixels per unit, and its size
    // in design units given here, as the picture may have been padded to even pixels.
    bool half = false;
    int unitsWide = 0, unitsHigh = 0;
};

struct AtlasOptions {
    int padding = 2;     // pixels around every frame, filled by repeating its edge
    int maxSide = 4096;  // the sheet picture is a power of two no larger than this
    bool trim = true;    // cut fully transparent borders (the frame keeps its size)
    // Clear texels kept around what is drawn when trimming (as far as the picture reaches),
    // counted in the frame's own texels, so in the half copy's texels there. The padding
    // then repeats clear texels, and a soft edge fades out to nothing at the quad's edge
    // instead of ending on its faintest texels.
    int clearMargin = 0;
    // The frames that get the margin: those whose names start with one of these, or all.
    std::vector<std::string> clearMarginPrefixes;
};

// One frame of the sheet: where its (trimmed) pixels lie in the sheet picture and where they
// sat in the original picture (all in pixels; `density` pixels make one design unit).
struct AtlasFrame {
    std::string name;
    Box rect;
    int trimLeft = 0, trimTop = 0;
    int originalWidth = 0, originalHeight = 0;  // in design units for a half frame
    int density = 1;
    bool half = false;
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
// sheet picture. A frame drawn at k pixels per unit is trimmed to whole units (multiples of
// k pixels), so that its offset and sizes stay as round in design units as any other
// frame's. Fails when two frames share a name, when a frame's picture is not a whole
// number of design units or the frames do not fit.
std::optional<Atlas> buildAtlas(const std::vector<SourceFrame>& frames, const AtlasOptions& options,
                                std::string& error);

// The frame at half its pixels per unit: the picture padded with clear pixels to even sides
// and each 2 x 2 pixels averaged into one (by their light, so clear pixels lend no colour).
SourceFrame halved(const SourceFrame& frame);

// The frame list the engine's sprite-frame cache reads: rects in pixels, offsets and
// original sizes in design units, and the density after them where it is not 1.
std::string sheetText(const Atlas& atlas, const std::string& pictureName);

}  // namespace sheets
