/*
 * Places rectangles in a bin of fixed size and searches for a small power-of-two bin that holds
 * them. packInBin sorts the sizes, then hands them one at a time to a MaxRectsBin, whose list of
 * free spaces carries over from one piece to the next. packInSmallestBin tries packInBin on
 * candidate bins in order of area and stops at the first success. Boxes are stored by input index,
 * so the sorting does not show in the output.
 */
#include "Packer.h"

#include <algorithm>
#include <climits>
#include <numeric>

namespace sheets {

namespace {

// The spaces in free_ may overlap one another, since each is as large as it can be. After an
// insert none of them overlaps a placed box and none lies inside another.
class MaxRectsBin {
public:
    explicit MaxRectsBin(const Extent& bin) { free_.push_back({0, 0, bin.width, bin.height}); }

    // In a 100 x 100 bin, a 60 x 40 piece goes to 0,0 and leaves {60,0,40,100} and {0,40,100,60}.
    // A 30 x 30 piece then has short leftovers of 10 and 30, so it goes to 60,0.
    bool insert(const Extent& size, Box& result) {
        int bestShort = INT_MAX, bestLong = INT_MAX;
        const Box* best = nullptr;
        for (const Box& space : free_) {
            if (space.width < size.width || space.height < size.height) continue;
            const int leftoverX = space.width - size.width;
            const int leftoverY = space.height - size.height;
            const int shortSide = std::min(leftoverX, leftoverY);
            const int longSide = std::max(leftoverX, leftoverY);
            if (shortSide < bestShort || (shortSide == bestShort && longSide < bestLong)) {
                bestShort = shortSide;
                bestLong = longSide;
                best = &space;
            }
        }
        if (!best) return false;
        // best points into free_, so it must be read before splitFreeSpaces replaces that vector.
        result = {best->x, best->y, size.width, size.height};
        splitFreeSpaces(result);
        pruneFreeSpaces();
        return true;
    }

private:
    // Every free space that the new box overlaps is replaced by the up to four maximal
    // spaces around the box.
    void splitFreeSpaces(const Box& used) {
        std::vector<Box> next;
        next.reserve(free_.size() + 8);
        for (const Box& space : free_) {
            if (!space.overlaps(used)) {
                next.push_back(space);
                continue;
            }
            // The side pieces keep the full height of the space, those above and below its full
            // width, so they share the corners.
            if (used.x > space.x)
                next.push_back({space.x, space.y, used.x - space.x, space.height});
            if (used.right() < space.right()) {
                next.push_back({used.right(), space.y, space.right() - used.right(), space.height});
            }
            if (used.y > space.y) next.push_back({space.x, space.y, space.width, used.y - space.y});
            if (used.bottom() < space.bottom()) {
                next.push_back(
                    {space.x, used.bottom(), space.width, space.bottom() - used.bottom()});
            }
        }
        free_ = std::move(next);
    }

    void pruneFreeSpaces() {
        std::vector<bool> dropped(free_.size(), false);
        for (size_t i = 0; i < free_.size(); ++i) {
            if (dropped[i]) continue;
            for (size_t j = 0; j < free_.size(); ++j) {
                // Skipping a dropped space loses nothing: whatever contains it also contains the
                // spaces inside it.
                if (i == j || dropped[j]) continue;
                // Of two equal spaces keep the first.
                if (free_[j].contains(free_[i]) && !(free_[i].contains(free_[j]) && i < j)) {
                    dropped[i] = true;
                    break;
                }
            }
        }
        std::vector<Box> kept;
        for (size_t i = 0; i < free_.size(); ++i) {
            if (!dropped[i]) kept.push_back(free_[i]);
        }
        free_ = std::move(kept);
    }

    std::vector<Box> free_;
};

}  // namespace

bool packInBin(const Extent& bin, const std::vector<Extent>& sizes, std::vector<Box>& placed) {
    // Big and long pieces first: they are the hard ones to fit late.
    std::vector<size_t> order(sizes.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const int sideA = std::max(sizes[a].width, sizes[a].height);
        const int sideB = std::max(sizes[b].width, sizes[b].height);
        if (sideA != sideB) return sideA > sideB;
        return sizes[a].width * sizes[a].height > sizes[b].width * sizes[b].height;
    });
    MaxRectsBin packer(bin);
    placed.assign(sizes.size(), Box{});
    for (size_t index : order) {
        // On failure placed keeps the boxes set so far, with empty ones for the rest.
        if (!packer.insert(sizes[index], placed[index])) return false;
    }
    return true;
}

Extent packInSmallestBin(int maxSide, const std::vector<Extent>& sizes, std::vector<Box>& placed) {
    std::vector<Extent> candidates;
    for (int w = 1; w <= maxSide; w *= 2) {
        for (int h = 1; h <= w; h *= 2) {
            if (w / h <= 4) candidates.push_back({w, h});
        }
    }
    // Of equal areas the squarer goes first: 4 x 4 has a difference of 0, 8 x 2 one of 6.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Extent& a, const Extent& b) {
        const long areaA = static_cast<long>(a.width) * a.height;
        const long areaB = static_cast<long>(b.width) * b.height;
        if (areaA != areaB) return areaA < areaB;
        return a.width - a.height < b.width - b.height;
    });
    long needed = 0;
    for (const Extent& size : sizes)
        needed += static_cast<long>(size.width) * size.height;
    for (const Extent& bin : candidates) {
        // Enough area does not prove a fit, but too little rules it out without a packing run.
        if (static_cast<long>(bin.width) * bin.height < needed) continue;
        if (packInBin(bin, sizes, placed)) return bin;
    }
    placed.clear();
    return {};
}

}  // namespace sheets
