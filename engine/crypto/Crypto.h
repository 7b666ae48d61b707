#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace eng::crypto {

constexpr size_t kAesBlockSize = 16;
constexpr size_t kAesKeySize = 16;
using Md5Bytes = std::array<uint8_t, 16>;
using Sha256Bytes = std::array<uint8_t, 32>;
using AesKey = std::array<uint8_t, kAesKeySize>;
using AesBlock = std::array<uint8_t, kAesBlockSize>;

// AES-128 in ECB mode: every 16-byte block on its own, no padding, no IV. The key schedule is
// set up once at construction; the object can then encrypt and decrypt any number of buffers.
// Lengths must be whole blocks; anything else is refused (false, nothing written).
class Aes128Ecb {
public:
    explicit Aes128Ecb(const uint8_t (&key)[kAesKeySize]);
    // The first 16 bytes of `keyText`; a shorter text is padded with zero bytes.
    explicit Aes128Ecb(const std::string& keyText);
    ~Aes128Ecb();
    Aes128Ecb(const Aes128Ecb&) = delete;
    Aes128Ecb& operator=(const Aes128Ecb&) = delete;

    // `out` may be the same memory as `in`.
    bool encrypt(const uint8_t* in, size_t length, uint8_t* out) const;
    bool decrypt(const uint8_t* in, size_t length, uint8_t* out) const;

private:
    struct Contexts;
    bool run(bool encrypting, const uint8_t* in, size_t length, uint8_t* out) const;

    std::unique_ptr<Contexts> contexts_;
};

// AES-128 in counter mode: the first counter block is `counter`, and each further block adds
// one to it as a 128-bit big-endian number. Encrypting and decrypting are the same step; any
// length works. `out` may be the same memory as `in`. False (nothing promised in `out`) when
// libcrypto refuses.
bool aes128Ctr(const AesKey& key, const AesBlock& counter, const uint8_t* in, size_t length,
               uint8_t* out);

// HMAC with SHA-256 over one buffer.
Sha256Bytes hmacSha256(const uint8_t* key, size_t keyLength, const void* data, size_t length);

// Compares without an early exit, for checking authentication tags.
bool equalInConstantTime(const uint8_t* a, const uint8_t* b, size_t length);

// MD5 fed in pieces. After finish() the object starts over as if new.
class Md5Stream {
public:
    Md5Stream();
    ~Md5Stream();
    Md5Stream(const Md5Stream&) = delete;
    Md5Stream& operator=(const Md5Stream&) = delete;

    void reset();
    void update(const void* data, size_t length);
    Md5Bytes finish();

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

// Lowercase hex, high nibble first.
std::string toHex(const uint8_t* bytes, size_t length);
std::string md5Hex(const void* data, size_t length);
std::string md5Hex(const std::string& text);
std::string sha256Hex(const void* data, size_t length);
std::string sha256Hex(const std::string& text);

}  // namespace eng::crypto
