/*
 * Packs many frames into one sheet picture and writes the text that describes where each one lies.
 * buildAtlas sorts the frames, trims each, merges equal pieces, places them with padding and
 * records for each frame its rectangle and how much was cut away. sheetText turns those records
 * into lines, converting pixels to centre offsets in design units. halved makes a smaller copy of
 * a frame before it goes into buildAtlas, and the `half` flag it sets changes how both later steps
 * read sizes and density.
 */
#include "Atlas.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

namespace sheets {

namespace {

// Copies the piece to (x, y) and repeats its outer pixels `padding` times in every
// direction, so that filtering at the frame's edge samples its own colour.
void drawExtruded(Picture& sheet, const Picture& piece, int x, int y, int padding) {
    // With padding 2 and a piece 10 pixels wide, columns run from -2 to 11: -2 and -1 repeat
    // column 0, and 10 and 11 repeat column 9. The piece must not be empty, and the sheet needs
    // `padding` free pixels around it, which buildAtlas provides by enlarging each cell.
    for (int row = -padding; row < piece.height + padding; ++row) {
        const int sourceRow = std::clamp(row, 0, piece.height - 1);
        for (int column = -padding; column < piece.width + padding; ++column) {
            const int sourceColumn = std::clamp(column, 0, piece.width - 1);
            std::memcpy(sheet.at(x + column, y + row), piece.at(sourceColumn, sourceRow), 4);
        }
    }
}

// Only narrows the search for equal pieces; samePixels makes the decision, so a collision costs
// time and not correctness.
uint64_t hashOf(const Picture& picture) {
    uint64_t hash = 1469598103934665603ull;  // FNV-1a
    auto mix = [&hash](uint8_t byte) { hash = (hash ^ byte) * 1099511628211ull; };
    for (uint8_t byte : picture.rgba)
        mix(byte);
    // Pieces of different shape can hold the same bytes, as clear ones of 2 x 8 and 4 x 4 do; the
    // width tells them apart.
    mix(static_cast<uint8_t>(picture.width));
    mix(static_cast<uint8_t>(picture.width >> 8));
    return hash;
}

bool samePixels(const Picture& a, const Picture& b) {
    return a.width == b.width && a.height == b.height && a.rgba == b.rgba;
}

// The box grown by `margin` on every side, as far as the picture's edges.
Box grown(const Box& box, int margin, int width, int height) {
    // A box from 3 to 13 with margin 5 in a picture 100 wide becomes 0 to 18: the left side stops
    // at the edge and the right side gets its full margin.
    const int left = std::max(0, box.x - margin), top = std::max(0, box.y - margin);
    const int right = std::min(width, box.right() + margin);
    const int bottom = std::min(height, box.bottom() + margin);
    return {left, top, right - left, bottom - top};
}

// The box grown outwards to the nearest multiples of k.
Box toWholeUnits(const Box& box, int k) {
    // With k = 4, a box from 5 to 13 becomes 4 to 16. It cannot pass the picture's edge, because
    // buildAtlas has already refused sides that are not multiples of k.
    const int left = box.x / k * k, top = box.y / k * k;
    const int right = (box.right() + k - 1) / k * k, bottom = (box.bottom() + k - 1) / k * k;
    return {left, top, right - left, bottom - top};
}

// %g drops trailing zeros, so 2.0 is written as "2" and 1.5 as "1.5".
std::string formatNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

}  // namespace

Picture cutOut(const Picture& source, const Box& box) {
    Picture part(box.width, box.height);
    for (int y = 0; y < box.height; ++y) {
        std::memcpy(part.at(0, y), source.at(box.x, box.y + y), static_cast<size_t>(box.width) * 4);
    }
    return part;
}

Box opaqueBounds(const Picture& picture) {
    // Starts inside out, so the first visible pixel sets all four sides. `right` stays -1 if there
    // is none, which is how the clear picture is recognised below.
    int left = picture.width, top = picture.height, right = -1, bottom = -1;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            if (picture.alphaAt(x, y) == 0) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return {0, 0, 1, 1};
    // The sides are inclusive pixel positions, hence the + 1.
    return {left, top, right - left + 1, bottom - top + 1};
}

std::optional<Atlas> buildAtlas(const std::vector<SourceFrame>& frames, const AtlasOptions& options,
                                std::string& error) {
    std::vector<const SourceFrame*> sorted;
    for (const SourceFrame& frame : frames)
        sorted.push_back(&frame);
    // Sorting by name makes the result independent of the order the frames arrive in, and puts
    // equal names next to each other for the check below.
    std::sort(sorted.begin(), sorted.end(),
              [](const SourceFrame* a, const SourceFrame* b) { return a->name < b->name; });
    for (size_t i = 1; i < sorted.size(); ++i) {
        if (sorted[i]->name == sorted[i - 1]->name) {
            error = "two frames are named " + sorted[i]->name;
            return std::nullopt;
        }
    }

    // Equal trimmed pixels share one place in the sheet.
    std::vector<Picture> pieces;
    // A multimap, since different pieces may share a hash.
    std::multimap<uint64_t, size_t> piecesByHash;
    std::vector<std::pair<size_t, Box>> pieceAndTrim;  // per sorted frame
    for (const SourceFrame* frame : sorted) {
        // Has to come before the unit check, which a side of 0 would pass, as 0 % k is 0.
        if (frame->picture.width <= 0 || frame->picture.height <= 0) {
            error = "frame " + frame->name + " has no pixels";
            return std::nullopt;
        }
        // Half frames are cut at any pixel: a pixel is two units or less, exact either way.
        const int k = frame->half ? 1 : frame->density;
        // The k < 1 test comes first so that the remainders never divide by zero. A picture 30
        // pixels wide at density 4 is refused, as 30 % 4 is 2.
        if (k < 1 || frame->density < 1 || frame->picture.width % k != 0 ||
            frame->picture.height % k != 0) {
            error = "frame " + frame->name + " is " + std::to_string(frame->picture.width) + " x " +
                    std::to_string(frame->picture.height) + " pixels, not whole units at " +
                    std::to_string(k) + " pixels per unit";
            return std::nullopt;
        }
        const Picture& picture = frame->picture;
        // An empty prefix list means every frame gets the margin; otherwise one matching prefix is
        // enough.
        bool margined = options.clearMarginPrefixes.empty();
        for (const std::string& prefix : options.clearMarginPrefixes)
            margined = margined || frame->name.rfind(prefix, 0) == 0;
        const Box drawn =
            grown(opaqueBounds(picture), margined ? std::max(0, options.clearMargin) : 0,
                  picture.width, picture.height);
        // The margin is added before rounding to whole units, so rounding can widen it but never
        // eat into it.
        const Box trim =
            options.trim ? toWholeUnits(drawn, k) : Box{0, 0, picture.width, picture.height};
        Picture piece = cutOut(frame->picture, trim);
        const uint64_t hash = hashOf(piece);
        // The end of the list stands for "not seen yet"; it is also the index the piece gets if it
        // is added.
        size_t index = pieces.size();
        auto [first, last] = piecesByHash.equal_range(hash);
        for (auto it = first; it != last; ++it) {
            if (samePixels(pieces[it->second], piece)) index = it->second;
        }
        if (index == pieces.size()) {
            piecesByHash.emplace(hash, index);
            pieces.push_back(std::move(piece));
        }
        // The trim is kept per frame even for a shared piece, since equal pixels may have sat at
        // different spots in their originals.
        pieceAndTrim.push_back({index, trim});
    }

    std::vector<Extent> cells;
    for (const Picture& piece : pieces) {
        cells.push_back({piece.width + 2 * options.padding, piece.height + 2 * options.padding});
    }
    std::vector<Box> placed;
    // placed[i] is the spot for cells[i], and so for pieces[i]. A width of 0 means that nothing up
    // to maxSide was large enough.
    const Extent bin = packInSmallestBin(options.maxSide, cells, placed);
    if (bin.width == 0) {
        error = std::to_string(pieces.size()) + " pictures do not fit in " +
                std::to_string(options.maxSide) + " x " + std::to_string(options.maxSide);
        return std::nullopt;
    }

    Atlas atlas;
    atlas.picture = Picture(bin.width, bin.height);
    for (size_t i = 0; i < pieces.size(); ++i) {
        drawExtruded(atlas.picture, pieces[i], placed[i].x + options.padding,
                     placed[i].y + options.padding, options.padding);
    }
    for (size_t i = 0; i < sorted.size(); ++i) {
        const auto& [piece, trim] = pieceAndTrim[i];
        AtlasFrame frame;
        frame.name = sorted[i]->name;
        // Skips the padding, so a cell placed at x = 100 with padding 2 gives a rectangle starting
        // at 102. Frames that share a piece get the same rectangle.
        frame.rect = {placed[piece].x + options.padding, placed[piece].y + options.padding,
                      trim.width, trim.height};
        frame.trimLeft = trim.x;
        frame.trimTop = trim.y;
        // A half frame carries its size in design units, because its picture may include a padded
        // column or row; any other frame carries pixels here.
        frame.originalWidth = sorted[i]->half ? sorted[i]->unitsWide : sorted[i]->picture.width;
        frame.originalHeight = sorted[i]->half ? sorted[i]->unitsHigh : sorted[i]->picture.height;
        frame.density = sorted[i]->density;
        frame.half = sorted[i]->half;
        atlas.frames.push_back(frame);
    }
    return atlas;
}

SourceFrame halved(const SourceFrame& frame) {
    SourceFrame half;
    half.name = frame.name;
    half.density = frame.density;
    half.half = true;
    // Taken from the full picture before it is halved, as the rounding up below would lose an odd
    // side: 5 pixels become 3.
    half.unitsWide = frame.picture.width / std::max(1, frame.density);
    half.unitsHigh = frame.picture.height / std::max(1, frame.density);
    const Picture& from = frame.picture;
    half.picture = Picture((from.width + 1) / 2, (from.height + 1) / 2);
    for (int y = 0; y < half.picture.height; ++y) {
        for (int x = 0; x < half.picture.width; ++x) {
            // Colours are summed weighted by alpha. One opaque pixel of red 200 beside three clear
            // ones gives alpha (255 + 2) / 4 = 64 and red (200 * 255 + 127) / 255 = 200, so the
            // edge gets fainter but not darker.
            unsigned light[3] = {0, 0, 0}, alpha = 0;
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    const int sx = 2 * x + dx, sy = 2 * y + dy;
                    // A skipped pixel adds nothing, yet the alpha is still divided by 4, so it
                    // counts as clear.
                    if (sx >= from.width || sy >= from.height) continue;  // the clear padding
                    const uint8_t* p = from.at(sx, sy);
                    for (int c = 0; c < 3; ++c)
                        light[c] += p[c] * p[3];
                    alpha += p[3];
                }
            }
            uint8_t* out = half.picture.at(x, y);
            out[3] = static_cast<uint8_t>((alpha + 2) / 4);
            for (int c = 0; c < 3; ++c)
                out[c] = alpha ? static_cast<uint8_t>((light[c] + alpha / 2) / alpha) : 0;
        }
    }
    return half;
}

std::string sheetText(const Atlas& atlas, const std::string& pictureName) {
    // Merged frames have the same corner, so the set counts distinct places rather than frames.
    std::set<std::pair<int, int>> places;
    for (const AtlasFrame& frame : atlas.frames)
        places.insert({frame.rect.x, frame.rect.y});
    std::string text = "# Made by paw_sheets: " + std::to_string(atlas.frames.size()) +
                       " frames in " + std::to_string(places.size()) + " places.\n";
    text += "picture " + pictureName + "\n";
    for (const AtlasFrame& frame : atlas.frames) {
        // The offset runs from the original's centre to the trimmed part's centre, y up; it
        // and the original size are in design units.
        double offsetX = 0, offsetY = 0;
        int unitsWide = 0, unitsHigh = 0;
        std::string density;
        if (!frame.half) {
            const int k = frame.density;
            // At k = 2, a frame 100 wide with 10 cut from the left and 60 kept gives (10 - 20) / 2
            // = -5: the kept part sits 5 units left of the centre. The 2.0 preserves half pixels.
            offsetX = (frame.trimLeft - (frame.originalWidth - frame.rect.width) / 2.0) / k;
            offsetY = ((frame.originalHeight - frame.rect.height) / 2.0 - frame.trimTop) / k;
            unitsWide = frame.originalWidth / k;
            unitsHigh = frame.originalHeight / k;
            if (k != 1) density = std::to_string(k);
        } else {
            // Here the original size is already in units, so the centre of the kept part is
            // converted to units first. At density 1 perUnit is 0.5; an untrimmed 3-pixel half of
            // a 5-unit frame gives 1.5 / 0.5 - 2.5 = 0.5, which makes up for the padded column on
            // the right.
            const double perUnit = frame.density / 2.0;
            offsetX =
                (frame.trimLeft + frame.rect.width / 2.0) / perUnit - frame.originalWidth / 2.0;
            offsetY =
                frame.originalHeight / 2.0 - (frame.trimTop + frame.rect.height / 2.0) / perUnit;
            unitsWide = frame.originalWidth;
            unitsHigh = frame.originalHeight;
            // Density 2 halves to one pixel per unit, the case that is left out, just as k = 1 is
            // above.
            if (frame.density != 2) density = formatNumber(perUnit);
        }
        text += "frame " + frame.name + " " + std::to_string(frame.rect.x) + " " +
                std::to_string(frame.rect.y) + " " + std::to_string(frame.rect.width) + " " +
                std::to_string(frame.rect.height) + " 0 " + formatNumber(offsetX) + " " +
                formatNumber(offsetY) + " " + std::to_string(unitsWide) + " " +
                std::to_string(unitsHigh);
        if (!density.empty()) text += " " + density;
        text += "\n";
    }
    return text;
}

}  // namespace sheets
