// Decoding PNG files from outside: the size a header claims is checked before anything is
// allocated for it, so a tiny file cannot ask for a gigabyte.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "engine/render/Image.h"
#include "support/Harness.h"

namespace {

uint32_t crc32(const std::string& bytes, size_t from, size_t length) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = from; i < from + length; ++i) {
        crc ^= static_cast<uint8_t>(bytes[i]);
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return crc ^ 0xFFFFFFFFu;
}

void putBigEndian(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<char>(value >> (24 - 8 * i));
}

// A real PNG of that size whose header is then made to claim another, checksum fixed up.
std::string pngClaiming(int realWidth, int realHeight, uint32_t width, uint32_t height) {
    std::string png = *eng::encodePng(eng::Image(realWidth, realHeight, {10, 20, 30, 255}));
    constexpr size_t kIhdrData = 8 + 8;  // signature, then length and type of IHDR
    putBigEndian(png, kIhdrData, width);
    putBigEndian(png, kIhdrData + 4, height);
    putBigEndian(png, kIhdrData + 13, crc32(png, kIhdrData - 4, 17));
    return png;
}

TEST(PngDecode, ClaimedSizesPastTheLargestTextureAreRefusedBeforeDecoding) {
    struct Case {
        const char* what;
        std::string bytes;
        bool decodes;
    };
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
        test::LogCapture log;
        std::optional<eng::Image> image = eng::decodePng(c.bytes);
        EXPECT_EQ(image.has_value(), c.decodes);
        if (!c.decodes) {
            EXPECT_TRUE(log.contains("png: a picture claiming ")) << c.bytes.size();
        }
    }
    EXPECT_LT(pngClaiming(1, 1, 16384, 16384).size(), 100u) << "the file of the report";
}

TEST(PngDecode, PicturesOfEveryDayShapesStillDecode) {
    for (auto [w, h] : {std::pair{1, 1}, {1536, 2048}, {1080, 2340}, {64, 4096}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        std::optional<eng::Image> image = eng::decodePng(*eng::encodePng(eng::Image(w, h)));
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
    const Case cases[] = {
        {{200, 100, 7, 255}, {200, 100, 7, 255}},
        {{200, 100, 7, 128}, {100, 50, 4, 128}},
        {{255, 255, 255, 1}, {1, 1, 1, 1}},
        {{90, 180, 255, 0}, {0, 0, 0, 0}},
    };
    eng::Image image(static_cast<int>(std::size(cases)), 1, {1, 2, 3, 4});
    for (int x = 0; x < image.width; ++x)
        image.setPixel(x, 0, cases[x].straight);
    image.premultiplyAlpha();
    for (int x = 0; x < image.width; ++x) {
        SCOPED_TRACE(x);
        const eng::Color4B got = image.pixelAt(x, 0), want = cases[x].premultiplied;
        EXPECT_EQ((std::array<int, 4>{got.r, got.g, got.b, got.a}),
                  (std::array<int, 4>{want.r, want.g, want.b, want.a}));
    }
    EXPECT_EQ(eng::Image(2, 2, {1, 2, 3, 4}).pixelAt(1, 1).b, 3) << "filled as asked";
    EXPECT_EQ(eng::Image(2, 2).pixelAt(1, 1).a, 0) << "clear by default";
}

}  // namespace
