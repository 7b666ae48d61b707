/*
 * Holds the ciphers and digests to published test vectors, so a change that still round-trips but
 * gives different bytes is caught. Inputs and expected results are written as hex: fromHex turns
 * them into bytes and hexOf turns results back, so a failure prints readable text. AES is run in
 * place, the same buffer being input and output, and the CTR counter is checked against ECB as
 * well as against its vector.
 */
#include "engine/crypto/Crypto.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace eng::crypto;

// Reads two digits a byte, so "0a1b" gives 0x0a, 0x1b. A last digit without a partner is dropped,
// and an empty string gives no bytes; writing the test as i + 1 < size avoids the wrap that size -
// 1 would have at zero.
std::vector<uint8_t> fromHex(const std::string& hex) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::string hexOf(const std::vector<uint8_t>& bytes) {
    return toHex(bytes.data(), bytes.size());
}

// The progress file and the sealed pictures depend on these being the standard algorithms.
TEST(Crypto, AesEcbMatchesTheStandardVectorBothWaysAndInPlace) {
    const std::vector<uint8_t> keyBytes = fromHex("000102030405060708090a0b0c0d0e0f");
    uint8_t key[kAesKeySize];
    std::copy(keyBytes.begin(), keyBytes.end(), key);
    const Aes128Ecb aes(key);
    // FIPS 197, appendix C.1, twice: every block on its own.
    std::vector<uint8_t> data = fromHex(
        "00112233445566778899aabbccddeeff"
        "00112233445566778899aabbccddeeff");
    const std::string cipher = "69c4e0d86a7b0430d8cdb78070b4c55a";

    ASSERT_TRUE(aes.encrypt(data.data(), data.size(), data.data()));
    // ECB keeps no state between blocks, so two equal plain blocks must give the same 16 bytes
    // twice.
    EXPECT_EQ(hexOf(data), cipher + cipher);
    ASSERT_TRUE(aes.decrypt(data.data(), data.size(), data.data()));
    EXPECT_EQ(hexOf(data), "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");

    // A text key is its first 16 bytes, zero-padded when shorter.
    std::string text(reinterpret_cast<const char*>(key), kAesKeySize);
    // The text is now 19 bytes long. Its first 16 are the key used above, so the same cipher text
    // must come out and "xyz" must change nothing.
    text.append("xyz");
    const Aes128Ecb fromText(text);
    std::vector<uint8_t> block = fromHex("00112233445566778899aabbccddeeff");
    ASSERT_TRUE(fromText.encrypt(block.data(), block.size(), block.data()));
    EXPECT_EQ(hexOf(block), cipher);

    // ECB takes whole 16-byte blocks only. With 17 bytes encrypt must return false and leave the
    // output as it was, not write the first block and then give up.
    std::vector<uint8_t> ragged(17, 0xAB);
    std::vector<uint8_t> out(17, 0);
    EXPECT_FALSE(aes.encrypt(ragged.data(), ragged.size(), out.data()));
    EXPECT_EQ(out, std::vector<uint8_t>(17, 0));
}

TEST(Crypto, AesCtrMatchesTheStandardVectorAndCarriesAcrossAllCounterBytes) {
    AesKey key{};
    const std::vector<uint8_t> keyBytes = fromHex("2b7e151628aed2a6abf7158809cf4f3c");
    std::copy(keyBytes.begin(), keyBytes.end(), key.begin());
    AesBlock counter{};
    const std::vector<uint8_t> counterBytes = fromHex("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");
    std::copy(counterBytes.begin(), counterBytes.end(), counter.begin());
    // NIST SP 800-38A, F.5.1, the first two blocks and a ragged end.
    std::vector<uint8_t> data = fromHex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb7");
    // The 26 bytes are one full block and 10 more, so the second keystream block is used only in
    // part and the output is as long as the input.
    ASSERT_TRUE(aes128Ctr(key, counter, data.data(), data.size(), data.data()));
    EXPECT_EQ(hexOf(data), "874d6191b620e3261bef6864990db6ce9806f66b7970fdff8617");

    // The counter is one 128-bit number: ...00 ff..ff (low half) + 1 gives ...01 00..00.
    AesBlock halfFull{};
    for (size_t i = 8; i < 16; ++i)
        halfFull[i] = 0xff;
    // CTR XORs the data with the keystream, so encrypting zeros gives the keystream itself, which
    // can then be compared with the encrypted counters.
    std::vector<uint8_t> keystream(32, 0);
    ASSERT_TRUE(aes128Ctr(key, halfFull, keystream.data(), keystream.size(), keystream.data()));
    std::vector<uint8_t> counters(32, 0);
    std::copy(halfFull.begin(), halfFull.end(), counters.begin());
    // Byte 7 is the lowest of the high half. Adding 1 to eight 0xff bytes clears them and carries
    // into it, so the second counter block is zero but for this 1. A counter only 64 bits wide
    // would leave it 0.
    counters[16 + 7] = 0x01;
    uint8_t ecbKey[kAesKeySize];
    std::copy(key.begin(), key.end(), ecbKey);
    ASSERT_TRUE(Aes128Ecb(ecbKey).encrypt(counters.data(), counters.size(), counters.data()));
    EXPECT_EQ(hexOf(keystream), hexOf(counters));
}

TEST(Crypto, DigestsMatchTheirStandardVectors) {
    EXPECT_EQ(md5Hex(std::string()), "d41d8cd98f00b204e9800998ecf8427e");  // RFC 1321
    EXPECT_EQ(md5Hex(std::string("abc")), "900150983cd24fb0d6963f7d28e17f72");
    Md5Stream stream;
    // Split into 8 and 6 bytes, the input must give the same digest as "message digest" hashed in
    // one go.
    stream.update("message ", 8);
    stream.update("digest", 6);
    const Md5Bytes pieces = stream.finish();
    EXPECT_EQ(toHex(pieces.data(), pieces.size()), "f96b697d7cb7938d525a2f31aaf161d0");
    stream.update("abc", 3);  // starts over after finish
    const Md5Bytes again = stream.finish();
    EXPECT_EQ(toHex(again.data(), again.size()), "900150983cd24fb0d6963f7d28e17f72");

    EXPECT_EQ(sha256Hex(std::string("abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    const std::string hmacKey = "Jefe";  // RFC 4231, test case 2
    const std::string message = "what do ya want for nothing?";
    const Sha256Bytes tag = hmacSha256(reinterpret_cast<const uint8_t*>(hmacKey.data()),
                                       hmacKey.size(), message.data(), message.size());
    EXPECT_EQ(toHex(tag.data(), tag.size()),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");

    // The arrays differ only in the last byte, so a comparison that missed the end would call them
    // equal.
    const uint8_t a[3] = {1, 2, 3}, b[3] = {1, 2, 4};
    EXPECT_TRUE(equalInConstantTime(a, a, 3));
    EXPECT_FALSE(equalInConstantTime(a, b, 3));
}

}  // namespace
