// Decoding PNG files from outside: the size a header claims is checked before anything is
// allocated for it, so a tiny file cannot ask for a gigabyte.
#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cstdint>
#include <string>

#include "engine/render/Image.h"
#include "engine/render/PngBands.h"
#include "support/Harness.h"

namespace {

// Works out the checksum PNG stores after a chunk, bit by bit and without a table. Nothing checks
// the range, so from + length must lie within the string.
uint32_t crc32(const std::string& bytes, size_t from, size_t length) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = from; i < from + length; ++i) {
        crc ^= static_cast<uint8_t>(bytes[i]);
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    // The closing flip undoes the starting value when nothing is read, so a length of 0 gives 0.
    return crc ^ 0xFFFFFFFFu;
}

// Overwrites four bytes in place, high byte first, and does not lengthen the string, so at + 3
// must already exist. With 16384 (0x4000) the bytes written are 00 00 40 00.
void putBigEndian(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<char>(value >> (24 - 8 * i));
}

// A real PNG of that size whose header is then made to claim another, checksum fixed up.
std::string pngClaiming(int realWidth, int realHeight, uint32_t width, uint32_t height) {
    std::string png = *eng::encodePng(eng::Image(realWidth, realHeight, {10, 20, 30, 255}));
    constexpr size_t kIhdrData = 8 + 8;  // signature, then length and type of IHDR
    // The header's data opens with the width at offset 16, followed by the height at offset 20,
    // four bytes apiece.
    putBigEndian(png, kIhdrData, width);
    putBigEndian(png, kIhdrData + 4, height);
    // A chunk's checksum covers its type and data but not its length: 4 + 13 = 17 bytes from
    // offset 12, stored at offset 29. It has to be worked out after both sizes are written. With a
    // stale one the file could be refused for its checksum, and the size check would go untested.
    putBigEndian(png, kIhdrData + 13, crc32(png, kIhdrData - 4, 17));
    return png;
}

// Puts each file through both readers, the one that decodes whole and the one that reads in bands,
// and expects the same verdict from them.
TEST(PngDecode, ClaimedSizesPastTheLargestTextureAreRefusedBeforeDecoding) {
    struct Case {
        const char* what;
        std::string bytes;
        bool decodes;
    };
    // The claims are chosen so that no single simple limit passes. The strip of 2 x 900000 has 1.8
    // million pixels, fewer than the 1536 x 2048 accepted in the next test, so counting pixels
    // alone would let it in. The next test also accepts 64 x 4096, so 4096 x 4096 is not refused
    // for the length of a side alone.
    const Case cases[] = {
        {"the largest texture", *eng::encodePng(eng::Image(eng::kMaxPictureSide, 2)), true},
        {"a real picture one pixel too wide",
         *eng::encodePng(eng::Image(eng::kMaxPictureSide + 1, 1)), false},
        {"a tiny file claiming 16384 x 16384", pngClaiming(1, 1, 16384, 16384), false},
        {"a tiny file claiming 4096 x 4096", pngClaiming(1, 1, 4096, 4096), false},
        {"a tiny file claiming a thin strip", pngClaiming(1, 1, 2, 900000), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new capture for each case, so that a message from an earlier refusal cannot satisfy
        // the check below.
        test::LogCapture log;
        std::optional<eng::Image> image = eng::decodePng(c.bytes);
        EXPECT_EQ(image.has_value(), c.decodes);
        EXPECT_EQ(eng::PngBands::open(c.bytes) != nullptr, c.decodes) << "read in bands";
        if (!c.decodes) {
            EXPECT_TRUE(log.contains("png: a picture claiming ")) << c.bytes.size();
        }
    }
    EXPECT_LT(pngClaiming(1, 1, 16384, 16384).size(), 100u) << "the file of the report";
}

TEST(PngDecode, PicturesOfEveryDayShapesStillDecode) {
    // The list takes its element type from the first entry, which is why only that one spells out
    // std::pair.
    for (auto [w, h] : {std::pair{1, 1}, {1536, 2048}, {1080, 2340}, {64, 4096}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        std::optional<eng::Image> image = eng::decodePng(*eng::encodePng(eng::Image(w, h)));
        // Stops the test here when decoding failed, because the lines below look inside the
        // optional.
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->width, w);
        EXPECT_EQ(image->height, h);
    }
}

// Textures keep their colour premultiplied by alpha, rounded to the nearest level; opaque
// pixels (most of any picture, all of the splash) stay as they are, clear ones go black.
TEST(PremultipliedPixels, ScaleColourByAlphaAndRoundToTheNearestLevel) {
    struct Case {
        eng::Color4B straight, premultiplied;
    };
    // The second case tells rounding from truncation: 7 * 128 / 255 is 3.51 and must become 4,
    // while 100 * 128 / 255 is 50.2 and must become 50.
    const Case cases[] = {
        {{200, 100, 7, 255}, {200, 100, 7, 255}},
        {{200, 100, 7, 128}, {100, 50, 4, 128}},
        {{255, 255, 255, 1}, {1, 1, 1, 1}},
        {{90, 180, 255, 0}, {0, 0, 0, 0}},
    };
    // One pixel per case in a single row; the loop below replaces the fill colour everywhere.
    eng::Image image(static_cast<int>(std::size(cases)), 1, {1, 2, 3, 4});
    for (int x = 0; x < image.width; ++x)
        image.setPixel(x, 0, cases[x].straight);
    image.premultiplyAlpha();
    for (int x = 0; x < image.width; ++x) {
        SCOPED_TRACE(x);
        const eng::Color4B got = image.pixelAt(x, 0), want = cases[x].premultiplied;
        // Compared as ints and in one go, so a failure prints the four channels as numbers.
        EXPECT_EQ((std::array<int, 4>{got.r, got.g, got.b, got.a}),
                  (std::array<int, 4>{want.r, want.g, want.b, want.a}));
    }
    EXPECT_EQ(eng::Image(2, 2, {1, 2, 3, 4}).pixelAt(1, 1).b, 3) << "filled as asked";
    EXPECT_EQ(eng::Image(2, 2).pixelAt(1, 1).a, 0) << "clear by default";
}

// --- reading in bands ------------------------------------------------------------------------

// A PNG of any kind libpng writes, its samples from a fixed noise (valid for every kind: the
// palettes have an entry for every index).
struct PngKind {
    const char* what;
    int colorType;
    // Bits per sample, or per index for a palette, where it also sets the number of entries: 4
    // bits give 16.
    int depth;
    bool interlaced = false;
    double gamma = 0;           // 0: no gAMA chunk
    bool transparency = false;  // a tRNS chunk
    bool readRowByRow = true;   // else decoded whole on opening
};

// Writes the file into a string. The header, palette, transparency and gamma must be set before
// png_write_info, which writes them out ahead of the pixels.
std::string writePngOfKind(const PngKind& kind, int width, int height) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng takes a plain function pointer, so the lambda captures nothing and finds the output
    // string through the io pointer.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, size_t length) {
            static_cast<std::string*>(png_get_io_ptr(p))
                ->append(reinterpret_cast<char*>(data), length);
        },
        nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                 kind.depth, kind.colorType,
                 kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Filled for any kind but handed to libpng only for palettes. The values wrap at 256, so entry
    // 9 gets alpha 9 * 29 = 261, stored as 5.
    std::vector<png_color> palette(static_cast<size_t>(1) << kind.depth);
    std::vector<png_byte> alphas(palette.size());
    for (size_t i = 0; i < palette.size(); ++i) {
        palette[i] = {static_cast<png_byte>(i * 7), static_cast<png_byte>(255 - i),
                      static_cast<png_byte>(i * 3 + 40)};
        alphas[i] = static_cast<png_byte>(i * 29);
    }
    if (kind.colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    png_color_16 clearColour{0, 7, 7, 7, 7};
    // A palette carries one alpha per entry; the other kinds name a single colour that counts as
    // clear.
    if (kind.transparency && kind.colorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
    } else if (kind.transparency) {
        png_set_tRNS(png, info, nullptr, 1, &clearColour);
    }
    if (kind.gamma > 0) png_set_gAMA(png, info, kind.gamma);
    png_write_info(png, info);
    // Rows are packed, so their size depends on the kind: 37 pixels take 148 bytes as 8-bit RGBA
    // but 5 bytes as 1-bit grey.
    const size_t rowBytes = png_get_rowbytes(png, info);
    std::vector<png_byte> pixels(rowBytes * height);
    // The fixed seed gives the same bytes on each run; the unsigned arithmetic wraps by design.
    uint32_t noise = 12345;
    for (png_byte& b : pixels) {
        noise = noise * 1103515245u + 12345u;
        b = static_cast<png_byte>(noise >> 16);
    }
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[y] = pixels.data() + rowBytes * y;
    // Needs a pointer to every row up front, because an interlaced file goes over the picture in
    // several passes.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Reads every row, in bands of varying height, the way a texture upload does.
std::vector<uint8_t> readInBands(eng::PngBands& bands) {
    std::vector<uint8_t> pixels(static_cast<size_t>(bands.width()) * bands.height() * 4);
    const size_t stride = static_cast<size_t>(bands.width()) * 4;
    // The bands grow from 1 to 5 rows and start again. With 29 rows, nine bands reach row 25 and
    // the tenth asks for 5 where 4 are left, so read must stop at the bottom or it would run past
    // the buffer. A read of 0 rows ends the loop when the data gives out early.
    for (int band = 1; bands.rowsRead() < bands.height(); band = band % 5 + 1)
        if (bands.read(pixels.data() + bands.rowsRead() * stride, band) == 0) break;
    // Drops the rows that did not arrive, so callers compare only what was read.
    pixels.resize(bands.rowsRead() * stride);
    return pixels;
}

TEST(PngBands, GiveTheRowsDecodingWholeGivesForEveryKindOfFile) {
    // The last three kinds are expected to be decoded whole on opening. A gamma of 1 / 2.2 still
    // streams, while 1.0 does not.
    const PngKind kinds[] = {
        {"RGBA", PNG_COLOR_TYPE_RGBA, 8},
        {"RGB", PNG_COLOR_TYPE_RGB, 8},
        {"RGB with a clear colour", PNG_COLOR_TYPE_RGB, 8, false, 0, true},
        {"grey", PNG_COLOR_TYPE_GRAY, 8},
        {"grey, 1 bit", PNG_COLOR_TYPE_GRAY, 1},
        {"grey and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8},
        {"palette", PNG_COLOR_TYPE_PALETTE, 8},
        {"palette of 16 with alphas", PNG_COLOR_TYPE_PALETTE, 4, false, 0, true},
        {"RGBA marked sRGB gamma", PNG_COLOR_TYPE_RGBA, 8, false, 1 / 2.2},
        {"RGBA, 16 bits", PNG_COLOR_TYPE_RGBA, 16, false, 0, false, false},
        {"RGBA, interlaced", PNG_COLOR_TYPE_RGBA, 8, true, 0, false, false},
        {"RGB in linear light", PNG_COLOR_TYPE_RGB, 8, false, 1.0, false, false},
    };
    for (const PngKind& kind : kinds) {
        SCOPED_TRACE(kind.what);
        // An odd width makes packed rows end inside a byte: 37 one-bit pixels leave 3 bits of the
        // fifth byte unused.
        const std::string png = writePngOfKind(kind, 37, 29);
        std::optional<eng::Image> whole = eng::decodePng(png);
        ASSERT_TRUE(whole.has_value());
        std::unique_ptr<eng::PngBands> bands = eng::PngBands::open(png);
        ASSERT_NE(bands, nullptr);
        EXPECT_EQ(bands->streams(), kind.readRowByRow);
        EXPECT_EQ(bands->width(), 37);
        EXPECT_EQ(bands->height(), 29);
        EXPECT_EQ(readInBands(*bands), whole->pixels);
        EXPECT_FALSE(bands->damaged());
        uint8_t spare[37 * 4];
        EXPECT_EQ(bands->read(spare, 1), 0) << "nothing past the bottom";
    }
}

TEST(PngBands, StopWhereCutShortDataEndsAndKeepWhatCameBefore) {
    const PngKind rgba{"RGBA", PNG_COLOR_TYPE_RGBA, 8};
    // Noise hardly compresses, so the 120,000 bytes of pixels stay about that long in the file.
    // The three cuts below then lie many reads apart, and each must yield more rows than the one
    // before.
    const std::string png = writePngOfKind(rgba, 100, 300);  // libpng reads 8 KB at a time
    const std::vector<uint8_t> all = eng::decodePng(png)->pixels;
    int rowsBefore = 0;
    for (double kept : {0.1, 0.5, 0.97}) {
        SCOPED_TRACE(kept);
        const std::string cut = png.substr(0, static_cast<size_t>(png.size() * kept));
        // Decoding whole is all or nothing, whereas the bands below keep the rows that came before
        // the cut.
        EXPECT_FALSE(eng::decodePng(cut).has_value());
        std::unique_ptr<eng::PngBands> bands = eng::PngBands::open(cut);
        ASSERT_NE(bands, nullptr) << "the header is whole";
        const std::vector<uint8_t> rows = readInBands(*bands);
        EXPECT_TRUE(bands->damaged());
        EXPECT_LT(bands->rowsRead(), 300);
        EXPECT_GT(bands->rowsRead(), rowsBefore) << "more data, more rows";
        rowsBefore = bands->rowsRead();
        // The comparison runs over the length of rows, which is shorter than the full picture.
        EXPECT_TRUE(std::equal(rows.begin(), rows.end(), all.begin())) << "what came is right";
        uint8_t spare[100 * 4];
        EXPECT_EQ(bands->read(spare, 1), 0) << "nothing more after the fault";
    }
    // The signature and the header chunk take 8 + 4 + 4 + 13 + 4 = 33 bytes. These lengths give
    // nothing, part of the signature, the signature alone, and a header cut inside its checksum.
    for (size_t length : {0, 7, 8, 30}) {
        SCOPED_TRACE(length);
        EXPECT_EQ(eng::PngBands::open(png.substr(0, length)), nullptr) << "no whole header";
    }
    EXPECT_EQ(eng::PngBands::open("no picture in here, not at all"), nullptr);
}

}  // namespace
