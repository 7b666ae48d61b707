/*
 * Launches a GameApp on a headless director and checks what it leaves on stage, in the volumes, in
 * Global and in the log. A typical test writes the settings or files it needs, launches, then
 * moves time on with step or stepSeconds and looks at the running scene. The intro and start
 * screens are replaced by bare named scenes, so the scene's name alone tells how far the run has
 * got; the splash is the real one and is known by its type. Global and the settings are shared
 * with the app, so tests read and write them directly.
 */
#include "core/BaseScene.h"
#include "core/GameApp.h"
#include "core/Global.h"
#include "core/ScreenFactory.h"
#include "core/SplashScene.h"
#include "engine/audio/AudioEngine.h"
#include "engine/notify/NotificationCenter.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Layer.h"
#include "engine/store/Settings.h"
#include "game/core/GameFixture.h"
#include "persistence/Utility.h"

namespace {

eng::Scene* named(const std::string& name) {
    BaseScene* scene = BaseScene::create();
    scene->setName(name);
    return scene;
}

}  // namespace

class GameAppTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Launching sets the search path itself, as on a real start.
        eng::FileUtils::instance().setSearchPaths({""});
        // The builders are set after GameTest::SetUp, because that calls resetBuilders and would
        // drop them again.
        screens::setBuilder(screens::Screen::Intro, [] { return named("intro"); });
        screens::setBuilder(screens::Screen::Start, [] { return named("start"); });
    }
    // No running scene gives an empty string rather than a crash, so the name can be polled at any
    // frame.
    std::string runningName() {
        eng::Scene* scene = director().getRunningScene();
        return scene ? scene->getName() : "";
    }
};

TEST_F(GameAppTest, LaunchSetsTheStageAndTheVolumesFromTheSettings) {
    struct Case {
        bool effectsOff, musicOff;
        float effects, music;
    };
    // The stored flags mean "off", so true gives a volume of 0. With the music on its level is
    // 0.3, not full, while the effects play at 1.
    const Case cases[] = {
        {false, false, 1.0f, 0.3f},
        {true, false, 0.0f, 0.3f},
        {false, true, 1.0f, 0.0f},
        {true, true, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        eng::Settings::getInstance().setBool("UD_SFX", c.effectsOff);
        eng::Settings::getInstance().setBool("UD_BMG", c.musicOff);
        // The flags are written before a new app is launched for each row, since it is the launch
        // that turns them into volumes.
        GameApp app;
        ASSERT_TRUE(app.applicationDidFinishLaunching());
        EXPECT_FLOAT_EQ(Utility::getSFXVolume(), c.effects);
        EXPECT_FLOAT_EQ(Utility::getBMGVolume(), c.music);
        EXPECT_FLOAT_EQ(app.getEffectsVolume(), c.effects);
        EXPECT_FLOAT_EQ(app.getMusicVolume(), c.music);
    }
    // Four launches have run by now and the path still has one entry, so a launch replaces the
    // search path instead of adding to it. SetUp took "pawtumble" out, so the entry can only come
    // from the launch.
    EXPECT_EQ(searchPaths(), (std::vector<std::string>{"pawtumble"}));
    EXPECT_DOUBLE_EQ(director().getAnimationInterval(), 1.0 / 60);
    EXPECT_EQ(winSize(), (eng::Size{1536, 2048}));
    step();
    EXPECT_NE(dynamic_cast<SplashScene*>(director().getRunningScene()), nullptr);

    const GameApp::SurfaceAttributes surface = GameApp::getSurfaceAttributes();
    // Only the sum of the four channels is checked, so any split that comes to 32 bits passes.
    EXPECT_EQ(surface.redBits + surface.greenBits + surface.blueBits + surface.alphaBits, 32);
    EXPECT_EQ(surface.depthBits, 0) << "nothing is drawn with depth";
    EXPECT_EQ(surface.stencilBits, 8);
}

TEST_F(GameAppTest, SplashLoadsThenOpensTheIntro) {
    GameApp app;
    app.applicationDidFinishLaunching();
    // At 0.55 s no loading step has been counted. The next check is at 1.55 s, which leaves room
    // for the five loading steps of a tenth of a second each. The last is at 2.45 s, when the
    // intro is up.
    stepSeconds(0.55);
    EXPECT_EQ(Global::GetInstance()->loadingStep, 0) << "loading starts once the picture is in";
    stepSeconds(1.0);
    EXPECT_TRUE(Global::GetInstance()->loadingDone);
    // Finished loading does not end the splash by itself: at 1.55 s loadingDone is set and the
    // splash is still the running scene.
    EXPECT_NE(dynamic_cast<SplashScene*>(director().getRunningScene()), nullptr);
    stepSeconds(0.9);
    EXPECT_EQ(runningName(), "intro") << "about 2.4 s after launch";
}

// The first frame goes out without waiting for the picture read ahead: it would show it at no
// size. The second takes it, and the picture grows from there to fill the window's height.
TEST_F(GameAppTest, TheSplashTakesThePictureReadAheadOnTheSecondFrame) {
    eng::Image picture(8, 6, {200, 100, 50, 255});
    // The picture has to be on disk before prefetchFirstScreen is called, and that call comes
    // before any GameApp exists, as the read ahead is meant to overlap the launch.
    writeData(SplashScene::kPicture, eng::encodePng(picture).value());
    GameApp::prefetchFirstScreen();
    GameApp app;
    app.applicationDidFinishLaunching();
    step();
    const eng::Node* splash = director().getRunningScene();
    ASSERT_NE(dynamic_cast<const SplashScene*>(splash), nullptr);
    ASSERT_EQ(splash->getChildren().size(), 1u);
    const eng::Node* grower = splash->getChildren()[0];
    EXPECT_TRUE(grower->getChildren().empty()) << "the first frame is an empty screen";
    EXPECT_EQ(grower->getScale(), 0.0f);
    step();
    ASSERT_EQ(grower->getChildren().size(), 1u);
    const auto* shown = dynamic_cast<const eng::Sprite*>(grower->getChildren()[0]);
    ASSERT_NE(shown, nullptr) << "the picture, not the drawn stand-in";
    // One pixel is compared with the source picture, which shows that the sprite carries the
    // file's own contents.
    EXPECT_EQ(shown->getTexture()->getImage().pixelAt(3, 2), picture.pixelAt(3, 2));
    stepSeconds(SplashScene::kGrowSeconds);
    // The scales of the node and of the sprite inside it multiply. The picture is 6 pixels high
    // and the window 2048, so together they must come to 2048 / 6, about 341.3.
    EXPECT_FLOAT_EQ(grower->getScale() * shown->getScale(), winSize().height / 6);
}

TEST_F(GameAppTest, ADamagedPictureReadAheadGivesTheDrawnSplash) {
    // The capture starts before the read ahead, so the message is caught whether the prefetch or
    // the splash logs it.
    test::LogCapture log;
    writeData(SplashScene::kPicture, "not a picture");
    GameApp::prefetchFirstScreen();
    GameApp app;
    app.applicationDidFinishLaunching();
    step(2);
    EXPECT_TRUE(log.contains("is not a readable PNG; the splash is drawn instead"));
    const eng::Node* splash = director().getRunningScene();
    ASSERT_EQ(splash->getChildren().size(), 2u) << "the gradient and the drawn paw and name";
    // The gradient is found by its type, as the order of the children is not fixed here. A z order
    // below 0 draws it before a sibling left at 0.
    for (const eng::Node* child : splash->getChildren()) {
        if (dynamic_cast<const eng::LayerGradient*>(child)) {
            EXPECT_LT(child->getLocalZOrder(), 0) << "the gradient is behind";
        }
    }
    stepSeconds(2.6);
    EXPECT_EQ(runningName(), "intro");
}

TEST_F(GameAppTest, ShortcutOpensTheGamesStartScreenRightAfterLoading) {
    struct Case {
        LaunchOptions options;
        int macro, level;
        bool singleMode;
    };
    // A level of -1 means no computer player, so singleMode is false. Hockey takes levels up to 2,
    // so 7 becomes 2; mole and curling turn a given level back into -1.
    const Case cases[] = {
        {{"mole", -1}, 12, -1, false},  {{"hockey", 1}, 4, 1, true},
        {{"hockey", 7}, 4, 2, true},   // no level above 2
        {{"mole", 0}, 12, -1, false},  // no computer player in these games
        {{"curling", 1}, 9, -1, false},
    };
    for (const Case& c : cases) {
        // Global outlives the app of each round. Destroying it clears the loading state, the macro
        // and the level of the round before, so the next launch loads from the beginning.
        Global::destroyInstance();
        GameApp app(c.options);
        app.applicationDidFinishLaunching();
        step();  // the splash takes over from the last round's screen
        // Without the frame above, the wait could end at once from the second round on, because
        // the scene left running is also called "start".
        ASSERT_TRUE(stepUntil([&] { return runningName() == "start"; }, 120));
        Global* global = Global::GetInstance();
        EXPECT_TRUE(global->loadingDone);
        EXPECT_EQ(global->curGameMacro, c.macro);
        EXPECT_EQ(global->aiLevel, c.level);
        EXPECT_EQ(global->singleMode, c.singleMode);
        stepSeconds(2);
        EXPECT_EQ(runningName(), "start") << "the intro does not come after it";
    }
}

TEST_F(GameAppTest, UnknownGameNameIsLoggedAndTheRunStartsAsUsual) {
    test::LogCapture log;
    GameApp app({"chess", -1});
    app.applicationDidFinishLaunching();
    // The message is already there when the launch returns. The name is then dropped and the
    // splash leads to the intro, as it does with no shortcut.
    EXPECT_TRUE(log.contains("launch: there is no game \"chess\""));
    stepSeconds(2.5);
    EXPECT_EQ(runningName(), "intro");
}

TEST_F(GameAppTest, BackgroundPausesEffectsAndTheVolumesThatHeldWinOnReturn) {
    GameApp app;
    app.applicationDidFinishLaunching();
    std::vector<std::string> events;
    // The loop control and both observers write into one list, so the order between them can be
    // checked: the loop stops before the background notice goes out and runs again before the
    // foreground notice.
    app.setFrameLoopControl([&](bool running) { events.push_back(running ? "start" : "stop"); });
    auto& centre = eng::NotificationCenter::getInstance();
    centre.addObserver(this, notification::kDidEnterBackground,
                       [&](eng::Ref*) { events.push_back("background"); });
    centre.addObserver(this, notification::kWillEnterForeground,
                       [&](eng::Ref*) { events.push_back("foreground"); });

    Utility::setBMGVolume(0.25f);
    Utility::setSFXVolume(0.5f);
    // The volumes held at this call, 0.25 and 0.5, are the ones that count. The 0.9 and 0.1 set
    // while away are overwritten on return.
    app.applicationDidEnterBackground();
    // Something changes the volumes while the app is away.
    Utility::setBMGVolume(0.9f);
    Utility::setSFXVolume(0.1f);
    app.applicationWillEnterForeground();
    // The observers hold references to the local events list, so they must be gone from the shared
    // centre before the test ends.
    centre.removeAllObservers(this);

    EXPECT_EQ(events, (std::vector<std::string>{"stop", "background", "start", "foreground"}));
    EXPECT_FLOAT_EQ(Utility::getBMGVolume(), 0.25f);
    EXPECT_FLOAT_EQ(Utility::getSFXVolume(), 0.5f);
}

TEST_F(GameAppTest, GoingToTheBackgroundWritesTheSettings) {
    GameApp app;
    app.applicationDidFinishLaunching();
    eng::Settings& settings = eng::Settings::getInstance();
    settings.setInt("UD_IntersCount_InGame", 5);
    app.applicationDidEnterBackground();
    settings.reload();  // as the next start would read them
    // The default passed here is 2, so a value that had not reached the file would show as 2 and
    // not as 5.
    EXPECT_EQ(settings.getInt("UD_IntersCount_InGame", 2), 5);
}

TEST_F(GameAppTest, CurlingsSceneCarriesAPhysicsWorld) {
    // A plain scene has no physics world; only the one from createWithPhysics does.
    EXPECT_EQ(BaseScene::create()->getPhysicsWorld(), nullptr);
    BaseScene* scene = BaseScene::createWithPhysics();
    ASSERT_NE(scene, nullptr);
    EXPECT_NE(scene->getPhysicsWorld(), nullptr);
}
