// The main menu's own rules: the staged build-up, the interstitial count, the way back, the
// role pick per side, the wins blackboard and the first-run bubbles.
#include "game/menus/MenuFixture.h"

#include "engine/notify/NotificationCenter.h"
#include "engine/render/LabelAtlas.h"

namespace {

// The digits a wins number shows, left to right.
std::string digitsOf(eng::Node* holder) {
    // A null or childless holder gives an empty text, which differs from "0", so a number that was
    // never built does not pass for no wins.
    std::string text;
    if (!holder || holder->getChildren().empty()) return text;
    // The number is taken to be the holder's last child, and its digits to be added in reading
    // order; code that adds something after the number would break this.
    eng::Node* number = holder->getChildren().back();
    std::vector<eng::LabelAtlas*> digits;
    for (eng::Node* child : number->getChildren())
        if (auto* digit = dynamic_cast<eng::LabelAtlas*>(child)) digits.push_back(digit);
    for (eng::LabelAtlas* digit : digits)
        text += digit->getString();
    return text;
}

}  // namespace

TEST_F(MenuTest, TheBuildUpRunsEachStageOnceHoweverLongTheMenuStays) {
    for (bool single : {false, true}) {
        SCOPED_TRACE(single ? "single player" : "two players");
        global().singleMode = single;
        eng::Director::getInstance()->replaceScene(HelloWorld::createScene());
        // Six steps are enough for the menu to be the running scene but too few for its sides, so
        // it must still be hidden.
        step(6);
        ASSERT_NE(menu(), nullptr);
        EXPECT_FALSE(menu()->isVisible()) << "black until the sides are in";
        step(20);
        EXPECT_TRUE(menu()->isVisible());
        // Another 1800 steps, long after the last stage, to catch a stage that runs again.
        step(60 * 30);
        for (int stage :
             {HelloWorld::kSheetStage, HelloWorld::kCloudStage, HelloWorld::kCentreStage,
              HelloWorld::kSideStage, HelloWorld::kBubbleStage, HelloWorld::kMusicStage})
            EXPECT_EQ(menu()->timesRan(stage), 1) << "stage " << stage;
        // After the build-up the stage counter keeps turning within these two bounds instead of
        // growing, and must not pass through the build-up stages again on the way.
        EXPECT_GE(menu()->getStage(), HelloWorld::kStageWrapTo);
        EXPECT_LE(menu()->getStage(), HelloWorld::kStageWrapAbove);
        // Each comparison covers both modes: the carousel, top side and role bar belong to two
        // players, the tabs to one.
        EXPECT_EQ(menu()->getCarousel() != nullptr, !single);
        EXPECT_EQ(menu()->getTabs() != nullptr, single);
        EXPECT_EQ(menu()->getTopContainer() != nullptr, !single);
        EXPECT_EQ(menu()->getBottomContainer()->getRoleBar() != nullptr, !single);
        EXPECT_EQ(menu()->getBottomContainer()->getPositionY(), single ? -120 : 0);
    }
}

TEST_F(MenuTest, EveryThirdEntryAsksForAnInterstitial) {
    test::LogCapture log;
    std::vector<int> visits;
    for (int entry = 0; entry < 6; ++entry) {
        openMenu(false);
        visits.push_back(global().mainMenuVisits);
    }
    // The count restarts on each third entry, so six entries pass through 1, 2, 0 twice.
    EXPECT_EQ(visits, (std::vector<int>{1, 2, 0, 1, 2, 0}));
    EXPECT_TRUE(log.contains("interstitial"));
}

TEST_F(MenuTest, TheBackKeyLeadsToTheIntroInBothModes) {
    for (bool single : {false, true}) {
        SCOPED_TRACE(single ? "single player" : "two players");
        openMenu(single);
        keyRelease(eng::KeyCode::kBack);
        stepSeconds(0.5);
        EXPECT_NE(intro(), nullptr);
    }
}

TEST_F(MenuTest, TheBackKeyClosesAnOpenWindowAndStaysInTheMenu) {
    openMenu(false);
    pressNamed(menu()->getBottomContainer(), "settings");
    stepSeconds(0.3);
    ASSERT_NE(topDialog(), nullptr);
    keyRelease(eng::KeyCode::kBack);
    stepSeconds(0.3);
    EXPECT_EQ(topDialog(), nullptr);
    EXPECT_NE(menu(), nullptr);
}

TEST_F(MenuTest, EachPlayerPicksACatOnTheirOwnRoleBarAndTheChoiceSurvivesARestart) {
    // Player 1's cats have the store ids 256 + 2 * button and player 2's 257 + 2 * button, so 260
    // is button 2 and 259 is button 1.
    store().unlock(260);  // player 1's third cat (button 2)
    store().unlock(259);  // player 2's second cat (button 1)
    openMenu(false);
    MMContainer* bottom = menu()->getBottomContainer();
    MMContainer* top = menu()->getTopContainer();

    ASSERT_NE(bottom->getRoleButton(2), nullptr);
    press(bottom->getRoleButton(2));
    EXPECT_EQ(store().getSecureData(ValueSystem::kRoleOfPlayer1), 2);
    EXPECT_EQ(store().getSecureData(ValueSystem::kRoleOfPlayer2), 0) << "the other side keeps its";
    // Cats are numbered across both players: 1 + 2 * button at the bottom, 2 + 2 * button at the
    // top. Button 2 here gives 5, and the top's button 1 below gives 4.
    EXPECT_EQ(bottom->getPlayer()->playerIndex, 5);
    // The next turn follows the latest pick: false after the bottom player's, true after the top
    // player's.
    EXPECT_FALSE(global().nextRoleSide);
    EXPECT_NE(dynamic_cast<CSNode*>(bottom->getRoleFrame(2)), nullptr) << "the chosen ring turns";

    press(top->getRoleButton(1));
    EXPECT_EQ(store().getSecureData(ValueSystem::kRoleOfPlayer2), 1);
    EXPECT_EQ(top->getPlayer()->playerIndex, 4);
    EXPECT_TRUE(global().nextRoleSide);

    // A locked cat offers itself to the player who tapped it, and changes nothing else.
    press(top->getRoleButton(3));
    stepSeconds(0.3);
    IngameLayer* offer = topDialog();
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(offer->getKind(), IngameLayer::kUnlockRole);
    EXPECT_EQ(offer->getValue(), 257 + 2 * 3);
    EXPECT_TRUE(offer->getSide());
    EXPECT_EQ(store().getSecureData(ValueSystem::kRoleOfPlayer2), 1);

    // Emptying the store and reading the file again stands for the restart; a choice held only in
    // memory would be lost here.
    store().clearData();
    store().read();
    EXPECT_EQ(store().getSecureData(ValueSystem::kRoleOfPlayer1), 2);
    EXPECT_EQ(store().getSecureData(ValueSystem::kRoleOfPlayer2), 1);
}

TEST_F(MenuTest, BuyingALockedCatMakesItThatPlayersCat) {
    // Exactly the price, so the purchase goes through and leaves 0.
    store().setSecureData(ValueSystem::kCredits, 1000);
    openMenu(false);
    press(menu()->getBottomContainer()->getRoleButton(4));
    stepSeconds(0.3);
    pressNamed(topDialog(), "unlock");
    stepSeconds(0.3);
    EXPECT_TRUE(store().isUnlock(264));
    // The purchase alone makes the cat the chosen one, with no second press on the bar: button 4
    // is store id 256 + 2 * 4 = 264 and cat 1 + 2 * 4 = 9.
    EXPECT_EQ(store().getSecureData(ValueSystem::kRoleOfPlayer1), 4);
    EXPECT_EQ(menu()->getBottomContainer()->getPlayer()->playerIndex, 9);
    EXPECT_EQ(store().getSecureData(ValueSystem::kCredits), 0);
}

TEST_F(MenuTest, TheBlackboardCountsEachSidesWinsAndClearsToZero) {
    // The first number is the top player's score. 5:3 and 30:12 are wins for the top, 1:4 is one
    // for the bottom, and the 2:2 draw counts for nobody.
    global().matchHistory = {{5, 3, kHockey}, {1, 4, kMole}, {2, 2, kMole}, {30, 12, kMole}};
    openMenu(false);
    EXPECT_EQ(digitsOf(menu()->getTopContainer()->getWinsHolder()), "2");
    EXPECT_EQ(digitsOf(menu()->getBottomContainer()->getWinsHolder()), "1");

    pressNamed(menu()->getBottomContainer(), "clear");
    stepSeconds(0.3);
    ASSERT_NE(topDialog(), nullptr);
    EXPECT_EQ(topDialog()->getKind(), IngameLayer::kClearRecord);
    pressNamed(topDialog(), "mm_btn_yes.png");
    stepSeconds(0.3);
    EXPECT_TRUE(global().matchHistory.empty());
    for (MMContainer* side : {menu()->getTopContainer(), menu()->getBottomContainer()}) {
        EXPECT_EQ(digitsOf(side->getWinsHolder()), "0");
        // The old number has to be taken out, not covered: digitsOf() reads only the last child
        // and would not notice one left beneath.
        EXPECT_EQ(side->getWinsHolder()->getChildrenCount(), 1u);
    }
}

TEST_F(MenuTest, WinNumbersShowOneOrTwoDigitsAndStopAt99) {
    struct Case {
        int wins;
        const char* shown;
    };
    // Covers one digit, two digits, the limit itself and a count beyond it: 150 wins are shown as
    // 99.
    for (const Case& c :
         {Case{0, "0"}, Case{7, "7"}, Case{42, "42"}, Case{99, "99"}, Case{150, "99"}}) {
        SCOPED_TRACE(c.wins);
        // The holder is in no scene, so the reference keeps it alive. It is needed because
        // digitsOf() looks for the number as a child of the node it is given.
        eng::RefPtr<eng::Node> holder(eng::Node::create());
        holder->addChild(MMContainer::genLabelNode(c.wins));
        EXPECT_EQ(digitsOf(holder.get()), c.shown);
    }
}

TEST_F(MenuTest, TheFirstVisitBubblesOnceAndATapOnTheCatTalksThroughItsPhrases) {
    openMenu(false);
    for (MMContainer* side : {menu()->getTopContainer(), menu()->getBottomContainer()})
        EXPECT_NE(side->getPlayer()->getChildByTag(MMContainer::kBubbleTag), nullptr);
    // The visit itself writes the flag, which is why the second opening below shows no bubble.
    EXPECT_TRUE(settings().getBool(HelloWorld::kFirstRunKey, false));
    stepSeconds(6);  // the bubbles pop away

    openMenu(false);
    CSNode* cat = menu()->getBottomContainer()->getPlayer();
    EXPECT_EQ(cat->getChildByTag(MMContainer::kBubbleTag), nullptr) << "only on the first visit";

    // Cat 1p has three phrases: a tap shows the next, the fourth starts over.
    std::vector<int> shown;
    for (int i = 0; i < 4; ++i) {
        tap(cat->getPosition() + eng::Vec2{0, 150});
        step();
        // The cat's tag carries the index of the phrase now shown, so the order can be checked
        // without reading the words.
        shown.push_back(cat->getTag());
        EXPECT_EQ(cat->getChildByTag(MMContainer::kBubbleTag) != nullptr, true);
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 0}));
}

TEST_F(MenuTest, AGameUnlockedInSinglePlayerModeRebuildsTheTabsWithoutACarousel) {
    openMenu(true);
    // The unlock is stored before the news is posted, so that the tabs already find it when they
    // are rebuilt.
    store().unlock(Global::getGDIndexByGameMacro(kHockey));
    // Built as a window would post it, with the name "game" and the game's number as tag. The
    // reference keeps the node alive during the call, since it has no parent.
    eng::RefPtr<eng::Node> news(eng::Node::create());
    news->setName("game");
    news->setTag(kHockey);
    eng::NotificationCenter::getInstance().post(notification::kGameOrRoleChanged, news.get());
    step(2);
    ASSERT_NE(menu()->getTabs(), nullptr);
    EXPECT_EQ(menu()->getTabs()->getGameButton(0, kHockey)->getName(), "unlock");
}
