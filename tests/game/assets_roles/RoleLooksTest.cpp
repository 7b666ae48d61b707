// The cats drawn headless from the built pose files, with their capes and hair pieces hung on
// the way the game hangs them. PAW_RENDER_DUMP=folder keeps contact sheets of every pose:
// one row per animation, eight moments along it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "RolesFixture.h"
#include "engine/render/Label.h"
#include "engine/render/OffscreenCanvas.h"
#include "engine/scene/Layer.h"

namespace {

using eng::Vec2;

// A sheet is one label column plus eight cells, 230 + 8 * 280 = 2470 units wide. The cell height
// is only an upper limit, since sheets with many rows use lower ones.
constexpr int kColumns = 8;
constexpr float kCellWide = 280, kCellHigh = 500, kLabelRoom = 230;

// The tolerance holds for red, green and blue separately; alpha is not compared.
bool closeTo(eng::Color4B actual, eng::Color4B expected, int tolerance) {
    return std::abs(actual.r - expected.r) <= tolerance &&
           std::abs(actual.g - expected.g) <= tolerance &&
           std::abs(actual.b - expected.b) <= tolerance;
}

class RoleLooks : public RolesTest {
protected:
    RoleLooks() : RolesTest({kLabelRoom + kColumns * kCellWide, 2048}) {}

    void SetUp() override {
        RolesTest::SetUp();
        // A skip raised in the base SetUp only leaves that function, so it has to be checked again
        // here before the canvas is made.
        if (IsSkipped()) return;
        canvas_ = eng::OffscreenCanvas::create(static_cast<int>(winSize().width * 0.6f),
                                               static_cast<int>(winSize().height * 0.6f));
        if (!canvas_) GTEST_SKIP() << "no headless GL ES 2 context";
    }
    void TearDown() override {
        // The canvas outlives the base teardown. gtest also calls TearDown after a skip in SetUp,
        // when the pointer may be empty; reset() then does nothing.
        RolesTest::TearDown();
        canvas_.reset();
    }

    eng::Image draw(const std::string& name) {
        eng::Image image = canvas_->draw(director().getRunningScene(), winSize(), kSky);
        // Without the variable no file is written, but the image is still returned for pixel
        // checks.
        if (const char* dump = std::getenv("PAW_RENDER_DUMP"))
            eng::writePng(image, std::string(dump) + "/" + name + ".png");
        return image;
    }
    // Turns a design point, y up from the bottom, into a pixel, rows counted from the top. With
    // 1228 rows for 2048 units, (580, 420) becomes column 347, row 1227 - 251 = 976. The point
    // must lie inside the design area: y at the full height would give row -1.
    eng::Color4B at(const eng::Image& image, Vec2 design) {
        const float s = static_cast<float>(image.height) / winSize().height;
        return image.pixelAt(static_cast<int>(design.x * s),
                             image.height - 1 - static_cast<int>(design.y * s));
    }

    // A cat standing still at `frame` of its pose file.
    CSNode* placeCat(int skin, const std::string& pose, int frame, Vec2 at, float scale) {
        CSNode* cat = figure(skin, pose);
        cat->getTimeline()->gotoFrameAndPause(frame);
        cat->setPosition(at);
        cat->setScale(scale);
        scene()->addChild(cat);
        return cat;
    }
    void caption(const std::string& text, Vec2 at) {
        eng::Label* label = eng::Label::createWithTTF(text, "font/HKHB.ttf", 34);
        label->setTextColor({40, 50, 70, 255});
        label->setAnchorPoint({0, 0.5f});
        label->setPosition(at);
        scene()->addChild(label);
    }

    // Rows of eight moments: each idle loop, and the whole timeline.
    void contactSheet(int skin, const std::string& pose) {
        scene()->removeAllChildren();
        // The probe is only asked for its frame numbers and is not put on the scene; placeCat
        // makes a new cat for each cell.
        CSNode* probe = figure(skin, pose);
        const eng::Timeline& timeline = *probe->getTimeline();
        struct Row {
            std::string name;
            int start, end;
        };
        std::vector<Row> rows;
        // Counting stops at the first missing number, so a loop after a gap would get no row.
        for (int n = 1; timeline.hasAnimation("idle_" + std::to_string(n)); ++n) {
            const std::string name = "idle_" + std::to_string(n);
            rows.push_back(
                {name, timeline.getAnimationStartFrame(name), timeline.getAnimationEndFrame(name)});
        }
        // This row is added whatever the loops are, so the division by rows.size() below cannot be
        // by zero.
        rows.push_back({"all", 0, timeline.getDuration()});
        // Five rows get (2048 - 20) / 5 = 405.6 units each; four would get 507 and are held to
        // 500. The cats shrink in the same proportion.
        const float rowHigh = std::min(kCellHigh, (winSize().height - 20) / rows.size());
        const bool curled = pose == "curling";
        const float scale = (curled ? 1.6f : 0.85f) * rowHigh / kCellHigh;
        for (size_t r = 0; r < rows.size(); ++r) {
            const Row& row = rows[r];
            const float top = winSize().height - 10 - r * rowHigh;
            // A curled cat is placed at mid-row, a sitting one 24 units above the bottom of its
            // row.
            const float ground = top - rowHigh + (curled ? rowHigh / 2 : 24);
            caption(row.name + " " + std::to_string(row.start) + "-" + std::to_string(row.end),
                    {12, top - rowHigh / 2});
            for (int c = 0; c < kColumns; ++c) {
                // Multiplying before dividing keeps the whole-number steps even: a loop from 0 to
                // 120 shows frames 0, 15, 30 and so on to 105. The end frame is left out, as a
                // loop ends in the pose it starts from.
                const int frame = row.start + (row.end - row.start) * c / kColumns;
                placeCat(skin, pose, frame, {kLabelRoom + (c + 0.5f) * kCellWide, ground}, scale);
            }
        }
        draw("roles_" + pose + "_" + std::to_string(skin) + "p");
    }

    // The resting pose of every file, large, side by side.
    void restSheet(int skin) {
        scene()->removeAllChildren();
        const float step = winSize().width / roles_test::kPoses.size();
        for (size_t i = 0; i < roles_test::kPoses.size(); ++i) {
            const std::string& pose = roles_test::kPoses[i];
            const bool curled = pose == "curling";
            CSNode* probe = figure(skin, pose);
            const int rest = probe->getTimeline()->getAnimationStartFrame("idle_1");
            placeCat(skin, pose, rest, {(i + 0.5f) * step, curled ? 1024.0f : 700.0f},
                     curled ? 2.6f : 1.3f);
            caption(pose, {(i + 0.3f) * step, 300});
        }
        draw("roles_rest_" + std::to_string(skin) + "p");
    }

    // In bytes this is about 219, 232, 245, the colour the sky check in the cape test expects;
    // change both together.
    static constexpr eng::Color4F kSky{0.86f, 0.91f, 0.96f, 1};

private:
    // Stays empty when SetUp skips; draw() needs it set.
    std::unique_ptr<eng::OffscreenCanvas> canvas_;
};

TEST_F(RoleLooks, TheCapeShowsBehindTheCatAndTheCrownOnItsHead) {
    // Two sitting cats at twice their size: 1p in its red hero cape, 102p in cape and crown.
    const Vec2 hero{600, 300}, boss{1600, 300};
    placeCat(1, "idle", 0, hero, 2);
    placeCat(102, "idle", 0, boss, 2);
    const eng::Image image = draw("roles_cape_and_crown");
    // The share of points in a box of figure units (x0..x1, y0..y1) whose colour passes.
    auto share = [&](Vec2 origin, eng::Rect box, bool (*passes)(eng::Color4B)) {
        int passed = 0, all = 0;
        // Both edges count, in steps of 4 figure units. The belly box gives 6 * 21 = 126 points,
        // the first at (-10, 60), which is (580, 420) in the scene because the cats stand at scale
        // 2.
        for (float x = box.minX(); x <= box.maxX(); x += 4)
            for (float y = box.minY(); y <= box.maxY(); y += 4, ++all)
                passed += passes(at(image, origin + Vec2{x, y} * 2));
        return static_cast<float>(passed) / all;
    };
    // The limits keep the colours apart: cream and sky have too much green for red and too much
    // blue for gold.
    auto red = [](eng::Color4B c) { return c.r > 170 && c.g < 90 && c.b < 90; };
    auto gold = [](eng::Color4B c) { return c.r > 200 && c.g > 140 && c.b < 110; };
    auto cream = [](eng::Color4B c) { return closeTo(c, {255, 244, 226, 255}, 12); };
    auto sky = [](eng::Color4B c) { return closeTo(c, {219, 232, 245, 255}, 6); };

    EXPECT_GT(share(hero, {-10, 60, 20, 80}, cream), 0.9f) << "the belly, over the cape";
    // This small box has only 3 * 4 = 12 points, so a single one may miss.
    EXPECT_GT(share(hero, {-155, 15, 10, 15}, red), 0.9f) << "the cape, beside the body";
    EXPECT_GT(share(boss, {-60, 405, 120, 30}, gold), 0.6f) << "the crown, on the head";
    EXPECT_GT(share(boss, {-100, 500, 200, 40}, sky), 0.99f) << "nothing above it";
    EXPECT_EQ(eng::MissingAssets::count(), 0u);
}

TEST_F(RoleLooks, ContactSheetsOfEveryPose) {
    // The sheets are for looking at; the only thing checked is that no asset was missing while
    // they were built.
    if (!std::getenv("PAW_RENDER_DUMP")) GTEST_SKIP() << "set PAW_RENDER_DUMP to keep the sheets";
    for (const std::string& pose : roles_test::kPoses)
        for (int skin : {1, 4, 102})
            contactSheet(skin, pose);
    for (int skin : roles_test::kAllSkins)
        restSheet(skin);
    EXPECT_EQ(eng::MissingAssets::count(), 0u);
}

}  // namespace
