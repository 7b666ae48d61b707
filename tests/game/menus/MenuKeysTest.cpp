// The menus by keys alone, through the real screens: a player at the keyboard (or holding a
// controller, which speaks the same keys) gets from the intro to a game's start screen, into
// and out of windows, and through the challenge pages, seeing where the focus is on the way.
#include "engine/menu/MenuFocus.h"
#include "game/menus/MenuFixture.h"

namespace {

namespace key = eng::KeyCode;

class MenuKeysTest : public MenuTest {
protected:
    void hit(int code) {
        eng::EventDispatcher& input = director().getEventDispatcher();
        input.keyPressed(code);
        input.keyReleased(code);
        step();
    }
    // The focus that takes keys now (a window's over its screen's), or null.
    static eng::MenuFocus* activeFocus() {
        eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
        if (!scene) return nullptr;
        eng::MenuFocus* found = nullptr;
        std::function<void(eng::Node*)> look = [&](eng::Node* node) {
            if (auto* focus = dynamic_cast<eng::MenuFocus*>(node); focus && focus->isActive())
                found = focus;
            for (eng::Node* child : node->getChildren())
                look(child);
        };
        look(scene);
        return found;
    }
    static std::string focusedName() {
        eng::MenuFocus* focus = activeFocus();
        eng::Node* on = focus ? focus->getFocused() : nullptr;
        return on ? on->getName() : "none";
    }
    // Presses the keys in turn; the name the focus is on after each.
    std::vector<std::string> steer(std::initializer_list<int> codes) {
        std::vector<std::string> path;
        for (int code : codes) {
            hit(code);
            path.push_back(focusedName());
        }
        return path;
    }
    void shoot(const std::string& name) {
        if (canDraw()) screenshot("keys_" + name);
    }
};

TEST_F(MenuKeysTest, KeysAloneLeadFromTheIntroThroughTheMenuToAGamesStartScreen) {
    openIntro();
    ASSERT_TRUE(stepSecondsUntil([] { return intro()->getCanStart(); }, 20));
    hit(key::kEnter);  // the tap that brings the buttons
    ASSERT_NE(intro()->getStartMenu(), nullptr);
    ASSERT_NE(activeFocus(), nullptr);
    EXPECT_TRUE(activeFocus()->isShown()) << "keys are in use: the focus shows with the buttons";
    EXPECT_EQ(focusedName(), "single");
    stepSeconds(0.5);
    shoot("intro");
    hit(key::kDown);
    EXPECT_EQ(focusedName(), "multi");
    hit(key::kEnter);
    ASSERT_TRUE(stepSecondsUntil([] { return menu() && menu()->getStage() > 40; }, 3));
    EXPECT_FALSE(global().singleMode);
    stepSeconds(1.5);

    // The carousel's game is where keys start; left and right still turn it.
    eng::MenuFocus* focus = activeFocus();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->getFocused(), menu()->getCarousel()) << focusedName();
    shoot("main_menu_two_players");
    for (int i = 0; i < 14 && menu()->getCarousel()->getCentre()->getTag() != kHockey; ++i) {
        hit(key::kRight);
        settleCarousel();
    }
    ASSERT_EQ(menu()->getCarousel()->getCentre()->getTag(), kHockey);
    EXPECT_EQ(focus->getFocused(), menu()->getCarousel()) << "turning keeps the focus on it";
    hit(key::kEnter);
    EXPECT_TRUE(stepSecondsUntil([] { return onStartScreen(); }, 2));
    EXPECT_EQ(global().curGameMacro, kHockey);
}

TEST_F(MenuKeysTest, TheMouseWheelTurnsTheCarouselWhereverTheFocusIs) {
    openMenu(false);
    hit(key::kDown);  // shows the focus on the carousel
    ASSERT_EQ(steer({key::kDown, key::kRight}), (std::vector<std::string>{"role0", "role2"}));
    const int before = menu()->getCarousel()->getCentre()->getTag();
    hit(key::kPageRight);
    settleCarousel();
    EXPECT_NE(menu()->getCarousel()->getCentre()->getTag(), before) << "a notch turned a page";
    EXPECT_EQ(focusedName(), "role2") << "and moved no focus";
    hit(key::kPageLeft);
    settleCarousel();
    EXPECT_EQ(menu()->getCarousel()->getCentre()->getTag(), before);
}

TEST_F(MenuKeysTest, AWindowTakesTheFocusAndTheMenuGetsItBackWhenItCloses) {
    openMenu(false);
    hit(key::kDown);  // shows the focus on the carousel
    // Down to the chosen cat, right to the next, up to the buttons above it.
    ASSERT_EQ(steer({key::kDown, key::kRight, key::kUp}),
              (std::vector<std::string>{"role0", "role2", "settings"}));
    MMContainer* bottom = menu()->getBottomContainer();
    eng::MenuFocus* menuFocus = activeFocus();
    EXPECT_EQ(menuFocus->getFocused(), findNamed(bottom, "settings"));

    hit(key::kEnter);
    stepSeconds(0.3);
    IngameLayer* settingsWindow = topDialog();
    ASSERT_NE(settingsWindow, nullptr);
    ASSERT_EQ(settingsWindow->getKind(), IngameLayer::kSettings);
    EXPECT_FALSE(menuFocus->isShown());
    EXPECT_EQ(focusedName(), "sfx");
    shoot("settings_window");
    const bool muted = settings().getBool("UD_SFX", false);
    hit(key::kEnter);
    EXPECT_EQ(settings().getBool("UD_SFX", false), !muted) << "the switch flipped";
    hit(key::kDown);  // towards the privacy link, and no key reaches the menu below
    EXPECT_EQ(menuFocus->getFocused(), findNamed(bottom, "settings"));

    hit(key::kBack);
    step(2);
    EXPECT_EQ(topDialog(), nullptr);
    EXPECT_TRUE(menuFocus->isShown());
    EXPECT_EQ(menuFocus->getFocused(), findNamed(bottom, "settings"));
}

TEST_F(MenuKeysTest, WindowsOpenedFromWindowsHandTheFocusBackOneByOne) {
    settings().setInt(CenterMenu::kSavedPageKey, kMole);  // locked on a fresh installation
    openMenu(false);
    hit(key::kEnter);  // shows the focus on the carousel's mole
    hit(key::kEnter);
    stepSeconds(0.3);
    IngameLayer* unlock = topDialog();
    ASSERT_NE(unlock, nullptr);
    ASSERT_EQ(unlock->getKind(), IngameLayer::kUnlockGame);
    EXPECT_EQ(focusedName(), "unlock");
    shoot("unlock_window");
    hit(key::kEnter);  // 300 credits are not enough
    stepSeconds(0.3);
    ASSERT_EQ(topDialog()->getKind(), IngameLayer::kNotEnoughCredits);
    EXPECT_EQ(focusedName(), "mm_btn_yes.png");
    hit(key::kEnter);  // to the free credits, and this question closes
    stepSeconds(0.3);
    ASSERT_EQ(topDialog()->getKind(), IngameLayer::kFreeCredits);
    hit(key::kBack);
    step(2);
    ASSERT_EQ(topDialog(), unlock);
    EXPECT_EQ(focusedName(), "unlock") << "the unlock window has its focus back";
    hit(key::kRight);
    EXPECT_EQ(focusedName(), "freecredits");
    hit(key::kBack);
    step(2);
    EXPECT_EQ(topDialog(), nullptr);
    EXPECT_EQ(activeFocus()->getFocused(), menu()->getCarousel());
    EXPECT_TRUE(activeFocus()->isShown());
}

TEST_F(MenuKeysTest, TheTopPlayerSteersTheTopSideInTheirOwnFrame) {
    openMenu(false);
    hit(key::kW);  // the top player's first key shows the focus
    ASSERT_TRUE(activeFocus()->isShown());
    // From the carousel, the top player's "down" is towards their own edge, the top side, and
    // their right is the screen's left.
    ASSERT_EQ(steer({key::kS, key::kD, key::kW}),
              (std::vector<std::string>{"role0", "role2", "settings"}));
    MMContainer* top = menu()->getTopContainer();
    EXPECT_EQ(activeFocus()->getFocused(), findNamed(top, "settings"));
    // Their left, as they read the turned side, is the credits button.
    hit(key::kA);
    EXPECT_EQ(activeFocus()->getFocused(), findNamed(top, "credits"));
    hit(key::kSpace);
    stepSeconds(0.3);
    ASSERT_NE(topDialog(), nullptr);
    EXPECT_EQ(topDialog()->getKind(), IngameLayer::kFreeCredits);
    EXPECT_TRUE(topDialog()->getSide()) << "the window faces the player who pressed";
    shoot("free_credits_top");
}

TEST_F(MenuKeysTest, ChallengeKeysMoveInTheGridAndTurnThePageAtItsEdge) {
    openMenu(true);
    AITabs* tabs = menu()->getTabs();
    hit(key::kDown);
    ASSERT_EQ(activeFocus()->getFocused(), tabs->getGameButton(0, 0));
    shoot("challenges");
    hit(key::kRight);
    hit(key::kRight);
    EXPECT_EQ(activeFocus()->getFocused(), tabs->getGameButton(0, 2));
    EXPECT_EQ(tabs->getCurrentPage(), 0) << "inside the grid the keys move, not page";
    hit(key::kRight);  // nothing further right: the page turns
    EXPECT_EQ(tabs->getCurrentPage(), 1);
    EXPECT_EQ(activeFocus()->getFocused(), tabs->getGameButton(1, 2))
        << "the focus stays where it was, on the new page";
    hit(key::kEnter);  // level 1 is closed on a fresh installation
    stepSeconds(0.3);
    ASSERT_NE(topDialog(), nullptr);
    EXPECT_EQ(topDialog()->getKind(), IngameLayer::kCannotChallenge);
    EXPECT_EQ(focusedName(), "mm_btn_ok.png");
    hit(key::kEnter);
    step(2);
    EXPECT_EQ(topDialog(), nullptr);
}

TEST_F(MenuKeysTest, ATouchHidesTheFocusAndTheNextKeyBringsItBack) {
    openMenu(false);
    hit(key::kDown);
    ASSERT_TRUE(activeFocus()->isShown());
    tap({20, eng::Director::getInstance()->getWinSize().height / 2});
    step();
    EXPECT_FALSE(activeFocus()->isShown());
    hit(key::kEnter);  // shows it again, and presses nothing
    EXPECT_TRUE(activeFocus()->isShown());
    EXPECT_FALSE(onStartScreen());
    EXPECT_EQ(topDialog(), nullptr);
}

}  // namespace
