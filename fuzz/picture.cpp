// Pictures: plain PNG and sealed sheet pictures (opened with the build's key), decoded whole
// and read in bands as textures upload them; where both read every row, the rows agree.
#include <cstdlib>
#include <vector>

#include "FuzzSupport.h"
#include "core/BuildSettings.h"
#include "engine/render/Image.h"
#include "engine/render/PngBands.h"

namespace {

// Each pair of hex digits becomes one byte, high digit first: "1f" gives 31. The text must hold
// two digits for each key byte, since substr throws once its start lies past the end.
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
        // The cast comes first so that the product is worked out in size_t and not in int.
        FUZZ_EXPECT(image->pixels.size() == static_cast<size_t>(image->width) * image->height * 4);
        FUZZ_EXPECT(image->width <= eng::kMaxPictureSide && image->height <= eng::kMaxPictureSide);
    }
    std::unique_ptr<eng::PngBands> bands = eng::PngBands::open(bytes);
    if (!bands) return 0;
    FUZZ_EXPECT(bands->width() > 0 && bands->height() > 0);
    FUZZ_EXPECT(bands->width() <= eng::kMaxPictureSide && bands->height() <= eng::kMaxPictureSide);
    const size_t stride = static_cast<size_t>(bands->width()) * 4;
    std::vector<uint8_t> pixels(stride * bands->height());
    // The bands asked for grow as 1, 3, 7, 15. With 8 rows the third call asks for 7 when 4 are
    // left, and read must stop at the last row, because the buffer holds exactly height() rows.
    for (int band = 1; bands->rowsRead() < bands->height(); band = band * 2 + 1) {
        const int before = bands->rowsRead();
        const int got = bands->read(pixels.data() + before * stride, band);
        FUZZ_EXPECT(got >= 0 && got <= band && bands->rowsRead() == before + got);
        // Too few rows before the end must mean damage. Leaving here also keeps the loop from
        // going round for ever when no more rows come.
        if (got < band && bands->rowsRead() < bands->height()) {
            FUZZ_EXPECT(bands->damaged());
            break;
        }
    }
    // After damage the rows never read are still zero in the buffer, so comparing them would prove
    // nothing.
    if (image && !bands->damaged()) {
        FUZZ_EXPECT(image->width == bands->width() && image->height == bands->height());
        FUZZ_EXPECT(image->pixels == pixels);
    }
    return 0;
}
