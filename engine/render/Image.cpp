/*
 * Holds RGBA pictures in memory, turns them into PNG and back through libpng, and wraps PNG bytes
 * in an encrypted container with a check tag. Reading goes from file bytes through the size check
 * to an Image with straight alpha; writing encodes fully in memory before the file is touched.
 * Sealing works on encoded PNG bytes, not on pixels, so what comes out of an opened container
 * still has to be decoded. Separate keys for cipher, nonce and tag are derived from the one
 * archive key.
 */
#include "engine/render/Image.h"

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <tuple>

#include "engine/base/Log.h"
#include "engine/store/FileUtils.h"

namespace eng {

// Negative sides become 0. The product is widened to size_t before multiplying, so it isn't
// computed in int.
Image::Image(int w, int h, Color4B fill) : width(std::max(w, 0)), height(std::max(h, 0)) {
    pixels.resize(static_cast<size_t>(width) * height * 4);
    // Clear is what resize gave; a decoder writes every pixel of it anyway.
    if (fill.r == 0 && fill.g == 0 && fill.b == 0 && fill.a == 0) return;
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = fill.r;
        pixels[i + 1] = fill.g;
        pixels[i + 2] = fill.b;
        pixels[i + 3] = fill.a;
    }
}

// Outside the picture reads as transparent black, so callers may probe past the edges.
Color4B Image::pixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
    // Rows are packed without padding: in a picture 10 wide, pixel (3, 2) starts at byte (2 * 10 +
    // 3) * 4 = 92.
    const uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void Image::setPixel(int x, int y, Color4B color) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
    p[0] = color.r;
    p[1] = color.g;
    p[2] = color.b;
    p[3] = color.a;
}

// Swaps rows from both ends towards the middle through a one-row buffer; with an odd height the
// middle row stays where it is.
void Image::flipVertically() {
    size_t stride = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> row(stride);
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        uint8_t* a = &pixels[top * stride];
        uint8_t* b = &pixels[bottom * stride];
        std::memcpy(row.data(), a, stride);
        std::memcpy(a, b, stride);
        std::memcpy(b, row.data(), stride);
    }
}

void premultiplyPixels(uint8_t* rgba, size_t count) {
    for (size_t i = 0; i < count * 4; i += 4) {
        unsigned a = rgba[i + 3];
        if (a == 255) continue;  // most pixels of a picture: nothing changes
        // Adding 127 before dividing rounds to the nearest value: 200 at alpha 128 gives (25600 +
        // 127) / 255 = 100. Alpha itself is left alone.
        for (int c = 0; c < 3; ++c)
            rgba[i + c] = static_cast<uint8_t>((rgba[i + c] * a + 127) / 255);
    }
}

void Image::premultiplyAlpha() {
    premultiplyPixels(pixels.data(), pixels.size() / 4);
}

// Only approximately undoes premultiplying, since the rounding there lost detail: 200 at alpha 128
// was stored as 100 and comes back as 25564 / 128 = 199.
void Image::unpremultiplyAlpha() {
    for (size_t i = 0; i < pixels.size(); i += 4) {
        unsigned a = pixels[i + 3];
        // Alpha 0 would divide by zero, and its colour can't be recovered anyway; at 255 both
        // forms are equal.
        if (a == 0 || a == 255) continue;
        // The cap matters for pixels whose colour exceeds their alpha: 200 at alpha 100 works out
        // to 510, which would wrap in a byte.
        for (int c = 0; c < 3; ++c)
            pixels[i + c] = static_cast<uint8_t>(std::min(255u, (pixels[i + c] * 255 + a / 2) / a));
    }
}

namespace {

// Deflate packs at most 258 bytes into 2 bits: no stream grows more than 1032 times.
constexpr uint64_t kMaxDeflateRatio = 1032;

// Why a claimed size cannot be taken, or empty. The rows of even the leanest PNG (one bit a
// pixel, one filter byte a row) must fit in what the file's bytes can unpack to.
std::string sizeProblem(uint64_t width, uint64_t height, size_t fileSize) {
    if (width == 0 || height == 0) return "no pixels";
    // The sides are tested before the product, so the 64-bit multiplication can't overflow.
    if (width > kMaxPictureSide || height > kMaxPictureSide ||
        width * height > static_cast<uint64_t>(kMaxPicturePixels))
        return "larger than the largest texture (" + std::to_string(kMaxPictureSide) + " a side)";
    // The bits of a row are rounded up to whole bytes. A 4096x4096 claim needs at least 4096 * (1
    // + 512) = 2101248 bytes unpacked, so a file under 2037 bytes is refused.
    const uint64_t leanestRows = height * (1 + (width + 7) / 8);
    if (leanestRows > fileSize * kMaxDeflateRatio)
        return "more than its " + std::to_string(fileSize) + " bytes can hold";
    return {};
}

}  // namespace

bool refusePictureSize(uint64_t width, uint64_t height, size_t fileSize) {
    const std::string problem = sizeProblem(width, height, fileSize);
    if (problem.empty()) return false;
    log("png: a picture claiming %llux%llu pixels is refused: %s",
        static_cast<unsigned long long>(width), static_cast<unsigned long long>(height),
        problem.c_str());
    return true;
}

std::optional<Image> decodePng(std::string_view bytes) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    // Reads only the header, which fills in width and height; the pixels wait for the finishing
    // call below.
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) return std::nullopt;
    // Has to follow the header read, which sets the format to the file's own. With RGBA asked for,
    // libpng converts grey, palette and 16-bit files too, matching the four bytes a pixel of
    // Image.
    png.format = PNG_FORMAT_RGBA;
    if (refusePictureSize(png.width, png.height, bytes.size())) {
        // The header read left libpng state allocated; giving up before the finishing call means
        // releasing it here.
        png_image_free(&png);
        return std::nullopt;
    }
    Image image(static_cast<int>(png.width), static_cast<int>(png.height));
    // A row stride of 0 tells libpng the rows are packed, as they are in Image.
    if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) {
        png_image_free(&png);
        return std::nullopt;
    }
    return image;
}

std::optional<Image> readPng(const std::string& path) {
    auto bytes = FileUtils::readFile(path);
    if (!bytes) return std::nullopt;
    return decodePng(*bytes);
}

std::optional<std::string> encodePng(const Image& image) {
    if (image.isEmpty()) return std::nullopt;
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With no buffer given, libpng only works out the size needed; the second call writes into a
    // string of that size.
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.pixels.data(), 0, nullptr))
        return std::nullopt;
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&png, out.data(), &size, 0, image.pixels.data(), 0, nullptr))
        return std::nullopt;
    // The second call sets size to the bytes really written, so the string is trimmed to match.
    out.resize(size);
    return out;
}

bool writePng(const Image& image, const std::string& path) {
    auto bytes = encodePng(image);
    if (!bytes) {
        log("png: cannot encode a %dx%d picture for %s", image.width, image.height, path.c_str());
        return false;
    }
    if (!FileUtils::writeFileAtomic(path, *bytes)) {
        log("png: cannot write %s", path.c_str());
        return false;
    }
    return true;
}

namespace {

constexpr char kSealMagic[4] = {'P', 'A', 'W', 'X'};
constexpr uint8_t kSealVersion = 1;
constexpr size_t kSealLengthAt = 8;
constexpr size_t kSealNonceAt = 12;
// The fixed header is 28 bytes: magic at 0, version at 4, three zero bytes, length at 8, nonce
// from 12 to 27. The encrypted PNG follows, then a 32-byte tag, so a 100-byte PNG seals to 160
// bytes.
constexpr size_t kSealHeaderSize = kSealNonceAt + crypto::kAesBlockSize;
constexpr size_t kSealTagSize = std::tuple_size_v<crypto::Sha256Bytes>;

// Each job gets its own key, derived from the archive key and a label.
crypto::Sha256Bytes derivedKey(const crypto::AesKey& key, const char* label) {
    return crypto::hmacSha256(key.data(), key.size(), label, std::strlen(label));
}

// The derived value has 32 bytes; the 128-bit cipher key is its first 16.
crypto::AesKey cipherKey(const crypto::AesKey& key) {
    const crypto::Sha256Bytes derived = derivedKey(key, "PAWX cipher");
    crypto::AesKey cipher{};
    std::memcpy(cipher.data(), derived.data(), cipher.size());
    return cipher;
}

crypto::Sha256Bytes tagOf(const crypto::AesKey& key, const uint8_t* bytes, size_t length) {
    const crypto::Sha256Bytes check = derivedKey(key, "PAWX check");
    return crypto::hmacSha256(check.data(), check.size(), bytes, length);
}

// Taken from the picture itself, so rebuilding the same picture gives the same file; only
// equal pictures share a nonce, and they encrypt to equal bytes anyway.
crypto::AesBlock nonceFor(const crypto::AesKey& key, const std::string& png) {
    const crypto::Sha256Bytes nonceKey = derivedKey(key, "PAWX nonce");
    const crypto::Sha256Bytes mac =
        crypto::hmacSha256(nonceKey.data(), nonceKey.size(), png.data(), png.size());
    crypto::AesBlock nonce{};
    std::memcpy(nonce.data(), mac.data(), nonce.size());
    return nonce;
}

const uint8_t* bytesOf(const std::string& text) {
    return reinterpret_cast<const uint8_t*>(text.data());
}

// Each byte is widened before shifting, because a top byte of 128 or more shifted by 24 would not
// fit in an int.
uint32_t readBigEndian32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

}  // namespace

// Looks at the first four bytes only, so a damaged or cut file can still count as sealed;
// openSealedPicture does the full check.
bool isSealedPicture(const std::string& bytes) {
    return bytes.size() >= sizeof kSealMagic &&
           std::memcmp(bytes.data(), kSealMagic, sizeof kSealMagic) == 0;
}

std::string sealPicture(const std::string& png, const crypto::AesKey& key) {
    // The length field has four bytes, so a longer PNG can't be described and is turned down.
    if (png.size() > UINT32_MAX) return "";
    const uint32_t length = static_cast<uint32_t>(png.size());
    std::string sealed(kSealHeaderSize + png.size() + kSealTagSize, '\0');
    auto* out = reinterpret_cast<uint8_t*>(sealed.data());
    std::memcpy(out, kSealMagic, sizeof kSealMagic);
    out[4] = kSealVersion;
    // Most significant byte first, as readBigEndian32 expects: a length of 1000 is stored as 0, 0,
    // 3, 232.
    for (int i = 0; i < 4; ++i)
        out[kSealLengthAt + i] = static_cast<uint8_t>(length >> (24 - 8 * i));
    const crypto::AesBlock nonce = nonceFor(key, png);
    std::memcpy(out + kSealNonceAt, nonce.data(), nonce.size());
    if (!crypto::aes128Ctr(cipherKey(key), nonce, bytesOf(png), png.size(),
                           out + kSealHeaderSize)) {
        return "";
    }
    const size_t tagAt = kSealHeaderSize + png.size();
    // The tag covers the header as well as the encrypted bytes, so it must be computed after both
    // are in place; anything written below tagAt later would make the file fail to open.
    const crypto::Sha256Bytes tag = tagOf(key, out, tagAt);
    std::memcpy(out + tagAt, tag.data(), tag.size());
    return sealed;
}

std::optional<std::string> openSealedPicture(const std::string& sealed, const crypto::AesKey& key) {
    // This minimum size keeps the header reads in bounds and the subtraction below from wrapping.
    if (!isSealedPicture(sealed) || sealed.size() < kSealHeaderSize + kSealTagSize)
        return std::nullopt;
    const uint8_t* in = bytesOf(sealed);
    const size_t length = readBigEndian32(in + kSealLengthAt);
    // The length must match exactly, so extra bytes at the end are refused as well as missing
    // ones.
    if (in[4] != kSealVersion || sealed.size() - kSealHeaderSize - kSealTagSize != length)
        return std::nullopt;
    const size_t tagAt = kSealHeaderSize + length;
    const crypto::Sha256Bytes tag = tagOf(key, in, tagAt);
    // Checked before decrypting: counter mode would turn a wrong key or changed bytes into garbage
    // without reporting an error.
    if (!crypto::equalInConstantTime(tag.data(), in + tagAt, tag.size())) return std::nullopt;
    crypto::AesBlock nonce{};
    std::memcpy(nonce.data(), in + kSealNonceAt, nonce.size());
    std::string png(length, '\0');
    // Counter mode XORs with a key stream, so the same call that encrypted also decrypts.
    if (!crypto::aes128Ctr(cipherKey(key), nonce, in + kSealHeaderSize, length,
                           reinterpret_cast<uint8_t*>(png.data()))) {
        return std::nullopt;
    }
    return png;
}

}  // namespace eng
