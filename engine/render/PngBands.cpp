#include "engine/render/PngBands.h"

#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace eng {

// libpng's own state, and where it reads from. libpng reports faults by longjmp, so every
// function below that calls into it sets its jump point first and keeps nothing on its
// stack that needs destroying.
struct PngBands::Decoder {
    png_structp png = nullptr;
    png_infop info = nullptr;
    const char* data = nullptr;
    size_t size = 0, at = 0;
    int rowsDone = 0;  // in memory, not a register, so a jump back out still sees it

    ~Decoder() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

namespace {

// sRGB's gamma as the gAMA chunk writes it, and how far from it a file may be and still be
// read as written (decodePng corrects anything far from sRGB; such files are decoded whole).
constexpr png_fixed_point kSrgbGamma = 45455;
constexpr png_fixed_point kSrgbGammaSlack = 100;

void readFromMemory(png_structp png, png_bytep out, size_t length) {
    auto* decoder = static_cast<PngBands::Decoder*>(png_get_io_ptr(png));
    if (length > decoder->size - decoder->at) png_error(png, "cut short");
    std::memcpy(out, decoder->data + decoder->at, length);
    decoder->at += length;
}

// Quiet: what went wrong is told once, by whoever asked for the picture.
void onError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void onWarning(png_structp, png_const_charp) {}

struct Header {
    png_uint_32 width = 0, height = 0;
    bool rowByRow = false;
};

// Reads up to the pixel data and, where the rows can be read one by one as decodePng would
// give them, asks libpng for 8-bit RGBA rows.
bool readHeader(PngBands::Decoder& d, Header& header) {
    if (setjmp(png_jmpbuf(d.png))) return false;
    png_set_read_fn(d.png, &d, readFromMemory);
    png_read_info(d.png, d.info);
    header.width = png_get_image_width(d.png, d.info);
    header.height = png_get_image_height(d.png, d.info);
    const int depth = png_get_bit_depth(d.png, d.info);
    const int type = png_get_color_type(d.png, d.info);
    png_fixed_point gamma = kSrgbGamma;
    png_get_gAMA_fixed(d.png, d.info, &gamma);
    header.rowByRow = depth <= 8 && png_get_interlace_type(d.png, d.info) == PNG_INTERLACE_NONE &&
                      std::abs(gamma - kSrgbGamma) <= kSrgbGammaSlack;
    if (!header.rowByRow) return true;
    if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(d.png);
    if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(d.png);
    const bool transparency = png_get_valid(d.png, d.info, PNG_INFO_tRNS) != 0;
    if (transparency) png_set_tRNS_to_alpha(d.png);
    if (!(type & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(d.png);
    if (!(type & PNG_COLOR_MASK_ALPHA) && !transparency)
        png_set_add_alpha(d.png, 0xff, PNG_FILLER_AFTER);
    png_read_update_info(d.png, d.info);
    header.rowByRow = png_get_bit_depth(d.png, d.info) == 8 &&
                      png_get_channels(d.png, d.info) == 4 &&
                      png_get_rowbytes(d.png, d.info) == static_cast<size_t>(header.width) * 4;
    return true;
}

void readRows(PngBands::Decoder& d, uint8_t* out, int rows, size_t stride) {
    d.rowsDone = 0;
    if (setjmp(png_jmpbuf(d.png))) return;
    while (d.rowsDone < rows) {
        png_read_row(d.png, out + static_cast<size_t>(d.rowsDone) * stride, nullptr);
        ++d.rowsDone;
    }
}

}  // namespace

PngBands::~PngBands() = default;

std::unique_ptr<PngBands> PngBands::open(std::string_view png) {
    if (png.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(png.data()), 0, 8) != 0)
        return nullptr;
    auto decoder = std::make_unique<Decoder>();
    decoder->data = png.data();
    decoder->size = png.size();
    decoder->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, decoder.get(), onError, onWarning);
    if (!decoder->png) return nullptr;
    decoder->info = png_create_info_struct(decoder->png);
    Header header;
    if (!decoder->info || !readHeader(*decoder, header)) return nullptr;
    if (refusePictureSize(header.width, header.height, png.size())) return nullptr;

    std::unique_ptr<PngBands> bands(new PngBands());
    bands->width_ = static_cast<int>(header.width);
    bands->height_ = static_cast<int>(header.height);
    if (header.rowByRow) {
        bands->decoder_ = std::move(decoder);
        return bands;
    }
    // An uncommon kind of file: decodePng's colour handling, at the cost of a whole copy.
    decoder.reset();
    bands->whole_ = decodePng(png);
    if (!bands->whole_ || bands->whole_->width != bands->width_ ||
        bands->whole_->height != bands->height_)
        return nullptr;
    return bands;
}

int PngBands::read(uint8_t* out, int rows) {
    rows = std::min(rows, height_ - rowsRead_);
    if (damaged_ || rows <= 0) return 0;
    const size_t stride = static_cast<size_t>(width_) * 4;
    int done = rows;
    if (whole_) {
        std::memcpy(out, whole_->pixels.data() + rowsRead_ * stride, rows * stride);
    } else {
        readRows(*decoder_, out, rows, stride);
        done = decoder_->rowsDone;
    }
    rowsRead_ += done;
    if (done < rows) {
        damaged_ = true;
        decoder_.reset();  // libpng's state is of no use after a fault
    }
    return done;
}

}  // namespace eng
