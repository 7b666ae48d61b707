#include "core/BaseScene.h"
#include "core/Global.h"
#include "core/PlaceholderScreen.h"
#include "core/SceneAP.h"
#include "core/ScreenFactory.h"
#include "engine/base/Log.h"
#include "engine/director/Transition.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "game/core/GameFixture.h"
#include "games/GameList.h"
#include "games/mole/MoleGame.h"

namespace {
constexpr int kMole = MoleGame::kMacro;
}  // namespace

// Every screen and the mole game as named empty scenes, each counting how often it was made.
class SceneFlowTest : public GameTest {
protected:
    // The builders capture this, so they can only be called while the fixture is alive. A test
    // that needs other screens replaces them after this has run.
    void SetUp() override {
        GameTest::SetUp();
        global = Global::GetInstance();
        marker(screens::Screen::Start, "start");
        marker(screens::Screen::End, "end");
        marker(screens::Screen::MainMenu, "menu");
        screens::setGameBuilder(kMole, [this] { return made("mole"); });
        scene();  // something is running, as in the game
    }

    // Counts at building, not at showing: a scene that was built but never became the running one
    // still adds to its count.
    eng::Scene* made(const std::string& name) {
        ++madeCount[name];
        BaseScene* scene = BaseScene::create();
        scene->setName(name);
        return scene;
    }
    void marker(screens::Screen screen, const std::string& name) {
        screens::setBuilder(screen, [this, name] { return made(name); });
    }
    // While a fade runs this is the transition itself, neither the outgoing nor the incoming
    // scene; fade() is null at other times.
    eng::Scene* running() { return director().getRunningScene(); }
    std::string runningName() { return running() ? running()->getName() : ""; }
    eng::TransitionFade* fade() { return dynamic_cast<eng::TransitionFade*>(running()); }

    Global* global = nullptr;
    // Reading a name that was never made inserts it with 0, so tests can compare a count with 0
    // directly.
    std::map<std::string, int> madeCount;
};

TEST_F(SceneFlowTest, ANewGameOpensItsStartScreenThenTheGame) {
    global->topScore = 4;
    global->startGame(kMole, -1, false);
    EXPECT_EQ(global->curGameMacro, kMole);
    EXPECT_EQ(global->topScore, 0);
    EXPECT_EQ(global->aiLevel, -1);
    step();
    EXPECT_EQ(runningName(), "start");

    // The same call as before: with the start screen already up, it goes on to the game instead of
    // building a second start screen.
    global->startGame(kMole, -1, false);
    step();
    EXPECT_EQ(runningName(), "mole") << "straight in, no fade";
    EXPECT_EQ(madeCount["start"], 1);
}

TEST_F(SceneFlowTest, AGameWithoutASceneStaysOnTheStartScreen) {
    // Any game of the list whose folder has not landed yet.
    const GameRecord* planned = nullptr;
    // There is no break, so the last unbuilt game of the list is taken; null means there is none,
    // and the test is skipped.
    for (const GameRecord& record : games::all())
        if (!record.isBuilt()) planned = &record;
    if (!planned) GTEST_SKIP() << "every game has its scene";
    global->startGame(planned->macro, 1, false);
    step();
    ASSERT_EQ(runningName(), "start");
    eng::Scene* start = running();
    // Begins after the first call, so the message can only come from the second one.
    test::LogCapture log;
    global->startGame(planned->macro, 1, true);
    // Half a second of frames, so a scene change that came late or through a fade would show too.
    step(30);
    EXPECT_EQ(running(), start);
    EXPECT_TRUE(log.contains("startGame: game " + std::to_string(planned->macro) + " \"" +
                             planned->name + "\" has no scene yet"));
    EXPECT_EQ(global->curGameMacro, planned->macro);
    EXPECT_EQ(global->aiLevel, 1);
}

TEST_F(SceneFlowTest, ReplayGoesThroughTheBlankSceneWithItsThreeTimings) {
    global->startGame(kMole, 2, false);
    global->startGame(kMole, 2, false);
    step();
    ASSERT_EQ(runningName(), "mole");
    eng::RefPtr<eng::Scene> firstGame(running());  // kept, so its address stays taken
    global->topScore = 3;
    global->bottomScore = 5;

    global->startCurGame();
    EXPECT_EQ(global->curGameMacro, kMole);
    EXPECT_EQ(global->aiLevel, 2) << "the level is kept";
    EXPECT_EQ(global->topScore, 0);
    EXPECT_EQ(global->bottomScore, 0);

    step();
    ASSERT_NE(fade(), nullptr);
    EXPECT_FLOAT_EQ(fade()->getDuration(), 0.12f);
    EXPECT_NE(dynamic_cast<SceneAP*>(fade()->getInScene()), nullptr);
    // The blank scene carries the length of the second fade, the one from it into the game.
    EXPECT_FLOAT_EQ(dynamic_cast<SceneAP*>(fade()->getInScene())->getFadeTime(), 0.3f);

    // Frame by frame: when the blank scene stands alone, and when the second fade begins.
    int blankFrom = -1, secondFadeFrom = -1, gameFrom = -1;
    // The step above was frame 0. Each variable keeps the first frame its condition held, with -1
    // for not yet; 60 frames is a second, twice what the replay needs. The 0.2 limit tells the 0.3
    // s fade from the 0.12 s one.
    for (int frame = 1; frame <= 60 && gameFrom < 0; ++frame) {
        step();
        if (blankFrom < 0 && dynamic_cast<SceneAP*>(running())) blankFrom = frame;
        if (secondFadeFrom < 0 && fade() && fade()->getDuration() > 0.2f) secondFadeFrom = frame;
        if (gameFrom < 0 && runningName() == "mole") gameFrom = frame;
    }
    // The frame of the call is frame 0; one frame is 1/60 s.
    EXPECT_NEAR(blankFrom, 0.12 * 60, 1.5);
    // 0.2 s is frame 12, so 11 to 13 pass; below, 0.5 s is frame 30, so 29 to 31 pass.
    EXPECT_NEAR(secondFadeFrom, 0.2 * 60, 1.5);
    EXPECT_NEAR(gameFrom, (0.2 + 0.3) * 60, 1.5);
    EXPECT_NE(running(), firstGame.get()) << "a fresh scene";
    EXPECT_EQ(madeCount["mole"], 2);
}

TEST_F(SceneFlowTest, EndLayerComesOnceAFifthOfASecondLater) {
    global->gotoEndLayer();
    stepSeconds(0.18);
    EXPECT_EQ(madeCount["end"], 0);
    // The two waits add up to 0.18 s and 0.23 s, just either side of the 0.2 s delay.
    stepSeconds(0.05);
    EXPECT_EQ(madeCount["end"], 1);
    step();
    EXPECT_EQ(runningName(), "end");
    stepSeconds(1);
    EXPECT_EQ(madeCount["end"], 1);
}

// Leaving for the menu (pause dialog, back key) in the moment before the end screen comes
// must not bring the end screen up over the menu with the match already cleared.
TEST_F(SceneFlowTest, EndGameCancelsAnEndScreenStillToCome) {
    global->gotoEndLayer();
    stepSeconds(0.1);
    global->endGame(false);
    // Well past the 0.2 s at which the end screen would have been built.
    stepSeconds(1);
    EXPECT_EQ(madeCount["end"], 0);
    EXPECT_EQ(runningName(), "menu");
}

TEST_F(SceneFlowTest, EndGameClearsTheMatchAndFadesToTheMenu) {
    eng::SpriteFrameCache& frames = eng::SpriteFrameCache::getInstance();
    writeSheet("sprite.pv.plist", {"a.png"});
    writeSheet("mole/ingame/sprite.pv.plist", {"b.png"});
    global->startGame(kMole, 0, false);
    step();  // the start screen's loading is the test's part here
    global->loadRes();
    ASSERT_TRUE(frames.hasSpriteFrame("a.png") && frames.hasSpriteFrame("b.png"));

    global->endGame(true);
    // Checked before any step: the match state, the frames and the game's search path are gone as
    // soon as the call returns, ahead of the fade.
    EXPECT_EQ(global->aiLevel, -1);
    EXPECT_EQ(global->curGameMacro, -1);
    EXPECT_FALSE(frames.hasSpriteFrame("a.png"));
    EXPECT_FALSE(frames.hasSpriteFrame("b.png"));
    EXPECT_EQ(searchPaths(), (std::vector<std::string>{"pawtumble"}));
    step();
    ASSERT_NE(fade(), nullptr);
    EXPECT_FLOAT_EQ(fade()->getDuration(), 0.3f);
    stepSeconds(0.32);
    EXPECT_EQ(runningName(), "menu");

    // Without the fade the menu is replaced directly, by a second, newly built one.
    global->endGame(false);
    step();
    EXPECT_EQ(madeCount["menu"], 2);
    EXPECT_EQ(fade(), nullptr);
}

TEST_F(SceneFlowTest, DialogsJoinTheSceneAtTheirKindPlusAHundred) {
    struct Opened {
        int kind, value;
        bool side;
        std::string title, text;
    };
    std::vector<Opened> opened;
    screens::setDialogBuilder(
        [&](int kind, int value, bool side, const std::string& title, const std::string& text) {
            opened.push_back({kind, value, side, title, text});
            return eng::Node::create();
        });
    global->showInGameLayer(10, 800, true, "Title_Coins", "Content_Coins");
    // An empty text drops the title as well, so the builder gets two empty strings.
    global->showInGameLayer(6, 0, false, "ignored without a text", "");
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].title, "Title_Coins");
    EXPECT_EQ(opened[0].text, "Content_Coins");
    EXPECT_TRUE(opened[1].title.empty() && opened[1].text.empty());
    EXPECT_FALSE(global->dialogSide) << "the side of the last one";
    EXPECT_EQ(running()->getChildrenCount(), 2u);
    // The sum holds whichever child comes first: 10 + 100 and 6 + 100.
    EXPECT_EQ(running()->getChildren()[0]->getLocalZOrder() +
                  running()->getChildren()[1]->getLocalZOrder(),
              110 + 106);

    // Opened during a fade, it joins the scene coming in, so it outlives the fade.
    global->endGame(true);
    step();
    ASSERT_NE(fade(), nullptr);
    global->showInGameLayer(6, 0, true, "", "");
    stepSeconds(0.4);
    ASSERT_EQ(runningName(), "menu");
    ASSERT_EQ(running()->getChildrenCount(), 1u);
    EXPECT_EQ(running()->getChildren()[0]->getLocalZOrder(), 106);
}

// Uses the base fixture because SceneFlowTest's SetUp already runs a scene. The side stays false
// although the call passes true, so a dialog that doesn't open leaves no trace.
TEST_F(GameTest, DialogWithoutARunningSceneOpensNothing) {
    int made = 0;
    screens::setDialogBuilder([&](int, int, bool, const std::string&, const std::string&) {
        ++made;
        return eng::Node::create();
    });
    Global* global = Global::GetInstance();
    global->showInGameLayer(10, 0, true, "", "");
    EXPECT_EQ(made, 0);
    EXPECT_FALSE(global->dialogSide);
}

TEST_F(SceneFlowTest, PlaceholdersKeepARunGoingUntilTheScreensExist) {
    // Drops the named scenes from SetUp, so the null builders below bring up the placeholders.
    screens::resetBuilders();
    // Screens that are not built yet give no scene.
    screens::setBuilder(screens::Screen::Start, [] { return nullptr; });
    screens::setBuilder(screens::Screen::End, [] { return nullptr; });
    screens::hideGame(kMole);
    test::LogCapture log;
    global->startGame(kMole, -1, false);
    step();
    EXPECT_NE(dynamic_cast<PlaceholderScreen*>(running()), nullptr);
    EXPECT_TRUE(log.contains("the start screen is not built yet"));
    EXPECT_EQ(searchPaths(), (std::vector<std::string>{"pawtumble", "pawtumble/mole"}))
        << "it loads what the start screen would";
    // The tap makes the placeholder go on to the game, which has been hidden and so is reported as
    // having no scene.
    tap({500, 500});
    step();
    EXPECT_TRUE(log.contains("has no scene yet"));

    global->gotoEndLayer();
    stepSeconds(0.3);
    EXPECT_TRUE(log.contains("the end screen is not built yet"));
    EXPECT_NE(dynamic_cast<PlaceholderScreen*>(running()), nullptr);
}

TEST_F(SceneFlowTest, ReplayLandsInTheGameEvenWhenOneFrameTakesLongerThanTheBlankScene) {
    global->startGame(kMole, -1, false);
    global->startGame(kMole, -1, false);
    step();
    global->startCurGame();
    step(1, 0.5f);  // the first fade, the wait and part of the second fade in one frame
    step(1, 0.5f);
    // Ordinary frames for the last scene change to settle; the count below shows the long frames
    // built the game only once more.
    step(3);
    EXPECT_EQ(runningName(), "mole");
    EXPECT_EQ(madeCount["mole"], 2);
}

// The end screen draws from the in-game sheet but nothing from the game's own: that sheet's
// picture goes with the game's scene, and the replay's scene finds the game's frames again.
TEST_F(SceneFlowTest, TheEndScreenLetsTheGamesOwnSheetGoAndAReplayLoadsItAgain) {
    eng::SpriteFrameCache& frames = eng::SpriteFrameCache::getInstance();
    eng::TextureCache& textures = eng::TextureCache::getInstance();
    writeSheet("mole/sprite.pv.plist", {"mole_hole.png"});
    writeSheet("ingame/sprite.pv.plist", {"ingame_btn_replay.png"});
    // The sprite makes the game's scene hold the sheet's texture, as a real game would, so the
    // texture can only go once that scene has.
    screens::setGameBuilder(kMole, [this] {
        eng::Scene* game = made("mole");
        game->addChild(eng::Sprite::createWithSpriteFrameName("mole_hole.png"));
        return game;
    });
    global->startGame(kMole, -1, false);
    step();
    global->loadRes();
    global->startGame(kMole, -1, false);
    step();
    ASSERT_EQ(runningName(), "mole");

    global->gotoEndLayer();
    stepSeconds(0.25);
    ASSERT_EQ(runningName(), "end");
    EXPECT_FALSE(frames.hasSpriteFrame("mole_hole.png"));
    EXPECT_TRUE(frames.hasSpriteFrame("ingame_btn_replay.png"));
    EXPECT_EQ(textures.getTextureForKey("mole/sprite.pv.png"), nullptr);
    EXPECT_NE(textures.getTextureForKey("ingame/sprite.pv.png"), nullptr);

    global->startCurGame();
    stepSeconds(1);
    ASSERT_EQ(runningName(), "mole");
    EXPECT_EQ(madeCount["mole"], 2);
    EXPECT_TRUE(frames.hasSpriteFrame("mole_hole.png"));
    // rfind at position 0 matches only a prefix, so this rejects entries that begin with "frame"
    // and lets other kinds of missing asset pass.
    for (const std::string& missing : eng::MissingAssets::entries())
        EXPECT_NE(missing.rfind("frame", 0), 0u) << missing;
}
