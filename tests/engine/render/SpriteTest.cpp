/*
 * Draws small sprites from a picture sheet written to a temporary folder and checks the result by
 * colour at chosen points, along with the sheet and texture caches behind them. The fixture writes
 * the sheet and points file lookup at its folder; a test then loads the sheet, adds sprites to the
 * scene, draws a frame and reads pixels back. The quarters differ in colour, so a wrong turn or
 * flip shows up as colours in the wrong places. The caches and the missing-asset list are shared
 * by the whole process, so the fixture resets the list before a test and empties the caches after
 * it.
 */
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "engine/base/Log.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/store/FileUtils.h"

using eng::Color4B;
using test::colorNear;

namespace {

constexpr Color4B kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255},
    kWhite{255, 255, 255, 255}, kBlack{0, 0, 0, 255};

// 64 x 64: red top-left, green top-right, blue bottom-left, white bottom-right quarter.
eng::Image quarters() {
    // Row 0 is the top of the picture, so y < 32 is its upper half.
    eng::Image image(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            image.setPixel(x, y, y < 32 ? (x < 32 ? kRed : kGreen) : (x < 32 ? kBlue : kWhite));
    return image;
}

// The same quarters turned a quarter clockwise, as a packer stores a rotated frame.
eng::Image turnedClockwise(const eng::Image& in) {
    // Width and height change places. The old top row becomes the right-hand column: pixel (0, 0)
    // of a 64 x 64 picture lands at (63, 0), so red moves from top-left to top-right.
    eng::Image out(in.height, in.width);
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x)
            out.setPixel(in.height - 1 - y, x, in.pixelAt(x, y));
    return out;
}

class SpriteDrawing : public test::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // The list outlives a test, and tests below compare its exact count and contents.
        eng::MissingAssets::reset();
        // One picture holding the quarters upright at (0, 0) and turned at (64, 0).
        eng::Image sheet(128, 64);
        eng::Image upright = quarters(), turned = turnedClockwise(upright);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                sheet.setPixel(x, y, upright.pixelAt(x, y));
                sheet.setPixel(64 + x, y, turned.pixelAt(x, y));
            }
        // After the name come x, y, width and height in the sheet, then optionally the turned
        // flag, the offset of the part's centre from the full picture's centre (y up), and the
        // full size. The trimmed part, 32 x 32 moved by (-16, 16), spans -32 to 0 across and 0 to
        // 32 up: the top-left quarter. The last line is deliberately malformed; the sheet must
        // load in spite of it.
        dir_.write("pics/parts.pv.plist",
                   "# test sheet\n"
                   "frame upright.png 0 0 64 64\n"
                   "frame turned.png 64 0 64 64 1 0 0 64 64\n"
                   "frame trimmed.png 0 0 32 32 0 -16 16 64 64\n"
                   "this line is not an entry\n");
        // The list does not name its picture, so the two files share a folder and a stem.
        ASSERT_TRUE(eng::writePng(sheet, dir_.file("pics/parts.pv.png")));
        eng::FileUtils::instance().setResourceRoot(dir_.path());
        eng::FileUtils::instance().setSearchPaths({""});
    }
    void TearDown() override {
        RenderTest::TearDown();
        // Tests reuse the same sheet and frame names, so entries left here would let a later test
        // pass without loading its own files.
        eng::SpriteFrameCache::getInstance().removeAll();
        eng::TextureCache::getInstance().removeAllTextures();
    }

    // Returns a sprite even when the frame is unknown, which the missing-asset test relies on. The
    // sheet must be loaded first for anything to be drawn.
    eng::Sprite* addSprite(const std::string& frame, eng::Vec2 at) {
        auto* sprite = eng::Sprite::createWithSpriteFrameName(frame);
        sprite->setPosition(at);
        sprite->setScale(4);  // 256 design units: easy to hit
        scene()->addChild(sprite);
        return sprite;
    }

    // The colours of the four quarters of a 256-unit sprite centred at c: TL, TR, BL, BR.
    std::array<Color4B, 4> quartersAt(const eng::Image& image, eng::Vec2 c) {
        // A quarter is 128 units wide, so 64 units from the centre is the middle of each quarter,
        // well away from edges where filtering could mix colours.
        return {pixelAtDesign(image, c + eng::Vec2{-64, 64}),
                pixelAtDesign(image, c + eng::Vec2{64, 64}),
                pixelAtDesign(image, c + eng::Vec2{-64, -64}),
                pixelAtDesign(image, c + eng::Vec2{64, -64})};
    }

    test::TempDir dir_;
};

TEST_F(SpriteDrawing, SheetFramesLoadAndLookUp) {
    auto& cache = eng::SpriteFrameCache::getInstance();
    ASSERT_TRUE(cache.addSpriteFramesWithFile("pics/parts.pv.plist"));
    EXPECT_TRUE(cache.hasSpriteFrame("upright.png"));
    EXPECT_TRUE(cache.hasSpriteFrame("turned.png"));
    EXPECT_FALSE(cache.hasSpriteFrame("ingame_btn_play.png"));
    EXPECT_EQ(eng::MissingAssets::count(), 0u) << "has-frame asks quietly";
    eng::SpriteFrame* turned = cache.getSpriteFrameByName("turned.png");
    ASSERT_NE(turned, nullptr);
    EXPECT_TRUE(turned->isRotated());
    EXPECT_EQ(turned->getRect(), eng::Rect(64, 0, 64, 64));
    // Both frames point at one texture, which is what later lets them share a draw call.
    EXPECT_EQ(turned->getTexture(), cache.getSpriteFrameByName("upright.png")->getTexture());

    // Removing by list name drops the frames and also the note that the sheet is loaded, so it
    // could be loaded again.
    cache.removeSpriteFramesFromFile("pics/parts.pv.plist");
    EXPECT_FALSE(cache.hasSpriteFrame("upright.png"));
    EXPECT_FALSE(cache.isSheetLoaded("pics/parts.pv.plist"));
}

// Every game has its own "sprite.pv.plist": when the search path moves to another game's
// folder, the same name loads that game's sheet instead of keeping the last one.
TEST_F(SpriteDrawing, ASheetNameFollowsTheSearchPath) {
    dir_.write("mole/sprite.pv.plist", "frame mole_hole.png 0 0 64 64\n");
    dir_.write("hockey/sprite.pv.plist", "frame hockey_ball.png 0 0 32 32\n");
    ASSERT_TRUE(eng::writePng(quarters(), dir_.file("mole/sprite.pv.png")));
    ASSERT_TRUE(eng::writePng(quarters(), dir_.file("hockey/sprite.pv.png")));
    auto& cache = eng::SpriteFrameCache::getInstance();
    auto& files = eng::FileUtils::instance();
    files.setSearchPaths({"", "mole"});
    ASSERT_TRUE(cache.addSpriteFramesWithFile("sprite.pv.plist"));
    ASSERT_TRUE(cache.addSpriteFramesWithFile("sprite.pv.plist")) << "loaded: nothing to do";
    EXPECT_TRUE(cache.hasSpriteFrame("mole_hole.png"));
    files.setSearchPaths({"", "hockey"});
    // The name is unchanged but now resolves to another file. The cache must notice that, and must
    // also drop the frames of the sheet it replaces.
    ASSERT_TRUE(cache.addSpriteFramesWithFile("sprite.pv.plist"));
    EXPECT_TRUE(cache.hasSpriteFrame("hockey_ball.png"));
    EXPECT_FALSE(cache.hasSpriteFrame("mole_hole.png"));
    cache.removeSpriteFramesFromFile("sprite.pv.plist");
    EXPECT_FALSE(cache.hasSpriteFrame("hockey_ball.png"));
}

TEST_F(SpriteDrawing, MissingFramesAndFilesAreReportedAndDrawNothing) {
    // No sheet is loaded in this test, so any frame name would be missing.
    auto* sprite = addSprite("no_such_frame.png", {768, 1024});
    auto* picture = eng::Sprite::create("no_such_picture.png");
    scene()->addChild(picture);
    EXPECT_FALSE(eng::SpriteFrameCache::getInstance().addSpriteFramesWithFile("nothing.plist"));
    EXPECT_EQ(sprite->getContentSize(), eng::Size());
    // Entries keep the order of the requests above, each with the kind of asset in front;
    // reordering those calls changes this list.
    EXPECT_EQ(eng::MissingAssets::entries(),
              (std::vector<std::string>{"frame no_such_frame.png", "texture no_such_picture.png",
                                        "file nothing.plist"}));
    eng::Image image = frame();
    EXPECT_TRUE(colorNear(pixelAtDesign(image, {768, 1024}), kBlack));
}

// A turned frame must be turned back when drawn, so both whole frames are held to the same
// expected colours.
TEST_F(SpriteDrawing, FramesDrawUprightWhateverTheirPacking) {
    eng::SpriteFrameCache::getInstance().addSpriteFramesWithFile("pics/parts.pv.plist");
    addSprite("upright.png", {400, 1500});
    addSprite("turned.png", {1100, 1500});
    auto* trimmed = addSprite("trimmed.png", {400, 600});
    EXPECT_EQ(trimmed->getContentSize(), eng::Size(64, 64)) << "original size, not the trimmed one";
    eng::Image image = frame();
    std::array<Color4B, 4> expected{kRed, kGreen, kBlue, kWhite};
    for (eng::Vec2 at : {eng::Vec2{400, 1500}, eng::Vec2{1100, 1500}}) {
        auto got = quartersAt(image, at);
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(colorNear(got[i], expected[i])) << "quarter " << i;
    }
    // The trimmed 32x32 red part sits in the original's top-left quarter.
    auto got = quartersAt(image, {400, 600});
    // At scale 4 the offset (-16, 16) becomes (-64, 64), so the red part is centred exactly on
    // this sample point. The other quarters were trimmed away and show the black background.
    EXPECT_TRUE(colorNear(got[0], kRed));
    EXPECT_TRUE(colorNear(got[1], kBlack));
    EXPECT_TRUE(colorNear(got[3], kBlack));
}

// The sprites stand 700 units apart and are 256 wide, so none reaches into another's sample
// points.
TEST_F(SpriteDrawing, FlipsRotationTintAndOpacity) {
    eng::SpriteFrameCache::getInstance().addSpriteFramesWithFile("pics/parts.pv.plist");
    addSprite("upright.png", {300, 1700})->setFlippedX(true);
    addSprite("upright.png", {1000, 1700})->setFlippedY(true);
    addSprite("upright.png", {300, 1000})->setRotation(90);  // clockwise
    auto* tinted = addSprite("upright.png", {1000, 1000});
    tinted->setColor({255, 0, 0});
    tinted->setOpacity(128);
    auto* mirrored = addSprite("upright.png", {300, 300});
    // Half a turn about the vertical axis swaps left and right and shows the sprite's back, which
    // must still be drawn: green comes to the top-left.
    mirrored->setRotation3D({0, 180, 0});
    eng::Image image = frame();

    auto flippedX = quartersAt(image, {300, 1700});
    EXPECT_TRUE(colorNear(flippedX[0], kGreen));
    EXPECT_TRUE(colorNear(flippedX[3], kBlue));
    auto flippedY = quartersAt(image, {1000, 1700});
    EXPECT_TRUE(colorNear(flippedY[0], kBlue));
    EXPECT_TRUE(colorNear(flippedY[3], kGreen));
    auto turned = quartersAt(image, {300, 1000});  // red goes from top-left to top-right
    EXPECT_TRUE(colorNear(turned[1], kRed));
    EXPECT_TRUE(colorNear(turned[0], kBlue));
    EXPECT_TRUE(colorNear(turned[3], kGreen));
    auto tint = quartersAt(image, {1000, 1000});  // white * red at half opacity over black
    // White times red is (255, 0, 0); at opacity 128 of 255 over black, red comes to about 128,
    // while the frame's own alpha stays full.
    EXPECT_TRUE(colorNear(tint[3], {128, 0, 0, 255}));
    EXPECT_TRUE(colorNear(tint[1], kBlack));  // green * red = black
    auto mirror = quartersAt(image, {300, 300});
    EXPECT_TRUE(colorNear(mirror[0], kGreen));
}

TEST_F(SpriteDrawing, SpritesSharingTextureAndBlendGoOutInOneDrawCall) {
    eng::SpriteFrameCache::getInstance().addSpriteFramesWithFile("pics/parts.pv.plist");
    auto* other = eng::TextureCache::getInstance().addImage(eng::Image(8, 8, kWhite), "white8");
    std::vector<eng::Sprite*> sprites;
    // Alternating the two frames shows that different parts of one texture do not break a batch.
    for (int i = 0; i < 200; ++i)
        sprites.push_back(addSprite(i % 2 ? "upright.png" : "turned.png", {float(i * 7), 900}));
    frame();
    EXPECT_EQ(renderer().getLastFrameDrawCalls(), 1u);
    // Two triangles for each of the 200 sprites.
    EXPECT_EQ(renderer().getLastFrameTriangles(), 400u);

    // Breaks the run in three; moved clear of the others, whose opaque pictures would
    // otherwise hide it (and hidden pieces are not sent).
    sprites[50]->setTexture(other);
    sprites[50]->setPosition({350, 1500});
    frame();
    // Drawing order follows the scene, not the position: sprites 0 to 49, then 50 alone, then 51
    // to 199.
    EXPECT_EQ(renderer().getLastFrameDrawCalls(), 3u);

    // The frame brings the sheet's texture back, so sprite 50 rejoins its neighbours. The break is
    // now at 120, by blend mode alone: 0 to 119, 120, 121 to 199.
    sprites[50]->setSpriteFrame("upright.png");
    sprites[120]->setBlendFunc(eng::BlendFunc::additive());
    frame();
    EXPECT_EQ(renderer().getLastFrameDrawCalls(), 3u);
    // An invisible sprite sends nothing, so the runs on either side of it join up.
    sprites[120]->setVisible(false);
    frame();
    EXPECT_EQ(renderer().getLastFrameDrawCalls(), 1u);
}

TEST_F(SpriteDrawing, TextureCacheLoadsOnceAndDropsWhatNothingUses) {
    auto& cache = eng::TextureCache::getInstance();
    eng::Texture* first = cache.addImage("pics/parts.pv.png");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cache.addImage("pics/parts.pv.png"), first);
    EXPECT_EQ(first->getPixelsWide(), 128);
    auto* sprite = eng::Sprite::create("pics/parts.pv.png");
    scene()->addChild(sprite);
    // Draining settles pending releases, so what still holds the texture is the sprite in the
    // scene and not a leftover from its creation.
    eng::AutoreleasePool::drain();
    EXPECT_EQ(cache.removeUnusedTextures(), 0u);
    sprite->removeFromParent();
    // The removed sprite may live until the pool drains, and its texture counts as used until
    // then.
    eng::AutoreleasePool::drain();
    EXPECT_EQ(cache.removeUnusedTextures(), 1u);
    // Looked up by key because the pointer in first may no longer be valid once the cache has
    // dropped the texture.
    EXPECT_EQ(cache.getTextureForKey("pics/parts.pv.png"), nullptr);

    dir_.write("broken.png", "not a png at all");
    // Capture has to start before the load, or the message would be missed.
    test::LogCapture log;
    EXPECT_EQ(cache.addImage("broken.png"), nullptr);
    EXPECT_TRUE(log.contains("not a readable PNG"));
}

}  // namespace
