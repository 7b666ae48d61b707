/*
 * Drives the start screen with taps, the back key and stepped time, and checks when it lets the
 * game open. Each half has its own StartContainer, which goes from the how-to-play slides to the
 * tutorial (isTapReady) and then to the ready picture (gotReadyStarted while it comes in,
 * isGotReady once it stands). The StartLayer above them opens the game when both halves are ready
 * and its frame count allows it. Most tests begin with open(), which waits for the two sides;
 * those about the loading step start the game themselves to catch the earlier frames.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/render/SpriteFrameCache.h"
#include "engine/store/FileUtils.h"
#include "game/match/TestGame.h"
#include "game/support/MatchFixture.h"
#include "match/StartContainer.h"
#include "match/StartLayer.h"
#include "persistence/Utility.h"

namespace {

// The real start screen in front of the test game: opened from the menu with
// Global::startGame, driven by touches on either half.
class StartScreen : public MatchTest {
protected:
    void SetUp() override {
        MatchTest::SetUp();
        screens::setBuilder(screens::Screen::Start, {});  // the real screen, not the stand-in
        registerGame(TestGame::kMacro, &TestGame::scene);
    }

    // From the menu to the start screen, with its two sides built.
    StartLayer* open(int aiLevel = -1) {
        // With aiLevel -1 both halves belong to players; the tests that pass 0 or 1 get a computer
        // on the top half.
        global().startGame(TestGame::kMacro, aiLevel, false);
        step();
        // The sides can come later than the layer, so both are waited for, and layer() is asked
        // first because it may still be null. This is an EXPECT because gtest's fatal checks need
        // a function returning void; after a failure the caller goes on with whatever layer()
        // finds.
        EXPECT_TRUE(stepUntil([this] { return layer() && layer()->getBottomSide(); }, 10));
        return layer();
    }
    // Looks among the direct children of the scene running now, so the answer changes with the
    // scene: null before the start screen is up and again once another scene has replaced it.
    StartLayer* layer() const {
        eng::Scene* running = eng::Director::getInstance()->getRunningScene();
        if (!running) return nullptr;
        for (eng::Node* child : running->getChildren())
            if (auto* start = dynamic_cast<StartLayer*>(child)) return start;
        return nullptr;
    }
    StartContainer* startSide(bool isTop) const {
        StartLayer* start = layer();
        if (!start) return nullptr;
        return isTop ? start->getTopSide() : start->getBottomSide();
    }
    // Anywhere in a side's own half.
    void tapHalf(bool isTop, int finger = 1) { tapSide(isTop, {768, 600}, finger); }
    void downHalf(bool isTop, int finger) { touchDownSide(isTop, {768, 600}, finger); }
    void upHalf(bool isTop, int finger) { touchUpSide(isTop, {768, 600}, finger); }
    // The cast makes this false both when no game is running and when the running one is of
    // another type.
    bool gameIsOpen() const { return dynamic_cast<TestGame*>(game()) != nullptr; }
};

TEST_F(StartScreen, TapDuringSlidesSkipsToTutorialAndSecondTapMakesReady) {
    open();
    StartContainer* bottom = startSide(false);
    StartContainer* top = startSide(true);
    ASSERT_NE(bottom, nullptr);
    EXPECT_TRUE(Utility::isBMGPlaying()) << "the tutorial's music";
    const float centreX = winSize().width / 2;
    EXPECT_NE(bottom->getStage()->getPosition().x, centreX);  // still sliding in

    tapHalf(false);
    EXPECT_TRUE(bottom->isTapReady);
    EXPECT_FALSE(bottom->gotReadyStarted);
    EXPECT_FLOAT_EQ(bottom->getStage()->getPosition().x, centreX);
    EXPECT_FALSE(top->isTapReady) << "the other half goes on with its slides";

    // The second tap starts the ready sequence at once, but isGotReady follows only when the
    // picture has arrived, here within a second.
    tapHalf(false);
    EXPECT_TRUE(bottom->gotReadyStarted);
    EXPECT_FALSE(bottom->isGotReady);
    stepSeconds(1);
    EXPECT_TRUE(bottom->isGotReady);
    EXPECT_FALSE(top->isGotReady);
    // The ready picture on orange.
    EXPECT_FLOAT_EQ(bottom->getStage()->getPosition().y, 50);
    const eng::Color3B orange = bottom->getChildByTag(SideContainer::kBgColorTag)->getColor();
    EXPECT_EQ(orange.r, 236);
    EXPECT_EQ(orange.g, 128);
    EXPECT_EQ(orange.b, 58);

    // Left alone, the top half reaches its tutorial by itself but waits for its player.
    ASSERT_TRUE(stepSecondsUntil([top] { return top->isTapReady; }, 4));
    // Three idle seconds on the tutorial show that a player's half, unlike the computer's, never
    // readies itself.
    stepSeconds(3);
    EXPECT_FALSE(top->gotReadyStarted);
    EXPECT_FALSE(gameIsOpen());

    // One tap is enough here, since the top half is already on its tutorial and has no slides left
    // to skip.
    tapHalf(true);
    ASSERT_TRUE(stepSecondsUntil([this] { return gameIsOpen(); }, 2));
    EXPECT_EQ(global().curGameMacro, TestGame::kMacro);
    EXPECT_EQ(global().aiLevel, -1);
    EXPECT_FALSE(Utility::isBMGPlaying()) << "the game starts its own music at its go moment";
}

TEST_F(StartScreen, SlidesTakeTheirTimeBeforeTheTutorialWaits) {
    open();
    StartContainer* bottom = startSide(false);
    const float centreX = winSize().width / 2;
    stepSeconds(0.72);
    EXPECT_NEAR(bottom->getStage()->getPosition().x, centreX, 1) << "how to play has slid in";
    stepSeconds(0.8);
    EXPECT_NEAR(bottom->getStage()->getPosition().x, centreX, 1) << "and stays for 0.8 s";
    // The steps add up to 0.72 + 0.8 + 1.3 = 2.82 s, just short of the tutorial's arrival; the
    // next 0.15 s takes it to 2.97 s, past it. So the two checks of isTapReady pin the length of
    // the slides to that gap.
    stepSeconds(1.3);  // slid out, the tutorial sliding in
    EXPECT_FALSE(bottom->isTapReady);
    stepSeconds(0.15);
    EXPECT_TRUE(bottom->isTapReady);
    EXPECT_FLOAT_EQ(bottom->getStage()->getPosition().x, centreX);
    EXPECT_FALSE(bottom->gotReadyStarted) << "a player's side waits for the tap";
}

TEST_F(StartScreen, TwoFingersOnOneHalfCountOnce) {
    open();
    StartContainer* bottom = startSide(false);
    downHalf(false, 1);
    downHalf(false, 2);
    // The half follows the finger that came down first, so lifting finger 2 does nothing while
    // finger 1 is still down.
    upHalf(false, 2);
    EXPECT_FALSE(bottom->isTapReady) << "the second finger is not the half's touch";
    upHalf(false, 1);
    EXPECT_TRUE(bottom->isTapReady);

    // Once the first finger is up, another one counts.
    tapHalf(false, 2);
    EXPECT_TRUE(bottom->gotReadyStarted);
    EXPECT_FALSE(startSide(true)->isTapReady);
}

TEST_F(StartScreen, FingersOnBothHalvesAtOnceEachCount) {
    open();
    // The fingers lift in the opposite order to how they came down, which works only if each half
    // remembers its own finger.
    downHalf(false, 1);
    downHalf(true, 2);
    upHalf(true, 2);
    upHalf(false, 1);
    EXPECT_TRUE(startSide(false)->isTapReady);
    EXPECT_TRUE(startSide(true)->isTapReady);
}

TEST_F(StartScreen, CancelledTouchDoesNothing) {
    open();
    StartContainer* bottom = startSide(false);
    downHalf(false, 1);
    touchCancel(1);
    step();
    EXPECT_FALSE(bottom->isTapReady);

    // The cancelled touch no longer holds the half.
    tapHalf(false, 3);
    EXPECT_TRUE(bottom->isTapReady);
    // The same again on the tutorial, where a completed tap would start the ready sequence; the
    // two seconds leave it ample time to show.
    downHalf(false, 1);
    touchCancel(1);
    stepSeconds(2);
    EXPECT_FALSE(bottom->gotReadyStarted);
}

TEST_F(StartScreen, ComputerSideReadiesItselfAndGameOpensWhenPlayerIsReady) {
    open(0);
    StartContainer* top = startSide(true);
    StartContainer* bottom = startSide(false);
    EXPECT_TRUE(top->isAI);
    EXPECT_FALSE(bottom->isAI);
    ASSERT_TRUE(stepSecondsUntil([top] { return top->isGotReady; }, 5));
    EXPECT_FALSE(bottom->gotReadyStarted) << "the player's half waits for its tap";
    stepSeconds(2);
    EXPECT_FALSE(gameIsOpen());

    // Two taps cover both cases: if the half still slides, the first skips to the tutorial and the
    // second makes it ready; if the tutorial already stands, the first is enough.
    tapHalf(false);
    tapHalf(false);
    ASSERT_TRUE(stepSecondsUntil([this] { return gameIsOpen(); }, 2));
    EXPECT_EQ(global().aiLevel, 0);
    EXPECT_EQ(global().curGameMacro, TestGame::kMacro);
}

TEST_F(StartScreen, ComputerTapsAreIgnoredOnceReady) {
    open(1);
    StartContainer* top = startSide(true);
    ASSERT_TRUE(stepSecondsUntil([top] { return top->isGotReady; }, 5));
    // A tap that put another picture on the stage would change this count.
    const size_t contentBefore = top->getStage()->getChildren().size();
    tapHalf(true);
    step();
    EXPECT_EQ(top->getStage()->getChildren().size(), contentBefore);
    EXPECT_TRUE(top->isGotReady);
}

TEST_F(StartScreen, GameNeverOpensBeforeFrame22) {
    open();
    StartLayer* start = layer();
    // Long frames, so both flashes are over well before frame 22.
    const float longFrame = 0.1f;
    for (bool isTop : {false, true}) {
        tapHalf(isTop);
        tapHalf(isTop);
    }
    // The count is read before each step, so when the loop ends it holds the last frame before the
    // game opened. The layer is likewise read only while the game is not yet open. The limit of 60
    // ends the loop if the game never comes.
    int lastFrameSeen = 0;
    int readyFrame = -1;
    while (!gameIsOpen() && lastFrameSeen < 60) {
        lastFrameSeen = start->getFrameCount();
        // Keeps the first frame on which both halves were ready; -1 means that has not happened
        // yet.
        if (readyFrame < 0 && startSide(false)->isGotReady && startSide(true)->isGotReady)
            readyFrame = lastFrameSeen;
        step(1, longFrame);
    }
    ASSERT_GE(readyFrame, 0);
    EXPECT_LT(readyFrame, 15) << "both ready well before the start frame";
    ASSERT_TRUE(gameIsOpen());
    EXPECT_EQ(lastFrameSeen, StartLayer::kFirstStartFrame);
}

TEST_F(StartScreen, GameWithoutAScreenIsAskedForOnce) {
    screens::hideGame(TestGame::kMacro);
    open();
    // Capturing starts after open(), so the count below covers just the lines logged from the taps
    // onwards.
    test::LogCapture log;
    for (bool isTop : {false, true}) {
        tapHalf(isTop);
        tapHalf(isTop);
    }
    stepSeconds(3);
    EXPECT_NE(layer(), nullptr) << "the start screen stays";
    const auto asked = std::count_if(
        log.lines().begin(), log.lines().end(),
        [](const std::string& line) { return line.find("has no scene yet") != std::string::npos; });
    // Both halves stay ready through the three seconds, so a layer that asked again on every frame
    // would log this line many times.
    EXPECT_EQ(asked, 1);
}

TEST_F(StartScreen, LoadsGameDataWhileHowToPlayShows) {
    // Not open(), which might step past the loading before the first check below.
    global().startGame(TestGame::kMacro, -1, false);
    // Reads the search paths afresh on each call, so the same check serves before and after
    // loading.
    const auto searchesGameFolder = [&] {
        const auto& paths = eng::FileUtils::instance().searchPaths();
        return std::any_of(paths.begin(), paths.end(), [&](const std::string& path) {
            return path.find(global().getGameSpecFolder()) != std::string::npos;
        });
    };
    step(2);
    EXPECT_FALSE(searchesGameFolder());
    ASSERT_TRUE(stepUntil([this] { return layer() && layer()->getFrameCount() > 4; }, 10));
    EXPECT_TRUE(searchesGameFolder());
    EXPECT_TRUE(eng::SpriteFrameCache::getInstance().isSheetLoaded(StartLayer::kSheet));
    for (bool isTop : {false, true}) {
        EXPECT_EQ(startSide(isTop)->getLoadingSprite(), nullptr);
        EXPECT_FALSE(startSide(isTop)->isTapReady) << "still on how to play";
    }
}

TEST_F(StartScreen, BackKeyFadesToMainMenuAndDropsSheet) {
    open();
    stepSeconds(0.5);
    // The match settings go back to -1 on the key itself, before any step, while the change of
    // scene takes until the fade is over.
    keyRelease(eng::KeyCode::kBack);
    EXPECT_EQ(global().curGameMacro, -1);
    EXPECT_EQ(global().aiLevel, -1);
    step();
    EXPECT_EQ(timesOpened("main menu"), 1);
    EXPECT_NE(runningSceneName(), "main menu") << "the menu fades in";
    ASSERT_TRUE(stepSecondsUntil([this] { return runningSceneName() == "main menu"; }, 2));
    step();
    EXPECT_FALSE(eng::SpriteFrameCache::getInstance().isSheetLoaded(StartLayer::kSheet));
}

TEST_F(StartScreen, BackKeyBeforeTheGameDataLoadedLeavesNoneOfItInTheMenu) {
    global().startGame(TestGame::kMacro, -1, false);
    step();
    ASSERT_NE(layer(), nullptr);
    ASSERT_LT(layer()->getFrameCount(), 3) << "before the loading step";
    keyRelease(eng::KeyCode::kBack);
    ASSERT_TRUE(stepSecondsUntil([this] { return runningSceneName() == "main menu"; }, 2));
    // Extra steps in the menu, so that a loading step still pending would have had its chance to
    // run before the checks.
    step(3);
    EXPECT_EQ(eng::FileUtils::instance().searchPaths().size(), 1u);
    EXPECT_FALSE(eng::SpriteFrameCache::getInstance().hasSpriteFrame("ingame_btn_play.png"))
        << "a pause dialog could open over the menu";
}

TEST_F(StartScreen, WithoutGameStaysOnHowToPlay) {
    // Opens the scene directly, without startGame, so no game has been chosen.
    director().replaceScene(StartLayer::scene());
    ASSERT_TRUE(stepUntil([this] { return layer() && layer()->getBottomSide(); }, 10));
    // Longer than the roughly 3 s the slides need when there is a game, so neither time nor the
    // two taps may bring up the tutorial.
    stepSeconds(4);
    tapHalf(false);
    tapHalf(false);
    stepSeconds(2);
    EXPECT_FALSE(startSide(false)->isTapReady);
    EXPECT_FALSE(startSide(false)->gotReadyStarted);
    EXPECT_FALSE(startSide(true)->isTapReady);
}

}  // namespace
