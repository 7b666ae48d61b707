// The start and end screens' data files from the build, as the screens will use them: every
// picture resolves, the animations and places the screens look for are there, loops join
// and the strips tile without a seam.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ScreensFixture.h"
#include "engine/anim/Timeline.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"

namespace {

using ScreenFiles = ScreensTest;

// Where every node of a tree stands, in order, to compare two frames. A node that cannot be
// seen (hidden, scaled to nothing, clear, or under such a node) may stand anywhere.
struct Pose {
    eng::Vec2 position;
    float scaleX, scaleY, rotation;
    int opacity;
    eng::Color3B color;
    bool seen;
};

void collectPoses(const eng::Node* node, bool parentSeen, std::vector<Pose>& out) {
    const bool there = parentSeen && node->isVisible() && std::abs(node->getScaleX()) > 0.001f &&
                       std::abs(node->getScaleY()) > 0.001f;
    const bool seen = there && node->getOpacity() > 0;
    out.push_back({node->getPosition(), node->getScaleX(), node->getScaleY(), node->getRotation(),
                   node->getOpacity(), node->getColor(), seen});
    const bool childrenSeen = node->isCascadeOpacityEnabled() ? seen : there;
    for (const eng::Node* child : node->getChildren())
        collectPoses(child, childrenSeen, out);
}

std::vector<Pose> posesAt(CSNode* node, int frame) {
    node->getTimeline()->gotoFrameAndPause(frame);
    std::vector<Pose> poses;
    collectPoses(node->getRootNode(), true, poses);
    return poses;
}

// The first difference one could see between two frames of a file, or "". Turns count
// modulo `turn` (a sunburst of rays 30 degrees apart looks the same turned by 30).
std::string differenceBetween(CSNode* node, int first, int second, float turn = 360) {
    const std::vector<Pose> a = posesAt(node, first), b = posesAt(node, second);
    for (size_t i = 0; i < a.size(); ++i) {
        const Pose &p = a[i], &q = b[i];
        if (!p.seen && !q.seen) continue;
        const bool same = p.seen == q.seen && std::abs(p.position.x - q.position.x) < 0.5f &&
                          std::abs(p.position.y - q.position.y) < 0.5f &&
                          std::abs(p.scaleX - q.scaleX) < 0.005f &&
                          std::abs(p.scaleY - q.scaleY) < 0.005f &&
                          std::abs(std::remainder(p.rotation - q.rotation, turn)) < 0.5f &&
                          std::abs(p.opacity - q.opacity) <= 2 && p.color.r == q.color.r &&
                          p.color.g == q.color.g && p.color.b == q.color.b;
        if (!same) return "node " + std::to_string(i);
    }
    return "";
}

// How many sprites showing `frameName` one could see in a tree as it stands now.
int seenSprites(const eng::Node* node, const eng::SpriteFrame* frame, bool parentSeen = true) {
    const bool seen = parentSeen && node->isVisible() && node->getOpacity() > 0 &&
                      std::abs(node->getScaleX()) > 0.001f && std::abs(node->getScaleY()) > 0.001f;
    int count = 0;
    if (auto* sprite = dynamic_cast<const eng::Sprite*>(node))
        count += seen && sprite->getSpriteFrame() == frame ? 1 : 0;
    for (const eng::Node* child : node->getChildren())
        count += seenSprites(child, frame, seen);
    return count;
}

// The box, in the file's own coordinates, that the sprites of a tree cover at its frame 0.
eng::Rect spritesBox(CSNode* node) {
    node->getTimeline()->gotoFrameAndPause(0);
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    std::vector<eng::Node*> open = {node->getRootNode()};
    while (!open.empty()) {
        eng::Node* at = open.back();
        open.pop_back();
        for (eng::Node* child : at->getChildren())
            open.push_back(child);
        auto* sprite = dynamic_cast<eng::Sprite*>(at);
        if (!sprite) continue;
        const eng::Size size = sprite->getContentSize();
        // The strips' sprites sit right under the root.
        const eng::Rect box =
            sprite->getNodeToParentTransform().applyToRect({0, 0, size.width, size.height});
        minX = std::min(minX, box.minX());
        minY = std::min(minY, box.minY());
        maxX = std::max(maxX, box.maxX());
        maxY = std::max(maxY, box.maxY());
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

eng::Node* child(eng::Node* node, std::initializer_list<int> tags) {
    for (int tag : tags) {
        if (!node) return nullptr;
        node = node->getChildByTag(tag);
    }
    return node;
}

}  // namespace

TEST_F(ScreenFiles, EveryFileLoadsWithAllItsPicturesThroughTheFrameFolderRewrite) {
    const char* files[] = {
        "tuto/tuto_bg_howtoplay.csb",
        "tuto/tuto_bg_film.csb",
        "tuto/tuto_howtoplay.csb",
        "tuto/tuto_arrow.csb",
        "tuto/tuto_ready.csb",
        "tuto/tuto_fire.csb",
        "end/end_bg.csb",
        "end/end_audience.csb",
        "end/end_win.csb",
        "end/end_lost.csb",
        "end/end_aiwin.csb",
        // Drawn elsewhere, shown by these screens: the cats' poses and the end buttons.
        "roles/anim_idle.csb",
        "roles/anim_ready.csb",
        "roles/anim_win.csb",
        "roles/anim_lost.csb",
        "ingame/ingame_btn_mainmenu.csb",
        "ingame/ingame_btn_replay.csb",
    };
    for (const char* file : files) {
        eng::MissingAssets::reset();
        CSNode* node = make(file);
        ASSERT_NE(node, nullptr) << file;
        EXPECT_GT(node->getRootNode()->getChildrenCount(), 0u) << file;
        EXPECT_EQ(eng::MissingAssets::count(), 0u)
            << file << ": " << eng::MissingAssets::entries().front();
    }
}

TEST_F(ScreenFiles, PicturesTheScreensNameThemselvesExist) {
    auto& frames = eng::SpriteFrameCache::getInstance();
    for (const char* language : {"en", "zh"}) {
        Utility::setDeviceLanguage(language);
        EXPECT_TRUE(frames.hasSpriteFrame(Utility::genLanSpec("end_poster", "png"))) << language;
    }
    for (int n = 1; n <= 4; ++n)
        EXPECT_TRUE(frames.hasSpriteFrame("end_rub_" + std::to_string(n) + ".png")) << n;
    // The loading picture is there both as a picture file and as a frame of the sheet.
    EXPECT_TRUE(frames.hasSpriteFrame("tuto_loading.png"));
    eng::Sprite* loading = eng::Sprite::create("tuto_loading.png");
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->getContentSize().width, 320);
    EXPECT_EQ(eng::MissingAssets::count(), 0u) << eng::MissingAssets::entries().front();
}

TEST_F(ScreenFiles, StageHasThePlacesTheEndScreenUses) {
    CSNode* stage = make("end/end_bg.csb");
    eng::Node* root = stage->getRootNode();
    for (int tag = 200; tag <= 206; ++tag)
        ASSERT_NE(root->getChildByTag(tag), nullptr) << tag;

    for (int tag : {200, 201}) {
        eng::Timeline* light = eng::Timeline::findOn(root->getChildByTag(tag), tag);
        ASSERT_NE(light, nullptr) << tag;
        EXPECT_TRUE(light->hasAnimation("normal") && light->hasAnimation("active")) << tag;
    }
    EXPECT_FALSE(root->getChildByTag(202)->isVisible()) << "the poster lights wait";
    EXPECT_NE(eng::Timeline::findOn(root->getChildByTag(202), 202), nullptr);
    eng::Timeline* show = eng::Timeline::findOn(root->getChildByTag(203), 203);
    ASSERT_NE(show, nullptr);
    EXPECT_TRUE(show->hasAnimation("win") && show->hasAnimation("lost"));

    // The score (up to three digits 99 wide and 128 high, standing 66 up) fits the board.
    const eng::Size board = root->getChildByTag(204)->getContentSize();
    EXPECT_GE(board.width, 3 * 99 + 40);
    EXPECT_GE(board.height, 66 + 128);

    eng::Node* poppers = root->getChildByTag(205);
    EXPECT_FALSE(poppers->isVisible()) << "the poppers wait for the winner";
    for (int k : {1, 2})
        EXPECT_NE(eng::Timeline::findOn(poppers->getChildByTag(k), k), nullptr) << k;
    for (int k : {1, 2})
        EXPECT_NE(child(root, {206, k, k}), nullptr) << "poster place " << k;

    // The side stops the stage after frame 90 and counts on the board: the timeline gets
    // there, and by then everything is at rest.
    EXPECT_GT(stage->getTimeline()->getDuration(), 91);
    EXPECT_EQ(differenceBetween(stage, 90, stage->getTimeline()->getDuration()), "");
}

TEST_F(ScreenFiles, AnimationsTheScreensPlayAreThere) {
    struct Case {
        const char* file;
        std::vector<std::string> animations;
    };
    const Case cases[] = {
        {"end/end_audience.csb", {"win", "lost"}},
        {"end/end_light.csb", {"normal", "active"}},
        {"end/end_stage.csb", {"win", "lost"}},
    };
    for (const Case& c : cases) {
        CSNode* node = make(c.file);
        for (const std::string& name : c.animations)
            EXPECT_TRUE(node->getTimeline()->hasAnimation(name)) << c.file << " " << name;
    }
    // The banner's words go to 200 in 200.
    EXPECT_NE(child(make("end/end_aiwin.csb")->getRootNode(), {200, 200}), nullptr);
    // The audience sits still on frame 0, where the side stops it: nobody cheers yet.
    CSNode* audience = make("end/end_audience.csb");
    const int winStart = audience->getTimeline()->getAnimationStartFrame("win");
    EXPECT_GT(winStart, 0);
    EXPECT_NE(differenceBetween(audience, 0, winStart), "");
}

TEST_F(ScreenFiles, LoopsEndAsTheyBegin) {
    struct Case {
        const char* file;
        const char* animation;  // "" for the whole timeline
        float turn = 360;
    };
    const Case cases[] = {
        {"tuto/tuto_bg_howtoplay.csb", ""},
        {"tuto/tuto_bg_film.csb", ""},
        {"tuto/tuto_howtoplay.csb", ""},
        {"tuto/tuto_arrow.csb", ""},
        {"tuto/tuto_ready.csb", "", 30},
        {"tuto/tuto_fire.csb", ""},
        {"end/end_win.csb", ""},
        {"end/end_lost.csb", ""},
        {"end/end_rays.csb", "", 30},
        {"end/end_fan_cheer_1.csb", ""},
        {"end/end_fan_cheer_2.csb", ""},
        {"end/end_fan_cheer_3.csb", ""},
        {"end/end_fan_boo_1.csb", ""},
        {"end/end_fan_boo_2.csb", ""},
        {"end/end_audience.csb", "win"},
        {"end/end_audience.csb", "lost"},
        {"end/end_light.csb", "active"},
    };
    for (const Case& c : cases) {
        CSNode* node = make(c.file);
        const eng::Timeline& timeline = *node->getTimeline();
        const bool whole = std::string(c.animation).empty();
        const int start = whole ? 0 : timeline.getAnimationStartFrame(c.animation);
        const int end = whole ? timeline.getDuration() : timeline.getAnimationEndFrame(c.animation);
        ASSERT_LT(start, end) << c.file << " " << c.animation;
        EXPECT_EQ(differenceBetween(node, start, end, c.turn), "") << c.file << " " << c.animation;
    }
}

TEST_F(ScreenFiles, StripPiecesTileTheirSpacing) {
    struct Case {
        const char* file;
        float spacing, height;
    };
    for (Case c :
         {Case{"tuto/tuto_bg_howtoplay.csb", 1856, 90}, Case{"tuto/tuto_bg_film.csb", 1605, 640}}) {
        const eng::Rect box = spritesBox(make(c.file));
        EXPECT_FLOAT_EQ(box.minX(), 0) << c.file;
        EXPECT_FLOAT_EQ(box.maxX(), c.spacing) << c.file;
        EXPECT_FLOAT_EQ(box.minY(), 0) << c.file;
        EXPECT_FLOAT_EQ(box.maxY(), c.height) << c.file;
    }
}

TEST_F(ScreenFiles, RainOverTheLoserFallsOnlyOnceTheCloudIsThere) {
    const eng::SpriteFrame* drop =
        eng::SpriteFrameCache::getInstance().getSpriteFrameByName("end_drop.png");
    ASSERT_NE(drop, nullptr);
    // The loser's file has no drops of its own; the cloud brings the rain.
    CSNode* lost = make("end/end_lost.csb", "", true);
    for (int frame = 0; frame <= lost->getTimeline()->getDuration(); frame += 5) {
        lost->getTimeline()->gotoFrameAndPause(frame);
        EXPECT_EQ(seenSprites(lost->getRootNode(), drop), 0) << "frame " << frame;
    }
    // While the cloud drifts in nothing falls; once it rests, it rains.
    CSNode* cloud = make("end/end_lost_in.csb");
    for (int frame = 0; frame <= 20; frame += 2) {
        cloud->getTimeline()->gotoFrameAndPause(frame);
        EXPECT_EQ(seenSprites(cloud->getRootNode(), drop), 0) << "frame " << frame;
    }
    cloud->getTimeline()->gotoFrameAndPause(cloud->getTimeline()->getDuration());
    EXPECT_GE(seenSprites(cloud->getRootNode(), drop), 3);
}
