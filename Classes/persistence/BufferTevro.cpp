/*
 * Turns numbers, texts and lists into a flat run of bytes and back, and moves that run to and from
 * a file, as raw bytes or base64 text. Writers append to one vector; readers consume it through a
 * shared cursor, and the wider reads are all built on the single-byte read that checks the bounds.
 * Nothing in the bytes says what they are, so values must be read in the order and with the types
 * they were written.
 */
#include "persistence/BufferTevro.h"

#include <algorithm>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/store/FileUtils.h"

// Besides emptying the buffer, this is the one method that rewinds the cursor, so a reused object
// needs it before new contents can be read from their start.
void BufferTevro::Clear() {
    bytes_.clear();
    cursor_ = 0;
}

void BufferTevro::WriteByte(int8_t value) {
    bytes_.push_back(static_cast<uint8_t>(value));
}

void BufferTevro::WriteBoolean(bool value) {
    bytes_.push_back(value ? 1 : 0);
}

void BufferTevro::WriteShort(int16_t value) {
    // Going through unsigned makes the shift fill with zeros: -2 becomes 0xFFFE and is stored as
    // FE FF.
    const auto bits = static_cast<uint16_t>(value);
    bytes_.push_back(static_cast<uint8_t>(bits & 0xff));
    bytes_.push_back(static_cast<uint8_t>(bits >> 8));
}

void BufferTevro::WriteInt(int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) {
        bytes_.push_back(static_cast<uint8_t>((bits >> shift) & 0xff));
    }
}

void BufferTevro::WriteString(const std::string& text) {
    // The cap is the largest int16_t, so the cast below cannot turn a long length negative, which
    // ReadString would take for an empty text.
    const int length = static_cast<int>(std::min<size_t>(text.size(), kMaxTextLength));
    WriteShort(static_cast<int16_t>(length));
    WriteData(text.data(), length);
}

void BufferTevro::WriteData(const void* data, int length) {
    // No length is stored in front of raw bytes, so whoever calls ReadData must know the size from
    // elsewhere.
    if (!data || length <= 0) return;
    const auto* bytes = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), bytes, bytes + length);
}

void BufferTevro::WriteIntVector(const std::vector<int32_t>& values) {
    // Lists carry a four-byte count, unlike the two-byte length of a text; an empty list is just
    // four zero bytes.
    WriteInt(static_cast<int32_t>(values.size()));
    for (int32_t v : values)
        WriteInt(v);
}

void BufferTevro::WriteShortVector(const std::vector<int16_t>& values) {
    WriteInt(static_cast<int32_t>(values.size()));
    for (int16_t v : values)
        WriteShort(v);
}

void BufferTevro::WriteStringVector(const std::vector<std::string>& values) {
    WriteInt(static_cast<int32_t>(values.size()));
    for (const std::string& v : values)
        WriteString(v);
}

void BufferTevro::WriteBoolVector(const std::vector<bool>& values) {
    WriteInt(static_cast<int32_t>(values.size()));
    for (bool v : values)
        WriteBoolean(v);
}

int8_t BufferTevro::ReadByte() {
    if (cursor_ < 0 || cursor_ >= GetDataLen()) return 0;
    return static_cast<int8_t>(bytes_[static_cast<size_t>(cursor_++)]);
}

bool BufferTevro::ReadBoolean() {
    return ReadByte() != 0;
}

int16_t BufferTevro::ReadShort() {
    // Without the unsigned cast a byte such as FE would widen to a negative number and set all the
    // bits above it. The two reads are separate statements because the order inside one expression
    // is not fixed.
    const auto low = static_cast<uint8_t>(ReadByte());
    const auto high = static_cast<uint8_t>(ReadByte());
    return static_cast<int16_t>(static_cast<uint16_t>(low | (high << 8)));
}

int32_t BufferTevro::ReadInt() {
    uint32_t bits = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        bits |= static_cast<uint32_t>(static_cast<uint8_t>(ReadByte())) << shift;
    }
    return static_cast<int32_t>(bits);
}

std::string BufferTevro::ReadString() {
    const int length = ReadShort();
    // WriteString never stores a negative length; one found here reads as empty, with just the two
    // length bytes used up.
    if (length <= 0) return {};
    std::string text(static_cast<size_t>(length), '\0');
    for (char& c : text)
        c = static_cast<char>(ReadByte());
    return text;
}

void BufferTevro::ReadData(void* destination, int length) {
    auto* out = static_cast<uint8_t*>(destination);
    for (int i = 0; i < length; ++i) {
        const auto byte = static_cast<uint8_t>(ReadByte());
        // A null destination skips the bytes: the cursor moves on all the same.
        if (out) out[i] = byte;
    }
}

int BufferTevro::readCount() {
    const int32_t count = ReadInt();
    // Measured after the count itself is consumed. The floor of 0 covers a cursor left beyond the
    // end by a shorter SetData and keeps the clamp's bounds in order. A count of 1000 with 10
    // bytes left gives 10.
    const int left = std::max(0, GetDataLen() - cursor_);
    return std::clamp(count, 0, left);
}

std::vector<int32_t> BufferTevro::ReadIntVector() {
    std::vector<int32_t> values(static_cast<size_t>(readCount()));
    for (int32_t& v : values)
        v = ReadInt();
    return values;
}

std::vector<int16_t> BufferTevro::ReadShortVector() {
    std::vector<int16_t> values(static_cast<size_t>(readCount()));
    for (int16_t& v : values)
        v = ReadShort();
    return values;
}

std::vector<std::string> BufferTevro::ReadStringVector() {
    std::vector<std::string> values(static_cast<size_t>(readCount()));
    for (std::string& v : values)
        v = ReadString();
    return values;
}

std::vector<bool> BufferTevro::ReadBoolVector() {
    const int count = readCount();
    std::vector<bool> values;
    values.reserve(static_cast<size_t>(count));
    // The elements of vector<bool> are packed bits with no bool& to assign through, so values are
    // appended instead.
    for (int i = 0; i < count; ++i)
        values.push_back(ReadBoolean());
    return values;
}

void BufferTevro::SetData(const void* data, int size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Null or a size below 1 empties the buffer, whereas WriteData ignores such input.
    if (!bytes || size <= 0) {
        bytes_.clear();
        return;
    }
    bytes_.assign(bytes, bytes + size);
}

void BufferTevro::SaveFile(const std::string& name, bool base64) {
    const std::string path = eng::FileUtils::instance().writableDir() + name;
    eng::log("SaveFilePath %s", path.c_str());
    std::string contents;
    if (base64) {
        contents = encodeBase64(bytes_.data(), bytes_.size());
    } else {
        contents.assign(bytes_.begin(), bytes_.end());
    }
    eng::FileUtils::writeFileAtomic(path, contents);
}

void BufferTevro::ReadFile(const std::string& name, bool base64) {
    const std::string path = eng::FileUtils::instance().writableDir() + name;
    const std::optional<std::string> contents = eng::FileUtils::readFile(path);
    if (!contents || contents->empty()) return;
    if (!base64) {
        SetData(contents->data(), static_cast<int>(contents->size()));
        return;
    }
    const std::vector<uint8_t> decoded = decodeBase64(contents->data(), contents->size());
    if (!decoded.empty()) SetData(decoded.data(), static_cast<int>(decoded.size()));
}

namespace {
// A character's position is its six-bit value; base64Value is the inverse and must change along
// with it.
constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}
}  // namespace

std::string encodeBase64(const uint8_t* data, size_t length) {
    std::string text;
    text.reserve((length + 2) / 3 * 4);
    for (size_t i = 0; i < length; i += 3) {
        const size_t left = length - i;
        // Three bytes form 24 bits, cut into four six-bit indexes. Absent bytes stay zero: the
        // single byte 0x4D gives indexes 19 and 16, then two fills, so "TQ==".
        uint32_t group = static_cast<uint32_t>(data[i]) << 16;
        if (left > 1) group |= static_cast<uint32_t>(data[i + 1]) << 8;
        if (left > 2) group |= data[i + 2];
        text += kBase64Alphabet[(group >> 18) & 63];
        text += kBase64Alphabet[(group >> 12) & 63];
        text += left > 1 ? kBase64Alphabet[(group >> 6) & 63] : '=';
        text += left > 2 ? kBase64Alphabet[group & 63] : '=';
    }
    return text;
}

std::vector<uint8_t> decodeBase64(const char* text, size_t length) {
    std::vector<uint8_t> bytes;
    bytes.reserve(length / 4 * 3);
    uint32_t group = 0;
    int bits = 0;
    for (size_t i = 0; i < length; ++i) {
        const int value = base64Value(text[i]);
        if (value < 0) break;
        // Used bits are never masked off; they drift out of the top, and the cast below keeps just
        // the newest eight. For "TQ==", 19 and 16 make 1232 with 12 bits; shifting by 4 gives
        // 0x4D, and the four bits left over are dropped.
        group = (group << 6) | static_cast<uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<uint8_t>((group >> bits) & 0xff));
        }
    }
    return bytes;
}
