/*
 * Plays matches of a small test game headless and checks what the shared game layer does around
 * them: opening, end of match, draw, pausing, pause buttons and the bomb effect. Each test starts
 * a match or adds a bare layer, moves time on by hand with the step calls, and taps or presses
 * keys through the fixture. It then reads the result from the node tree, the scores and the
 * fixture's record of opened scenes and banner calls. Time moves only in those steps, so most
 * checks come in pairs, one just before a moment is due and one just after.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Controls/CSNode.h"
#include "Controls/LayerColorSwallowTouch.h"
#include "Controls/MenuAdvance.h"
#include "core/SceneAP.h"
#include "engine/director/Transition.h"
#include "engine/input/EventDispatcher.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture.h"
#include "game/match/TestGame.h"
#include "game/support/MatchFixture.h"
#include "match/PauseLayer.h"

using eng::Vec2;

namespace {

// Whole matches of the test game, opened the way the menus open a game.
class BaseGameTest : public MatchTest {
protected:
    using MatchTest::MatchTest;

    // The base set-up runs first; the test game is then registered under its macro, which is what
    // play() passes to startMatch().
    void SetUp() override {
        MatchTest::SetUp();
        registerGame(TestGame::kMacro, &TestGame::scene);
    }
    // The default level of -1 is a match of two players; 0 and up make the top side the computer.
    // The result can be null if the running game is not a TestGame, so a test that needs the game
    // should assert it.
    TestGame* play(int aiLevel = -1) {
        startMatch(TestGame::kMacro, aiLevel);
        return gameAs<TestGame>();
    }
    bool paused() { return director().isPaused(); }
    // Null both when no banner is up and when the tagged child is of another type, so a null check
    // before the delay and a non-null check after it bracket the moment it appears.
    static CSNode* bannerOf(SideContainer* side) {
        return dynamic_cast<CSNode*>(side->getChildByTag(SideContainer::kGameSetTag));
    }
    // The play and main-menu buttons of a side's row in the pause dialog, in its own frame.
    Vec2 dialogButton(bool isTop, int index) {
        // Index 0 is the play button and 1 the main-menu button, in the order of the row's
        // children. Without a dialog, or without a container for the asked side, the result is the
        // window's origin, so assert the dialog before tapping the point.
        auto* dialog = dynamic_cast<PauseLayer*>(pauseDialog());
        if (!dialog) return {};
        for (eng::Node* child : dialog->getChildren()) {
            auto* container = dynamic_cast<SideContainer*>(child);
            // The dialog's children also include its shade, which is no side container, and the
            // other player's container; both are passed over.
            if (!container || container->isTop != isTop) continue;
            eng::Node* row = container->getChildByTag(PauseLayer::kMenuTag);
            eng::Node* item = row->getChildren()[static_cast<size_t>(index)];
            // The item's position is in the row's frame. Converting through the row takes in the
            // half turn of the top container, so the point can be tapped as it is.
            return row->convertToWorldSpace(item->getPosition());  // window point
        }
        return {};
    }
};

// Same tests' helpers in a window 1152 wide, where positions tied to the right edge differ from
// those in the 1536-wide one.
class NarrowBaseGameTest : public BaseGameTest {
protected:
    NarrowBaseGameTest() : BaseGameTest({1152, 2048}) {}
};

// --- a whole match -----------------------------------------------------------------------------

TEST_F(BaseGameTest, FirstSideToThreeWinsAndTheEndScreenFollows) {
    TestGame* game = play();
    ASSERT_NE(game, nullptr);
    // Read before any frame is stepped, so the difference below covers the whole opening: 2 s + 1
    // s = 3 s, give or take a few frames.
    const double start = director().getTotalTime();
    EXPECT_EQ(side(false), game->bottomSide);
    EXPECT_EQ(side(true), game->topSide);

    // This tap uses the same point as the scoring taps below. The score of 0 checked after the go
    // moment shows it was dropped, not kept for later.
    tapSide(false, {768, 600});  // before the go moment nothing counts
    ASSERT_TRUE(stepUntilReady(false));
    EXPECT_NEAR(director().getTotalTime() - start, 3, 0.05)
        << "2 s of entrance, then 1 s of countdown";
    EXPECT_TRUE(game->topSide->isReady);
    EXPECT_EQ(bottomScore(), 0);
    step();

    // One point for the top, then three for the bottom: the match must end on the bottom's third
    // point, at 1 : 3, not on the total of points.
    tapSide(true, {400, 700});
    for (int i = 0; i < 3; ++i)
        tapSide(false, {768, 600});
    EXPECT_EQ(topScore(), 1);
    EXPECT_EQ(bottomScore(), 3);
    EXPECT_EQ(game->roundState, TestGame::kOver);

    // The wait is 1.5 s before the banner, 2 s of banner and 0.2 s more, 3.7 s in all. The first
    // check falls at 3.6 s and the second at 3.8 s.
    stepSeconds(1.5 + 2 + 0.1);
    EXPECT_EQ(timesOpened("end screen"), 0) << "0.2 s after the banner's 2 s";
    stepSeconds(0.2);
    EXPECT_EQ(timesOpened("end screen"), 1);
    EXPECT_EQ(runningSceneName(), "end screen");
}

TEST_F(BaseGameTest, TopSideTapsLandAtTheirOwnPointOfTheTopSide) {
    TestGame* game = play();
    ASSERT_TRUE(stepUntilBothReady());
    // The point is given in the top side's own frame, and the pop-up's position is read in that
    // same frame, so both are (400, 700) although on screen it appears turned.
    tapSide(true, {400, 700});
    EXPECT_EQ(topScore(), 1);
    eng::Node* cool = nullptr;
    // The side can hold other animations, such as the countdown, so the pop-up is picked by its
    // file name.
    for (eng::Node* child : game->topSide->getChildren())
        if (auto* node = dynamic_cast<CSNode*>(child))
            if (node->getFileName() == "ingame/ingame_cool.csb") cool = node;
    ASSERT_NE(cool, nullptr);
    EXPECT_NEAR(cool->getPositionX(), 400, 0.01);
    EXPECT_NEAR(cool->getPositionY(), 700, 0.01);
}

TEST_F(BaseGameTest, FrameworkContainersSitUnderAndOverTheGamesOwn) {
    TestGame* game = play(1);
    ASSERT_NE(game, nullptr);
    struct Case {
        SideContainer* side;
        bool isTop;
        int z;
    };
    // The layering from back to front is backgrounds at -1, sides at 100 and foregrounds at 1001.
    // A game that adds nodes between those values lands between the framework's containers.
    for (Case c : {Case{game->bottomBg, false, -1}, Case{game->topBg, true, -1},
                   Case{game->bottomFg, false, 1001}, Case{game->topFg, true, 1001},
                   Case{game->bottomSide, false, 100}, Case{game->topSide, true, 100}}) {
        ASSERT_NE(c.side, nullptr);
        EXPECT_EQ(c.side->getParent(), game);
        EXPECT_EQ(c.side->isTop, c.isTop);
        EXPECT_EQ(c.side->getLocalZOrder(), c.z);
        EXPECT_EQ(c.side->isAI, c.isTop) << "against the computer level 1";
    }
    EXPECT_EQ(game->roundState, 0);
    EXPECT_FALSE(game->isDraw);
}

// --- the end of a match ------------------------------------------------------------------------

TEST_F(BaseGameTest, GameSetShowsTheBannerNowAndTheShadesAfterItsDelay) {
    TestGame* game = play();
    ASSERT_TRUE(stepUntilBothReady());
    // The top score comes first: this is 1 for the top and 3 for the bottom, so the game set is a
    // win and not a draw.
    setScores(1, 3);
    const size_t before = bannerCalls().size();
    game->gameSet(1.5f);
    ASSERT_EQ(bannerCalls().size(), before + 1);
    EXPECT_EQ(bannerCalls().back(), "show") << "the ads banner comes at the call";

    // 1.45 s is just short of the 1.5 s delay and 1.55 s just past it. The ads banner has no such
    // delay, which is why it was checked before any step.
    stepSeconds(1.45);
    EXPECT_EQ(game->bottomFg->getChildByTag(BaseGame::kShadeTag), nullptr);
    EXPECT_EQ(bannerOf(game->bottomFg), nullptr);
    stepSeconds(0.1);
    for (SideContainer* fg : {game->bottomFg, game->topFg}) {
        auto* shade = dynamic_cast<LayerColorSwallowTouch*>(fg->getChildByTag(BaseGame::kShadeTag));
        ASSERT_NE(shade, nullptr);
        EXPECT_EQ(shade->getLocalZOrder(), 3001);
        // In its side's own frame the shade spans x from -2304 to 2304 and y from -1024 to 1024,
        // so it covers that player's half and reaches past the edge. The top container is turned,
        // so its shade covers the other half.
        EXPECT_EQ(shade->getContentSize(), (eng::Size{3 * 1536, 2048}));
        EXPECT_EQ(shade->getPosition(), (Vec2{-1.5f * 1536, -1024}));
        EXPECT_EQ(shade->getColor(), (eng::Color3B{0, 0, 0}));
        ASSERT_NE(bannerOf(fg), nullptr);
        EXPECT_EQ(bannerOf(fg)->getFileName(), "ingame/ingame_gameset.csb");
    }
    EXPECT_FALSE(game->isDraw);
    // About 0.65 s after the shades appeared their fade in has ended, at 180 of 255, so the game
    // still shows through.
    stepSeconds(0.6);
    EXPECT_EQ(game->bottomFg->getChildByTag(BaseGame::kShadeTag)->getOpacity(), 180);

    // The shades take every touch: the game below hears none.
    game->roundState = TestGame::kPlaying;
    // With the round set back to playing, the unchanged scores can't be put down to the match
    // being over; the taps have to be stopped by the shades.
    tapSide(false, {768, 600});
    tapSide(true, {768, 600});
    EXPECT_EQ(topScore(), 1);
    EXPECT_EQ(bottomScore(), 3);
}

TEST_F(BaseGameTest, DrawRestartsTheSameMatchWithoutTheEndScreen) {
    TestGame* first = play();
    ASSERT_TRUE(stepUntilBothReady());
    // Holding a reference keeps the old scene alive past the restart. Otherwise a new scene could
    // be given the same address and the comparison of pointers below would mean nothing.
    eng::RefPtr<eng::Scene> firstScene(director().getRunningScene());
    setScores(3, 3);
    // With a delay of 0 the banners are up when the call returns, so they are read without a step
    // in between.
    first->gameSet(0);
    EXPECT_TRUE(first->isDraw);
    EXPECT_EQ(bannerOf(first->bottomFg)->getFileName(), "ingame/ingame_draw.csb");
    EXPECT_EQ(bannerOf(first->topFg)->getFileName(), "ingame/ingame_draw.csb");

    // The restart is due 2 s after the call: at 1.9 s the old scores still stand, at 2.1 s they
    // are cleared.
    stepSeconds(1.9);
    EXPECT_EQ(topScore(), 3);
    stepSeconds(0.2);
    EXPECT_EQ(topScore(), 0);
    EXPECT_EQ(bottomScore(), 0);
    EXPECT_EQ(bannerCalls().back(), "hide");
    // The macro stays set through a draw, unlike on leaving by the main-menu button, where it
    // becomes -1.
    EXPECT_EQ(global().curGameMacro, TestGame::kMacro);

    // Through the short blank scene into a fresh game.
    step();
    ASSERT_TRUE(stepSecondsUntil([this] { return game() != nullptr; }, 1));
    EXPECT_NE(director().getRunningScene(), firstScene.get());
    // Longer than the whole wait for an end screen, so one still scheduled by the drawn match
    // would have opened by now.
    stepSeconds(5);
    EXPECT_EQ(timesOpened("end screen"), 0);
    EXPECT_EQ(timesOpened("start screen"), 1);
}

TEST_F(BaseGameTest, PausingDuringTheBannerHoldsTheWaitForTheEndScreen) {
    TestGame* game = play();
    ASSERT_TRUE(stepUntilBothReady());
    setScores(1, 3);
    game->gameSet(0);
    // One second of the wait is used up before the pause. The 5 s spent paused must not count, so
    // after resuming the end screen is still about 1.2 s away: not there after 0.9 s, there after
    // 1.3 s.
    stepSeconds(1);
    keyRelease(eng::KeyCode::kBack);
    ASSERT_NE(pauseDialog(), nullptr);
    stepSeconds(5);
    EXPECT_EQ(timesOpened("end screen"), 0);

    keyRelease(eng::KeyCode::kBack);
    EXPECT_EQ(pauseDialog(), nullptr);
    stepSeconds(0.9);
    EXPECT_EQ(timesOpened("end screen"), 0);
    stepSeconds(0.4);
    EXPECT_EQ(timesOpened("end screen"), 1);
}

// --- pausing -----------------------------------------------------------------------------------

TEST_F(BaseGameTest, GoingToTheBackgroundOpensOnePauseDialogThatStopsTheGame) {
    TestGame* game = play();
    ASSERT_TRUE(stepUntilBothReady());
    const size_t bannersBefore = bannerCalls().size();
    enterBackground();
    eng::Node* dialog = pauseDialog();
    ASSERT_NE(dynamic_cast<PauseLayer*>(dialog), nullptr);
    EXPECT_EQ(dialog->getLocalZOrder(), 1001);
    EXPECT_TRUE(paused());
    EXPECT_EQ(bannerCalls().size(), bannersBefore + 1);

    // A second trip to the background with the dialog already open must not stack another one. If
    // it did, the single back key below would leave a dialog behind.
    enterBackground();
    keyRelease(eng::KeyCode::kBack);  // closes it; the game's own back key must not reopen it
    EXPECT_EQ(pauseDialog(), nullptr);
    EXPECT_FALSE(paused());
    EXPECT_EQ(bannerCalls().back(), "hide");
    // Counted over the scene's children, as a lookup that yields one dialog could not tell one
    // from two.
    int dialogs = 0;
    for (eng::Node* child : director().getRunningScene()->getChildren())
        dialogs += dynamic_cast<PauseLayer*>(child) != nullptr;
    EXPECT_EQ(dialogs, 0);

    keyRelease(eng::KeyCode::kBack);
    ASSERT_NE(pauseDialog(), nullptr) << "the back key in a game pauses it";
    (void)game;
}

// Nothing on a fade hears a touch or a key: a dialog there could never be closed again.
TEST_F(BaseGameTest, GoingToTheBackgroundDuringAFadeOpensNoDialog) {
    TestGame* first = play();
    ASSERT_TRUE(stepUntilBothReady());
    const auto fading = [this] {
        return dynamic_cast<eng::TransitionScene*>(director().getRunningScene());
    };
    // True only while a fade is running and the given layer is a child of the scene being faded
    // in, so it also says that the fade has not ended yet.
    const auto fadingInto = [&](eng::Node* layerOf) {
        eng::TransitionScene* fade = fading();
        return fade && fade->getInScene() && layerOf && layerOf->getParent() == fade->getInScene();
    };
    // Level at 2 : 2 is a draw as well, so the match restarts through fades, which gives the test
    // one fade out and one fade in to try.
    setScores(2, 2);
    first->gameSet(0);
    stepSeconds(2.05);  // out of the drawn match
    ASSERT_NE(fading(), nullptr);
    enterBackground();
    EXPECT_EQ(pauseDialog(), nullptr);
    EXPECT_FALSE(paused());

    // And into the replay, whose layer already listens.
    TestGame* next = nullptr;
    // The replay's layer is looked for inside the fade's incoming scene because game() finds it
    // only later, once that scene runs by itself; the wait for that comes further down.
    ASSERT_TRUE(stepSecondsUntil(
        [&] {
            eng::TransitionScene* fade = fading();
            if (!fade || !fade->getInScene()) return false;
            for (eng::Node* child : fade->getInScene()->getChildren())
                if (auto* layer = dynamic_cast<TestGame*>(child)) next = layer;
            return next != nullptr;
        },
        1));
    EXPECT_TRUE(fadingInto(next));
    enterBackground();
    EXPECT_EQ(pauseDialog(), nullptr);
    EXPECT_FALSE(paused());
    ASSERT_TRUE(stepSecondsUntil([&] { return game() == next; }, 1));
    ASSERT_TRUE(stepUntilBothReady());

    // The control for the checks above: the same call on the same layer does pause now, so it was
    // the fade that held it back.
    enterBackground();
    EXPECT_NE(pauseDialog(), nullptr) << "once the fade is over the game pauses again";
}

TEST_F(BaseGameTest, PauseDialogStopsTimeAndTakesEveryTouch) {
    TestGame* game = play();
    ASSERT_TRUE(stepUntilBothReady());
    game->bottomSide->showCoolAt({768, 600});
    // The pop-up is held so that its parent can still be read after it has removed itself. It
    // normally lasts 1.8 s, so 3 s on screen shows that its action is stopped.
    eng::RefPtr<eng::Node> cool(game->bottomSide->getChildren().back());
    BaseGame::pauseCB();
    ASSERT_NE(pauseDialog(), nullptr);
    stepSeconds(3);
    EXPECT_EQ(cool->getParent(), game->bottomSide) << "no action runs while paused";
    tapSide(false, {768, 900});
    tapSide(true, {768, 900});
    EXPECT_EQ(bottomScore() + topScore(), 0);

    // The top player's play button, the right way up at their end.
    const Vec2 play = dialogButton(true, 0);
    EXPECT_NEAR(play.y, 2048 - 400, 0.5);
    tap(play);
    EXPECT_EQ(pauseDialog(), nullptr);
    EXPECT_FALSE(paused());
    // More than the pop-up's full 1.8 s, so it goes wherever in its time the pause caught it.
    stepSeconds(2);
    EXPECT_EQ(cool->getParent(), nullptr);
    EXPECT_EQ(global().curGameMacro, TestGame::kMacro);
}

TEST_F(BaseGameTest, PauseDialogRowsStandAtEachPlayersEnd) {
    play();
    BaseGame::pauseCB();
    auto* dialog = dynamic_cast<PauseLayer*>(pauseDialog());
    ASSERT_NE(dialog, nullptr);
    eng::Node* shade = dialog->getChildren().front();  // tag -1 is no tag: found by its z-order
    ASSERT_NE(dynamic_cast<eng::LayerColor*>(shade), nullptr);
    EXPECT_EQ(shade->getLocalZOrder(), -1);
    EXPECT_EQ(shade->getOpacity(), 200);
    EXPECT_EQ(shade->getContentSize(), (eng::Size{3 * 1536, 2048}));
    for (bool isTop : {false, true}) {
        const Vec2 play = dialogButton(isTop, 0), menu = dialogButton(isTop, 1);
        // The rows stand 500 above the bottom player's edge but only 400 from the top player's, so
        // one is not the exact mirror of the other.
        const float rowY = isTop ? 2048 - 400 : 500;
        EXPECT_NEAR(play.y, rowY, 0.5);
        EXPECT_NEAR(menu.y, rowY, 0.5);
        // 220 points between the edges of the play button (1.5 x 116) and the menu button
        // (3 x 64), the pair centred as a whole.
        EXPECT_NEAR(std::abs(menu.x - play.x), 87 + 220 + 96, 0.5);
        // The pair is 174 + 220 + 192 = 586 wide, so centred on 768 it runs from 475 to 1061. For
        // the bottom player the play button then stands at x 562 and the menu button at 965, which
        // are 403 apart.
        const float playHalf = 87, menuHalf = 96;
        const float left = isTop ? menu.x - menuHalf : play.x - playHalf;
        const float right = isTop ? play.x + playHalf : menu.x + menuHalf;
        EXPECT_NEAR((left + right) / 2, 768, 0.5);
        // The top row is turned: its play button is on the window's right.
        EXPECT_EQ(play.x < menu.x, !isTop);
    }
}

TEST_F(BaseGameTest, MainMenuButtonLeavesTheGameAndTheDirectorRuns) {
    play();
    ASSERT_TRUE(stepUntilBothReady());
    BaseGame::pauseCB();
    tap(dialogButton(false, 1));
    EXPECT_FALSE(paused());
    EXPECT_EQ(pauseDialog(), nullptr);
    EXPECT_EQ(global().curGameMacro, -1);
    // One frame is enough because the menu replaces the game without a transition; with a fade the
    // running scene would be the transition here.
    step();
    EXPECT_EQ(runningSceneName(), "main menu") << "no fade";
    EXPECT_EQ(timesOpened("main menu"), 1);
}

TEST_F(BaseGameTest, BackKeyOutsideAGameOpensNoDialog) {
    // A menu derives from the game layer too, but no in-game sheet is loaded there.
    ASSERT_FALSE(eng::SpriteFrameCache::getInstance().hasSpriteFrame("ingame_btn_play.png"));
    // A bare game layer is put on the scene so that there is something that could answer the back
    // key and the background event; without it the test would pass for want of a listener.
    scene()->addChild(BaseGame::create());
    keyRelease(eng::KeyCode::kBack);
    enterBackground();
    EXPECT_EQ(pauseDialog(), nullptr);
    EXPECT_FALSE(paused());
}

// --- pause buttons -----------------------------------------------------------------------------

TEST_F(NarrowBaseGameTest, PauseButtonsStandByEachPlayersCornerOrSide) {
    // A 100-point button: the buttons stand 0.8 of its size in from the edges.
    eng::Texture* texture = eng::Texture::create(eng::Image(100, 100, {255, 255, 255, 255}));
    // The frame is put in the cache under the pause button's name before a layer asks for it, so
    // the button's size is known to be 100 and its inset 0.8 x 100 = 80.
    eng::SpriteFrameCache::getInstance().addSpriteFrame(
        eng::SpriteFrame::create(texture, {0, 0, 100, 100}), "ingame_btn_pause.png");
    struct Case {
        int kind;
        Vec2 forBottom, forTop;
    };
    // Kind 0 is the corners: (80, 80) and (1152 - 80, 2048 - 80). Kind 1 stands at mid-height,
    // 1024, and kind 2 is 80 towards each player from there, 944 and 1104. An unknown kind still
    // makes both buttons but leaves them at the origin.
    const Case cases[] = {{0, {80, 80}, {1072, 1968}},
                          {1, {80, 1024}, {1072, 1024}},
                          {2, {80, 944}, {1072, 1104}},
                          {7, {0, 0}, {0, 0}}};
    for (const Case& c : cases) {
        BaseGame* layer = BaseGame::create();
        scene()->addChild(layer);
        layer->addMenuPause(c.kind);
        // Asks for another kind on purpose. For kinds 1 and 2 the positions below would show
        // corners if this call replaced the menu, and the count would be 2 if it added one.
        layer->addMenuPause(0);  // once only
        int menus = 0;
        for (eng::Node* child : layer->getChildren())
            menus += dynamic_cast<MenuAdvance*>(child) != nullptr;
        EXPECT_EQ(menus, 1);
        auto* menu = dynamic_cast<MenuAdvance*>(layer->getChildByTag(BaseGame::kPauseMenuTag));
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->getLocalZOrder(), 1002);
        EXPECT_EQ(menu->getHitMargin(), (eng::Rect{-4, -4, 4, 4}));
        ASSERT_EQ(menu->getChildrenCount(), 2u);
        EXPECT_EQ(menu->getChildren()[0]->getPosition(), c.forBottom) << c.kind;
        EXPECT_EQ(menu->getChildren()[1]->getPosition(), c.forTop) << c.kind;
        EXPECT_EQ(menu->getChildren()[1]->getRotation(), 0) << "not turned";
        layer->removeFromParent();
    }
}

TEST_F(BaseGameTest, EitherPlayersPauseButtonOpensTheDialog) {
    TestGame* game = play();
    ASSERT_TRUE(stepUntilBothReady());
    eng::Node* menu = game->getChildByTag(BaseGame::kPauseMenuTag);
    ASSERT_NE(menu, nullptr);
    for (eng::Node* button : menu->getChildren()) {
        // Button positions are in the menu's frame, so they are converted before the tap. The
        // dialog is closed again each time, or it would take the tap meant for the second button.
        tap(menu->convertToWorldSpace(button->getPosition()));
        ASSERT_NE(pauseDialog(), nullptr);
        keyRelease(eng::KeyCode::kBack);
        ASSERT_EQ(pauseDialog(), nullptr);
    }
    EXPECT_EQ(bottomScore() + topScore(), 0) << "a press on a pause button scores nothing";
}

// --- flash and shake ---------------------------------------------------------------------------

TEST_F(BaseGameTest, AfterBombFlashesWhiteAndShakesTheLayer) {
    TestGame* game = play();
    ASSERT_TRUE(stepUntilBothReady());
    const size_t children = game->getChildrenCount();
    game->afterBomb();
    ASSERT_EQ(game->getChildrenCount(), children + 1);
    eng::Node* flash = nullptr;
    // The flash is found by its z-order of 2001, the value that sets it apart from the layer's
    // other children.
    for (eng::Node* child : game->getChildren())
        if (child->getLocalZOrder() == 2001) flash = child;
    ASSERT_NE(flash, nullptr);
    EXPECT_EQ(flash->getColor(), (eng::Color3B{255, 255, 255}));
    EXPECT_EQ(flash->getContentSize(), (eng::Size{3 * 1536, 3 * 2048}));
    // The flash is a child of the layer that shakes. Starting one window to the left and below and
    // being three windows large, it still covers the window when the layer is moved by 20 or 30.
    EXPECT_EQ(flash->getPosition(), (Vec2{-1536, -2048}));

    // Wait 1/30 s, then eight moves of 0.05 s each; 1/120 s frames land on every corner.
    const Vec2 corners[] = {{20, 30},  {0, 0}, {-20, 30},  {0, 0},
                            {20, -30}, {0, 0}, {-20, -30}, {0, 0}};
    // 4 frames of 1/120 s make up the wait of 1/30 s, and 6 make one move of 0.05 s, so each check
    // falls at the end of a move. Steps that don't divide evenly would read positions between
    // corners.
    step(4, 1.0f / 120);
    for (const Vec2& corner : corners) {
        step(6, 1.0f / 120);
        EXPECT_NEAR(game->getPositionX(), corner.x, 0.5);
        EXPECT_NEAR(game->getPositionY(), corner.y, 0.5);
    }
    EXPECT_EQ(game->getChildrenCount(), children) << "the flash is gone after 0.2 s";
}

}  // namespace
