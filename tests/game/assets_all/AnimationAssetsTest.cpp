// The built sheets resolve their frames, the in-game animation files have what the match
// screens ask of them, and every role pose makes a whole cat in every skin the way the game
// makes its figures.
#include <sstream>
#include <string>
#include <vector>

#include "AllAssetsFixture.h"
#include "Controls/CSNode.h"
#include "engine/render/Sprite.h"

namespace {

using assets_all_test::AllAssets;
using assets_all_test::allSkins;
using assets_all_test::skinFolder;

constexpr const char* kRoleSheet = "roles/roles.pv.plist";
constexpr const char* kInGameSheet = "ingame/sprite.pv.plist";

// Frame names as the sheet file lists them.
std::vector<std::string> framesListedIn(const std::string& sheet) {
    // A sheet that can't be read counts as an empty text here, so the function returns no names;
    // callers must check for an empty list, or a loop over the names would pass without testing
    // anything.
    std::vector<std::string> names;
    std::istringstream lines(eng::FileUtils::instance().readAll(sheet).value_or(""));
    std::string line;
    while (std::getline(lines, line)) {
        // Only the first two words of a line matter: "frame a.png 0 0" yields a.png and the
        // numbers are ignored. Lines with fewer than two words, or with another first word, are
        // passed over.
        std::istringstream words(line);
        std::string word, name;
        if (words >> word >> name && word == "frame") names.push_back(name);
    }
    return names;
}

TEST_F(AllAssets, SheetsResolveEveryFrameToItsPicture) {
    for (const char* sheet : {kRoleSheet, kInGameSheet}) {
        SCOPED_TRACE(sheet);
        // An assertion rather than an expectation, since the frame lookups below depend on this
        // sheet being in the cache.
        ASSERT_TRUE(loadSheet(sheet));
        const std::vector<std::string> names = framesListedIn(sheet);
        EXPECT_FALSE(names.empty());
        for (const std::string& name : names) {
            const eng::SpriteFrame* frame =
                eng::SpriteFrameCache::getInstance().getSpriteFrameByName(name);
            // Both assertions must come before the lines below, which dereference the frame and
            // its texture.
            ASSERT_NE(frame, nullptr) << name;
            ASSERT_NE(frame->getTexture(), nullptr) << name;
            const eng::Rect in = frame->getRect();
            const eng::Size picture = frame->getTexture()->getContentSize();
            // Touching the edge is allowed: in a picture 100 wide, a frame from 60 to 100 passes
            // and one reaching 101 fails.
            EXPECT_TRUE(in.minX() >= 0 && in.minY() >= 0 && in.maxX() <= picture.width &&
                        in.maxY() <= picture.height)
                << name << " reaches out of its picture";
        }
    }
    // These names are looked up in the cache after both sheets are loaded, apart from the listing,
    // so a button dropped from the sheet file fails here even though the loop above would not miss
    // it.
    for (const char* button :
         {"ingame_btn_pause.png", "ingame_btn_play.png", "ingame_btn_mainmenu.png"})
        EXPECT_TRUE(eng::SpriteFrameCache::getInstance().hasSpriteFrame(button)) << button;
    EXPECT_TRUE(reported("texture").empty()) << listed(reported("texture"));
}

TEST_F(AllAssets, TheGamesStartUpOpensTheSealedRoleSheet) {
    // No key handed over here: the game's own start-up must do it.
    Global::GetInstance()->preLoadRes();
    const eng::SpriteFrame* head =
        eng::SpriteFrameCache::getInstance().getSpriteFrameByName("1p/head.png");
    ASSERT_NE(head, nullptr);
    EXPECT_NE(head->getTexture(), nullptr);
}

TEST_F(AllAssets, InGameAnimationsHaveWhatTheMatchScreensAsk) {
    ASSERT_TRUE(loadSheet(kInGameSheet));
    struct Case {
        const char* file;
        // The empty string must stay a real pointer to "", not null, because the check below reads
        // its first character.
        const char* animation;  // one the game plays by name, or "" for the whole timeline
        int lastFrame;          // the screen removes the node then; 0: it stays
    };
    // The limits are in frames; at 60 frames a second, 180 is 3 s, 108 is 1.8 s and 60 is 1 s.
    for (const Case& c :
         {Case{"ingame_readygo.csb", "", 180}, Case{"ingame_cool.csb", "", 108},
          Case{"ingame_wrong.csb", "", 60}, Case{"ingame_gameset.csb", "", 0},
          Case{"ingame_draw.csb", "", 0}, Case{"ingame_collide_effect.csb", "short", 0},
          Case{"ingame_btn_mainmenu.csb", "", 0}, Case{"ingame_btn_replay.csb", "", 0}}) {
        const std::string file = std::string("ingame/") + c.file;
        SCOPED_TRACE(file);
        const eng::LoadedAnimation loaded = eng::AnimationLoader::load(file);
        ASSERT_TRUE(loaded.loaded);
        EXPECT_GT(loaded.timeline->getDuration(), 0);
        // False for "", so files played as a whole timeline skip the lookup by name.
        if (*c.animation) {
            EXPECT_TRUE(loaded.timeline->hasAnimation(c.animation));
        }
        // Shown whole once, and taken away when the screen says: it must be over by then.
        if (c.lastFrame > 0) {
            // Equal is enough: a 60-frame animation removed at frame 60 has run to its end.
            EXPECT_LE(loaded.timeline->getDuration(), c.lastFrame);
        }
        // Kept as the last step of each pass, because the loaded tree was not added to a scene and
        // its pointers must not be used after the pool is emptied.
        eng::AutoreleasePool::drain();
    }
    EXPECT_TRUE(reported("frame").empty()) << listed(reported("frame"));
}

// The box round the sprites right under the node's root at its current frame.
eng::Rect pictureBox(CSNode* node) {
    eng::Rect box;
    // Tells the first counted sprite from later ones, so that its box replaces the default
    // rectangle instead of being joined to it, which could drag the result towards the default's
    // position.
    bool any = false;
    for (eng::Node* child : node->getRootNode()->getChildren()) {
        auto* sprite = dynamic_cast<eng::Sprite*>(child);
        // Leaves out what nobody would see: children that aren't sprites, such as a marker, hidden
        // or fully transparent sprites, and those with an x scale below 0.05, which includes
        // negative scales.
        if (!sprite || !sprite->isVisible() || sprite->getScaleX() < 0.05f ||
            sprite->getOpacity() == 0)
            continue;
        const eng::Rect own = sprite->getBoundingBox();
        // The union covers gaps too: boxes from 0 to 10 and from 20 to 30 give 0 to 30.
        box = any ? box.unionWith(own) : own;
        any = true;
    }
    return box;
}

TEST_F(AllAssets, EndScreenButtonsHaveAHitBoxTheSizeOfTheirPicture) {
    ASSERT_TRUE(loadSheet(kInGameSheet));
    for (const char* file : {"ingame/ingame_btn_mainmenu.csb", "ingame/ingame_btn_replay.csb"}) {
        SCOPED_TRACE(file);
        CSNode* button = CSNode::create(file, "", true);
        ASSERT_NE(button, nullptr);
        scene()->addChild(button);
        // Checked before the content size is read, so a missing marker is reported as such and not
        // as a puzzling size mismatch.
        ASSERT_NE(button->getRootNode()->getChildByTag(CSNode::kSizeMarkerTag), nullptr)
            << "no size marker: the button would have no box to touch";
        const eng::Size hit = button->getContentSize();
        const eng::Rect picture = pictureBox(button);
        // The tolerances below are shares of this size, so an empty picture has to stop the test
        // first.
        ASSERT_GT(picture.size.width, 0);
        // The size may differ by a quarter of the picture: a picture 200 wide accepts a box from
        // 150 to 250.
        EXPECT_NEAR(hit.width, picture.size.width, picture.size.width * 0.25f);
        EXPECT_NEAR(hit.height, picture.size.height, picture.size.height * 0.25f);
        // The box is centred on the animation's origin, so the picture must be too.
        EXPECT_NEAR(picture.midX(), 0, hit.width * 0.15f);
        EXPECT_NEAR(picture.midY(), 0, hit.height * 0.15f);
    }
}

// Compares frame pointers from the cache, not names, and looks only at direct children. A name the
// cache doesn't hold gives false before any lookup.
bool hasChildShowing(const eng::Node* place, const std::string& frameName) {
    const eng::SpriteFrameCache& cache = eng::SpriteFrameCache::getInstance();
    if (!cache.hasSpriteFrame(frameName)) return false;
    const eng::SpriteFrame* frame = cache.getSpriteFrameByName(frameName);
    for (const eng::Node* child : place->getChildren())
        if (auto* sprite = dynamic_cast<const eng::Sprite*>(child);
            sprite && sprite->getSpriteFrame() == frame)
            return true;
    return false;
}

TEST_F(AllAssets, EveryRolePoseMakesAWholeCatInEverySkin) {
    ASSERT_TRUE(loadSheet(kRoleSheet));
    struct Pose {
        const char* name;
        std::vector<std::string> animations;  // played by name somewhere in the game
    };
    // An empty list means the pose is checked only for a timeline with some length, not for named
    // animations.
    const std::vector<Pose> poses = {{"idle", {"idle_1", "idle_2", "idle_3"}},
                                     {"lost", {}},
                                     {"win", {}},
                                     {"ready", {}},
                                     {"curling", {"idle_1"}},
                                     {"icecream_back", {}}};
    int cloaks = 0, hairPieces = 0;
    for (int index : allSkins()) {
        const std::string folder = skinFolder(index);
        const bool cloak =
            eng::SpriteFrameCache::getInstance().hasSpriteFrame(folder + "/cloak.png");
        const bool hair = eng::SpriteFrameCache::getInstance().hasSpriteFrame(folder + "/hair.png");
        // The flag adds 1 or 0, so the counters end up as the number of skins that have each
        // piece.
        cloaks += cloak;
        hairPieces += hair;
        for (const Pose& pose : poses) {
            SCOPED_TRACE(std::string(pose.name) + " in " + folder);
            CSNode* figure = Global::GetInstance()->genPlayer_index(index, pose.name, "", false);
            ASSERT_NE(figure, nullptr);
            // Figures stay in the scene until the test ends; each pass reads its own `figure`
            // pointer, so earlier cats don't disturb the checks.
            scene()->addChild(figure);
            EXPECT_GT(figure->getTimeline()->getDuration(), 0);
            for (const std::string& animation : pose.animations)
                EXPECT_TRUE(figure->getTimeline()->hasAnimation(animation)) << animation;
            // The places are nested: the body hangs under the root, and the cloak and hair places
            // hang under the body, so each search goes one level down from the node found before.
            eng::Node* body = figure->getRootNode()->getChildByTag(Global::kBodyTag);
            ASSERT_NE(body, nullptr) << "no root child 200";
            eng::Node* cloakPlace = body->getChildByTag(Global::kCloakTag);
            eng::Node* hairPlace = body->getChildByTag(Global::kHairTag);
            ASSERT_NE(cloakPlace, nullptr) << "no place 201 for the cloak";
            ASSERT_NE(hairPlace, nullptr) << "no place 202 for the hair";
            // For a skin whose sheet has no such picture both sides are false; the skins that do
            // have one must show it in the right place.
            EXPECT_EQ(hasChildShowing(cloakPlace, folder + "/cloak.png"), cloak);
            EXPECT_EQ(hasChildShowing(hairPlace, folder + "/hair.png"), hair);
        }
    }
    // Keeps the comparisons above from passing emptily: if the folder names stopped matching the
    // sheet, every flag would be false and false would equal false throughout.
    EXPECT_GE(cloaks, 3);
    EXPECT_GE(hairPieces, 3);
    // Every part every pose names is in every skin.
    EXPECT_TRUE(reported("frame").empty()) << listed(reported("frame"));
    EXPECT_TRUE(reported("animation").empty()) << listed(reported("animation"));
}

TEST_F(AllAssets, IdleFiguresTakeTurnsOverAtLeastThreeVariants) {
    ASSERT_TRUE(loadSheet(kRoleSheet));
    for (const char* pose : {"idle", "curling"}) {
        CSNode* figure = Global::GetInstance()->genPlayer_index(1, pose, "idle-random", true);
        ASSERT_NE(figure, nullptr);
        scene()->addChild(figure);
        // Idle needs three variants to choose from, while curling, which has the single animation
        // idle_1 in the pose table above, needs only one.
        EXPECT_GE(figure->getRandomNames().size(), std::string(pose) == "idle" ? 3u : 1u) << pose;
    }
}

}  // namespace
