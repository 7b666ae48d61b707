// A cat put together from the role sheet with nothing but the anchors and positions that
// PARTS.md gives the animation author: if the table or the trimming were wrong, the face
// would not land on the head.
#include "engine/render/BuiltArchiveKey.h"
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "BuiltResources.h"
#include "engine/base/Log.h"
#include "engine/render/RenderFixture.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/store/FileUtils.h"

namespace {

// Rebuilds one cat from separate part sprites and checks colours in the rendered frame. The parts
// table is parsed into anchors and positions keyed by frame file name, the fixture loads the
// sheet, assemble turns each named part into a sprite of the scene, and the test renders once and
// samples points. Sprites and sample points go through the same origin and scale, so a wrong table
// row shows up as a wrong colour. SetUp has to fill the table and register the frames before
// assemble looks anything up.
struct Placement {
    eng::Vec2 anchor, position;
};

// The rows "| name.png | size | box | pivot | ax, ay | x, y |" of the parts table.
std::map<std::string, Placement> readPartsTable(const std::string& path) {
    std::map<std::string, Placement> table;
    // A file that cannot be opened yields no lines and so an empty table; assemble then fails on
    // its first part and names it.
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("| ", 0) != 0 || line.find(".png") == std::string::npos) continue;
        std::vector<std::string> cells;
        // Dropping the leading bar makes cells[0] the name; with it, an empty first cell would
        // shift every index. That leaves the anchor in cells[4] and the position in cells[5].
        std::stringstream row(line.substr(1));
        std::string cell;
        while (std::getline(row, cell, '|'))
            cells.push_back(cell);
        if (cells.size() < 6) continue;
        Placement placement;
        std::stringstream anchor(cells[4]), position(cells[5]);
        char comma = 0;
        // Formatted reads skip blanks and the char takes the comma, so " 0.5, 0.25 " gives x 0.5
        // and y 0.25.
        anchor >> placement.anchor.x >> comma >> placement.anchor.y;
        position >> placement.position.x >> comma >> placement.position.y;
        std::stringstream name(cells[0]);
        std::string frame;
        // Reading through a stream strips the blanks around the name, which must match the lookup
        // key exactly.
        name >> frame;
        table[frame] = placement;
    }
    return table;
}

class AssembledCat : public test::RenderTest {
protected:
    AssembledCat() : RenderTest({768, 1024}) {}

    void SetUp() override {
        RenderTest::SetUp();
        resources_ = pictures_test::builtResources();
        // The skip leaves SetUp at once and the test body does not run, but TearDown still does.
        if (resources_.empty()) GTEST_SKIP() << "the pictures have not been built";
        eng::FileUtils::instance().setResourceRoot(resources_);
        eng::FileUtils::instance().setSearchPaths({""});
        eng::MissingAssets::reset();
        ASSERT_TRUE(render_test::useBuiltArchiveKey());  // the sheet pictures are sealed
        ASSERT_TRUE(
            eng::SpriteFrameCache::getInstance().addSpriteFramesWithFile("roles/roles.pv.plist"));
        table_ = readPartsTable(PAW_TEST_DATA_DIR "/../../assets/pictures/roles/PARTS.md");
    }
    void TearDown() override {
        RenderTest::TearDown();
        eng::SpriteFrameCache::getInstance().removeSpriteFramesFromFile("roles/roles.pv.plist");
        eng::TextureCache::getInstance().removeUnusedTextures();
    }

    // The parts back to front, as the table places them, at twice their size.
    void assemble(const std::string& skin, const std::vector<std::string>& parts) {
        for (const std::string& part : parts) {
            auto it = table_.find(part + ".png");
            // A fatal assertion leaves only this helper, so the calling test goes on and its
            // colour checks run on a partly built cat.
            ASSERT_NE(it, table_.end()) << part << " is not in the parts table";
            auto* sprite = eng::Sprite::createWithSpriteFrameName(skin + "/" + part + ".png");
            ASSERT_NE(sprite, nullptr) << part;
            sprite->setAnchorPoint(it->second.anchor);
            // A part at (10, 20) in the table lands at (768 + 20, 500 + 40) = (788, 540).
            sprite->setPosition(kOrigin + it->second.position * kScale);
            sprite->setScale(kScale);
            scene()->addChild(sprite);
        }
    }
    // A point of the figure (figure units, y down as in the part pictures) on the screen.
    eng::Color4B at(const eng::Image& image, float x, float yDown) {
        // The y is negated because the table's positions count upwards: (2, -254) becomes (768 +
        // 4, 500 + 508) = (772, 1008).
        return pixelAtDesign(image, kOrigin + eng::Vec2{x, -yDown} * kScale);
    }

    static constexpr float kScale = 2;
    // Figure point (0, 0) falls here, so assemble and at must both start from it.
    const eng::Vec2 kOrigin{768, 500};
    std::string resources_;
    std::map<std::string, Placement> table_;
};

TEST_F(AssembledCat, FaceSitsOnTheHeadAndTheBellyBetweenTheArms) {
    assemble("1p",
             {"tail",    "ear_l",  "ear_r",   "body",    "foot_l", "foot_r",     "arm_l",
              "arm_r",   "head",   "cheek_l", "cheek_r", "eye_l",  "eye_r",      "pupil_l",
              "pupil_r", "brow_l", "brow_r",  "nose",    "mouth",  "whiskers_l", "whiskers_r"});
    // The background is the sky colour below in fractions: 0.2 * 255 = 51, 0.4 * 255 = 102, 0.8 *
    // 255 = 204.
    const eng::Image image = frame({0.2f, 0.4f, 0.8f, 1});
    const eng::Color4B sky{51, 102, 204, 255};
    EXPECT_TRUE(test::colorNear(at(image, 2, -254), {255, 127, 152, 255}, 8)) << "nose";
    EXPECT_TRUE(test::colorNear(at(image, -45, -303), {255, 255, 255, 255}, 8)) << "eye shine";
    // Only 9 units across and 17 down from the shine sampled above, so a small shift of eye or
    // pupil is enough to fail one of the two.
    EXPECT_TRUE(test::colorNear(at(image, -54, -286), {30, 22, 22, 255}, 8)) << "pupil";
    EXPECT_TRUE(test::colorNear(at(image, -105, -380), {255, 158, 176, 255}, 8)) << "inner ear";
    EXPECT_TRUE(test::colorNear(at(image, 0, -100), {255, 244, 226, 255}, 8)) << "belly";
    EXPECT_TRUE(test::colorNear(at(image, -46, -100), {245, 151, 58, 255}, 8)) << "arm fur";
    EXPECT_TRUE(test::colorNear(at(image, 0, 20), sky, 3)) << "below the feet";
    EXPECT_TRUE(test::colorNear(at(image, -200, -300), sky, 3)) << "beside the head";
    EXPECT_EQ(eng::MissingAssets::count(), 0u);
}

}  // namespace
