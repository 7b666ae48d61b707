// The single-player challenge pages: which games show how on which level, the cups, the rule
// that opens a level, the arrows and the saved page.
#include "game/menus/MenuFixture.h"

#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"

namespace {

class AITabsTest : public MenuTest {
protected:
    AITabs* tabs() const { return menu() ? menu()->getTabs() : nullptr; }
    // Slot 0 is skipped and each level takes a block of 16, so level 2, game 3 is slot 1 + 32 + 3
    // = 36. A game number of 16 or more would land in the next level's block. The tests write cups
    // before they open the menu, so that the pages are built with them.
    static void winCup(int level, int game) {
        store().progressData[static_cast<size_t>(1 + 16 * level + game)] = 1;
    }
    // Compares the frame objects themselves, as the cache hands out one object per name. A missing
    // button, or a picture that is no Sprite, gives false instead of a crash.
    bool shows(int level, int game, const std::string& frame) const {
        MenuItemSpritePro* button = tabs()->getGameButton(level, game);
        auto* picture = button ? dynamic_cast<eng::Sprite*>(button->getPicture()) : nullptr;
        return picture && picture->getSpriteFrame() ==
                              eng::SpriteFrameCache::getInstance().getSpriteFrameByName(frame);
    }
};

}  // namespace

TEST_F(AITabsTest, OnAFreshInstallationOnlyLevelZeroIsOpen) {
    openMenu(true);
    ASSERT_NE(tabs(), nullptr);
    EXPECT_EQ(tabs()->getCurrentPage(), 0);
    for (int level = 0; level < AITabs::kLevels; ++level) {
        for (int g = 0; g < AITabs::kGamesPerPage; ++g) {
            SCOPED_TRACE(::testing::Message() << "level " << level << " game " << g);
            const std::string name = Global::chooseGameNameByGameMacro(g);
            const std::string what = tabs()->getGameButton(level, g)->getName();
            // The order matters: a game still to come is "coming" whatever its lock says, and a
            // locked one is "locked" on every level. Only an unlocked game depends on the level.
            if (CenterMenu::isComing(g)) {
                EXPECT_EQ(what, "coming");
            } else if (!CenterMenu::isUnlocked(g)) {
                EXPECT_EQ(what, "locked");
            } else {
                EXPECT_EQ(what, level == 0 ? "unlock" : "cantchallenge");
            }
            // Three of the four names, "coming", "locked" and "cantchallenge", share the _locked
            // picture.
            EXPECT_TRUE(
                shows(level, g, "mm_game_" + name + (what == "unlock" ? ".png" : "_locked.png")));
        }
    }
}

TEST_F(AITabsTest, AGameOnAClosedLevelExplainsTheRuleAndOneOnLevelZeroIsChallenged) {
    openMenu(true);
    tabs()->gotoTab(1);
    press(tabs()->getGameButton(1, kHockey));
    stepSeconds(0.3);
    ASSERT_NE(topDialog(), nullptr);
    EXPECT_EQ(topDialog()->getKind(), IngameLayer::kCannotChallenge);
    EXPECT_FALSE(onStartScreen());
    keyRelease(eng::KeyCode::kBack);
    stepSeconds(0.3);

    tabs()->gotoTab(0);
    press(tabs()->getGameButton(0, kHockey));
    step(2);
    EXPECT_TRUE(onStartScreen());
    EXPECT_EQ(global().curGameMacro, kHockey);
    EXPECT_EQ(global().aiLevel, 0);
}

TEST_F(AITabsTest, NineCupsOfALevelOpenTheNextAndEachCupShowsOnItsOwnLevel) {
    // Games 0 to 7 give eight cups, one short of what level 1 needs. The cup on level 2 must not
    // make up for the missing one.
    for (int g = 0; g < 8; ++g)
        winCup(0, g);
    winCup(2, kHockey);
    openMenu(true);
    EXPECT_FALSE(AITabs::isLevelOpen(1));
    EXPECT_EQ(tabs()->getGameButton(1, kHockey)->getName(), "cantchallenge");

    winCup(0, 8);  // the ninth
    // Opened again so that the buttons are built from the new cup; their names are checked below.
    openMenu(true);
    EXPECT_TRUE(AITabs::isLevelOpen(1));
    EXPECT_FALSE(AITabs::isLevelOpen(2));
    EXPECT_EQ(tabs()->getGameButton(1, kHockey)->getName(), "unlock");
    EXPECT_EQ(tabs()->getGameButton(2, kHockey)->getName(), "cantchallenge");

    const auto hasCup = [&](int level) {
        return tabs()->getGameButton(level, kHockey)->getTintNodes().size() == 1;
    };
    EXPECT_TRUE(hasCup(0));
    EXPECT_FALSE(hasCup(1));
    EXPECT_TRUE(hasCup(2)) << "a cup shows where it was won, open level or not";
}

TEST_F(AITabsTest, ArrowsShowOnlyWhereThereIsAPageAndThePageIsKept) {
    // The last page is 2, and a saved 7 is expected to fall back to page 0, not to the nearest
    // valid page.
    settings().setInt(AITabs::kSavedPageKey, 7);  // out of range
    openMenu(true);
    EXPECT_EQ(tabs()->getCurrentPage(), 0);
    EXPECT_FALSE(tabs()->getPreviousArrow()->isVisible());
    EXPECT_TRUE(tabs()->getNextArrow()->isVisible());
    press(tabs()->getNextArrow());
    press(tabs()->getNextArrow());
    EXPECT_EQ(tabs()->getCurrentPage(), 2);
    EXPECT_FALSE(tabs()->getNextArrow()->isVisible());
    EXPECT_TRUE(tabs()->getPages()[2]->isVisible());
    EXPECT_FALSE(tabs()->getPages()[0]->isVisible());
    // Turns back by key, from 2 to 1, so the reopening below also shows that a page reached this
    // way is saved.
    keyRelease(eng::KeyCode::kLeft);
    EXPECT_EQ(tabs()->getCurrentPage(), 1);

    openMenu(true);
    EXPECT_EQ(tabs()->getCurrentPage(), 1);
}

TEST_F(AITabsTest, ALockedGameOffersItselfAndBuyingItRebuildsThePages) {
    // Hockey is open on a fresh installation: lock it, to have a locked game that is built.
    const int game = kHockey;
    // A zero in the game's slot locks it, and the credits pay for the purchase. Both must be in
    // the store before the menu builds its buttons.
    store().setSecureData(Global::getGDIndexByGameMacro(game), 0);
    store().setSecureData(ValueSystem::kCredits, 1000);
    openMenu(true);
    EXPECT_EQ(tabs()->getGameButton(0, game)->getName(), "locked");
    press(tabs()->getGameButton(0, game));
    stepSeconds(0.3);
    ASSERT_NE(topDialog(), nullptr);
    EXPECT_EQ(topDialog()->getKind(), IngameLayer::kUnlockGame);
    pressNamed(topDialog(), "unlock");
    stepSeconds(0.3);
    // Fetches the button afresh, since the purchase rebuilds the pages and a pointer kept from
    // before could be stale.
    EXPECT_EQ(tabs()->getGameButton(0, game)->getName(), "unlock");
}
