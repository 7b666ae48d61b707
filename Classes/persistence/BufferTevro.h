#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A growable byte buffer: typed writes append at the end, typed reads advance a cursor from the
// front. Everything is little-endian with no alignment and no type tags. Reads past the end give
// zero bytes and leave the cursor where it is, so a short buffer reads as if padded with zeros.
class BufferTevro {
public:
    BufferTevro() = default;
    virtual ~BufferTevro() = default;

    // The first byte, or null when the buffer is empty.
    const uint8_t* GetDataPtr() const { return bytes_.empty() ? nullptr : bytes_.data(); }
    int GetDataLen() const { return static_cast<int>(bytes_.size()); }
    int GetReadPos() const { return cursor_; }
    void Clear();
    bool Empty() const { return bytes_.empty(); }

    void WriteByte(int8_t value);
    void WriteBoolean(bool value);
    void WriteShort(int16_t value);
    void WriteInt(int32_t value);
    // A short length, then the bytes. Texts longer than kMaxTextLength are cut to that many
    // bytes so the length always matches what follows and the reader can take it as signed.
    void WriteString(const std::string& text);
    void WriteData(const void* data, int length);
    void WriteIntVector(const std::vector<int32_t>& values);
    void WriteShortVector(const std::vector<int16_t>& values);
    void WriteStringVector(const std::vector<std::string>& values);
    void WriteBoolVector(const std::vector<bool>& values);

    int8_t ReadByte();
    bool ReadBoolean();
    int16_t ReadShort();
    int32_t ReadInt();
    std::string ReadString();
    void ReadData(void* destination, int length);
    std::vector<int32_t> ReadIntVector();
    std::vector<int16_t> ReadShortVector();
    std::vector<std::string> ReadStringVector();
    std::vector<bool> ReadBoolVector();

    // Replaces the contents by a copy; the cursor stays where it is.
    void SetData(const void* data, int size);

    // The file `name` in the writable folder, raw or as base64 text. Saving replaces the file
    // as a whole (never a half-written file); a file that cannot be read leaves the buffer as
    // it is, and so does an empty one.
    void SaveFile(const std::string& name, bool base64);
    void ReadFile(const std::string& name, bool base64);

    static constexpr int kMaxTextLength = 32767;

private:
    // How many elements a vector read may produce: every element takes at least one byte, so a
    // count beyond the bytes left comes from damaged data and must not run away.
    int readCount();

    std::vector<uint8_t> bytes_;
    int32_t cursor_ = 0;
};

// Standard base64 (RFC 4648 alphabet, "=" fill, no line breaks).
std::string encodeBase64(const uint8_t* data, size_t length);
// Decodes up to the first "=" or the first character outside the alphabet.
std::vector<uint8_t> decodeBase64(const char* text, size_t length);
