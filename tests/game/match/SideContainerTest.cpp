/*
 * Checks one player's container by itself: its turned frame, the countdown chain, music, pop-ups,
 * backgrounds and scrolling strips. Most tests add sides straight to the running scene without
 * opening a game, step time by hand and read the children back by tag, z-order and position. Timed
 * behaviour is sampled just before and just after it is due. The background cover is tested on
 * rendered pictures, by comparing the same board before and after the cut. The last test loads a
 * game's resources in two languages and looks at which word pictures the frame cache hands out.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "Controls/CSNode.h"
#include "engine/audio/AudioEngine.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/scene/Layer.h"
#include "game/match/TestGame.h"
#include "game/support/MatchFixture.h"
#include "game/support/PictureTest.h"
#include "match/SideContainer.h"
#include "persistence/Utility.h"

using eng::Vec2;

namespace {

// Containers on the running scene, outside any game, over the built data files.
class SideContainerTest : public MatchTest {
protected:
    using MatchTest::MatchTest;

    // No match is opened here that would load the in-game sheet, so it is loaded by hand after the
    // base set-up.
    void SetUp() override {
        MatchTest::SetUp();
        eng::SpriteFrameCache::getInstance().addSpriteFramesWithFile("ingame/sprite.pv.plist");
    }
    // The scene owns the side, so the pointer is good as long as the side stays on it.
    SideContainer* addSide(bool isTop) {
        SideContainer* side = SideContainer::create(isTop);
        scene()->addChild(side);
        return side;
    }
    // The values are in the order of the children, not from left to right. Index 0 therefore stays
    // the same piece after it has been moved to the other end of the strip; use sorted() to check
    // the spacing.
    static std::vector<float> piecesX(const eng::Node* holder) {
        std::vector<float> xs;
        for (const eng::Node* piece : holder->getChildren())
            xs.push_back(piece->getPositionX());
        return xs;
    }
    static std::vector<float> sorted(std::vector<float> xs) {
        std::sort(xs.begin(), xs.end());
        return xs;
    }
    // Null before the countdown has appeared and again after it has gone, so it serves for both
    // ends of its time.
    static CSNode* countdownOf(SideContainer* side) {
        return dynamic_cast<CSNode*>(side->getChildByTag(SideContainer::kCountdownTag));
    }
};

class NarrowSideContainerTest : public SideContainerTest {
protected:
    NarrowSideContainerTest() : SideContainerTest({1152, 2048}) {}
};

// A phone taller than 1.8 times its width: pop-ups shrink by the phone-shape factor.
class TallSideContainerTest : public SideContainerTest {
protected:
    TallSideContainerTest() : SideContainerTest({1080, 2340}) {}
};

// --- the turn ----------------------------------------------------------------------------------

TEST_F(NarrowSideContainerTest, TopSideIsTheBottomSideTurnedAboutTheWindowCentre) {
    const float w = winSize().width, h = winSize().height;
    ASSERT_EQ(w, 1152);
    SideContainer* top = addSide(true);
    SideContainer* bottom = addSide(false);

    // A half turn about the centre: (100, 200) becomes (1152 - 100, 2048 - 200) = (1052, 1848),
    // and the same sum the other way leads back. The bottom side leaves points as they are.
    EXPECT_EQ(top->convertToWorldSpace({100, 200}), (Vec2{w - 100, h - 200}));
    EXPECT_EQ(top->convertToNodeSpace({w - 100, h - 200}), (Vec2{100, 200}));
    EXPECT_EQ(bottom->convertToWorldSpace({100, 200}), (Vec2{100, 200}));
    // Both work in the window's own frame and clip to the whole window unless told otherwise.
    for (SideContainer* side : {top, bottom}) {
        EXPECT_EQ(side->viewSize, winSize());
        EXPECT_EQ(side->getClipRect(), (eng::Rect{0, 0, w, h}));
        // The factor is the window's width over the design width: 1152 / 1536 = 0.75.
        EXPECT_FLOAT_EQ(side->getHoriScaleFactor(), 0.75f);
    }
}

TEST_F(SideContainerTest, OnlyTheTopSideOfAMatchAgainstTheComputerIsTheComputer) {
    struct Case {
        int aiLevel;
        bool topIsAI;
    };
    for (Case c : {Case{-1, false}, Case{0, true}, Case{2, true}}) {
        // Set before the sides are made, because the flag is read straight after creation. -1
        // means two players, and 0 is already a computer level, so a test for non-zero would be
        // wrong.
        global().aiLevel = c.aiLevel;
        EXPECT_EQ(addSide(true)->isAI, c.topIsAI) << c.aiLevel;
        EXPECT_FALSE(addSide(false)->isAI) << c.aiLevel;
    }
}

// --- the opening -------------------------------------------------------------------------------

TEST_F(SideContainerTest, CountdownStartsAfterTheStartDelayAndGoesLiveASecondLater) {
    SideContainer* side = addSide(false);
    EXPECT_FLOAT_EQ(side->startDelay, 2);
    // Changed before startAnim(), which is the call that starts the wait.
    side->startDelay = 4;
    side->startAnim();

    // With a delay of 4 s the countdown is missing at 3.9 s and there at 4.1 s; the go moment
    // comes at 5 s and the countdown is removed at 7 s.
    stepSeconds(3.9);
    EXPECT_EQ(countdownOf(side), nullptr);
    stepSeconds(0.2);
    CSNode* countdown = countdownOf(side);
    ASSERT_NE(countdown, nullptr);
    EXPECT_EQ(countdown->getFileName(), "ingame/ingame_readygo.csb");
    EXPECT_EQ(countdown->getLocalZOrder(), 2001);
    // The centre of the player's own half: 1536 / 2 across and 2048 / 4 up.
    EXPECT_EQ(countdown->getPosition(), (Vec2{768, 512}));
    EXPECT_FALSE(side->isReady);

    stepSeconds(0.8);  // 4.9 s
    EXPECT_FALSE(side->isReady);
    stepSeconds(0.2);  // 5.1 s
    EXPECT_TRUE(side->isReady);

    stepSeconds(1.8);  // 6.9 s
    EXPECT_NE(countdownOf(side), nullptr);
    stepSeconds(0.2);
    EXPECT_EQ(countdownOf(side), nullptr) << "gone 2 s after the go moment";
}

// The chain goes through the virtual calls, so a game's override sees every step.
class CountingSide : public SideContainer {
public:
    // The constructor is private, so a side is made only through here, where it is also
    // initialised.
    static CountingSide* create() { return eng::createInited(new CountingSide()); }
    // Each override notes its name before it calls the base, because the base carries the chain
    // on. Noted afterwards, a step that led straight into the next would be listed after it.
    void onAnimOver() override {
        calls.push_back("onAnimOver");
        SideContainer::onAnimOver();
    }
    void startReady() override {
        calls.push_back("startReady");
        SideContainer::startReady();
    }
    void onReadyOver() override {
        calls.push_back("onReadyOver");
        SideContainer::onReadyOver();
    }
    std::vector<std::string> calls;

private:
    CountingSide() : SideContainer(false) {}
};

TEST_F(SideContainerTest, OpeningCallsTheOverridesInOrder) {
    CountingSide* side = CountingSide::create();
    scene()->addChild(side);
    side->startAnim();
    // The default opening takes 2 s of delay and 1 s of countdown, so 4 s is past its last step.
    // Comparing the whole list also shows that no step ran twice.
    stepSeconds(4);
    EXPECT_EQ(side->calls, (std::vector<std::string>{"onAnimOver", "startReady", "onReadyOver"}));
}

TEST(SideContainerMusic, TwoPlayersHearTheGameTrackAndTheComputerItsLevelsTrack) {
    // Levels count from 0 but the tracks from 1, so level 0 plays ai1 and level 2 plays ai3; -1,
    // for two players, has a track of its own.
    EXPECT_EQ(SideContainer::getMatchMusicName(-1), "bgm/game.mp3");
    EXPECT_EQ(SideContainer::getMatchMusicName(0), "bgm/ai1.mp3");
    EXPECT_EQ(SideContainer::getMatchMusicName(2), "bgm/ai3.mp3");
}

TEST_F(SideContainerTest, EachSideStartsTheMusicOnlyAtItsFirstGoMoment) {
    ASSERT_TRUE(eng::AudioEngine::getInstance().init()) << "the dummy sound device";
    SideContainer* bottom = addSide(false);
    SideContainer* top = addSide(true);
    // The go moment is called directly, without the countdown, so only its own effects are tested.
    bottom->onReadyOver();
    EXPECT_TRUE(bottom->isReady);
    EXPECT_TRUE(Utility::isBMGPlaying());

    // The music is stopped first, or a second call that started it again could not be told from
    // one that did nothing.
    Utility::stopBMG();
    bottom->onReadyOver();
    EXPECT_FALSE(Utility::isBMGPlaying()) << "a second go moment of the same side is silent";

    // The music is still stopped here, so hearing it shows that each side remembers its own first
    // time and the two share no flag.
    top->onReadyOver();
    EXPECT_TRUE(Utility::isBMGPlaying()) << "the other side starts it its first time";
}

// --- pop-ups -----------------------------------------------------------------------------------

TEST_F(TallSideContainerTest, PopUpsStandWhereAskedAndGoAfterTheirTime) {
    const float scale = Utility::getPhoneXScale();
    // Guards the test itself: with a factor of 1 the scale check below would pass even if the
    // pop-ups were not shrunk.
    ASSERT_LT(scale, 1);
    SideContainer* side = addSide(true);
    struct Case {
        CSNode* node;
        const char* file;
        double lifetime;
    };
    const Vec2 at{300, 400};
    // Both pop-ups are made here, at the same moment, so the times below count from one start for
    // the two of them.
    const Case cases[] = {{side->showCoolAt(at), "ingame/ingame_cool.csb", 1.8},
                          {side->showWrongAt(at), "ingame/ingame_wrong.csb", 1.0}};
    for (const Case& c : cases) {
        ASSERT_NE(c.node, nullptr) << c.file;
        EXPECT_EQ(c.node->getFileName(), c.file);
        EXPECT_EQ(c.node->getParent(), side);
        EXPECT_EQ(c.node->getPosition(), at);
        EXPECT_EQ(c.node->getLocalZOrder(), 1001);
        EXPECT_FLOAT_EQ(c.node->getScale(), scale);
        EXPECT_FALSE(c.node->getTimeline()->isLooping()) << c.file;
    }
    // Both remove themselves, so they are held to keep them readable afterwards.
    eng::RefPtr<CSNode> cool(cases[0].node), wrong(cases[1].node);
    // Checked in pairs around each lifetime: 0.95 s and 1.05 s for the 1 s pop-up, 1.75 s and 1.85
    // s for the 1.8 s one.
    stepSeconds(0.95);
    EXPECT_EQ(wrong->getParent(), side);
    stepSeconds(0.1);
    EXPECT_EQ(wrong->getParent(), nullptr);
    stepSeconds(0.7);  // 1.75 s
    EXPECT_EQ(cool->getParent(), side);
    stepSeconds(0.1);
    EXPECT_EQ(cool->getParent(), nullptr);
}

TEST_F(SideContainerTest, GameSetBannerDropsInFromBelowTheEdgeAndStays) {
    for (bool isDraw : {false, true}) {
        // Each case gets a new side, so the lookup by tag can't find the banner of the case
        // before.
        SideContainer* side = addSide(false);
        CSNode* banner = side->showGameSet(isDraw);
        ASSERT_NE(banner, nullptr);
        EXPECT_EQ(banner->getFileName(),
                  isDraw ? "ingame/ingame_draw.csb" : "ingame/ingame_gameset.csb");
        EXPECT_EQ(side->getChildByTag(9999), banner);
        EXPECT_EQ(banner->getLocalZOrder(), 9999);
        EXPECT_EQ(banner->getPosition(), (Vec2{768, -700}));
        EXPECT_TRUE(banner->getTimeline()->isLooping());
        stepSeconds(0.2);
        // The drop goes from -700 to 512, which is 1212 in 0.4 s. At half time an even motion
        // would be at -94, while a sine out has done about 0.707 of the way and is near 157, so
        // 106 tells the two apart.
        EXPECT_GT(banner->getPositionY(), 106) << "sine out: past half way at half time";
        stepSeconds(0.25);
        EXPECT_EQ(banner->getPosition(), (Vec2{768, 512}));
        stepSeconds(5);
        EXPECT_EQ(banner->getParent(), side);
    }
}

// --- backgrounds -------------------------------------------------------------------------------

TEST_F(SideContainerTest, BackgroundColourIsOneLayerWhoseAlphaTheFirstCallSets) {
    SideContainer* side = addSide(true);
    side->setBgColor({10, 20, 30, 128}, false);
    // The second call brings new colours and an alpha of 255, but the layer made by the first call
    // is used again and keeps its 128.
    side->setBgColor({200, 100, 50, 255}, false);
    int layers = 0;
    for (eng::Node* child : side->getChildren())
        layers += child->getTag() == -1001;
    EXPECT_EQ(layers, 1);
    auto* layer = dynamic_cast<eng::LayerColor*>(side->getChildByTag(-1001));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getLocalZOrder(), -1001);
    EXPECT_EQ(layer->getColor(), (eng::Color3B{200, 100, 50}));
    EXPECT_EQ(layer->getOpacity(), 128);
    EXPECT_EQ(layer->getContentSize(), (eng::Size{3 * 1536, 2048}));
    // The layer runs from 1024 below the player's edge up to the middle of the window, so colour
    // still shows past the edge when the screen shakes.
    EXPECT_EQ(layer->getPosition(), (Vec2{-1.5f * 1536, -1024}));

    side->setBgColor({0, 250, 0, 255}, true);  // a 2 s tint
    // A tint does not jump: the old colour stands until time passes. Green goes from 100 to 250,
    // so half way through the 2 s it is about 175.
    EXPECT_EQ(layer->getColor(), (eng::Color3B{200, 100, 50}));
    stepSeconds(1);
    EXPECT_NEAR(layer->getColor().g, 175, 6);
    stepSeconds(1.05);
    EXPECT_EQ(layer->getColor(), (eng::Color3B{0, 250, 0}));
}

TEST_F(SideContainerTest, GradientIsReplacedNotStacked) {
    SideContainer* side = addSide(false);
    // The two calls differ in colours and height, so the checks below can tell whether the later
    // one won.
    side->setGradientBgColor({1, 2, 3, 255}, {4, 5, 6, 255}, 500);
    side->setGradientBgColor({66, 200, 255, 255}, {124, 225, 255, 255}, 870);
    int gradients = 0;
    for (eng::Node* child : side->getChildren())
        gradients += dynamic_cast<eng::LayerGradient*>(child) != nullptr;
    EXPECT_EQ(gradients, 1);
    auto* gradient = dynamic_cast<eng::LayerGradient*>(side->getChildByTag(-1000));
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(gradient->getLocalZOrder(), -1000);
    // Unlike the colour layer, the gradient is only as wide as the window and begins at the
    // player's edge. The first colour given is the top one.
    EXPECT_EQ(gradient->getContentSize(), (eng::Size{1536, 870}));
    EXPECT_EQ(gradient->getPosition(), (Vec2{0, 0}));
    EXPECT_EQ(gradient->colorAt({0.5f, 1}), (eng::Color4B{66, 200, 255, 255})) << "top edge";
    EXPECT_EQ(gradient->colorAt({0.5f, 0}), (eng::Color4B{124, 225, 255, 255})) << "bottom edge";
}

// A side over a mole-like board: the sea colour, its gradient and an opaque island of its own
// across the lower part of the side, in a layer that can be shaken as a game layer is.
class BgCoverPictures : public PictureTest<SideContainerTest> {
protected:
    BgCoverPictures() : PictureTest({1152, 2048}) {}

    // Plain pointers into the scene: all three go with the game layer, so a board must not be used
    // once that layer has been removed.
    struct Board {
        eng::Layer* game;
        SideContainer* side;
        eng::LayerColor* island;
    };
    Board addBoard(bool isTop, const eng::Rect& island) {
        // The side hangs under a layer of its own so that a test can move that layer, which shifts
        // the whole board as a screen shake does.
        eng::Layer* game = eng::Layer::create();
        scene()->addChild(game);
        SideContainer* side = SideContainer::create(isTop);
        game->addChild(side);
        side->setBgColor({66, 200, 255, 255}, false);
        side->setGradientBgColor({66, 200, 255, 255}, {124, 225, 255, 255}, 870);
        eng::LayerColor* land =
            eng::LayerColor::create({126, 217, 87, 255}, island.size.width, island.size.height);
        land->setPosition(island.origin);
        side->addChild(land);
        return {game, side, land};
    }
    // Pictures of different sizes, or empty ones, give 256. Two 8-bit values can't differ by more
    // than 255, so a failed screenshot can never pass for a match.
    static int largestDifference(const eng::Image& a, const eng::Image& b) {
        if (a.width != b.width || a.height != b.height || a.isEmpty()) return 256;
        int most = 0;
        for (size_t i = 0; i < a.pixels.size(); ++i)
            most = std::max(most, std::abs(a.pixels[i] - b.pixels[i]));
        return most;
    }
};

// The cut leaves every pixel as it was, the screen shaken or not: the colour is cut to what
// lies around the cover, the gradient only when the cover spans the window.
TEST_F(BgCoverPictures, CutsOnlyWhatTheSidesOwnPicturesHide) {
    const float w = 1152;
    struct Case {
        const char* what;
        bool isTop;
        eng::Rect island;  // also the cover
        Vec2 shake;
        float colourFrom;    // where the colour layer starts afterwards
        float gradientFrom;  // where the gradient starts afterwards (-1: hidden)
    };
    // With the island 700 high the colour and the gradient both start at 700. At 900 it passes the
    // gradient's 870, which is then hidden. The raised one ends at 300 + 500 = 800, but the
    // gradient stays at 0 as it shows below. The last one reaches 1100, and the colour stops at
    // the middle, 1024.
    const Case cases[] = {
        {"bottom side", false, {-200, 0, w + 400, 700}, {0, 0}, 700, 700},
        // A shake shows what lies below the player's edge: the bottom side's as the screen
        // moves up, the top side's as it moves down.
        {"bottom side, shaken", false, {-200, 0, w + 400, 700}, {20, 30}, 700, 700},
        {"top side, shaken", true, {-200, 0, w + 400, 700}, {-20, -30}, 700, 700},
        {"over the gradient", false, {-200, 0, w + 400, 900}, {-20, 30}, 900, -1},
        // The colour beside the cover shows as the shake moves the window's edge past it.
        {"just wider than the window, shaken", false, {-10, 0, w + 20, 700}, {20, 30}, 700, 700},
        {"just wider, shaken the other way", true, {-10, 0, w + 20, 700}, {-20, -30}, 700, 700},
        // The window-wide gradient shows beside a narrower cover, and below a raised one.
        {"narrower than the window", true, {100, 0, w - 200, 700}, {0, 0}, 700, 0},
        {"raised off the edge", false, {-200, 300, w + 400, 500}, {20, 30}, 800, 0},
        {"in the middle, up to the other side", true, {300, 700, w - 600, 400}, {0, 0}, 1024, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Board board = addBoard(c.isTop, c.island);
        // The shake is set before the first picture, so the two pictures differ only by the cut.
        board.game->setPosition(c.shake);
        const eng::Image before = screenshot("bg_cover_before");
        // The cover is given by its edges in the side's own frame, so the same numbers serve the
        // bottom side and the turned top one.
        board.side->setBgCover({.top = c.island.maxY(),
                                .left = c.island.minX(),
                                .right = c.island.maxX(),
                                .bottom = c.island.minY()});
        // A difference of 1 is allowed for rounding, since cut layers are drawn with other edges
        // than whole ones.
        EXPECT_LE(largestDifference(before, screenshot("bg_cover_after")), 1);

        const eng::Node* colour = board.side->getChildByTag(SideContainer::kBgColorTag);
        EXPECT_EQ(colour->getPositionY(), c.colourFrom);
        const eng::Node* gradient = board.side->getChildByTag(SideContainer::kGradientTag);
        EXPECT_EQ(gradient->isVisible() ? gradient->getPositionY() : -1, c.gradientFrom);
        // The board goes before the next case, or its pictures would still be on the scene behind
        // the new one.
        board.game->removeFromParent();
    }
}

// A colour set again, or tinted, after the cut still paints all of what shows, the part below
// the player's edge included.
TEST_F(BgCoverPictures, ACutColourStillTakesNewColoursEverywhere) {
    Board board = addBoard(false, {-200, 0, 1552, 700});
    // The right edge is -200 + 1552 = 1352. The bottom is left out, and the island starts at 0.
    board.side->setBgCover({.top = 700, .left = -200, .right = 1352});
    board.side->setBgColor({250, 120, 40, 255}, true);
    // Just past the 2 s tint, so the picture is taken with the final colour and not on the way
    // there.
    stepSeconds(2.1);
    board.game->setPosition({20, 30});
    const eng::Image cut = screenshot("bg_cover_tinted");
    // An empty cover undoes the cut, and the whole background then serves as the reference: the
    // cut picture must match it to within 1.
    board.side->setBgCover({});
    EXPECT_LE(largestDifference(cut, screenshot("bg_cover_tinted_whole")), 1);
}

// --- scrolling strips --------------------------------------------------------------------------

TEST_F(SideContainerTest, StripPiecesStartOneSpacingApartAndCarryTheirSettings) {
    SideContainer* side = addSide(false);
    // The arguments are the picture, the speed, the spacing with the height, the number of pieces,
    // the largest jitter, and whether the strip stands in front. A positive speed moves the strip
    // left.
    eng::Node* back = side->addParallelBg("ingame_star", 120, {1536, 300}, 3, {0, 0}, false);
    eng::Node* front = side->addParallelBg("ingame_star", -60, {400, 50}, 3, {0, 0}, true);

    EXPECT_EQ(back->getTag(), 120);
    // The user value is the strip's speed in percent and starts at 100; the tag holds the speed
    // itself. Both can be read back from the node.
    EXPECT_EQ(back->getUserValue(), 100);
    EXPECT_EQ(back->getName(), "{1536.00,300.00} {0.00,0.00}");
    EXPECT_EQ(back->getLocalZOrder(), 10);
    EXPECT_EQ(front->getLocalZOrder(), 100);
    ASSERT_EQ(side->parallaxLayers.size(), 2u);
    EXPECT_EQ(side->parallaxLayers[0].get(), back);

    // Spare pieces wait on the side the strip comes from: to the right when it moves left, to the
    // left when it moves right.
    EXPECT_EQ(piecesX(back), (std::vector<float>{0, 1536, 3072}));
    EXPECT_EQ(piecesX(front), (std::vector<float>{0, -400, -800})) << "moving right: leftwards";
    for (eng::Node* piece : back->getChildren()) {
        EXPECT_NE(dynamic_cast<eng::Sprite*>(piece), nullptr);
        EXPECT_EQ(piece->getAnchorPoint(), (Vec2{0, 0}));
        EXPECT_EQ(piece->getPositionY(), 300);
    }
}

TEST_F(SideContainerTest, StripPiecesMoveAndComeBackBehindTheLastOne) {
    SideContainer* side = addSide(false);
    eng::Node* strip = side->addParallelBg("ingame_star", 120, {1536, 0}, 3, {0, 0}, false);
    stepSeconds(1);
    EXPECT_EQ(piecesX(strip), (std::vector<float>{-120, 1416, 2952}));

    // The first piece passes -1536 after 12.8 s and goes one spacing after the rightmost.
    stepSeconds(11.8);
    EXPECT_GE(piecesX(strip)[0], -1536);
    // At 12.85 s the strip has moved 1542. The second piece is at 1536 - 1542 = -6, and the first
    // has gone three spacings on, to 4608 - 1542 = 3066.
    stepSeconds(0.05);
    const std::vector<float> xs = sorted(piecesX(strip));
    EXPECT_NEAR(xs[0], -6, 0.1);
    EXPECT_NEAR(xs[1] - xs[0], 1536, 0.05);
    EXPECT_NEAR(xs[2] - xs[1], 1536, 0.05);
    EXPECT_GT(piecesX(strip)[0], 3000) << "the first piece is now the last";
}

TEST_F(SideContainerTest, StripMovingRightRecyclesPiecesToTheLeft) {
    SideContainer* side = addSide(false);
    eng::Node* strip = side->addParallelBg("ingame_star", -100, {500, 0}, 4, {0, 0}, false);
    EXPECT_EQ(piecesX(strip), (std::vector<float>{0, -500, -1000, -1500}));
    // After 5.05 s at 100 a second the first piece would be at 505. It goes back by four spacings
    // to -1495, left of the others at 5, -495 and -995.
    stepSeconds(5.05);  // the first piece passes 500
    const std::vector<float> xs = sorted(piecesX(strip));
    for (size_t i = 1; i < xs.size(); ++i)
        EXPECT_NEAR(xs[i] - xs[i - 1], 500, 0.05);
    EXPECT_LT(piecesX(strip)[0], xs[1]) << "the first piece went to the far left";
}

TEST_F(SideContainerTest, StripSpeedFollowsItsPercentage) {
    SideContainer* side = addSide(false);
    eng::Node* strip = side->addParallelBg("ingame_star", 75, {1536, 0}, 3, {0, 0}, false);
    // 75 x 50 / 100 = 37.5 is cut to 37, so 2 s bring the piece to -74. Without the cut it would
    // be at -75, well outside the tolerance.
    strip->setUserValue(50);  // 37.5 points per second, truncated to 37
    stepSeconds(2);
    EXPECT_NEAR(piecesX(strip)[0], -74, 0.01);

    // At 0 % the places must be exactly equal after 30 s, so no small drift is allowed and no
    // piece may be recycled.
    strip->setUserValue(0);
    const std::vector<float> before = piecesX(strip);
    stepSeconds(30);
    EXPECT_EQ(piecesX(strip), before) << "a strip at 0 % stands still";
}

TEST_F(SideContainerTest, StripJitterStaysInsideItsBoundsAndSparesTheFirstPiece) {
    SideContainer* side = addSide(false);
    eng::Node* strip = side->addParallelBg("ingame_star", 50, {300, 1000}, 12, {40, 25}, false);
    const std::vector<eng::Node*>& pieces = strip->getChildren();
    EXPECT_EQ(pieces[0]->getPosition(), (Vec2{0, 1000}));
    bool moved = false;
    for (size_t i = 1; i < pieces.size(); ++i) {
        // The jitter is measured against the piece before, not against an even grid: each gap is
        // 300 give or take 40, whatever the earlier pieces did.
        const float gap = pieces[i]->getPositionX() - pieces[i - 1]->getPositionX();
        const float dy = pieces[i]->getPositionY() - 1000;
        EXPECT_GE(gap, 300 - 40);
        EXPECT_LE(gap, 300 + 40);
        EXPECT_LE(std::abs(dy), 25);
        // Staying in bounds would also hold with no jitter at all, so at least one of the eleven
        // later pieces has to be off its even place.
        moved = moved || gap != 300 || dy != 0;
    }
    EXPECT_TRUE(moved);
}

TEST_F(SideContainerTest, StripOfAnAnimationPlaysItAndAMissingPictureDrawsNothing) {
    SideContainer* side = addSide(false);
    // A name that leads to an animation file gives looping animation nodes in place of sprites.
    eng::Node* animated = side->addParallelBg("ingame/ingame_cool", 10, {600, 0}, 2, {0, 0}, true);
    for (eng::Node* piece : animated->getChildren()) {
        auto* node = dynamic_cast<CSNode*>(piece);
        ASSERT_NE(node, nullptr);
        EXPECT_TRUE(node->getTimeline()->isLooping());
    }

    // A missing picture still gives its full number of pieces, as sprites without a frame, so code
    // that walks the children needs no special case.
    eng::Node* missing = side->addParallelBg("no_such_strip", 10, {600, 0}, 2, {0, 0}, false);
    ASSERT_EQ(missing->getChildrenCount(), 2u);
    for (eng::Node* piece : missing->getChildren()) {
        auto* sprite = dynamic_cast<eng::Sprite*>(piece);
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->getSpriteFrame(), nullptr);
    }
    stepSeconds(1);  // and nothing trips over them
    const std::vector<std::string> missingAssets = eng::MissingAssets::entries();
    // The picture's name is looked up with .png added, and that full name is what the list of
    // missing assets holds.
    EXPECT_NE(std::find(missingAssets.begin(), missingAssets.end(), "frame no_such_strip.png"),
              missingAssets.end());
}

}  // namespace

namespace {

// The countdown, the game-set banner and the pop-ups name their words by the English frames; a
// Chinese device sees the Chinese pictures in their place, and an English one the English
// pictures again after a Chinese match in the same run.
TEST_F(SideContainerTest, TheWordsOfAMatchFollowTheDeviceLanguage) {
    eng::SpriteFrameCache& frames = eng::SpriteFrameCache::getInstance();
    struct Case {
        const char* language;
        bool chinese;
    };
    // Chinese comes twice, with English between, so the change is tried in both directions within
    // one run.
    for (Case c : {Case{"zh_CN", true}, Case{"en", false}, Case{"zh_CN", true}}) {
        SCOPED_TRACE(c.language);
        // The language and the macro are both set before loadRes(), which loads by them.
        Utility::setDeviceLanguage(c.language);
        global().curGameMacro = TestGame::kMacro;
        global().loadRes();
        for (const char* word : {"ingame_txt_ready", "ingame_txt_go", "ingame_txt_gameset",
                                 "ingame_txt_draw", "ingame_txt_cool"}) {
            const std::string chinese = std::string(word) + "_cn.png";
            // Asserted in the English case too. If the frame were missing, two failed lookups
            // could compare as equal and look like a Chinese word.
            ASSERT_TRUE(frames.hasSpriteFrame(chinese)) << chinese;
            // Compared by identity: on a Chinese device the plain name and the _cn name must give
            // the very same frame.
            const bool showsChinese = frames.getSpriteFrameByName(std::string(word) + ".png") ==
                                      frames.getSpriteFrameByName(chinese);
            EXPECT_EQ(showsChinese, c.chinese) << word;
        }
        // The game is ended and two frames pass before the next language loads, so each case
        // begins with a load of its own.
        global().endGame(false);
        step(2);
    }
    // The language is a setting of the whole program, so it is put back for the tests that run
    // after this one.
    Utility::setDeviceLanguage("en");
}

}  // namespace
