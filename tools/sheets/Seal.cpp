/*
 * Turns a sheet's picture into the file that is stored, either as a plain PNG or, with a key, as
 * an encrypted and authenticated container. writeSheetPicture encodes the picture and passes the
 * PNG to sealPicture when a key is given. sealPicture derives separate keys from the archive key,
 * fills in the header, encrypts the PNG behind it and ends with a tag over both. The order
 * matters, because the tag is taken from the finished header and ciphertext.
 */
#include "Seal.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <memory>

#include "Text.h"

namespace sheets {

namespace {

// The parts add up as 4 + 1 + 3 + 4 + 16, so the length starts at byte 8, the nonce at 12 and the
// ciphertext at 28.
constexpr size_t kHeaderSize = 28;  // magic, version, three zero bytes, length, nonce
constexpr size_t kNonceAt = 12;
constexpr size_t kTagSize = 32;
using Mac = std::array<uint8_t, 32>;

// Succeeds only when the full 32 bytes were produced.
bool hmac(const uint8_t* key, size_t keyLength, const void* data, size_t length, Mac& mac) {
    unsigned int size = 0;
    return HMAC(EVP_sha256(), key, static_cast<int>(keyLength), static_cast<const uint8_t*>(data),
                length, mac.data(), &size) != nullptr &&
           size == mac.size();
}

// One key per job, each the HMAC of a label under the archive key.
bool derive(const ArchiveKey& key, const char* label, Mac& derived) {
    // strlen leaves the label's closing zero out of the HMAC input; a reader must derive its keys
    // the same way.
    return hmac(key.data(), key.size(), label, std::strlen(label), derived);
}

struct CipherDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

// Counter mode adds no padding, so out needs just as many bytes as the input, and the last check
// holds the result to that. The size is tested before the cast to int. AES-128 reads 16 bytes of
// the key, the first half of a derived one.
bool encryptCtr(const uint8_t* key, const uint8_t* counter, const std::string& in, uint8_t* out) {
    std::unique_ptr<EVP_CIPHER_CTX, CipherDeleter> context(EVP_CIPHER_CTX_new());
    int produced = 0, finished = 0;
    return context && in.size() <= INT_MAX &&
           EVP_EncryptInit_ex(context.get(), EVP_aes_128_ctr(), nullptr, key, counter) == 1 &&
           EVP_EncryptUpdate(context.get(), out, &produced,
                             reinterpret_cast<const uint8_t*>(in.data()),
                             static_cast<int>(in.size())) == 1 &&
           EVP_EncryptFinal_ex(context.get(), out + produced, &finished) == 1 &&
           static_cast<size_t>(produced + finished) == in.size();
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Exactly two digits are needed for each byte once the ends are trimmed; "0f" gives 0 << 4 | 15 =
// 15.
std::optional<ArchiveKey> parseArchiveKey(const std::string& text, std::string& error) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    const size_t last = text.find_last_not_of(" \t\r\n");
    const std::string hex = first == std::string::npos ? "" : text.substr(first, last - first + 1);
    ArchiveKey key{};
    bool valid = hex.size() == key.size() * 2;
    for (size_t i = 0; valid && i < key.size(); ++i) {
        const int high = hexValue(hex[2 * i]), low = hexValue(hex[2 * i + 1]);
        valid = high >= 0 && low >= 0;
        key[i] = static_cast<uint8_t>(high << 4 | low);
    }
    if (!valid) {
        error = "the archive key is not 32 hex digits";
        return std::nullopt;
    }
    return key;
}

std::optional<std::string> sealPicture(const std::string& png, const ArchiveKey& key,
                                       std::string& error) {
    // Set in advance so that the early returns below share one message; it is cleared on success.
    error = "libcrypto could not seal the picture";
    // The header keeps the length in four bytes, so a longer PNG cannot be described.
    if (png.size() > UINT32_MAX) return std::nullopt;
    // The nonce comes from the picture itself, so the build stays byte for byte repeatable.
    Mac cipherKey{}, checkKey{}, nonceKey{}, nonce{}, tag{};
    if (!derive(key, "PAWX cipher", cipherKey) || !derive(key, "PAWX check", checkKey) ||
        !derive(key, "PAWX nonce", nonceKey) ||
        !hmac(nonceKey.data(), nonceKey.size(), png.data(), png.size(), nonce)) {
        return std::nullopt;
    }
    // The zero fill also supplies header bytes 5 to 7, which are not written again.
    std::string sealed(kHeaderSize + png.size() + kTagSize, '\0');
    auto* out = reinterpret_cast<uint8_t*>(sealed.data());
    std::memcpy(out, "PAWX", 4);
    out[4] = 1;  // version; three zero bytes follow
    const auto length = static_cast<uint32_t>(png.size());
    // The highest byte goes first: a length of 0x00012345 is stored as 00 01 23 45.
    for (int i = 0; i < 4; ++i)
        out[8 + i] = static_cast<uint8_t>(length >> (24 - 8 * i));
    // The HMAC gives 32 bytes, but only the first 16 fit the header field and serve as the
    // starting counter.
    std::memcpy(out + kNonceAt, nonce.data(), 16);
    if (!encryptCtr(cipherKey.data(), out + kNonceAt, png, out + kHeaderSize) ||
        !hmac(checkKey.data(), checkKey.size(), out, kHeaderSize + png.size(), tag)) {
        return std::nullopt;
    }
    std::memcpy(out + kHeaderSize + png.size(), tag.data(), tag.size());
    error.clear();
    return sealed;
}

std::optional<std::string> writeSheetPicture(const std::string& sheetPath, const Picture& picture,
                                             const std::optional<ArchiveKey>& key,
                                             std::string& error) {
    std::filesystem::path path = sheetPath, plain = sheetPath;
    plain.replace_extension(".png");
    path.replace_extension(key ? ".pawx" : ".png");
    auto png = encodePng(picture, error);
    // If encoding failed, bytes stays empty and error still holds the reason from encodePng.
    auto bytes = png && key ? sealPicture(*png, *key, error) : png;
    if (!bytes) {
        error = path.string() + ": " + error;
        return std::nullopt;
    }
    if (!writeTextFile(path.string(), *bytes)) {
        error = "cannot write " + path.string();
        return std::nullopt;
    }
    std::error_code ignored;
    // This comes after the successful write, so a failed build does not lose the old PNG. A
    // failure to remove it is not reported.
    if (key) std::filesystem::remove(plain, ignored);
    return path.filename().string();
}

}  // namespace sheets
