// Pictures: plain PNG and sealed sheet pictures (opened with the build's key).
#include <cstdlib>

#include "FuzzSupport.h"
#include "core/BuildSettings.h"
#include "engine/render/Image.h"

namespace {

eng::crypto::AesKey buildKey() {
    const std::string hex = build::kTextureKeyHex;
    eng::crypto::AesKey key{};
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<uint8_t>(std::strtoul(hex.substr(2 * i, 2).c_str(), nullptr, 16));
    return key;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    static const eng::crypto::AesKey key = buildKey();
    std::string bytes = fuzz::asText(data, size);
    if (eng::isSealedPicture(bytes)) {
        std::optional<std::string> png = eng::openSealedPicture(bytes, key);
        if (!png) return 0;
        bytes = std::move(*png);
    }
    std::optional<eng::Image> image = eng::decodePng(bytes);
    if (image) {
        FUZZ_EXPECT(image->width > 0 && image->height > 0);
        FUZZ_EXPECT(image->pixels.size() == static_cast<size_t>(image->width) * image->height * 4);
        FUZZ_EXPECT(image->width <= eng::kMaxPictureSide && image->height <= eng::kMaxPictureSide);
    }
    return 0;
}
