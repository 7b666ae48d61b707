// The title story: each stage once and on time, the skip of a return visit and what it
// cancels, the three buttons, and the back key that asks before it ends the program.
#include "game/menus/MenuFixture.h"

#include "engine/base/Log.h"

namespace {

class IntroTest : public MenuTest {
protected:
    // The intro with the story begun (loading is done before the scene shows, as usual).
    IntroScene* openStory() {
        // The wait is bounded, and the scene is returned even if the story has not begun, so a
        // caller that depends on it can check isStarted() itself.
        IntroScene* shown = openIntro();
        stepSecondsUntil([shown] { return shown->isStarted(); }, 2);
        return shown;
    }
    void TearDown() override {
        // The end request sits in the shared director and would outlive this test, so it is
        // cleared before the base takes the scene down.
        eng::Director::getInstance()->clearEndRequest();
        MenuTest::TearDown();
    }
};

}  // namespace

TEST_F(IntroTest, EachStageComesOnTimeAndOnlyOnceHoweverLongTheStoryRuns) {
    IntroScene* story = openStory();
    ASSERT_TRUE(story->isStarted());
    EXPECT_FALSE(story->hasSkipSign()) << "a first run cannot skip";
    struct Mark {
        float at;
        int clouds, trains, grounds;
    };
    // The marks stand in pairs around each stage: the clouds come between 4.9 and 5.1, the train
    // between 9.5 and 9.7, the ground between 11.2 and 11.4. They must rise, because the loop only
    // steps one running story forward.
    for (const Mark& m : {Mark{4.9f, 0, 0, 0}, Mark{5.1f, 1, 0, 0}, Mark{9.5f, 1, 0, 0},
                          Mark{9.7f, 1, 1, 0}, Mark{11.2f, 1, 1, 0}, Mark{11.4f, 1, 1, 1}}) {
        stepSecondsUntil([&] { return story->getStoryTime() >= m.at; }, 20);
        SCOPED_TRACE(m.at);
        EXPECT_EQ(story->cloudsBuilt(), m.clouds);
        EXPECT_EQ(story->trainsBuilt(), m.trains);
        EXPECT_EQ(story->groundsBuilt(), m.grounds);
    }
    // Taps before the story has settled do nothing on a first run.
    tap({500, 900});
    step();
    EXPECT_EQ(story->getStartMenu(), nullptr);

    stepSeconds(5);
    EXPECT_TRUE(story->isSettled());
    EXPECT_EQ(story->balloonsBuilt(), 1);
    // A minute more, in which a stage that repeated itself would raise its count above one.
    stepSeconds(60);
    EXPECT_EQ(story->cloudsBuilt(), 1);
    EXPECT_EQ(story->trainsBuilt(), 1);
    EXPECT_EQ(story->groundsBuilt(), 1);
    EXPECT_EQ(story->balloonsBuilt(), 1);

    // The same spot as the tap that did nothing earlier; now that the story has settled it brings
    // up the buttons.
    tap({500, 900});
    step();
    ASSERT_NE(story->getStartMenu(), nullptr);
    EXPECT_EQ(story->getStartMenu()->getChildrenCount(), 3u);
    tap({500, 300});
    step();
    EXPECT_EQ(story->getStartMenu()->getChildrenCount(), 3u) << "one menu, once";
    std::string missing;
    // Gathered into one text so that a failure names the missing assets and not just their number.
    for (const std::string& entry : eng::MissingAssets::entries())
        missing += entry + "; ";
    EXPECT_EQ(eng::MissingAssets::count(), 0u) << missing;
}

TEST_F(IntroTest, ASkipDuringTheGroundsFlightCancelsWhatItOvertakes) {
    // True means that the first run is over, whatever the key's name suggests; the main menu
    // writes it on its first visit. It is set before the intro opens, as that is when the skip
    // sign is decided.
    settings().setBool(HelloWorld::kFirstRunKey, true);  // a return visit
    IntroScene* story = openStory();
    EXPECT_TRUE(story->hasSkipSign());
    // At 12 the ground has been built, a little after 11.2, but the story has not settled, so the
    // skip meets steps still to come.
    stepSecondsUntil([&] { return story->getStoryTime() >= 12; }, 20);  // the ground flies in
    ASSERT_EQ(story->groundsBuilt(), 1);
    tap({500, 900});
    step();
    EXPECT_TRUE(story->isSettled());
    EXPECT_TRUE(story->getCanStart());
    EXPECT_FALSE(story->hasSkipSign());
    EXPECT_NE(story->getStoryHolder()->getChildByTag(IntroScene::kTapSignTag), nullptr);

    stepSeconds(5);  // long past where the overtaken steps would have come
    EXPECT_EQ(story->balloonsBuilt(), 1) << "the skip's own: the flying ground's never come";
    EXPECT_EQ(story->groundsBuilt(), 2) << "the flying one, and the skip's settled one";
    tap({500, 900});
    step();
    ASSERT_NE(story->getStartMenu(), nullptr);
    stepSeconds(5);
    EXPECT_NE(story->getStartMenu(), nullptr);
    EXPECT_EQ(story->balloonsBuilt(), 1);
    // Counts the menus among the scene's children, because getStartMenu() gives a single pointer
    // and could not show a second menu left beside it.
    int menus = 0;
    for (eng::Node* child : story->getChildren())
        if (dynamic_cast<MenuAdvance*>(child)) ++menus;
    EXPECT_EQ(menus, 1);
}

TEST_F(IntroTest, ASkipBeforeTheGroundShowsTheSettledStoryAtOnce) {
    settings().setBool(HelloWorld::kFirstRunKey, true);
    IntroScene* story = openStory();
    // One second in, well before the clouds are due at about 5.
    stepSeconds(1);
    tap({500, 900});
    step();
    EXPECT_TRUE(story->isSettled());
    EXPECT_EQ(story->cloudsBuilt(), 0) << "overtaken, never built";
    stepSeconds(20);
    EXPECT_EQ(story->cloudsBuilt(), 0);
    // The skip builds the train, ground and balloons once each for the settled picture; the 20 s
    // above show that the timed stages do not add theirs later.
    EXPECT_EQ(story->trainsBuilt(), 1);
    EXPECT_EQ(story->groundsBuilt(), 1);
    EXPECT_EQ(story->balloonsBuilt(), 1);
}

TEST_F(IntroTest, TheButtonsOpenTheMenuInTheirModeOrTheAboutWindow) {
    struct Case {
        const char* button;
        bool opensMenu;
        // Read only where the button opens the menu; for "about" it has no meaning.
        bool single;
    };
    for (const Case& c :
         {Case{"single", true, true}, Case{"multi", true, false}, Case{"about", false, false}}) {
        SCOPED_TRACE(c.button);
        settings().setBool(HelloWorld::kFirstRunKey, true);
        IntroScene* story = openStory();
        // The taps need a step between them: the first only settles the story, and the second then
        // asks for the buttons.
        tap({500, 900});  // skip
        step();
        tap({500, 900});  // the buttons
        step();
        pressNamed(story->getStartMenu(), c.button);
        stepSeconds(0.5);
        if (c.opensMenu) {
            ASSERT_NE(menu(), nullptr);
            EXPECT_EQ(global().singleMode, c.single);
        } else {
            ASSERT_NE(topDialog(), nullptr);
            EXPECT_EQ(topDialog()->getKind(), IngameLayer::kAbout);
            EXPECT_NE(intro(), nullptr);
        }
    }
}

TEST_F(IntroTest, BackTwiceWithinThreeSecondsEndsTheProgramOnceOnlyWarns) {
    openStory();
    eng::Director* director = eng::Director::getInstance();
    keyRelease(eng::KeyCode::kBack);
    step();
    EXPECT_FALSE(director->isEndRequested());
    EXPECT_TRUE(intro()->isExitArmed());
    // Just past the three seconds, so the first press has lapsed and the next one counts as a
    // first press again.
    stepSeconds(3.2);
    EXPECT_FALSE(intro()->isExitArmed());
    keyRelease(eng::KeyCode::kBack);
    step();
    EXPECT_FALSE(director->isEndRequested()) << "the first press after 3 s warns again";
    stepSeconds(1);
    keyRelease(eng::KeyCode::kBack);
    // Checked without another step: the second press one second later has to make the request at
    // once.
    EXPECT_TRUE(director->isEndRequested());
}

TEST_F(IntroTest, TheCatsTakeTurnsBetweenThePlayersButTheCloudsShareOneSide) {
    // The turn is global and may be left over from another test, so it starts from a known side.
    // It then reads true after the saucer, still true after the clouds, false after the train and
    // true after the ground.
    global().nextRoleSide = false;
    IntroScene* story = openStory();
    EXPECT_TRUE(global().nextRoleSide) << "the saucer's cat was the bottom player's";
    stepSecondsUntil([&] { return story->cloudsBuilt() == 1; }, 10);
    EXPECT_TRUE(global().nextRoleSide) << "the five cats of the clouds change nothing";
    stepSecondsUntil([&] { return story->trainsBuilt() == 1; }, 10);
    EXPECT_FALSE(global().nextRoleSide);
    stepSecondsUntil([&] { return story->groundsBuilt() == 1; }, 10);
    EXPECT_TRUE(global().nextRoleSide);
}
