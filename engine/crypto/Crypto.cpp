/*
 * Wraps libcrypto's AES-128, HMAC-SHA256, MD5 and SHA-256 in types that keep OpenSSL out of the
 * header. Aes128Ecb prepares one context per direction at construction and reuses it in run(),
 * while aes128Ctr() builds a fresh one per call. Md5Stream keeps a single digest context that is
 * started again after each result. The one-shot hex functions share digestHex().
 */
#include "engine/crypto/Crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "engine/base/Log.h"

namespace eng::crypto {

namespace {
struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContextPtr = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

struct DigestContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using DigestContextPtr = std::unique_ptr<EVP_MD_CTX, DigestContextDeleter>;

// Returns null on failure. The constructors store that as it is, and run() then refuses every call
// in that direction.
CipherContextPtr makeCipher(const uint8_t* key, bool encrypting) {
    CipherContextPtr context(EVP_CIPHER_CTX_new());
    if (!context || EVP_CipherInit_ex(context.get(), EVP_aes_128_ecb(), nullptr, key, nullptr,
                                      encrypting ? 1 : 0) != 1) {
        log("crypto: AES-128 is not available");
        return nullptr;
    }
    // With padding on, decryption would hold back the last block until a final call. run() makes
    // no such call, so its length check would fail.
    EVP_CIPHER_CTX_set_padding(context.get(), 0);
    return context;
}
}  // namespace

struct Aes128Ecb::Contexts {
    CipherContextPtr encrypt;
    CipherContextPtr decrypt;
};

Aes128Ecb::Aes128Ecb(const uint8_t (&key)[kAesKeySize]) : contexts_(std::make_unique<Contexts>()) {
    contexts_->encrypt = makeCipher(key, true);
    contexts_->decrypt = makeCipher(key, false);
}

Aes128Ecb::Aes128Ecb(const std::string& keyText) : contexts_(std::make_unique<Contexts>()) {
    uint8_t key[kAesKeySize] = {};
    // min() bounds both sides of the copy: a 20-byte text gives its first 16 bytes, a 5-byte text
    // leaves 11 zero bytes.
    std::memcpy(key, keyText.data(), std::min(keyText.size(), kAesKeySize));
    contexts_->encrypt = makeCipher(key, true);
    contexts_->decrypt = makeCipher(key, false);
}

// Defaulted here because unique_ptr needs the complete Contexts type to delete it.
Aes128Ecb::~Aes128Ecb() = default;

bool Aes128Ecb::encrypt(const uint8_t* in, size_t length, uint8_t* out) const {
    return run(true, in, length, out);
}

bool Aes128Ecb::decrypt(const uint8_t* in, size_t length, uint8_t* out) const {
    return run(false, in, length, out);
}

// Although const, this writes to the shared context, so one object must not be used by two threads
// at once.
bool Aes128Ecb::run(bool encrypting, const uint8_t* in, size_t length, uint8_t* out) const {
    EVP_CIPHER_CTX* context = encrypting ? contexts_->encrypt.get() : contexts_->decrypt.get();
    // libcrypto takes the length as an int, hence the upper bound. A length of 32 passes; 20 is
    // refused because 4 bytes are left over.
    if (!context || length % kAesBlockSize != 0 || length > INT_MAX) return false;
    if (length == 0) return true;
    // ECB keeps no state between blocks, so the prepared context serves every call as it is.
    int produced = 0;
    return EVP_CipherUpdate(context, out, &produced, in, static_cast<int>(length)) == 1 &&
           static_cast<size_t>(produced) == length;
}

// The same key and counter always give the same keystream, so separate messages need counter
// ranges that do not overlap.
bool aes128Ctr(const AesKey& key, const AesBlock& counter, const uint8_t* in, size_t length,
               uint8_t* out) {
    if (length > INT_MAX) return false;
    CipherContextPtr context(EVP_CIPHER_CTX_new());
    if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_128_ctr(), nullptr, key.data(),
                                       counter.data()) != 1) {
        log("crypto: AES-128 CTR is not available");
        return false;
    }
    int produced = 0, finished = 0;
    // Counter mode works as a stream, so 20 bytes in give 20 bytes out, with no rounding up to a
    // block.
    return EVP_EncryptUpdate(context.get(), out, &produced, in, static_cast<int>(length)) == 1 &&
           EVP_EncryptFinal_ex(context.get(), out + produced, &finished) == 1 &&
           static_cast<size_t>(produced + finished) == length;
}

Sha256Bytes hmacSha256(const uint8_t* key, size_t keyLength, const void* data, size_t length) {
    Sha256Bytes tag{};
    unsigned int size = 0;
    // HMAC() takes the key length as an int, so a longer one is turned away before the cast could
    // change it.
    if (keyLength > INT_MAX ||
        !HMAC(EVP_sha256(), key, static_cast<int>(keyLength), static_cast<const uint8_t*>(data),
              length, tag.data(), &size)) {
        log("crypto: HMAC-SHA256 failed");
        return Sha256Bytes{};
    }
    return tag;
}

// Both buffers must hold `length` bytes. A length of 0 compares equal, so callers check the sizes
// themselves.
bool equalInConstantTime(const uint8_t* a, const uint8_t* b, size_t length) {
    return CRYPTO_memcmp(a, b, length) == 0;
}

struct Md5Stream::Context {
    DigestContextPtr digest{EVP_MD_CTX_new()};
};

Md5Stream::Md5Stream() : context_(std::make_unique<Context>()) {
    reset();
}

Md5Stream::~Md5Stream() = default;

void Md5Stream::reset() {
    if (context_->digest) EVP_DigestInit_ex(context_->digest.get(), EVP_md5(), nullptr);
}

void Md5Stream::update(const void* data, size_t length) {
    if (context_->digest && length > 0) EVP_DigestUpdate(context_->digest.get(), data, length);
}

Md5Bytes Md5Stream::finish() {
    Md5Bytes digest{};
    unsigned int size = 0;
    if (context_->digest) EVP_DigestFinal_ex(context_->digest.get(), digest.data(), &size);
    // A finalised context accepts no more data until it is initialised again.
    reset();
    return digest;
}

std::string toHex(const uint8_t* bytes, size_t length) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (size_t i = 0; i < length; ++i) {
        // 0xa5 gives index 10, 'a', then index 5, '5'.
        hex += kDigits[bytes[i] >> 4];
        hex += kDigits[bytes[i] & 0x0f];
    }
    return hex;
}

namespace {
std::string digestHex(const EVP_MD* type, const void* data, size_t length) {
    // Sized for the largest digest; `size` then says how much was filled: 16 bytes for MD5 (32 hex
    // digits), 32 for SHA-256 (64).
    uint8_t digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(data, length, digest, &size, type, nullptr) != 1) {
        log("crypto: digest failed");
        return "";
    }
    return toHex(digest, size);
}
}  // namespace

std::string md5Hex(const void* data, size_t length) {
    return digestHex(EVP_md5(), data, length);
}
std::string md5Hex(const std::string& text) {
    // Passing size() means zero bytes inside the text are hashed too.
    return md5Hex(text.data(), text.size());
}

std::string sha256Hex(const void* data, size_t length) {
    return digestHex(EVP_sha256(), data, length);
}
std::string sha256Hex(const std::string& text) {
    return sha256Hex(text.data(), text.size());
}

}  // namespace eng::crypto
