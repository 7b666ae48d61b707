/*
 * Checks a drawn font atlas against its grid plan and returns each mismatch as a readable line, so
 * an empty list means none was found. The picture size is compared first, because cell positions
 * are worked out from the plan. Each cell is then scanned for its ink box, which feeds the
 * emptiness, edge and centring tests, and the digits' bottoms are compared at the end.
 */
#include "AtlasCheck.h"

#include <algorithm>
#include <cstdlib>

namespace fonts {

namespace {

// Bounds count from the cell's own top left corner, not the picture's.
struct CellInk {
    int left = 0, top = 0, right = -1, bottom = -1;  // inclusive; right < left when empty
    int count = 0;
    bool touchesEdge = false;
};

// Alpha below this is the faint tail of a blurred shadow, not a glyph.
constexpr uint8_t kInk = 16;

CellInk inkOf(const Picture& picture, int left, int top, int width, int height) {
    CellInk ink;
    // Starting one past the last pixel lets the first ink pixel win the min.
    ink.left = width;
    ink.top = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t alpha = picture.alphaAt(left + x, top + y);
            bool edge = x == 0 || y == 0 || x == width - 1 || y == height - 1;
            // Tested before the kInk cut, so even alpha 1 on the border counts as touching.
            if (edge && alpha > 0) ink.touchesEdge = true;
            if (alpha < kInk) continue;
            ++ink.count;
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
        }
    return ink;
}

std::string nameOf(char c) {
    return std::string("cell '") + c + "'";
}

}  // namespace

std::vector<std::string> checkAtlas(const AtlasPlan& plan, const Picture& picture) {
    std::vector<std::string> errors;
    if (picture.width != plan.getPictureWidth() || picture.height != plan.getPictureHeight()) {
        errors.push_back("picture is " + std::to_string(picture.width) + "x" +
                         std::to_string(picture.height) + ", the grid needs " +
                         std::to_string(plan.getPictureWidth()) + "x" +
                         std::to_string(plan.getPictureHeight()));
        return errors;
    }
    std::vector<int> digitBottoms;
    const int cells = plan.getColumns() * plan.getRows();
    for (int i = 0; i < cells; ++i) {
        // Cells run row by row: with 4 columns, cell 6 is column 2, row 1.
        int left = (i % plan.getColumns()) * plan.cellWidth;
        int top = (i / plan.getColumns()) * plan.cellHeight;
        CellInk ink = inkOf(picture, left, top, plan.cellWidth, plan.cellHeight);
        // Spare cells have no character, so they must leave the loop before the lookup below.
        if (i >= plan.getCellCount()) {
            if (ink.count > 0) errors.push_back("cell " + std::to_string(i) + " should be empty");
            continue;
        }
        char c = plan.characters[static_cast<size_t>(i)];
        // A "." is small, but still a few dozen pixels at these sizes.
        if (ink.count < plan.cellHeight / 2) {
            errors.push_back(nameOf(c) + " is empty");
            continue;
        }
        if (ink.touchesEdge) errors.push_back(nameOf(c) + " touches its cell edge");
        // In a 40 px cell, ink from 10 to 27 leaves gaps of 10 and 12, which still passes.
        int gapLeft = ink.left, gapRight = plan.cellWidth - 1 - ink.right;
        if (std::abs(gapLeft - gapRight) > 2)
            errors.push_back(nameOf(c) + " is off centre (" + std::to_string(gapLeft) +
                             " px left, " + std::to_string(gapRight) + " px right)");
        if (c >= '0' && c <= '9') digitBottoms.push_back(ink.bottom);
    }
    if (!digitBottoms.empty()) {
        auto [low, high] = std::minmax_element(digitBottoms.begin(), digitBottoms.end());
        // Round digits dip a little below the baseline; more than that is a wobble.
        int allowed = 2 + plan.cellHeight / 40;
        // Integer division: a 100 px cell allows 4, so bottoms 80 and 84 pass but 80 and 85 fail.
        if (*high - *low > allowed)
            errors.push_back("digit bottoms differ by " + std::to_string(*high - *low) +
                             " px (allowed " + std::to_string(allowed) + "): uneven baseline");
    }
    return errors;
}

}  // namespace fonts
