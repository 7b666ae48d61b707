#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/anim/AnimationData.h"

namespace eng {

// The runtime form of an animation file: compact little-endian binary with a checksum, laid
// out in FORMAT.md. Reading checks everything (magic, version, lengths, checksum, every count
// and index, finite numbers, ordered key frames), so whatever it returns is safe to build.
class AnimationFile {
public:
    static constexpr uint32_t kMagic = 0x54574150;  // "PAWT" in file order
    static constexpr uint16_t kVersion = 1;
    static constexpr size_t kHeaderSize = 16;
    // Far above anything drawn by hand; a larger count is damage, not content.
    static constexpr uint32_t kMaxNodes = 4096;
    static constexpr uint32_t kMaxDuration = 60 * 60 * 60;  // an hour of frames
    // Key frames of all tracks together.
    static constexpr size_t kMaxKeys = 200000;
    // Names are stored with a 16-bit length.
    static constexpr size_t kMaxNameLength = 65535;

    // The data must be valid (what AnimationSource produces is).
    static std::string write(const AnimationData& data);
    // nullopt and a reason in `error` when the bytes are not a whole, valid file.
    static std::optional<AnimationData> read(const std::string& bytes, std::string& error);

    // The rules a decoded file must meet beyond its byte layout (tree order, ranges inside
    // the timeline, ordered keys...). The source compiler checks its output with it too.
    static bool validate(const AnimationData& data, std::string& error);
    // A name (of a node, animation, frame or file) the format can hold: no NUL byte, not
    // longer than kMaxNameLength. False and the reason in `error` when it cannot.
    static bool checkName(std::string_view name, std::string& error);

    // CRC-32 (the common reflected polynomial 0xEDB88320).
    static uint32_t checksum(const uint8_t* bytes, size_t length);

private:
    // Empty when magic, version, length and checksum are right.
    static std::string headerProblem(const std::string& bytes);
};

}  // namespace eng
