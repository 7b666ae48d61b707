/*
 * Loads animations that nest other files and checks how their trees and timelines fit together. A
 * nesting node receives the nested file's root as its child and carries that file's timeline,
 * which is found by action tag and plays apart from the outer one. Further tests cover files that
 * are absent, nest themselves, multiply or go too deep. The last ones cover the frame folder
 * override, a global setting that is applied while a file loads.
 */
#include "AnimFixture.h"
#include "engine/base/Log.h"
#include "engine/render/Sprite.h"

namespace {

// A stage light: dim while "normal", brightening while "active".
const char* kLight = R"(
animation normal 0 10
animation active 10 40
node light
  sprite bulb
    tag 1
    frame bulb.png
    opacity 100
    at 10 opacity 100
    at 40 opacity 250
)";

// A poster with a file-level action tag, holding a star of its own.
const char* kPoster = R"(
actionTag 7
animation drop 0 20
node poster
  nested star
    tag 1
    file end/star.csb
  at 0 position 0,300
  at 20 position 0,0 ease bounceOut
)";

// Turns 12 degrees a frame. It sets no action tag and names no animation, so a nesting node's tag
// or actionTag decides how its timeline is found. It serves as both star and spinner.
const char* kStar = R"(
node star
  at 0 rotation 0
  at 30 rotation 360
)";

// The end-screen backdrop shape: two lights as root children 200 and 201, a poster, and a
// spinner whose timeline starts by itself under an action tag of its own choosing.
const char* kStage = R"(
animation open 0 60
node stage
  nested left
    tag 200
    file end/light.csb
  nested right
    tag 201
    file end/light.csb
    position 300,0
  nested poster
    tag 202
    file end/poster.csb
  nested spinner
    tag 5
    file end/spinner.csb
    actionTag 55
    autoplay all loop
  at 0 position 0,0
  at 60 position 0,100
)";

}  // namespace

// Writes the files above under the paths they use to refer to one another; end/stage.csb is the
// outermost.
class NestedAnimations : public AnimTest {
protected:
    void SetUp() override {
        AnimTest::SetUp();
        addFrame("bulb.png");
        writeFile("end/light.csb", kLight);
        writeFile("end/poster.csb", kPoster);
        writeFile("end/star.csb", kStar);
        writeFile("end/spinner.csb", kStar);
        writeFile("end/stage.csb", kStage);
    }
    // Takes the nesting node, not the light itself: its first child is the root of the nested
    // file, and the bulb with tag 1 hangs below that.
    static float bulbOpacity(eng::Node* light) {
        return light->getChildren().at(0)->getChildByTag(1)->getOpacity();
    }
};

TEST_F(NestedAnimations, NestedFilesKeepTheirOwnTimelinesFoundByActionTag) {
    eng::LoadedAnimation stage = show("end/stage.csb");
    ASSERT_TRUE(stage.loaded);
    eng::Node* left = stage.root->getChildByTag(200);
    eng::Node* right = stage.root->getChildByTag(201);
    // Neither the nesting node nor the light file sets an action tag, so the node's own tag, 200,
    // is used.
    eng::Timeline* leftTimeline = eng::Timeline::findOn(left, 200);
    eng::Timeline* rightTimeline = eng::Timeline::findOn(right, 201);
    ASSERT_NE(leftTimeline, nullptr);
    ASSERT_NE(rightTimeline, nullptr);
    EXPECT_NE(leftTimeline, rightTimeline) << "the same file nested twice plays twice";
    EXPECT_EQ(stage.timeline->getNestedTimeline(200), leftTimeline);
    EXPECT_EQ(stage.timeline->getNestedTimeline(201), rightTimeline);
    EXPECT_TRUE(leftTimeline->hasAnimation("active"));
    EXPECT_FALSE(leftTimeline->isPlaying()) << "a nested timeline waits at frame 0";

    leftTimeline->play("active", true);
    rightTimeline->play("normal", false);
    step(15);
    // "active" starts at frame 10, and 15 steps later it is at 25.
    EXPECT_EQ(leftTimeline->getCurrentFrame(), 25);
    // Frame 25 is halfway between the keys at 10 and 40, so the opacity is halfway from 100 to
    // 250. The right light stopped at frame 10 with 100.
    EXPECT_EQ(bulbOpacity(left), 175);
    EXPECT_EQ(bulbOpacity(right), 100);
    EXPECT_TRUE(rightTimeline->hasReachedEnd());
    EXPECT_EQ(stage.timeline->getCurrentFrame(), 0) << "the outer timeline was never played";

    stage.timeline->playAll(false);
    step(30);
    // Frame 30 of 60 puts the stage halfway from y 0 to 100.
    EXPECT_EQ(stage.root->getPositionY(), 50);
    EXPECT_EQ(leftTimeline->getCurrentFrame(), 25) << "a 30-frame loop from 10 to 40 came round";
}

TEST_F(NestedAnimations, ActionTagsComeFromTheNodeThenTheFileThenTheNodeTag) {
    eng::LoadedAnimation stage = show("end/stage.csb");
    eng::Node* poster = stage.root->getChildByTag(202);
    // The nesting node has tag 202 but no actionTag, so the 7 from the poster file is taken. The
    // node's tag is then no second way to find it, as the null below shows.
    eng::Timeline* posterTimeline = eng::Timeline::findOn(poster, 7);
    ASSERT_NE(posterTimeline, nullptr) << "the poster file's own action tag";
    EXPECT_EQ(eng::Timeline::findOn(poster, 202), nullptr);

    eng::Timeline* spinner = eng::Timeline::findOn(stage.root->getChildByTag(5), 55);
    ASSERT_NE(spinner, nullptr) << "the nesting node's actionTag wins";
    EXPECT_TRUE(spinner->isPlaying()) << "autoplay all loop";
    EXPECT_TRUE(spinner->isLooping());

    // The search starts at the stage, which has no direct match for 1, and goes on into the
    // poster's nested star. Asking the poster must give the very same timeline.
    eng::Timeline* star = stage.timeline->getNestedTimeline(1);
    ASSERT_NE(star, nullptr) << "found two levels down";
    EXPECT_EQ(star, posterTimeline->getNestedTimeline(1));
    posterTimeline->play("drop", false);
    step(20);
    EXPECT_TRUE(posterTimeline->hasReachedEnd());
    // The poster file moves its own root, so the position is read from the nesting node's child.
    EXPECT_EQ(poster->getChildren().at(0)->getPositionY(), 0);
}

TEST_F(NestedAnimations, NestedTimelinesStopWhenTheirNodeIsCleanedUp) {
    eng::LoadedAnimation stage = show("end/stage.csb");
    eng::Node* left = stage.root->getChildByTag(200);
    // Shows that the timeline was there before, without which the null after removal would prove
    // nothing.
    ASSERT_NE(eng::Timeline::findOn(left, 200), nullptr);
    stage.root->removeFromParent();
    EXPECT_EQ(eng::Timeline::findOn(left, 200), nullptr);
}

TEST_F(NestedAnimations, AMissingOrSelfNestingFileLeavesOnlyThatNodeEmpty) {
    // Two faulty nestings stand before a plain node, so finding tag 3 shows that the loader
    // carried on past both.
    writeFile("broken.csb", R"(
node root
  nested gone
    tag 1
    file nope.csb
  nested again
    tag 2
    file broken.csb
  node kept
    tag 3
)");
    test::LogCapture log;
    eng::LoadedAnimation anim = show("broken.csb");
    EXPECT_TRUE(anim.loaded);
    ASSERT_NE(anim.root->getChildByTag(3), nullptr);
    eng::Node* gone = anim.root->getChildByTag(1);
    ASSERT_NE(gone, nullptr);
    // The failed file still adds its one root, which is empty. Code that walks the children
    // therefore finds the same shape as after a good load.
    ASSERT_EQ(gone->getChildrenCount(), 1u);
    EXPECT_EQ(gone->getChildren()[0]->getChildrenCount(), 0u);
    eng::Node* again = anim.root->getChildByTag(2);
    ASSERT_EQ(again->getChildrenCount(), 1u);
    EXPECT_EQ(again->getChildren()[0]->getChildrenCount(), 0u) << "no endless nesting";
    EXPECT_TRUE(log.contains("missing: animation nope.csb"));
    EXPECT_TRUE(log.contains("nests itself"));
}

// Chains of files: level i nests level i+1 `fanOut` times; the last level is one sprite.
class NestingChains : public NestedAnimations {
protected:
    // Writes prefix0 to prefix(levels-1), so the last level is reached through levels-1 nestings
    // and holds fanOut to that power sprites: 7 levels of 6 make 6^6 = 46656. Load prefix0 to get
    // the whole chain.
    void writeChain(const std::string& prefix, int levels, int fanOut) {
        for (int i = 0; i < levels; ++i) {
            std::string source = "node level\n";
            if (i + 1 == levels) {
                source += "  sprite bulb\n    frame bulb.png\n    at 0 opacity 0\n";
            } else {
                for (int k = 0; k < fanOut; ++k)
                    source += "  nested inner\n    tag " + std::to_string(k) + "\n    file " +
                              prefix + std::to_string(i + 1) + ".csb\n";
            }
            writeFile(prefix + std::to_string(i) + ".csb", source);
        }
    }
    // Counts the node itself, so a lone root gives 1.
    static size_t countNodes(eng::Node* node) {
        size_t n = 1;
        for (eng::Node* child : node->getChildren())
            n += countNodes(child);
        return n;
    }
};

TEST_F(NestingChains, FilesThatMultiplyAreRefusedBeforeTheyAreBuilt) {
    writeChain("bomb", 7, 6);  // 6^6 sprites
    test::LogCapture log;
    eng::LoadedAnimation anim = show("bomb0.csb");
    EXPECT_FALSE(anim.loaded);
    // The refusal covers the whole outer file; no part of the tree is kept, unlike with a single
    // nested file that fails.
    EXPECT_EQ(anim.root->getChildrenCount(), 0u);
    EXPECT_TRUE(log.contains("animation bomb0.csb: its nested files would make more than"));
    EXPECT_FALSE(log.contains("nests itself"));

    // The same chain a level shorter is large but real enough, and loads whole.
    writeChain("wide", 5, 6);  // 6^4 sprites
    eng::LoadedAnimation wide = show("wide0.csb");
    EXPECT_TRUE(wide.loaded);
    // Each nesting adds two nodes, the nesting node and the root of its file: 6+36+216+1296 = 1554
    // nestings give 3108. With the outer root and 1296 bulbs that makes 4405.
    EXPECT_EQ(countNodes(wide.root), 1 + 2 * (6 + 36 + 216 + 1296) + 1296u);

    // Bytes in memory are held to the same bound.
    const std::string bytes = *eng::FileUtils::readFile(dir_.path() + "bomb0.csb");
    // The outer file comes from memory, but the files it nests are still those on disk, so the
    // size has to be worked out here as well.
    EXPECT_FALSE(eng::AnimationLoader::loadFromBytes(bytes, "in memory").loaded);
}

TEST_F(NestingChains, TooDeepIsToldApartFromNestingItself) {
    // Files deep0 to deep9, each nesting only the next, so the total stays tiny and only the depth
    // limit can apply.
    writeChain("deep", 10, 1);
    test::LogCapture log;
    eng::LoadedAnimation anim = show("deep0.csb");
    EXPECT_TRUE(anim.loaded) << "the files within the depth are built";
    EXPECT_TRUE(log.contains("animation deep8.csb: nested more than 8 files deep (in "));
    EXPECT_FALSE(log.contains("nests itself"));
    // deep0's root, then two nodes for each of eight nestings, 17 in all. The eighth is deep8,
    // which is refused but still leaves its nesting node with an empty child.
    EXPECT_EQ(countNodes(anim.root), 1 + 8 * 2u);
}

TEST(FrameFolderOverride, RewritesNamesByTheRule) {
    struct Case {
        const char* name;
        const char* folder;
        const char* expected;
    };
    // The first folder is dropped and the second is replaced by the override, with deeper ones
    // kept: a/b/c/d.png becomes 101p/c/d.png. With one folder there is nothing to replace, so
    // ingame/star.png becomes star.png. A bare name or an empty override changes nothing.
    const Case cases[] = {
        {"roles/1p/body.png", "4p", "4p/body.png"},
        {"ingame/star.png", "4p", "star.png"},
        {"body.png", "4p", "body.png"},
        {"roles/1p/body.png", "", "roles/1p/body.png"},
        {"a/b/c/d.png", "101p", "101p/c/d.png"},
        {"roles/", "3p", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(eng::AnimationLoader::rewriteFrameName(c.name, c.folder), c.expected)
            << c.name << " with '" << c.folder << "'";
}

TEST_F(AnimTest, TheFrameFolderOverrideAppliesToSpritesAndFrameKeys) {
    // The original frames are registered too, so a name left as it was would still find a picture;
    // comparing frame pointers is what tells them apart.
    eng::SpriteFrame* plain = addFrame("roles/1p/body.png");
    addFrame("roles/1p/blink.png");
    eng::SpriteFrame* body = addFrame("4p/body.png");
    eng::SpriteFrame* blink = addFrame("4p/blink.png");
    const char* cat = R"(
node cat
  sprite body
    tag 1
    frame roles/1p/body.png
    at 10 frame roles/1p/blink.png
)";
    writeFile("cat.csb", cat);

    // Must be set before the file is shown, because names are rewritten during loading.
    eng::AnimationLoader::setFrameFolderOverride("4p");
    eng::LoadedAnimation first = show("cat.csb");
    auto* sprite = first.root->getChildByTag<eng::Sprite>(1);
    EXPECT_EQ(sprite->getSpriteFrame(), body);
    first.timeline->playAll(false);
    step(10);
    EXPECT_EQ(sprite->getSpriteFrame(), blink);

    eng::LoadedAnimation second = show("cat.csb");
    EXPECT_EQ(second.root->getChildByTag<eng::Sprite>(1)->getSpriteFrame(), body)
        << "nothing clears the override";
    EXPECT_EQ(eng::AnimationLoader::getFrameFolderOverride(), "4p");

    // An empty folder turns the override off, and it affects only later loads.
    eng::AnimationLoader::setFrameFolderOverride("");
    eng::LoadedAnimation third = show("cat.csb");
    EXPECT_EQ(third.root->getChildByTag<eng::Sprite>(1)->getSpriteFrame(), plain);
    EXPECT_EQ(eng::MissingAssets::count(), 0u);
}

// A cat's skin is chosen by the override only while it loads; a copy of its timeline made
// later must keep that skin's frames and not look them up again.
TEST_F(AnimTest, ACopiedTimelineKeepsTheFramesItsFileWasLoadedWith) {
    // The roles/1p frames are left out on purpose: a lookup made without the override would find
    // nothing and raise the missing count checked at the end.
    addFrame("4p/body.png");
    eng::SpriteFrame* blink = addFrame("4p/blink.png");
    writeFile("cat.csb", R"(
node cat
  sprite body
    tag 1
    frame roles/1p/body.png
    at 10 frame roles/1p/blink.png
)");
    eng::AnimationLoader::setFrameFolderOverride("4p");
    eng::LoadedAnimation cat = show("cat.csb");
    // Switched off before the copy is made, so the copy can only get the 4p frames from the
    // original timeline.
    eng::AnimationLoader::setFrameFolderOverride("");

    eng::Timeline* copy = cat.timeline->clone();
    // The copy has to run on a node before steps can reach it. The original is never played, so
    // any change of frame is the copy's doing.
    cat.root->runAction(copy);
    copy->playAll(false);
    step(10);
    EXPECT_EQ(cat.root->getChildByTag<eng::Sprite>(1)->getSpriteFrame(), blink);
    EXPECT_EQ(eng::MissingAssets::count(), 0u);
}
