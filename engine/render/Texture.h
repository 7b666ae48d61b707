#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/Math.h"
#include "engine/base/Ref.h"
#include "engine/render/Image.h"

namespace eng {

class PngBands;

// A picture ready for drawing. Pixels are kept premultiplied on the CPU side and uploaded
// when first drawn, so textures can be made (and sized, and tested) without a GL context,
// and survive a renderer being replaced. A texture that can read its pixels again (a
// picture file) keeps no CPU copy once uploaded, and reads the file again when a new
// context or getImage needs them. Picture files keep only their PNG bytes until the first
// upload, and then go to the driver a band of rows at a time as they are decoded, so a large
// sheet is never held decoded beside the driver's copy.
class Texture : public Ref {
public:
    // Takes straight-alpha pixels and premultiplies them.
    static Texture* create(Image straightAlpha);
    static Texture* createPremultiplied(Image premultiplied);
    // How to read the picture's PNG bytes again (its file, opened if sealed).
    using Reloader = std::function<std::optional<std::string>()>;
    // A picture file's texture from its PNG bytes (straight alpha); null when they do not
    // start as a PNG of a size the engine takes. Rows the data turns out not to hold (a file
    // cut short) show clear, with a log line, when the pixels are first decoded.
    static Texture* createFromPng(std::string png, Reloader reread);

    int getPixelsWide() const { return wide_; }
    int getPixelsHigh() const { return high_; }
    // One texel is one design unit.
    Size getContentSize() const { return {static_cast<float>(wide_), static_cast<float>(high_)}; }
    const Image& getImage() const;  // premultiplied
    // With a way to read the pixels again, the CPU copy goes after upload.
    void setReloader(Reloader reloader) { reload_ = std::move(reloader); }
    // Whether the CPU copy is held now.
    bool holdsPixels() const { return !image_.isEmpty() || wide_ == 0; }
    // Replaces the pixels (labels redraw their text this way).
    void setImage(Image premultiplied);

    // Linear filtering (default) or nearest.
    void setAntiAlias(bool smooth);
    bool isAntiAlias() const { return smooth_; }

    // The GL name in the current context; uploads when needed. 0 without a renderer.
    unsigned getGLName();
    // The most bytes of decoded rows that are held at once while a picture file uploads.
    static constexpr size_t kBandBytes = 256 * 1024;

    // A large rectangle of texels (pixels, y down) inside `texels` where the picture is wholly
    // opaque, with a texel to spare on every side so that filtered samples taken in it never
    // reach a clear texel; empty when there is none. Known from the last upload (the pixels
    // are looked at in blocks of kOpaqueBlock texels then); empty before the first.
    Rect opaqueRectWithin(const Rect& texels);
    static constexpr int kOpaqueBlock = 8;

    // Where the cache found it (empty for made-up textures).
    const std::string& getPath() const { return path_; }
    void setPath(const std::string& path) { path_ = path; }

private:
    explicit Texture(Image premultiplied);
    ~Texture() override;
    void releaseGLName();

    bool reloadPixels() const;
    // The file's PNG bytes: those kept from loading (taken, when `take`), or read again.
    std::optional<std::string> pngBytes(bool take) const;
    // Decodes `bands`, a band of rows at a time, premultiplied, rows it lacks clear; says so
    // in the log when rows were missing.
    void decodeBands(PngBands& bands, const std::function<void(uint8_t*, int, int)>& band) const;
    void setSampling();
    void uploadPixels();
    void startOpaqueMap();
    void noteOpaqueRows(const uint8_t* rows, int y0, int count);
    void forgetOpaqueness();

    mutable Image image_;
    mutable std::string png_;  // a picture file's bytes, from loading to the first upload
    int wide_ = 0, high_ = 0;
    Reloader reload_;
    std::string path_;
    bool smooth_ = true;
    bool dirty_ = true;             // the pixels are to be uploaded
    bool samplingChanged_ = false;  // only the filter is to be set
    unsigned name_ = 0;
    uint32_t generation_ = 0;
    bool opaqueAt(int x, int y) const;
    bool opaqueRow(int y, int x0, int x1) const;
    bool opaqueColumn(int x, int y0, int y1) const;
    void finishBlockRow(int blockRow);

    // Per block of texels, 1 where it is wholly opaque. The blocks opaque only in part keep
    // a bit per texel (row by row, a byte a row), in block order: the edges of shapes, a small
    // part of any sheet, where a bit for every texel of a 4096 x 2048 sheet would be 1 MB.
    std::vector<uint8_t> opaqueBlocks_;
    std::vector<uint32_t> partBlocks_;
    std::vector<uint64_t> partMasks_;
    std::vector<uint64_t> blockRowMasks_;  // the block row being read
    int blocksWide_ = 0, blocksHigh_ = 0;
    std::unordered_map<uint64_t, Rect> opaqueRects_;  // answers so far, by the rect asked
};

}  // namespace eng
