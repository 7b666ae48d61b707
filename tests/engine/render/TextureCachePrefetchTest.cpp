// Pictures read ahead on a worker thread: addImage then gives the same texture it would have
// made by reading the file itself, and says the same things about files it cannot use.
#include <gtest/gtest.h>

#include <string>

#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/render/Image.h"
#include "engine/render/TextureCache.h"
#include "engine/store/FileUtils.h"
#include "support/Harness.h"

namespace {

// Spells the same sixteen bytes as keyBytes(), high byte first in each word: 0x01234567 is 01 23
// 45 67. The two must change together, or sealed.pawx will not open.
constexpr uint32_t kKey[4] = {0x01234567, 0x89abcdef, 0xfedcba98, 0x76543210};

// Opaque, half-clear and clear pixels, so that premultiplying on the worker shows if it slips.
eng::Image testPicture() {
    // Columns 0 to 6 are opaque, 7 to 13 have alpha 100 and 14 to 18 are clear, so each kind of
    // pixel is present in every row.
    eng::Image image(19, 11);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const int alpha = x < 7 ? 255 : (x < 14 ? 100 : 0);
            // No channel wraps at this size: red reaches 18 * 13 = 234, green 10 * 23 = 230, and
            // blue falls no lower than 200 - 180 = 20. A larger picture would need other factors.
            image.setPixel(x, y,
                           {static_cast<uint8_t>(x * 13), static_cast<uint8_t>(y * 23),
                            static_cast<uint8_t>(200 - x * y), static_cast<uint8_t>(alpha)});
        }
    return image;
}

class PrefetchedPictures : public ::testing::Test {
protected:
    void SetUp() override {
        eng::FileUtils& files = eng::FileUtils::instance();
        savedRoot_ = files.resourceRoot();
        savedPaths_ = files.searchPaths();
        files.setResourceRoot(dir_.path());
        files.setSearchPaths({""});
        eng::MissingAssets::reset();
        const std::string png = eng::encodePng(testPicture()).value();
        dir_.write("read.png", png);
        dir_.write("ahead.png", png);
        dir_.write("broken.png", "no picture in here");
        cache().setArchiveKey(kKey[0], kKey[1], kKey[2], kKey[3]);
        dir_.write("sealed.pawx", eng::sealPicture(png, keyBytes()));
        // Tests begin with no key set, so a sealed picture opens only where a test sets one.
        cache().clearArchiveKey();
    }
    void TearDown() override {
        eng::AutoreleasePool::drain();  // no director here to do it
        // Comes after the drain, so that whatever the pool still held has been let go before
        // unused textures are dropped from the shared cache.
        cache().removeUnusedTextures();
        cache().clearArchiveKey();
        eng::FileUtils::instance().setResourceRoot(savedRoot_);
        eng::FileUtils::instance().setSearchPaths(savedPaths_);
    }

    static eng::crypto::AesKey keyBytes() {
        return {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef,
                0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54, 0x32, 0x10};
    }
    eng::TextureCache& cache() { return eng::TextureCache::getInstance(); }

    test::TempDir dir_;

private:
    std::string savedRoot_;
    std::vector<std::string> savedPaths_;
};

TEST_F(PrefetchedPictures, GiveTheTextureThatReadingOnTheSpotGives) {
    cache().prefetch("ahead.png");
    EXPECT_TRUE(cache().isPrefetching("ahead.png"));
    cache().prefetch("ahead.png");  // once is enough
    eng::Texture* ahead = cache().addImage("ahead.png");
    eng::Texture* read = cache().addImage("read.png");
    ASSERT_NE(ahead, nullptr);
    ASSERT_NE(read, nullptr);
    EXPECT_FALSE(cache().isPrefetching("ahead.png"));
    EXPECT_EQ(cache().addImage("ahead.png"), ahead) << "loaded once";
    // The texture carries the full path of the file, not the short name that was asked for.
    EXPECT_EQ(ahead->getPath(), dir_.file("ahead.png"));
    EXPECT_EQ(ahead->getPixelsWide(), 19);
    // One picture came through the worker and the other did not. The half-clear columns would
    // differ if either route premultiplied twice or not at all.
    EXPECT_EQ(ahead->getImage().pixels, read->getImage().pixels) << "premultiplied once, alike";

    cache().prefetch("ahead.png");
    EXPECT_FALSE(cache().isPrefetching("ahead.png")) << "a loaded picture is not read again";
    cache().prefetch("nowhere.png");
    EXPECT_FALSE(cache().isPrefetching("nowhere.png"));
    EXPECT_EQ(eng::MissingAssets::count(), 0u) << "only loading reports a missing picture";
}

TEST_F(PrefetchedPictures, ThatCannotBeUsedAreToldOfAsWhenReadOnTheSpot) {
    struct Case {
        const char* name;
        bool keyWhenLoading;  // the archive key is set only after the read ahead started
        bool loads;
        const char* logged;  // empty: nothing about the picture
    };
    const Case cases[] = {
        {"broken.png", false, false, "is not a readable PNG"},
        {"sealed.pawx", false, false, "sealed and no archive key is set"},
        {"sealed.pawx", true, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.keyWhenLoading ? ", key set later" : ""));
        cache().clearArchiveKey();
        eng::MissingAssets::reset();
        test::LogCapture log;
        cache().prefetch(c.name);
        // The read ahead has already begun without a key here. The last case still loads, so the
        // key that counts is the one set by the time addImage runs.
        if (c.keyWhenLoading) cache().setArchiveKey(kKey[0], kKey[1], kKey[2], kKey[3]);
        eng::Texture* texture = cache().addImage(c.name);
        EXPECT_EQ(texture != nullptr, c.loads);
        if (*c.logged) {
            EXPECT_TRUE(log.contains(c.logged));
        } else {
            // The streamed part is evaluated only when the check fails, so front() is not called
            // on an empty list.
            EXPECT_TRUE(log.lines().empty()) << log.lines().front();
        }
        if (texture) {
            // Four bytes for each pixel: 19 * 11 * 4 = 836.
            EXPECT_EQ(texture->getImage().pixels.size(), 19u * 11 * 4);
        }
        // Lets go of what this case loaded, so that a later case with the same name cannot be
        // answered from the cache.
        eng::AutoreleasePool::drain();
        cache().removeUnusedTextures();
    }
}

}  // namespace
