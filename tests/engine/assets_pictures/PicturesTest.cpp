// The built pictures as the game reads them: the role sheet has every part of every skin,
// parts that take turns in one sprite have one box, the in-game sheet has the buttons the
// pause code asks for, and the splash and star pictures decode at their sizes.
#include <gtest/gtest.h>
#include "engine/render/BuiltArchiveKey.h"

#include <string>
#include <vector>

#include "BuiltResources.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/render/Image.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/store/FileUtils.h"

namespace {

// Loads the built sheets through the engine's own caches and compares frame rectangles, boxes and
// pixel densities with what the tests expect. The fixture points the shared file settings at the
// built folder, each test adds the sheets it needs, and frames are then looked up by name. The
// settings, the caches and the list of missing assets are shared by the whole process, so SetUp
// resets or saves them and TearDown puts them back. The splash and star pictures are decoded
// straight from their paths instead.
const std::vector<std::string> kSkins = {"1p", "2p", "3p",  "4p",   "5p",   "6p",  "7p",
                                         "8p", "9p", "10p", "100p", "101p", "102p"};

// Every part an animation may name for any skin (the optional cloak and hair are not here).
const std::vector<std::string> kParts = {
    "tail",          "body",        "foot_l",      "foot_r",      "arm_l",       "arm_r",
    "head",          "ear_l",       "ear_r",       "eye_l",       "eye_r",       "eye_closed_l",
    "eye_closed_r",  "eye_happy_l", "eye_happy_r", "eye_dizzy_l", "eye_dizzy_r", "eye_squeeze_l",
    "eye_squeeze_r", "pupil_l",     "pupil_r",     "brow_l",      "brow_r",      "nose",
    "mouth",         "mouth_open",  "mouth_sad",   "cheek_l",     "cheek_r",     "whiskers_l",
    "whiskers_r",    "head_back",   "body_back",   "curl_body",   "curl_head",   "curl_head_awake",
    "curl_tail"};

// Without a built folder every test here is skipped; otherwise the old root and search paths are
// kept for the time of the test.
class BuiltPictures : public ::testing::Test {
protected:
    void SetUp() override {
        resources_ = pictures_test::builtResources();
        if (resources_.empty()) GTEST_SKIP() << "the pictures have not been built";
        eng::FileUtils& files = eng::FileUtils::instance();
        // Both have to be read before the setters below overwrite them.
        savedRoot_ = files.resourceRoot();
        savedPaths_ = files.searchPaths();
        files.setResourceRoot(resources_);
        files.setSearchPaths({""});
        eng::MissingAssets::reset();
        ASSERT_TRUE(render_test::useBuiltArchiveKey());  // the sheet pictures are sealed
    }
    void TearDown() override {
        // TearDown also runs after a skip, when nothing was saved; going on would replace the root
        // and the paths with empty values.
        if (resources_.empty()) return;
        eng::SpriteFrameCache::getInstance().removeSpriteFramesFromFile("roles/roles.pv.plist");
        eng::SpriteFrameCache::getInstance().removeSpriteFramesFromFile("ingame/sprite.pv.plist");
        // Has to come before the unused textures are removed, because a texture still held by the
        // pool would count as used.
        eng::AutoreleasePool::drain();  // no director here to do it
        eng::TextureCache::getInstance().removeUnusedTextures();
        eng::FileUtils::instance().setResourceRoot(savedRoot_);
        eng::FileUtils::instance().setSearchPaths(savedPaths_);
    }

    eng::SpriteFrameCache& frames() { return eng::SpriteFrameCache::getInstance(); }
    // Gives the untrimmed size of a frame. An unknown name gives a default Size, so the callers
    // can compare without a null check.
    eng::Size boxOf(const std::string& name) {
        eng::SpriteFrame* frame = frames().getSpriteFrameByName(name);
        return frame ? frame->getOriginalSize() : eng::Size();
    }

    std::string resources_, savedRoot_;
    std::vector<std::string> savedPaths_;
};

TEST_F(BuiltPictures, RoleSheetHoldsEveryPartOfEverySkinInsideItsPicture) {
    ASSERT_TRUE(frames().addSpriteFramesWithFile("roles/roles.pv.plist"));
    // 13 skins by 37 parts make 481 lookups.
    for (const std::string& skin : kSkins) {
        for (const std::string& part : kParts) {
            const std::string name = skin + "/" + part + ".png";
            eng::SpriteFrame* frame = frames().getSpriteFrameByName(name);
            // Fatal, as the frame is dereferenced just below; the run stops at the first missing
            // name.
            ASSERT_NE(frame, nullptr) << name;
            const eng::Rect& rect = frame->getRect();
            const eng::Texture* texture = frame->getTexture();
            // The far edge may touch the border but not pass it: a frame at x 4000 that is 96 wide
            // ends at 4096 and fits a picture 4096 wide.
            EXPECT_LE(rect.origin.x + rect.size.width, texture->getPixelsWide()) << name;
            EXPECT_LE(rect.origin.y + rect.size.height, texture->getPixelsHigh()) << name;
            // Pixels are compared with the box directly, which fits frames drawn at one pixel per
            // unit; for denser frames the box has to be multiplied first, as the test of enlarged
            // frames does.
            EXPECT_LE(rect.size.width, frame->getOriginalSize().width) << name;
            EXPECT_LE(rect.size.height, frame->getOriginalSize().height) << name;
        }
    }
    EXPECT_LE(frames().getSpriteFrameByName("1p/head.png")->getTexture()->getPixelsWide(), 4096);
    EXPECT_EQ(eng::MissingAssets::count(), 0u);
}

TEST_F(BuiltPictures, SomeSkinsWearACloakAndSomeAHairPiece) {
    ASSERT_TRUE(frames().addSpriteFramesWithFile("roles/roles.pv.plist"));
    int cloaks = 0, hairs = 0;
    for (int player = 1; player <= 10; ++player) {
        const std::string skin = std::to_string(player) + "p/";
        // The bool adds 0 or 1, so this counts the skins "1p/" to "10p/" that have the frame. The
        // 102p skin is checked apart and does not help to reach the minimum.
        cloaks += frames().hasSpriteFrame(skin + "cloak.png");
        hairs += frames().hasSpriteFrame(skin + "hair.png");
    }
    EXPECT_GE(cloaks, 3);
    EXPECT_GE(hairs, 3);
    // The strongest computer cat wears both; every cloak hangs from the same top point.
    EXPECT_TRUE(frames().hasSpriteFrame("102p/cloak.png"));
    EXPECT_TRUE(frames().hasSpriteFrame("102p/hair.png"));
    EXPECT_EQ(boxOf("1p/cloak.png"), boxOf("102p/cloak.png"));
    EXPECT_EQ(boxOf("3p/hair.png"), boxOf("102p/hair.png"));
}

TEST_F(BuiltPictures, FramesThatTakeTurnsInOneSpriteShareTheirBox) {
    ASSERT_TRUE(frames().addSpriteFramesWithFile("roles/roles.pv.plist"));
    // With equal boxes, one anchor and one position serve every frame of a group, so a swap does
    // not move the picture. Left and right eyes are separate groups and may differ from each
    // other.
    const std::vector<std::vector<std::string>> groups = {
        {"eye_l", "eye_closed_l", "eye_happy_l", "eye_dizzy_l", "eye_squeeze_l"},
        {"eye_r", "eye_closed_r", "eye_happy_r", "eye_dizzy_r", "eye_squeeze_r"},
        {"mouth", "mouth_open", "mouth_sad"},
        {"body", "body_back"},
        {"curl_head", "curl_head_awake"}};
    for (const std::string& skin : kSkins) {
        for (const auto& group : groups) {
            for (const std::string& part : group) {
                // The first name of a group is the reference. The check is not fatal, so one run
                // lists every mismatch.
                EXPECT_EQ(boxOf(skin + "/" + part + ".png"), boxOf(skin + "/" + group[0] + ".png"))
                    << skin << " " << part;
            }
        }
    }
}

TEST_F(BuiltPictures, InGameSheetHasThePauseDialogButtonsAtTheirSizes) {
    ASSERT_TRUE(frames().addSpriteFramesWithFile("ingame/sprite.pv.plist"));
    const eng::Size pause = boxOf("ingame_btn_pause.png");
    const eng::Size play = boxOf("ingame_btn_play.png");
    const eng::Size menu = boxOf("ingame_btn_mainmenu.png");
    EXPECT_GE(pause.width, 100);
    EXPECT_LE(pause.width, 130);
    EXPECT_GE(play.width, 100);
    EXPECT_LE(play.width, 130);
    // Shown three times as large as drawn, beside play at one and a half.
    EXPECT_GE(menu.width * 3, play.width * 1.5f);
    // With the sizes checked in the next test, 64 * 3 = 192 lies between 116 * 1.5 = 174 and 116 *
    // 2 = 232.
    EXPECT_LE(menu.width * 3, play.width * 2);
    EXPECT_EQ(eng::MissingAssets::count(), 0u);
}

// Pictures the game shows enlarged are drawn with more pixels, and keep their size as shown.
TEST_F(BuiltPictures, EnlargedFramesAreDrawnFinerAtTheirSizeAsShown) {
    struct Case {
        const char* sheet;
        const char* frame;
        // Pixels per unit of the box; 1 is a plain frame.
        float density;
        // In units, not pixels, so it stays the same whatever the density.
        eng::Size size;
    };
    const Case cases[] = {
        {"ingame/sprite.pv.plist", "ingame_btn_mainmenu.png", 3, {64, 66}},
        {"ingame/sprite.pv.plist", "ingame_btn_play.png", 2, {116, 120}},
        {"ingame/sprite.pv.plist", "ingame_btn_pause.png", 1, {116, 120}},
        {"end/sprite.pv.plist", "end_poster_en.png", 2, {170, 232}},
        {"end/sprite.pv.plist", "end_poster_cn.png", 2, {170, 232}},
        {"end/sprite.pv.plist", "end_rub_3.png", 2, {90, 86}},
        {"hockey/sprite.pv.plist", "hockey_ufo_blue.png", 2, {130, 130}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        // Several cases name the same sheet, so adding one that is already loaded must succeed as
        // well.
        ASSERT_TRUE(frames().addSpriteFramesWithFile(c.sheet));
        const eng::SpriteFrame* frame = frames().getSpriteFrameByName(c.frame);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->getPixelsPerUnit(), c.density);
        EXPECT_EQ(frame->getOriginalSize(), c.size);
        const eng::Rect& rect = frame->getRect();
        // Trimmed of its clear border, but more than the pixels of a plain frame would be.
        EXPECT_LE(rect.size.width, c.size.width * c.density);
        // For the menu button, 64 units at density 3, the width must be above 64 * 2.5 = 160 and
        // at most 192 pixels. The half step tells each density from the next lower one while
        // leaving room for trimming.
        EXPECT_GT(rect.size.width, c.size.width * (c.density - 0.5f));
        EXPECT_LE(rect.origin.x + rect.size.width, frame->getTexture()->getPixelsWide());
        EXPECT_LE(rect.origin.y + rect.size.height, frame->getTexture()->getPixelsHigh());
    }
    // TearDown removes only the role and in-game sheets, so the two others loaded here are dropped
    // by the test itself.
    for (const char* sheet : {"end/sprite.pv.plist", "hockey/sprite.pv.plist"})
        frames().removeSpriteFramesFromFile(sheet);
    EXPECT_EQ(eng::MissingAssets::count(), 0u);
}

TEST_F(BuiltPictures, SplashFillsATallWindowAndTheStarIsSmallAndWhite) {
    auto splash = eng::readPng(resources_ + "/Default.png");
    ASSERT_TRUE(splash.has_value());
    EXPECT_EQ(splash->height, 2048);
    // The height is exact, but the width is only a minimum, so a wider splash passes too.
    EXPECT_GE(splash->width, 1536);
    auto star = eng::readPng(resources_ + "/particle_star.png");
    ASSERT_TRUE(star.has_value());
    EXPECT_EQ(star->width, 64);
    EXPECT_EQ(star->height, 64);
    // In a picture of 64 by 64 this pixel touches the exact centre. Its colour must be pure white
    // while its alpha has some slack, and the corner must be fully clear.
    const eng::Color4B middle = star->pixelAt(32, 32);
    EXPECT_EQ(middle.r, 255);
    EXPECT_EQ(middle.g, 255);
    EXPECT_EQ(middle.b, 255);
    EXPECT_GT(middle.a, 200);
    EXPECT_EQ(star->pixelAt(0, 0).a, 0);
}

}  // namespace
