/*
 * Holds a picture and puts it into a GL texture when its name is first asked for, and again after
 * the pixels or the GL context change. The pixels come from an image in memory, from PNG bytes, or
 * from a callback that reads the file again, and memory is given up after an upload where that
 * callback exists. While uploading, the alpha values are noted in a map of small blocks. Later
 * queries use that map to find a fully opaque rectangle inside a part of the picture.
 */
#include "engine/render/Texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "engine/base/Log.h"
#include "engine/render/GL.h"
#include "engine/render/PngBands.h"

namespace eng {

Texture* Texture::create(Image straightAlpha) {
    straightAlpha.premultiplyAlpha();
    return createPremultiplied(std::move(straightAlpha));
}

Texture* Texture::createPremultiplied(Image premultiplied) {
    return autoreleased(new Texture(std::move(premultiplied)));
}

// The PNG is opened here just for its size, so the texture can be measured before its pixels are
// decoded. The reader is dropped before the bytes it was opened on are moved away.
Texture* Texture::createFromPng(std::string png, Reloader reread) {
    std::unique_ptr<PngBands> header = PngBands::open(png);
    if (!header) return nullptr;
    auto* texture = new Texture(Image());
    texture->wide_ = header->width();
    texture->high_ = header->height();
    header.reset();
    texture->png_ = std::move(png);
    texture->reload_ = std::move(reread);
    return autoreleased(texture);
}

// The size is read from image_, not from the moved argument, so image_ has to be declared before
// wide_ and high_ in the class.
Texture::Texture(Image premultiplied)
    : image_(std::move(premultiplied)), wide_(image_.width), high_(image_.height) {}

Texture::~Texture() {
    releaseGLName();
}

// The PNG bytes and the callback describe the old picture, so both go. With no callback left,
// uploadPixels keeps the new image in memory for a later GL context.
void Texture::setImage(Image premultiplied) {
    image_ = std::move(premultiplied);
    png_.clear();
    wide_ = image_.width;
    high_ = image_.height;
    reload_ = nullptr;
    dirty_ = true;
    // What was opaque in the old pixels says nothing of the new ones (a label's text
    // changed, maybe to another size); it is read again at the next upload.
    forgetOpaqueness();
}

void Texture::forgetOpaqueness() {
    opaqueBlocks_.clear();
    partBlocks_.clear();
    partMasks_.clear();
    blockRowMasks_.clear();
    blocksWide_ = blocksHigh_ = 0;
    opaqueRects_.clear();
}

// Taking moves the stored bytes out instead of copying them; from then on reload_ is the one
// source left.
std::optional<std::string> Texture::pngBytes(bool take) const {
    if (!png_.empty()) return take ? std::exchange(png_, std::string()) : png_;
    return reload_ ? reload_() : std::nullopt;
}

// Hands over premultiplied rows from top to bottom, at least one row at a time even when a row is
// larger than kBandBytes. The buffer is reused for the next band, so the callback must finish with
// the rows before it returns.
void Texture::decodeBands(PngBands& bands,
                          const std::function<void(uint8_t*, int, int)>& band) const {
    const size_t stride = static_cast<size_t>(wide_) * 4;
    const int bandRows = std::clamp(static_cast<int>(kBandBytes / stride), 1, high_);
    std::vector<uint8_t> pixels(static_cast<size_t>(bandRows) * stride);
    for (int y = 0; y < high_; y += bandRows) {
        const int rows = std::min(bandRows, high_ - y);
        const int got = bands.read(pixels.data(), rows);
        // Rows that never came show clear rather than whatever the memory held.
        std::fill(pixels.begin() + static_cast<ptrdiff_t>(got * stride),
                  pixels.begin() + static_cast<ptrdiff_t>(rows * stride), 0);
        premultiplyPixels(pixels.data(), static_cast<size_t>(rows) * wide_);
        band(pixels.data(), y, rows);
    }
    if (bands.damaged())
        log("texture: %s is damaged from row %d on; it shows clear below", path_.c_str(),
            bands.rowsRead());
}

// The size must match the known one, as the buffer and the frames cut from this texture rely on
// it. image_ is replaced once decoding is through, and a failure leaves it as it was.
bool Texture::reloadPixels() const {
    auto png = pngBytes(false);
    std::unique_ptr<PngBands> bands = png ? PngBands::open(*png) : nullptr;
    if (!bands || bands->width() != wide_ || bands->height() != high_) {
        log("texture: %s cannot be read again; it shows clear", path_.c_str());
        return false;
    }
    Image image(wide_, high_);
    const size_t stride = static_cast<size_t>(wide_) * 4;
    decodeBands(*bands, [&](uint8_t* rows, int y, int count) {
        std::copy(rows, rows + count * stride, image.pixels.data() + y * stride);
    });
    image_ = std::move(image);
    return true;
}

const Image& Texture::getImage() const {
    if (!holdsPixels()) reloadPixels();
    return image_;
}

void Texture::setAntiAlias(bool smooth) {
    if (smooth_ == smooth) return;
    smooth_ = smooth;
    samplingChanged_ = true;
}

// A name from an earlier context is just forgotten: in the current one the same number may belong
// to another texture, which deleting would destroy.
void Texture::releaseGLName() {
    if (name_ && generation_ == gl::currentGeneration()) glDeleteTextures(1, &name_);
    name_ = 0;
    generation_ = 0;
}

void Texture::setSampling() {
    GLint filter = smooth_ ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    // Non-power-of-two sizes in GL ES 2 need clamping.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    samplingChanged_ = false;
}

// Generation 0 means there is no context, and 0 is returned. A change of sampling alone binds the
// texture and sets its filters without sending pixels again; when nothing changed, nothing is
// bound.
unsigned Texture::getGLName() {
    uint32_t generation = gl::currentGeneration();
    if (generation == 0) return 0;
    if (generation_ != generation) {
        name_ = 0;  // belonged to a context that is gone
        generation_ = generation;
        dirty_ = true;
    }
    if (!dirty_ && !samplingChanged_) return name_;
    if (!name_) glGenTextures(1, &name_);
    glBindTexture(GL_TEXTURE_2D, name_);
    setSampling();
    if (dirty_) uploadPixels();
    return name_;
}

void Texture::uploadPixels() {
    // Cleared first, so a picture that cannot be read is not tried again on each draw. It stays
    // one clear texel until setImage or a new context marks it dirty.
    dirty_ = false;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (!holdsPixels()) {
        // A picture file: decoded into the driver's copy a band at a time, never whole here.
        std::optional<std::string> png = pngBytes(true);
        std::unique_ptr<PngBands> bands = png ? PngBands::open(*png) : nullptr;
        if (bands && bands->width() == wide_ && bands->height() == high_) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, wide_, high_, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         nullptr);
            startOpaqueMap();
            decodeBands(*bands, [this](uint8_t* rows, int y, int count) {
                noteOpaqueRows(rows, y, count);
                glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, wide_, count, GL_RGBA, GL_UNSIGNED_BYTE,
                                rows);
            });
            return;
        }
        log("texture: %s cannot be read again; it shows clear", path_.c_str());
    }
    if (image_.isEmpty()) {
        const uint8_t clear[4] = {0, 0, 0, 0};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, clear);
        forgetOpaqueness();
        return;
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image_.width, image_.height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, image_.pixels.data());
    startOpaqueMap();
    noteOpaqueRows(image_.pixels.data(), 0, image_.height);
    // The driver has its own copy now (and the file can be read again if needed).
    if (reload_) {
        // Without a callback the image stays, since it is then the source for an upload to a new
        // context.
        image_ = Image();
        png_.clear();
    }
}

}  // namespace eng

namespace eng {

void Texture::startOpaqueMap() {
    opaqueRects_.clear();
    const int k = kOpaqueBlock;
    blocksWide_ = (wide_ + k - 1) / k;
    blocksHigh_ = (high_ + k - 1) / k;
    opaqueBlocks_.assign(static_cast<size_t>(blocksWide_) * blocksHigh_, 0);
    partBlocks_.clear();
    partMasks_.clear();
    blockRowMasks_.assign(static_cast<size_t>(blocksWide_), 0);
}

// Rows must come in order and once each, from startOpaqueMap on. A band may end inside a row of
// blocks, because the masks carry over to the next call. Texel (13, 10) lies in block column 1 and
// sets bit 2 * 8 + 5 = 21, provided its alpha is 255.
void Texture::noteOpaqueRows(const uint8_t* rows, int y0, int count) {
    static_assert(kOpaqueBlock == 8, "a block's texels are the 64 bits of a mask");
    const int k = kOpaqueBlock;
    for (int y = y0; y < y0 + count; ++y) {
        const uint8_t* row = rows + static_cast<size_t>(y - y0) * wide_ * 4;
        const int shift = (y % k) * k;
        for (int x = 0; x < wide_; ++x)
            if (row[x * 4 + 3] == 255) blockRowMasks_[x / k] |= uint64_t{1} << (shift + x % k);
        if (y % k == k - 1 || y == high_ - 1) finishBlockRow(y / k);
    }
}

void Texture::finishBlockRow(int blockRow) {
    const int k = kOpaqueBlock;
    // Blocks at the picture's right and bottom edges hold fewer texels: all of those opaque
    // is wholly opaque.
    const int rows = std::min(k, high_ - blockRow * k);
    for (int b = 0; b < blocksWide_; ++b) {
        const int columns = std::min(k, wide_ - b * k);
        // In a picture 20 wide the third block has 4 columns, so its row bits are 0xF and its
        // missing columns do not count against it.
        const uint64_t rowBits = (uint64_t{1} << columns) - 1;
        uint64_t whole = 0;
        for (int r = 0; r < rows; ++r)
            whole |= rowBits << (r * k);
        uint64_t& mask = blockRowMasks_[b];
        const size_t block = static_cast<size_t>(blockRow) * blocksWide_ + b;
        if (mask == whole) {
            opaqueBlocks_[block] = 1;
        } else if (mask) {
            // Blocks are finished in rising order, which keeps this list sorted for the binary
            // search in opaqueAt. Blocks with no opaque texel are not recorded.
            partBlocks_.push_back(static_cast<uint32_t>(block));
            partMasks_.push_back(mask);
        }
        mask = 0;
    }
}

bool Texture::opaqueAt(int x, int y) const {
    const int k = kOpaqueBlock;
    const size_t block = static_cast<size_t>(y / k) * blocksWide_ + x / k;
    if (opaqueBlocks_[block]) return true;
    auto part = std::lower_bound(partBlocks_.begin(), partBlocks_.end(), block);
    if (part == partBlocks_.end() || *part != block) return false;
    return (partMasks_[part - partBlocks_.begin()] >> ((y % k) * k + x % k)) & 1;
}

bool Texture::opaqueRow(int y, int x0, int x1) const {
    for (int x = x0; x < x1; ++x)
        if (!opaqueAt(x, y)) return false;
    return true;
}

bool Texture::opaqueColumn(int x, int y0, int y1) const {
    for (int y = y0; y < y1; ++y)
        if (!opaqueAt(x, y)) return false;
    return true;
}

namespace {

// The largest rectangle of set cells in a grid, row by row over a histogram of heights.
struct CellBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // cells [x0, x1) x [y0, y1)
    long area() const { return static_cast<long>(x1 - x0) * (y1 - y0); }
};

// Each row updates how many set cells stand above each column, and the stack holds columns of
// rising height. A column is popped when one no taller arrives, which fixes its right end; the
// column left below it on the stack fixes the left. Heights 2, 3, 1 give boxes of 3, 4 and 3
// cells, so the 2 x 2 one wins.
CellBox largestSetBox(const std::vector<uint8_t>& cells, int stride, int cx0, int cy0, int cx1,
                      int cy1) {
    CellBox best;
    const int wide = cx1 - cx0;
    std::vector<int> heights(static_cast<size_t>(wide) + 1, 0);
    std::vector<int> stack;
    for (int y = cy0; y < cy1; ++y) {
        for (int x = 0; x < wide; ++x)
            heights[x] = cells[static_cast<size_t>(y) * stride + cx0 + x] ? heights[x] + 1 : 0;
        // The extra column of height 0 pops the columns still on the stack at the end of the row.
        heights[wide] = 0;
        stack.clear();
        for (int x = 0; x <= wide; ++x) {
            while (!stack.empty() && heights[stack.back()] >= heights[x]) {
                const int h = heights[stack.back()];
                stack.pop_back();
                const int left = stack.empty() ? 0 : stack.back() + 1;
                CellBox box{cx0 + left, y + 1 - h, cx0 + x, y + 1};
                if (h > 0 && box.area() > best.area()) best = box;
            }
            stack.push_back(x);
        }
    }
    return best;
}

}  // namespace

Rect Texture::opaqueRectWithin(const Rect& texels) {
    // Nothing known yet, or pixels not uploaded since they changed: nothing is counted on.
    if (opaqueBlocks_.empty() || dirty_) return {};
    const int x0 = std::max(0, static_cast<int>(std::floor(texels.minX())));
    const int y0 = std::max(0, static_cast<int>(std::floor(texels.minY())));
    const int x1 = std::min(wide_, static_cast<int>(std::ceil(texels.maxX())));
    const int y1 = std::min(high_, static_cast<int>(std::ceil(texels.maxY())));
    if (x1 <= x0 || y1 <= y0) return {};
    // Each coordinate gets 16 bits of the key, so they must stay below 65536 to keep different
    // rects apart.
    const uint64_t key = static_cast<uint64_t>(x0) | static_cast<uint64_t>(y0) << 16 |
                         static_cast<uint64_t>(x1) << 32 | static_cast<uint64_t>(y1) << 48;
    auto known = opaqueRects_.find(key);
    if (known != opaqueRects_.end()) return known->second;
    const int k = kOpaqueBlock;
    CellBox cells = largestSetBox(opaqueBlocks_, blocksWide_, x0 / k, y0 / k, (x1 + k - 1) / k,
                                  (y1 + k - 1) / k);
    Rect found;
    if (cells.area() > 0) {
        // From whole blocks out to the last opaque texel row and column, as far as a texel
        // past the rect asked about (filtering reads that far).
        int left = cells.x0 * k, top = cells.y0 * k;
        int right = std::min(cells.x1 * k, wide_), bottom = std::min(cells.y1 * k, high_);
        // Columns grow first at the block box's height, then rows across the widened span, so the
        // box stays wholly opaque at each step. If x0 is 20 and the blocks start at 24, left can
        // reach 19; the inset of one below then brings the edge back to 20.
        while (left > std::max(0, x0 - 1) && opaqueColumn(left - 1, top, bottom))
            --left;
        while (right < std::min(wide_, x1 + 1) && opaqueColumn(right, top, bottom))
            ++right;
        while (top > std::max(0, y0 - 1) && opaqueRow(top - 1, left, right))
            --top;
        while (bottom < std::min(high_, y1 + 1) && opaqueRow(bottom, left, right))
            ++bottom;
        // A texel in, except at the picture's own edges, which repeat outwards.
        const float l = std::max(static_cast<float>(left > 0 ? left + 1 : 0), texels.minX());
        const float t = std::max(static_cast<float>(top > 0 ? top + 1 : 0), texels.minY());
        const float r =
            std::min(static_cast<float>(right < wide_ ? right - 1 : wide_), texels.maxX());
        const float b =
            std::min(static_cast<float>(bottom < high_ ? bottom - 1 : high_), texels.maxY());
        if (r > l && b > t) found = {l, t, r - l, b - t};
    }
    if (opaqueRects_.size() > 4096) opaqueRects_.clear();  // pictures drawn in ever new parts
    opaqueRects_.emplace(key, found);
    return found;
}

}  // namespace eng
