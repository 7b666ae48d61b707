#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Math.h"
#include "engine/crypto/Crypto.h"

namespace eng {

// RGBA pixels, 8 bits a channel, rows from top to bottom. Whether the colour is
// premultiplied by alpha is the owner's business (textures keep theirs premultiplied).
struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // width * height * 4 bytes

    Image() = default;
    Image(int w, int h, Color4B fill = {0, 0, 0, 0});

    bool isEmpty() const { return width <= 0 || height <= 0; }
    Color4B pixelAt(int x, int y) const;
    void setPixel(int x, int y, Color4B color);
    // Turns the rows upside down (GL reads the frame from the bottom row up).
    void flipVertically();
    void premultiplyAlpha();
    void unpremultiplyAlpha();
};

// Premultiplies `count` RGBA pixels where they lie (a band of rows on its way to the driver).
void premultiplyPixels(uint8_t* rgba, size_t count);

// The largest picture the engine takes: a side no longer than its largest texture (the sheet
// packer makes nothing larger), and no more pixels than that square.
constexpr int kMaxPictureSide = 4096;
constexpr int64_t kMaxPicturePixels = int64_t{kMaxPictureSide} * kMaxPictureSide;

// PNG through libpng. Decoding gives straight (not premultiplied) alpha. The size the header
// claims is checked before anything is allocated for it: past the limits above, or more than
// the compressed data could possibly hold, the file is refused with a log line.
std::optional<Image> decodePng(std::string_view bytes);
// True, with that log line, when a header's claimed size is refused (as above).
bool refusePictureSize(uint64_t width, uint64_t height, size_t fileSize);
std::optional<Image> readPng(const std::string& path);
std::optional<std::string> encodePng(const Image& image);
// Writes atomically; false (and a log line) on failure.
bool writePng(const Image& image, const std::string& path);

// Sealed pictures: PNG bytes encrypted under a 128-bit archive key, with a check that tells a
// wrong key or a damaged file from a good one. The layout is in engine/render/SEALED_PICTURES.md.
bool isSealedPicture(const std::string& bytes);
// The same PNG and key always give the same bytes.
std::string sealPicture(const std::string& png, const crypto::AesKey& key);
// The PNG bytes, or empty when the file is not sealed, is cut or changed, or the key is wrong.
std::optional<std::string> openSealedPicture(const std::string& sealed, const crypto::AesKey& key);

}  // namespace eng
