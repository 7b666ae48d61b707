// The intro and the main menu in both modes and both languages, on the desktop's window, a
// tall phone and a tablet: screenshots to look at, and the checks a look makes: every word
// and button lies on the screen, the game's title under the carousel stays clear of the cat,
// nothing is missing.
#include <functional>
#include <tuple>

#include "engine/render/Sprite.h"
#include "game/menus/MenuFixture.h"

namespace {

// Runs each test below once per pair of language and screen size. The pair sets up the menus being
// shown and also goes into the names of the pictures, so a screenshot can be traced back to its
// run.
class MenuPictures : public MenuTest,
                     public ::testing::WithParamInterface<std::tuple<const char*, eng::Size>> {
protected:
    // The pair holds the language first, while MenuTest takes the size first, hence the swapped
    // indices. GetParam() can already be read here because gtest sets the parameter before it
    // builds the fixture.
    MenuPictures() : MenuTest(std::get<1>(GetParam()), std::get<0>(GetParam())) {}

    // Puts the language and size into the name so that runs with different parameters do not share
    // one: "intro_clouds" in English at 640 by 1136 gives "menu_intro_clouds_en_640x1136". The
    // casts to int keep std::to_string from adding decimals.
    std::string pictureName(const std::string& what) const {
        const eng::Size screen = std::get<1>(GetParam());
        return "menu_" + what + "_" + std::get<0>(GetParam()) + "_" +
               std::to_string(static_cast<int>(screen.width)) + "x" +
               std::to_string(static_cast<int>(screen.height));
    }
    // Everything drawn under a node, on the screen.
    static eng::Rect drawnBox(eng::Node* node) { return screen_nodes::drawnBox(node, true); }
    static bool onScreen(const eng::Rect& box) {
        const eng::Size win = eng::Director::getInstance()->getWinSize();
        // A box may stick out by up to 2 units at an edge: in a window 640 wide, x from -2 to 642
        // still passes.
        constexpr float kSlack = 2;
        return box.minX() >= -kSlack && box.maxX() <= win.width + kSlack && box.minY() >= -kSlack &&
               box.maxY() <= win.height + kSlack;
    }
    static bool overlaps(const eng::Rect& a, const eng::Rect& b) {
        // The comparisons are strict, so boxes that merely touch do not overlap: one ending at x
        // 100 and one starting at x 100 count as apart.
        return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() &&
               b.minY() < a.maxY();
    }
    // Joins the entries into one text so that a failure names the assets, not just how many there
    // are.
    void expectNothingMissing() {
        std::string missing;
        for (const std::string& entry : eng::MissingAssets::entries())
            missing += entry + "; ";
        EXPECT_EQ(eng::MissingAssets::count(), 0u) << missing;
    }
    // A side: its buttons and role bar on the screen, its title clear of its cat.
    void checkSide(MMContainer* side) {
        SCOPED_TRACE(side->isTop ? "top side" : "bottom side");
        for (const char* name : {"back", "credits", "settings"})
            EXPECT_TRUE(onScreen(drawnBox(findNamed(side, name)))) << name;
        // Stops at the first null, so the number of roles is not fixed here; a side without role
        // buttons passes this loop unchecked.
        for (int i = 0; side->getRoleButton(i); ++i)
            EXPECT_TRUE(onScreen(screenBox(side->getRoleButton(i)))) << "role " << i;
        eng::Label* title = side->getTitleLabel();
        if (!title->getString().empty()) {
            EXPECT_TRUE(onScreen(screenBox(title)));
            EXPECT_FALSE(overlaps(screenBox(title), drawnBox(side->getPlayer())))
                << "the title runs into the cat";
        }
    }
};

}  // namespace

TEST_P(MenuPictures, TheIntroSettlesWithItsButtonsOnTheScreen) {
    if (!canDraw()) GTEST_SKIP() << "no off-screen GL context";
    IntroScene* story = openIntro();
    stepSeconds(8.5);
    screenshot(pictureName("intro_clouds"));
    // Together with the wait above this makes 17.5 seconds, by which time the story must have
    // settled by itself, before any tap.
    stepSeconds(9);
    ASSERT_TRUE(story->isSettled());
    stepSeconds(2);
    screenshot(pictureName("intro_settled"));
    tap({100, 100});
    step();
    ASSERT_NE(story->getStartMenu(), nullptr);
    stepSeconds(0.5);
    for (eng::Node* button : story->getStartMenu()->getChildren())
        EXPECT_TRUE(onScreen(drawnBox(button))) << button->getName();
    screenshot(pictureName("intro_buttons"));
    expectNothingMissing();
}

TEST_P(MenuPictures, TheTwoPlayerMenuKeepsEverySideOnTheScreen) {
    if (!canDraw()) GTEST_SKIP() << "no off-screen GL context";
    struct Case {
        const char* name;
        int centred;
    };
    for (const Case& c : {Case{"first_run", 0}, Case{"hockey", kHockey}, Case{"mole_locked", kMole},
                          Case{"random", CenterMenu::kRandomMacro}}) {
        SCOPED_TRACE(c.name);
        // Stored before openMenu, which builds a new menu scene for each case, so that the
        // carousel opens on this game.
        settings().setInt(CenterMenu::kSavedPageKey, c.centred);
        openMenu(false);
        screenshot(pictureName(std::string("two_players_") + c.name));
        checkSide(menu()->getBottomContainer());
        checkSide(menu()->getTopContainer());
        EXPECT_TRUE(onScreen(drawnBox(menu()->getCarousel()->getCentre())));
        for (eng::Node* arrow : menu()->getCarousel()->getArrowMenu()->getChildren())
            EXPECT_TRUE(onScreen(drawnBox(arrow)));
    }
    expectNothingMissing();
}

TEST_P(MenuPictures, TheChallengePagesFitOnTheScreen) {
    if (!canDraw()) GTEST_SKIP() << "no off-screen GL context";
    openMenu(true);
    checkSide(menu()->getBottomContainer());
    AITabs* tabs = menu()->getTabs();
    for (int page = 0; page < AITabs::kLevels; ++page) {
        SCOPED_TRACE(page);
        tabs->gotoTab(page);
        step();
        screenshot(pictureName("single_level" + std::to_string(page)));
        EXPECT_TRUE(onScreen(drawnBox(tabs->getPages()[static_cast<size_t>(page)])));
        // An arrow that is hidden on this page is not measured, as the player would not see it.
        for (MenuItemSpritePro* arrow : {tabs->getNextArrow(), tabs->getPreviousArrow()})
            if (arrow->isVisible()) {
                EXPECT_TRUE(onScreen(drawnBox(arrow)));
            }
        EXPECT_FALSE(overlaps(drawnBox(tabs->getPages()[static_cast<size_t>(page)]),
                              drawnBox(menu()->getBottomContainer()->getButtonHolder())))
            << "the page runs into the side's buttons";
    }
    expectNothingMissing();
}

// Two languages times three sizes give six runs of each test. The last argument names them, as in
// "en_640x1136"; gtest wants these suffixes unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Screens, MenuPictures,
    ::testing::Combine(::testing::Values("en", "zh"),
                       ::testing::Values(eng::Size{640, 1136}, eng::Size{1080, 2340},
                                         eng::Size{768, 1024})),
    [](const ::testing::TestParamInfo<std::tuple<const char*, eng::Size>>& shown) {
        const eng::Size size = std::get<1>(shown.param);
        return std::string(std::get<0>(shown.param)) + "_" +
               std::to_string(static_cast<int>(size.width)) + "x" +
               std::to_string(static_cast<int>(size.height));
    });
