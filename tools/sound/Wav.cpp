/*
 * Converts between Audio and WAV bytes, with the whole file held in memory. Numbers are put
 * together byte by byte, lowest first, so the result does not depend on the host's byte order.
 * Writing lays down one fixed header and then the samples; reading walks the chunks until it meets
 * the data, which needs the format chunk before it. Both report failure as false plus a message.
 */
#include "Wav.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace sound {
namespace {

void putU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void putU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void putTag(std::vector<uint8_t>& out, const char* tag) {
    out.insert(out.end(), tag, tag + 4);
}

uint32_t getU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint16_t getU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

int16_t toPcm16(float v) {
    const double clamped = std::clamp(static_cast<double>(v), -1.0, 1.0);
    // Scaling by 32767 keeps 1.0 from overflowing, so -32768 is never written.
    return static_cast<int16_t>(std::lround(clamped * 32767.0));
}

}  // namespace

bool writeWav(const std::string& path, const Audio& audio, std::string& error) {
    const auto dataBytes = static_cast<uint32_t>(audio.samples.size() * 2);
    const auto channels = static_cast<uint16_t>(audio.channels);
    const auto rate = static_cast<uint32_t>(audio.sampleRate);
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    putTag(out, "RIFF");
    // Counts everything after this field: 4 bytes for the form tag, 24 for the format chunk, 8 for
    // the data chunk's header, then the samples.
    putU32(out, 36 + dataBytes);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    putU32(out, 16);
    putU16(out, 1);  // integer PCM
    putU16(out, channels);
    putU32(out, rate);
    putU32(out, rate * channels * 2);
    putU16(out, static_cast<uint16_t>(channels * 2));
    putU16(out, 16);
    putTag(out, "data");
    putU32(out, dataBytes);
    for (float v : audio.samples)
        putU16(out, static_cast<uint16_t>(toPcm16(v)));

    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    // A stream that failed to open stays failed through the write, so that case is caught here.
    if (!file) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

// When this returns false, audio may already hold a new rate and channel count, so use it only
// after true.
bool readWav(const std::string& path, Audio& audio, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file),
                                     std::istreambuf_iterator<char>()};
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        error = path + ": not a WAV file";
        return false;
    }
    int format = 0;
    int bits = 0;
    bool haveFormat = false;
    size_t pos = 12;
    while (pos + 8 <= bytes.size()) {
        const uint8_t* chunk = bytes.data() + pos;
        const size_t size = getU32(chunk + 4);
        // A data chunk that claims more bytes than the file has is read up to the end of the file.
        const size_t bodyEnd = std::min(bytes.size(), pos + 8 + size);
        const uint8_t* body = chunk + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
            format = getU16(body);
            audio.channels = getU16(body + 2);
            audio.sampleRate = static_cast<int>(getU32(body + 4));
            bits = getU16(body + 14);
            // This form keeps the real format code in the first two bytes of its subformat field.
            if (format == 0xFFFE && size >= 26) format = getU16(body + 24);  // extensible
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // A channel count of 0 would later make getFrameCount divide by zero.
            if (!haveFormat || audio.channels < 1) break;
            const size_t count = bodyEnd - (pos + 8);
            audio.samples.clear();
            if (format == 1 && bits == 16) {
                for (size_t i = 0; i + 1 < count; i += 2) {
                    const auto v = static_cast<int16_t>(getU16(body + i));
                    audio.samples.push_back(static_cast<float>(v) / 32768.0f);
                }
                return true;
            }
            if (format == 3 && bits == 32) {
                for (size_t i = 0; i + 3 < count; i += 4) {
                    const uint32_t raw = getU32(body + i);
                    float v = 0.0f;
                    // Copies the bits, because reading the bytes through a float pointer would
                    // break the aliasing and alignment rules.
                    std::memcpy(&v, &raw, sizeof v);
                    audio.samples.push_back(std::isfinite(v) ? v : 0.0f);
                }
                return true;
            }
            error = path + ": only 16-bit PCM and 32-bit float WAV are read";
            return false;
        }
        // Chunks are padded to an even length, but the stored size leaves the pad byte out: a
        // 13-byte body moves pos by 22.
        pos += 8 + size + (size & 1);
    }
    error = path + ": no audio data";
    return false;
}

}  // namespace sound
