// The in-game animation files as the match code plays them: the countdown's go moment, the
// pop-ups gone before their node is taken away, hit flashes that leave nothing behind,
// banners and buttons that loop without a jump and stay inside their side of the screen.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "IngameFixture.h"
#include "engine/anim/AnimationLoader.h"
#include "engine/base/Log.h"

using ingame_test::Shown;

namespace {

constexpr int kFps = 60;

eng::Rect boxOf(const std::vector<Shown>& shown) {
    eng::Rect box = shown.front().box;
    for (const Shown& s : shown)
        box = box.unionWith(s.box);
    return box;
}

}  // namespace

class IngameAnimations : public ingame_test::IngameFixture<test::EngineTest> {
protected:
    // The file's tree alone on the scene at the origin, so world boxes are relative to where
    // the game puts the node.
    eng::LoadedAnimation load(const std::string& file) {
        eng::LoadedAnimation anim = eng::AnimationLoader::load("ingame/" + file);
        scene()->addChild(anim.root);
        anim.root->runAction(anim.timeline);
        return anim;
    }
    // Checks each frame of the whole timeline from `firstFrame` on.
    template <class Check>
    void everyFrame(const eng::LoadedAnimation& anim, int firstFrame, Check check) {
        for (int f = firstFrame; f <= anim.timeline->getDuration(); ++f) {
            anim.timeline->gotoFrameAndPause(f);
            check(f, ingame_test::shownUnder(anim.root));
        }
    }
};

TEST_F(IngameAnimations, EveryFileLoadsWithItsPicturesAndNamedAnimations) {
    struct Case {
        const char* file;
        std::vector<std::string> animations;
    };
    const std::vector<Case> cases = {
        {"ingame_readygo.csb", {}},      {"ingame_cool.csb", {}},
        {"ingame_wrong.csb", {}},        {"ingame_gameset.csb", {}},
        {"ingame_draw.csb", {}},         {"ingame_collide_effect.csb", {"short", "long"}},
        {"ingame_btn_mainmenu.csb", {}}, {"ingame_btn_replay.csb", {}},
    };
    for (const Case& c : cases) {
        eng::MissingAssets::reset();
        eng::LoadedAnimation anim = load(c.file);
        EXPECT_TRUE(anim.loaded) << c.file;
        EXPECT_EQ(eng::MissingAssets::count(), 0u) << c.file << ": a picture is missing";
        EXPECT_GT(anim.timeline->getDuration(), 0) << c.file;
        for (const std::string& name : c.animations)
            EXPECT_TRUE(anim.timeline->hasAnimation(name)) << c.file << " " << name;
    }
}

// The side adds the countdown, makes the side ready 1 s later and removes it 2 s after that.
TEST_F(IngameAnimations, CountdownSaysReadyThenGoRightAtTheGoMoment) {
    CSNode* countdown = show("ingame_readygo.csb", "", false);
    EXPECT_LE(countdown->getLastFrame(), 3 * kFps) << "runs past its removal";
    EXPECT_GE(countdown->getLastFrame(), 2 * kFps);

    step(kFps / 2);
    std::vector<Shown> shown = ingame_test::shownUnder(countdown);
    ASSERT_NE(find(shown, "ingame_txt_ready.png"), nullptr);
    EXPECT_GE(find(shown, "ingame_txt_ready.png")->opacity, 250);
    EXPECT_EQ(find(shown, "ingame_txt_go.png"), nullptr) << "GO! too early";

    step(kFps / 2);  // 1 s: the go moment
    shown = ingame_test::shownUnder(countdown);
    EXPECT_EQ(find(shown, "ingame_txt_ready.png"), nullptr);
    const Shown* go = find(shown, "ingame_txt_go.png");
    ASSERT_NE(go, nullptr);
    EXPECT_GE(go->scale, 1.0f) << "GO! should be bursting out at the go moment";
    EXPECT_GE(go->opacity, 250);

    step(kFps / 2);  // still there for the players to read
    ASSERT_NE(find(ingame_test::shownUnder(countdown), "ingame_txt_go.png"), nullptr);

    step(3 * kFps / 2);  // 3 s: the side removes it now, and nothing should be left showing
    EXPECT_TRUE(ingame_test::shownUnder(countdown).empty());
}

TEST_F(IngameAnimations, PopUpsHaveFadedOutBeforeTheSideRemovesThem) {
    struct Case {
        const char* file;
        int removedAtFrame;
        const char* picture;
    };
    for (Case c : {Case{"ingame_cool.csb", 108, "ingame_txt_cool.png"},
                   Case{"ingame_wrong.csb", 60, "ingame_wrong.png"}}) {
        CSNode* popUp = show(c.file, "", false);
        EXPECT_LE(popUp->getLastFrame(), c.removedAtFrame) << c.file;
        step(12);
        EXPECT_NE(find(ingame_test::shownUnder(popUp), c.picture), nullptr) << c.file;
        step(c.removedAtFrame - 12);
        EXPECT_TRUE(ingame_test::shownUnder(popUp).empty()) << c.file;
    }
}

// Games play "short" or "long" at each hit and leave the node where it stands.
TEST_F(IngameAnimations, HitFlashesShowAtOnceAndLeaveNothingBehind) {
    CSNode* flash = show("ingame_collide_effect.csb", "", false);
    flash->pauseAnim();  // as the games make it
    EXPECT_LT(flash->getTimeline()->getAnimationEndFrame("short") -
                  flash->getTimeline()->getAnimationStartFrame("short"),
              kFps / 2)
        << "a knock should be over in well under half a second";
    for (const char* name : {"short", "long"}) {
        flash->play(name, false);
        flash->resumeAnim();
        EXPECT_FALSE(ingame_test::shownUnder(flash).empty()) << name;
        step(2);
        EXPECT_NE(find(ingame_test::shownUnder(flash), "ingame_spark.png"), nullptr) << name;
        stepUntil([&] { return flash->getTimeline()->hasReachedEnd(); });
        EXPECT_TRUE(ingame_test::shownUnder(flash).empty()) << name;
    }
}

// Banners and buttons play their whole timeline in a loop: what shows at the end is what
// shows at the start, so the loop has no jump.
TEST_F(IngameAnimations, LoopsEndInThePoseTheyStartWith) {
    for (const char* file : {"ingame_gameset.csb", "ingame_draw.csb", "ingame_btn_mainmenu.csb",
                             "ingame_btn_replay.csb"}) {
        eng::LoadedAnimation anim = load(file);
        anim.timeline->gotoFrameAndPause(0);
        const std::vector<Shown> first = ingame_test::shownUnder(anim.root);
        anim.timeline->gotoFrameAndPause(anim.timeline->getDuration());
        const std::vector<Shown> last = ingame_test::shownUnder(anim.root);
        ASSERT_EQ(first.size(), last.size()) << file;
        for (size_t i = 0; i < first.size(); ++i) {
            SCOPED_TRACE(std::string(file) + " picture " + std::to_string(i));
            EXPECT_EQ(first[i].frame, last[i].frame);
            EXPECT_NEAR(first[i].box.minX(), last[i].box.minX(), 1);
            EXPECT_NEAR(first[i].box.minY(), last[i].box.minY(), 1);
            EXPECT_NEAR(first[i].box.maxX(), last[i].box.maxX(), 1);
            EXPECT_NEAR(first[i].box.maxY(), last[i].box.maxY(), 1);
            EXPECT_NEAR(first[i].opacity, last[i].opacity, 2);
        }
    }
}

// The countdown stands at (W/2, H/4) and the banners at (W/2, 512) of a side's half, 1024
// high; on the narrowest screen the phone-shape factor leaves at 1 (1152 wide) they must
// stay inside that half. The countdown's READY may come in from off screen.
TEST_F(IngameAnimations, CountdownAndBannersStayInsideTheirHalfOfANarrowScreen) {
    constexpr float kHalfWidth = 1152 / 2.0f, kHalfHeight = 512;
    struct Case {
        const char* file;
        int fromFrame;
        const char* word;
    };
    for (Case c : {Case{"ingame_readygo.csb", 20, nullptr},
                   Case{"ingame_gameset.csb", 0, "ingame_txt_gameset.png"},
                   Case{"ingame_draw.csb", 0, "ingame_txt_draw.png"}}) {
        eng::LoadedAnimation anim = load(c.file);
        everyFrame(anim, c.fromFrame, [&](int f, const std::vector<Shown>& shown) {
            if (c.word) {
                ASSERT_NE(find(shown, c.word), nullptr) << c.file << " frame " << f;
            }
            if (shown.empty()) return;
            const eng::Rect box = boxOf(shown);
            EXPECT_GE(box.minX(), -kHalfWidth) << c.file << " frame " << f;
            EXPECT_LE(box.maxX(), kHalfWidth) << c.file << " frame " << f;
            EXPECT_GE(box.minY(), -kHalfHeight) << c.file << " frame " << f;
            EXPECT_LE(box.maxY(), kHalfHeight) << c.file << " frame " << f;
        });
    }
}

// The end screen uses the files as button pictures at x = 160 and W - 160: the size marker
// is the hit box, and the press tint must reach the picture.
TEST_F(IngameAnimations, EndScreenButtonsHaveAHitBoxOverTheirPictureAndTakeThePressTint) {
    for (const char* file : {"ingame_btn_mainmenu.csb", "ingame_btn_replay.csb"}) {
        SCOPED_TRACE(file);
        CSNode* button = show(file, "", true);
        const eng::Size box = button->getContentSize();
        const std::vector<Shown> shown = ingame_test::shownUnder(button);
        ASSERT_FALSE(shown.empty());
        EXPECT_NEAR(box.width, shown.front().box.size.width, 2);
        EXPECT_NEAR(box.height, shown.front().box.size.height, 2);
        EXPECT_GE(box.width, 200) << "big enough for a thumb";
        EXPECT_LE(box.width / 2, 160) << "leaves the screen at x = 160";

        button->setColor({150, 150, 150});
        auto* picture = dynamic_cast<eng::Sprite*>(button->getRootNode()->getChildren().front());
        ASSERT_NE(picture, nullptr) << "the picture must sit right under the root";
        EXPECT_EQ(picture->getDisplayedColor().r, 150);
    }
}
