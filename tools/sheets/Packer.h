#pragma once

#include <vector>

namespace sheets {

struct Box {
    int x = 0, y = 0, width = 0, height = 0;

    int right() const { return x + width; }
    int bottom() const { return y + height; }
    bool contains(const Box& other) const {
        return other.x >= x && other.y >= y && other.right() <= right() &&
               other.bottom() <= bottom();
    }
    bool overlaps(const Box& other) const {
        return other.x < right() && x < other.right() && other.y < bottom() && y < other.bottom();
    }
};

struct Extent {
    int width = 0, height = 0;
};

// Max-rects packing (best short side fit) of rectangles into one bin, without rotation.
// Returns the place of each rectangle in input order, or nothing when they do not all fit.
// The order of placement depends only on the sizes and their input order, so equal input
// gives an equal layout.
bool packInBin(const Extent& bin, const std::vector<Extent>& sizes, std::vector<Box>& placed);

// The smallest power-of-two bin (by area, then the squarer one, wider rather than taller)
// not larger than maxSide on either side in which everything fits. Empty extent when even
// maxSide × maxSide is too small.
Extent packInSmallestBin(int maxSide, const std::vector<Extent>& sizes, std::vector<Box>& placed);

}  // namespace sheets
