#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "engine/render/Image.h"

namespace eng {

// Reads a PNG a band of rows at a time, top to bottom, so that a large sheet can go to the
// driver without ever being decoded whole: a 4096 x 2048 sheet is 32 MB of pixels, which
// would otherwise sit beside the driver's own copy while it uploads.
//
// The rows are exactly what decodePng gives (RGBA, straight alpha). Files of the kinds our
// tools write (8 bits a channel or fewer, not interlaced, sRGB) are read row by row; any
// other kind is decoded whole on opening and handed out from that copy, so that its colours
// come out as decodePng's do.
class PngBands {
public:
    // Reads the header. Null, with decodePng's log line where the claimed size is refused,
    // for bytes that are not a PNG. The bytes must outlive the reader.
    static std::unique_ptr<PngBands> open(std::string_view png);
    ~PngBands();
    PngBands(const PngBands&) = delete;
    PngBands& operator=(const PngBands&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    int rowsRead() const { return rowsRead_; }
    // Whether the rows are read one by one (false: the whole picture was decoded on opening).
    bool streams() const { return whole_ == std::nullopt; }

    // Decodes up to `rows` more rows into `out`, width * 4 bytes a row. Returns how many it
    // wrote: fewer than asked at the bottom of the picture, or where the data turned out to be
    // cut short or damaged (damaged() then tells, and nothing more is read).
    int read(uint8_t* out, int rows);
    bool damaged() const { return damaged_; }

    struct Decoder;  // libpng's state

private:
    PngBands() = default;

    std::unique_ptr<Decoder> decoder_;
    std::optional<Image> whole_;
    int width_ = 0, height_ = 0;
    int rowsRead_ = 0;
    bool damaged_ = false;
};

}  // namespace eng
