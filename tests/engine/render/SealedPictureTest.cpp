// Sealed sheet pictures: they open with the archive key to the pixels of the plain picture;
// without the key, with the wrong one or when damaged they give no texture, say why once and
// count as missing; plain pictures load as ever. The built sheets are sealed and open with
// the build's key.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "BuiltArchiveKey.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/crypto/Crypto.h"
#include "engine/render/Image.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/store/FileUtils.h"
#include "support/Harness.h"

namespace {

// Reads two digits at a time and drops an odd one at the end, so "504" gives the single byte 0x50.
// Digits are not checked.
std::string fromHex(const std::string& hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16));
    return bytes;
}

std::string toHex(const std::string& bytes) {
    return eng::crypto::toHex(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Searching backwards from position 0 can match only at the start of a line, so a line that merely
// contains the text is not counted.
size_t linesStartingWith(const test::LogCapture& log, const std::string& start) {
    size_t count = 0;
    for (const std::string& line : log.lines())
        count += line.rfind(start, 0) == 0 ? 1 : 0;
    return count;
}

// --- the two primitives, against their published vectors -------------------------------------

TEST(SealedPictureCrypto, CounterModeAndHmacMatchPublishedVectors) {
    // NIST SP 800-38A, F.5.1: the counter block carries across bytes between blocks 1 and 2.
    eng::crypto::AesKey key{};
    eng::crypto::AesBlock counter{};
    const std::string keyBytes = fromHex("2b7e151628aed2a6abf7158809cf4f3c");
    const std::string counterBytes = fromHex("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");
    // The copies rely on both hex strings being 32 digits long, which fills the 16 bytes of key
    // and counter exactly.
    std::copy(keyBytes.begin(), keyBytes.end(), key.begin());
    std::copy(counterBytes.begin(), counterBytes.end(), counter.begin());
    const std::string plain = fromHex(
        "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
        "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
    const std::string expected =
        "874d6191b620e3261bef6864990db6ce9806f66b7970fdff8617187bb9fffdff"
        "5ae4df3edbd5d35e5b4f09020db03eab1e031dda2fbe03d1792170a0f3009cee";
    // 64 bytes are four whole blocks, 37 are two blocks and 5 bytes of a third, and 0 must succeed
    // without writing. A shorter message gives the start of the longer one's output, so the
    // expected text is cut to two digits per byte: 74 for 37.
    for (size_t length : {plain.size(), size_t{37}, size_t{0}}) {
        SCOPED_TRACE(length);
        std::string out(length, '\0');
        ASSERT_TRUE(eng::crypto::aes128Ctr(key, counter,
                                           reinterpret_cast<const uint8_t*>(plain.data()), length,
                                           reinterpret_cast<uint8_t*>(out.data())));
        EXPECT_EQ(toHex(out), expected.substr(0, 2 * length)) << "any length, no padding";
    }

    // RFC 4231, test case 2.
    const std::string jefe = "Jefe", message = "what do ya want for nothing?";
    const eng::crypto::Sha256Bytes tag = eng::crypto::hmacSha256(
        reinterpret_cast<const uint8_t*>(jefe.data()), jefe.size(), message.data(), message.size());
    EXPECT_EQ(eng::crypto::toHex(tag.data(), tag.size()),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

// --- sealing and opening in memory -------------------------------------------------------------

eng::crypto::AesKey countingKey() {
    // Gives the bytes 0, 1, 2 and so on up to 15.
    eng::crypto::AesKey key{};
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<uint8_t>(i);
    return key;
}

TEST(SealedPictureFormat, SealsToTheDocumentedBytesAndOpensBack) {
    // The same vector is in the sheets tool's self-test and the format note.
    const std::string png = "\x89PNG\r\n\x1a\npawtumble";
    // The 17 bytes of picture become 77: 28 of header and nonce, a body as long as the picture,
    // and a 32-byte tag. The length field, bytes 8 to 11, reads 0x11, high byte first.
    const std::string sealed = eng::sealPicture(png, countingKey());
    EXPECT_EQ(toHex(sealed),
              "504157580100000000000011a88b9416876e0ae16d42eb56ec76282cb3bd895f5ed9aea9cd38850b"
              "80e1d4ae0bf78a6bd27e6914ac9a530db9bf99af012feb7f41da4996308e91e7bacaaea79b");
    EXPECT_TRUE(eng::isSealedPicture(sealed));
    EXPECT_FALSE(eng::isSealedPicture(png));
    EXPECT_EQ(eng::openSealedPicture(sealed, countingKey()), png);

    // Sealing must not draw on chance: the test of the built sheets seals their pictures again and
    // expects identical bytes.
    EXPECT_EQ(eng::sealPicture(png, countingKey()), sealed) << "repeatable";
    const std::string other = eng::sealPicture(png + "!", countingKey());
    // Bytes 12 to 27 hold the nonce. In counter mode two pictures under the same key and nonce
    // would share a key stream, so the nonce has to change with the picture.
    EXPECT_NE(other.substr(12, 16), sealed.substr(12, 16)) << "another picture, another nonce";
    // An empty picture opens to an empty string, which is a success and differs from the empty
    // optional of a refusal.
    EXPECT_EQ(eng::openSealedPicture(eng::sealPicture("", countingKey()), countingKey()), "");
}

// --- through the texture cache -----------------------------------------------------------------

constexpr uint32_t kParts[4] = {0x01234567, 0x89abcdef, 0xfedcba98, 0x76543210};

// The key those parts make, written out byte by byte: the first part's high byte first.
eng::crypto::AesKey partsKey() {
    return {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef,
            0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54, 0x32, 0x10};
}

// Opaque and half-clear pixels that differ everywhere, so a slip in any byte shows.
eng::Image testPicture() {
    // The size keeps the colours from wrapping: 20 * 12 = 240, 12 * 19 = 228 and 20 * 12 = 240 all
    // fit in a byte. Columns from 10 on are half clear, so premultiplying changes them.
    eng::Image image(21, 13);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            image.setPixel(x, y,
                           {static_cast<uint8_t>(x * 12), static_cast<uint8_t>(y * 19),
                            static_cast<uint8_t>(x * y), static_cast<uint8_t>(x < 10 ? 255 : 128)});
    return image;
}

// Gives each test a folder holding the same picture twice, plain and sealed. The search paths, the
// archive key, the caches and the list of missing files are shared by the whole process, so they
// are reset here and the paths put back afterwards.
class SealedPictures : public ::testing::Test {
protected:
    // Leaves the key unset; a test that needs one calls setKey() itself.
    void SetUp() override {
        eng::FileUtils& files = eng::FileUtils::instance();
        savedRoot_ = files.resourceRoot();
        savedPaths_ = files.searchPaths();
        files.setResourceRoot(dir_.path());
        files.setSearchPaths({""});
        cache().clearArchiveKey();
        eng::MissingAssets::reset();
        png_ = eng::encodePng(testPicture()).value();
        sealed_ = eng::sealPicture(png_, partsKey());
        dir_.write("plain.png", png_);
        dir_.write("sheet.pawx", sealed_);
    }
    void TearDown() override {
        // The order matters: frames hold on to their texture, and so may the autorelease pool.
        // Only when both have let go does the cache see the textures as unused. One left behind
        // under the name sheet.pawx could be handed to the next test without being opened.
        eng::SpriteFrameCache::getInstance().removeSpriteFramesFromFile("sheet.plist");
        eng::AutoreleasePool::drain();  // no director here to do it
        cache().removeUnusedTextures();
        cache().clearArchiveKey();
        eng::FileUtils::instance().setResourceRoot(savedRoot_);
        eng::FileUtils::instance().setSearchPaths(savedPaths_);
    }

    eng::TextureCache& cache() { return eng::TextureCache::getInstance(); }
    // By default this sets the same key that partsKey() spells out; a different last part makes it
    // a wrong one.
    void setKey(uint32_t lastPart = kParts[3]) {
        cache().setArchiveKey(kParts[0], kParts[1], kParts[2], lastPart);
    }

    test::TempDir dir_;
    std::string png_, sealed_;

private:
    std::string savedRoot_;
    std::vector<std::string> savedPaths_;
};

TEST_F(SealedPictures, OpenWithTheKeyToThePixelsOfThePlainPictureWhichStillLoads) {
    setKey();
    EXPECT_TRUE(cache().hasArchiveKey());
    eng::Texture* sealed = cache().addImage("sheet.pawx");
    eng::Texture* plain = cache().addImage("plain.png");
    ASSERT_NE(sealed, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(sealed->getPixelsWide(), 21);
    EXPECT_EQ(sealed->getPixelsHigh(), 13);
    // Equal pixels show that a sealed picture goes through the same steps after opening as a plain
    // one, half-clear pixels included.
    EXPECT_EQ(sealed->getImage().pixels, plain->getImage().pixels);

    // A sheet names its sealed picture on its picture line.
    dir_.write("sheet.plist", "picture sheet.pawx\nframe a.png 2 3 5 4\n");
    ASSERT_TRUE(eng::SpriteFrameCache::getInstance().addSpriteFramesWithFile("sheet.plist"));
    // The same pointer as before: the sheet shares the texture already loaded under that name.
    EXPECT_EQ(eng::SpriteFrameCache::getInstance().getSpriteFrameByName("a.png")->getTexture(),
              sealed);
    EXPECT_EQ(eng::MissingAssets::count(), 0u);
}

TEST_F(SealedPictures, WithoutTheRightKeyGiveNoTextureSayWhyOnceAndCountAsMissing) {
    struct Case {
        const char* what;
        bool keySet;
        uint32_t lastPart;
        const char* reason;
    };
    // The second key differs in its lowest bit only, and must be refused like any other wrong key.
    // The last part in the first case is not used.
    const Case cases[] = {
        {"no key", false, 0, "no archive key is set"},
        {"one bit off", true, kParts[3] ^ 1, "does not open with the archive key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cache().clearArchiveKey();
        if (c.keySet) setKey(c.lastPart);
        // Forgets the previous case's entry, so the list checked below holds this case's refusal
        // alone.
        eng::MissingAssets::reset();
        test::LogCapture log;
        // Asked for twice on purpose: the second request must also give nothing, yet add neither a
        // log line nor a second entry to the missing list.
        EXPECT_EQ(cache().addImage("sheet.pawx"), nullptr);
        EXPECT_EQ(cache().addImage("sheet.pawx"), nullptr);
        EXPECT_EQ(linesStartingWith(log, "texture:"), 1u);
        EXPECT_TRUE(log.contains(c.reason));
        EXPECT_EQ(eng::MissingAssets::entries(), std::vector<std::string>{"texture sheet.pawx"});
        for (const std::string& line : log.lines()) {
            EXPECT_EQ(line.find("01234567"), std::string::npos) << "the key stays out: " << line;
            EXPECT_EQ(line.find("76543210"), std::string::npos) << "the key stays out: " << line;
        }
        EXPECT_EQ(cache().getTextureForKey("sheet.pawx"), nullptr);
    }
    // Setting the right key afterwards is enough for the same name to load, with no other reset.
    setKey();
    EXPECT_NE(cache().addImage("sheet.pawx"), nullptr) << "a refusal is not remembered";
}

TEST_F(SealedPictures, CutOrChangedFilesGiveNoTexture) {
    // Offsets into the sealed file: magic from 0, version at 4, length from 8, nonce from 12, body
    // from 28, and the tag in the last 32 bytes.
    const size_t size = sealed_.size(), body = 28, tag = size - 32;
    using Damage = std::function<void(std::string&)>;
    // Both helpers return a function that keeps its own copy of the offset, so it stays valid in
    // the table after the helper has returned.
    auto cut = [](size_t length) -> Damage { return [=](std::string& s) { s.resize(length); }; };
    auto flip = [](size_t at) -> Damage { return [=](std::string& s) { s[at] ^= 0x10; }; };
    // Covers each field at its edges, with files cut short, one byte too long or changed by one
    // bit. The huge length guards the size arithmetic: in 32 bits, 28 + 0xffffffff + 32 would wrap
    // round to 59.
    const std::vector<std::pair<std::string, Damage>> damages = {
        {"empty", cut(0)},
        {"magic only", cut(4)},
        {"cut in the length", cut(10)},
        {"cut in the nonce", cut(20)},
        {"header only", cut(body)},
        {"cut in the body", cut(body + (tag - body) / 2)},
        {"no tag", cut(tag)},
        {"tag less a byte", cut(size - 1)},
        {"a byte more", [](std::string& s) { s += '\0'; }},
        {"magic changed", flip(0)},
        {"version changed", flip(4)},
        {"zero bytes changed", flip(6)},
        {"length changed", flip(11)},
        {"length huge", [](std::string& s) { s.replace(8, 4, "\xff\xff\xff\xff"); }},
        {"nonce first byte", flip(12)},
        {"nonce last byte", flip(body - 1)},
        {"body first byte", flip(body)},
        {"body middle", flip(body + (tag - body) / 2)},
        {"body last byte", flip(tag - 1)},
        {"tag first byte", flip(tag)},
        {"tag last byte", flip(size - 1)},
    };
    setKey();
    int number = 0;
    for (const auto& [what, damage] : damages) {
        SCOPED_TRACE(what);
        std::string damaged = sealed_;
        damage(damaged);
        // Tried directly first, with the same key the cache holds, so a failure here points at the
        // format and not at the cache.
        EXPECT_FALSE(eng::openSealedPicture(damaged, partsKey()));
        // A new name for each file, because a second refusal of the same name adds no log line and
        // the count of 1 below would fail.
        const std::string name = "damaged" + std::to_string(++number) + ".pawx";
        dir_.write(name, damaged);
        test::LogCapture log;
        EXPECT_EQ(cache().addImage(name), nullptr);
        EXPECT_EQ(linesStartingWith(log, "texture:"), 1u);
    }
    EXPECT_EQ(cache().getTextureForKey("damaged1.pawx"), nullptr);
    EXPECT_NE(cache().addImage("sheet.pawx"), nullptr) << "the undamaged file still opens";
}

// --- the sheets the build made -----------------------------------------------------------------

std::string readBytes(const std::filesystem::path& path) {
    // An unreadable file gives an empty string, which then fails the caller's check on its first
    // bytes.
    return eng::FileUtils::readFile(path.string()).value_or("");
}

// Runs against the sheets in the build folder and is skipped where they or the key are absent.
class BuiltSealedSheets : public ::testing::Test {
protected:
    // A sheet, and one frame that must be there once it has loaded.
    struct Sheet {
        std::string name, frame;
    };
    const std::vector<Sheet> sheets_ = {{"roles/roles.pv.plist", "1p/head.png"},
                                        {"ingame/sprite.pv.plist", "ingame_btn_pause.png"}};

    void SetUp() override {
        resources_ = render_test::buildFolder() / "Resources" / "pawtumble";
        keyHex_ = render_test::builtArchiveKeyHex();
        // A key is 16 bytes, so 32 hex digits; buildKey() relies on this check when it copies into
        // its fixed array. The skip comes before anything shared is saved or changed.
        if (!std::filesystem::exists(resources_ / sheets_[0].name) || keyHex_.size() != 32)
            GTEST_SKIP() << "the sheets have not been built";
        eng::FileUtils& files = eng::FileUtils::instance();
        savedRoot_ = files.resourceRoot();
        savedPaths_ = files.searchPaths();
        files.setResourceRoot(resources_.string());
        files.setSearchPaths({""});
        dropSheets();
        eng::MissingAssets::reset();
    }
    void TearDown() override {
        // gtest calls this even when SetUp skipped. Nothing was saved then, and going on would
        // replace the real resource root with an empty one.
        if (savedPaths_.empty()) return;
        dropSheets();
        eng::FileUtils::instance().setResourceRoot(savedRoot_);
        eng::FileUtils::instance().setSearchPaths(savedPaths_);
    }

    // Called before a test as well as after it, so sheets or a key left by earlier tests cannot
    // make the keyless load succeed. Frames go first, then the pool, and after that the textures
    // count as unused.
    void dropSheets() {
        for (const Sheet& sheet : sheets_)
            eng::SpriteFrameCache::getInstance().removeSpriteFramesFromFile(sheet.name);
        eng::AutoreleasePool::drain();
        eng::TextureCache::getInstance().removeUnusedTextures();
        eng::TextureCache::getInstance().clearArchiveKey();
    }
    eng::crypto::AesKey buildKey() const {
        const std::string bytes = fromHex(keyHex_);
        eng::crypto::AesKey key{};
        std::copy(bytes.begin(), bytes.end(), key.begin());
        return key;
    }
    // The file the sheet's picture line names, beside the sheet.
    std::filesystem::path pictureOf(const std::string& sheet) const {
        std::ifstream text(resources_ / sheet);
        std::string keyword, name;
        // Goes word by word up to the picture line. Without such a line the name stays empty, the
        // result is just the folder, and the caller's check of the extension fails.
        while (text >> keyword && keyword != "picture") {
        }
        text >> name;
        return (resources_ / sheet).parent_path() / name;
    }

    std::filesystem::path resources_;
    std::string keyHex_, savedRoot_;
    std::vector<std::string> savedPaths_;
};

TEST_F(BuiltSealedSheets, LoadTheirFramesWithTheBuildKeyAndNoneWithout) {
    eng::SpriteFrameCache& frames = eng::SpriteFrameCache::getInstance();
    for (const Sheet& sheet : sheets_) {
        SCOPED_TRACE(sheet.name);
        // Tried without a key first; the second loop then shows that these refusals do not stop
        // the same sheets from loading once the key is set.
        EXPECT_FALSE(frames.addSpriteFramesWithFile(sheet.name));
        EXPECT_FALSE(frames.hasSpriteFrame(sheet.frame));
    }
    EXPECT_EQ(eng::MissingAssets::count(), sheets_.size()) << "each picture reported once";

    ASSERT_TRUE(render_test::useBuiltArchiveKey());
    for (const Sheet& sheet : sheets_) {
        SCOPED_TRACE(sheet.name);
        EXPECT_TRUE(frames.addSpriteFramesWithFile(sheet.name));
        EXPECT_TRUE(frames.hasSpriteFrame(sheet.frame));
    }
}

TEST_F(BuiltSealedSheets, OnlyTheSheetPicturesAreSealedAndTheEngineWouldSealThemAlike) {
    for (const Sheet& sheet : sheets_) {
        SCOPED_TRACE(sheet.name);
        const std::filesystem::path picture = pictureOf(sheet.name);
        EXPECT_EQ(picture.extension(), ".pawx");
        const std::string sealed = readBytes(picture);
        ASSERT_TRUE(eng::isSealedPicture(sealed));
        // Kept as an optional and asserted before use, since a wrong key or a damaged file yields
        // no picture.
        const auto png = eng::openSealedPicture(sealed, buildKey());
        ASSERT_TRUE(png);
        EXPECT_TRUE(eng::decodePng(*png));
        // Byte equality is possible because the nonce follows from the picture and the key; a
        // random one would differ on each sealing.
        EXPECT_EQ(eng::sealPicture(*png, buildKey()), sealed) << "the tool writes our format";
        EXPECT_FALSE(
            std::filesystem::exists(std::filesystem::path(picture).replace_extension(".png")))
            << "no plain copy lies beside it";
    }
    for (const char* plain : {"Default.png", "particle_star.png", "font/showg_128.png",
                              "font/showg_150.png", "font/toushi_70.png", "font/score_120.png"}) {
        SCOPED_TRACE(plain);
        // Compares the eight bytes that open a PNG file. A missing file reads as empty and fails
        // here too.
        EXPECT_EQ(readBytes(resources_ / plain).substr(0, 8), "\x89PNG\r\n\x1a\n");
    }
}

}  // namespace
