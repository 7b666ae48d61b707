#pragma once

// The progress file as the fuzz target takes it and as the corpus maker writes its seeds:
// a first byte picks how the rest becomes the file.
//   0: the rest is the file as it is on disk (encrypted)
//   1: the rest is the plain image after the device id; it is put behind this device's id,
//      padded to the file size and encrypted, so that the file reaches past the device check
//   2: as 1, then cut to the length in the next two bytes (little-endian, modulo the size)
#include <algorithm>
#include <cstdint>
#include <string>

#include "core/BuildSettings.h"
#include "engine/crypto/Crypto.h"
#include "persistence/ValueSystem.h"

namespace fuzz {

enum class ProgressForm : uint8_t { AsOnDisk = 0, BehindThisDevice = 1, CutShort = 2 };

inline const eng::crypto::Aes128Ecb& progressCipher() {
    static const eng::crypto::Aes128Ecb cipher(
        std::string(build::kStoreKeyText, eng::crypto::kAesKeySize));
    return cipher;
}

inline std::string progressFile(const std::string& input, const std::string& deviceId) {
    if (input.empty()) return {};
    const auto form = static_cast<ProgressForm>(static_cast<uint8_t>(input[0]) % 3);
    std::string rest = input.substr(1);
    if (form == ProgressForm::AsOnDisk) return rest;
    size_t cut = ValueSystem::kFileSize;
    if (form == ProgressForm::CutShort) {
        if (rest.size() < 2) return {};
        cut = (static_cast<uint8_t>(rest[0]) | static_cast<uint8_t>(rest[1]) << 8) %
              (ValueSystem::kFileSize + 1);
        rest = rest.substr(2);
    }
    std::string image;
    image += static_cast<char>(deviceId.size() & 0xff);
    image += static_cast<char>(deviceId.size() >> 8);
    image += deviceId + rest;
    image.resize(ValueSystem::kFileSize, '\0');
    auto* bytes = reinterpret_cast<uint8_t*>(image.data());
    progressCipher().encrypt(bytes, image.size(), bytes);
    image.resize(std::min(cut, image.size()));
    return image;
}

}  // namespace fuzz
