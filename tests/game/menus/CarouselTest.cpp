// The two-player game carousel: paging by arrows, keys and swipes, the ring's wrap-around and
// layout, tap versus drag on the centre item, the random entry and games still to come.
#include <set>

#include "game/menus/MenuFixture.h"
#include "games/GameList.h"

namespace {

class CarouselTest : public MenuTest {
protected:
    // Writes the saved page before the menu opens, because the menu picks its centre item from it.
    // Each call thus starts from a known place, whatever an earlier case left in the settings.
    CenterMenu* openCarousel(int centred = 0) {
        settings().setInt(CenterMenu::kSavedPageKey, centred);
        openMenu(false);
        return menu()->getCarousel();
    }
    CenterMenu* carousel() const { return menu() ? menu()->getCarousel() : nullptr; }
    // Reads the ring number, 0 to 13, from the centre item's tag. It needs an open menu, as
    // carousel() is null without one.
    int centre() const { return carousel()->getCentre()->getTag(); }
    eng::Vec2 centreOnScreen() const { return centreOf(carousel()->getCentre()); }
};

}  // namespace

TEST_F(CarouselTest, TheRingStartsAtGameZeroWithRandomOnItsLeftAndWrapsBothWays) {
    CenterMenu* ring = openCarousel();
    EXPECT_EQ(centre(), 0);
    // The ring has 14 entries: one in the centre and 13 around it, so the two lists can't be equal
    // and the right one gets the odd item.
    ASSERT_EQ(ring->getRightList().size(), 7u);
    ASSERT_EQ(ring->getLeftList().size(), 6u);
    EXPECT_EQ(ring->getRightList().front()->getTag(), 1);
    EXPECT_EQ(ring->getLeftList().front()->getTag(), 13);

    // Two steps back from 0 pass 13 and end on 12. The carousel settles only after both, so this
    // also relies on the queue holding two turns.
    pressNamed(ring->getArrowMenu(), "previous");  // everything moves right
    pressNamed(ring->getArrowMenu(), "previous");
    settleCarousel();
    EXPECT_EQ(centre(), 12);
    EXPECT_EQ(settings().getInt(CenterMenu::kSavedPageKey), 12);

    // Settles after each press, since the queue takes no more than two turns and four quick
    // presses could lose some.
    for (int i = 0; i < 4; ++i) {
        pressNamed(ring->getArrowMenu(), "next");
        settleCarousel();
    }
    EXPECT_EQ(centre(), 2) << "12, 13, 0, 1, 2";
    // Turning only moves items between the lists and the centre; none may get lost at the wrap.
    EXPECT_EQ(ring->getLeftList().size() + ring->getRightList().size(), 13u);

    openMenu(false);
    EXPECT_EQ(centre(), 2) << "the menu opens on the game centred last";
}

TEST_F(CarouselTest, TheItemsRecedeSmallerAndDarkerStepByStep) {
    CenterMenu* ring = openCarousel();
    const float b = ring->getBaseScale();
    EXPECT_FLOAT_EQ(ring->getCentre()->getScale(), b);
    const auto& right = ring->getRightList();
    // The first gap is two thirds of the scaled centre width plus 40, and each later gap is 0.7 of
    // the one before. With a first gap of s, the items stand at s, 1.7s and 2.19s.
    float x = 0, step = b * ring->getCentre()->getContentSize().width * 2 / 3 + 40;
    float scale = b, shade = 1;
    for (size_t j = 0; j < right.size(); ++j) {
        SCOPED_TRACE(j);
        x += step;
        step *= 0.7f;
        scale *= 0.7f;
        shade *= 0.8f;
        EXPECT_NEAR(right[j]->getPositionX(), x, 0.01);
        EXPECT_NEAR(right[j]->getScale(), scale, 1e-4);
        // The cast cuts off the fraction: the first item has 255 * 0.8 = 204, the second 163 from
        // 163.2.
        EXPECT_EQ(right[j]->getColor().r, static_cast<uint8_t>(255 * shade));
        // The left list mirrors the right one but is an item shorter. For the seventh place -x is
        // compared with itself, so the missing item doesn't count as an error.
        EXPECT_NEAR(ring->getLeftList().size() > j ? ring->getLeftList()[j]->getPositionX() : -x,
                    -x, 0.01);
    }
    // The seventh item: 255 * 0.8^7 is about 53.5, cut to 53.
    EXPECT_EQ(right.back()->getColor().r, 53);
    EXPECT_GT(ring->getCentre()->getLocalZOrder(), right.front()->getLocalZOrder());
}

TEST_F(CarouselTest, TurnsQueueTwoAtMostAndRunOneAfterAnother) {
    CenterMenu* ring = openCarousel();
    // No frame runs between the calls, so all five meet the same queue. Three are dropped, and the
    // ring ends on 2, not on 5.
    for (int i = 0; i < 5; ++i)
        ring->turnPage_left();
    EXPECT_EQ(ring->getQueuedTurns(), 2u);
    // A single frame takes one turn off the queue and already changes the centre, while the slide
    // itself goes on.
    step();
    EXPECT_EQ(centre(), 1);
    EXPECT_EQ(ring->getQueuedTurns(), 1u) << "the next waits for the slide";
    settleCarousel();
    EXPECT_EQ(centre(), 2);
}

TEST_F(CarouselTest, SwipesAndKeysTurnPages) {
    struct Case {
        const char* name;
        std::vector<float> moves;  // x offsets of the move events from the start
        int key;                   // or a key release
        int centred;
    };
    // The -500 move is over three times 160 and still turns one page, because it comes as one
    // event. In the slow drag, -170 passes the first 160 and -340 lies another 170 further on,
    // which makes two pages.
    const Case cases[] = {
        {"a long swipe to the left in one move is one page", {-500}, 0, 1},
        {"a slow drag to the left turns a page per 160 units", {-100, -170, -250, -340}, 0, 2},
        {"a swipe to the right", {200}, 0, 13},
        {"the right key", {}, eng::KeyCode::kRight, 1},
        {"the left key", {}, eng::KeyCode::kLeft, 13},
        {"a wheel notch to the right", {}, eng::KeyCode::kPageRight, 1},
        {"a wheel notch to the left", {}, eng::KeyCode::kPageLeft, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openCarousel();
        // Starts 300 units away from the item's middle, so the touch can't be taken for a tap that
        // starts the game.
        const eng::Vec2 from = centreOnScreen() + eng::Vec2{0, 300};  // beside the centre item
        // A key of 0 marks a touch case. Such a row needs at least one move, because moves.back()
        // below is undefined on an empty list.
        if (c.key) {
            keyRelease(c.key);
        } else {
            touchDown(5, from);
            for (float dx : c.moves) {
                touchMove(5, from + eng::Vec2{dx, 0});
                // Runs a frame per move, so the carousel can act on one before the next arrives.
                step();
            }
            touchUp(5, from + eng::Vec2{c.moves.back(), 0});
        }
        settleCarousel();
        EXPECT_EQ(centre(), c.centred);
        EXPECT_FALSE(onStartScreen());
    }
}

TEST_F(CarouselTest, ATapOnTheCentreStartsItsGameButADragThatLeavesItStartsNothing) {
    struct Case {
        const char* name;
        std::vector<eng::Vec2> moves;  // from the centre of the item, one event each
        bool starts;
    };
    // The end point alone doesn't decide: the third case lifts exactly where it went down, yet
    // starts nothing, because it was 200 units out on the way.
    const Case cases[] = {
        {"a plain tap", {}, true},
        {"a few units of slide inside the item", {{3, 2}, {6, 4}, {8, 5}}, true},
        {"a drag out of the item and back", {{60, 0}, {200, 0}, {0, 0}}, false},
        {"a drag that ends outside", {{5, 0}, {9, 0}, {12, 0}, {400, 0}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Hockey is open on a fresh installation, so a tap leads to the start screen and not to an
        // offer to unlock. Reopening gives each case a fresh menu after a start.
        openCarousel(kHockey);
        const eng::Vec2 at = centreOnScreen();
        touchDown(6, at);
        step();
        EXPECT_TRUE(carousel()->isPressed());
        eng::Vec2 last = at;
        for (eng::Vec2 move : c.moves) {
            last = at + move;
            touchMove(6, last);
            step();
        }
        touchUp(6, last);
        step(2);
        EXPECT_EQ(onStartScreen(), c.starts);
        if (c.starts) {
            EXPECT_EQ(global().curGameMacro, kHockey);
        }
    }
}

TEST_F(CarouselTest, TouchesInTheSidesBandsNeverReachTheCarousel) {
    CenterMenu* ring = openCarousel();
    const float h = eng::Director::getInstance()->getWinSize().height;
    // Two heights near the bottom edge and two near the top, each less than 400 units from it. The
    // drag covers 600 units to the right, far more than the 200 that turn a page elsewhere.
    for (float y : {120.0f, 399.0f, h - 399, h - 100}) {
        SCOPED_TRACE(y);
        touchDown(7, {300, y});
        touchMove(7, {900, y});
        step();
        touchUp(7, {900, y});
        EXPECT_EQ(ring->getQueuedTurns(), 0u);
    }
    // The queue may already be empty after a frame has run, so the centre is checked too: no turn
    // was carried out.
    EXPECT_EQ(centre(), 0);
}

TEST_F(CarouselTest, ALockedGameOffersItselfAndAGameToComeOnlySaysSo) {
    openCarousel(kMole);  // mole is locked on a fresh installation
    tap(centreOnScreen());
    stepSeconds(0.3);
    ASSERT_NE(topDialog(), nullptr);
    EXPECT_EQ(topDialog()->getKind(), IngameLayer::kUnlockGame);
    EXPECT_EQ(topDialog()->getValue(), kMole);
    EXPECT_FALSE(topDialog()->getSide());
    EXPECT_EQ(menu()->getBottomContainer()->getTitleLabel()->getString(),
              global().getString("Game_Name_Question"));

    // Bought: the lock fades and the title names the game.
    store().setSecureData(ValueSystem::kCredits, 1000);
    pressNamed(topDialog(), "unlock");
    // Leaves the lock time to fade, as its node stays in place and only its visibility is read.
    stepSeconds(2);
    EXPECT_FALSE(carousel()->getCentre()->getChildByTag(CenterMenu::kOverlayTag)->isVisible());
    EXPECT_EQ(menu()->getBottomContainer()->getTitleLabel()->getString(),
              global().getString("Game_Name_13"));

    // Applies only while stick is still to come; once it is built, this part is skipped and the
    // test goes on holding.
    if (CenterMenu::isComing(kStick)) {
        test::LogCapture log;
        openCarousel(kStick);
        eng::Node* lock = carousel()->getCentre()->getChildByTag(CenterMenu::kOverlayTag);
        ASSERT_NE(lock, nullptr);
        EXPECT_TRUE(lock->isVisible());
        tap(centreOnScreen());
        step(2);
        EXPECT_FALSE(onStartScreen());
        EXPECT_EQ(topDialog(), nullptr);
        EXPECT_TRUE(log.contains("stick comes in a later version"));
    }
}

TEST_F(CarouselTest, TheRandomEntryStartsABuiltGameLockedOrNot) {
    std::set<int> started;
    // One draw would prove little, so twelve are collected. Each must be a built game, and the set
    // must contain mole, which nobody has unlocked here.
    for (int i = 0; i < 12; ++i) {
        openCarousel(CenterMenu::kRandomMacro);
        tap(centreOnScreen());
        step(2);
        ASSERT_TRUE(onStartScreen());
        started.insert(global().curGameMacro);
        EXPECT_TRUE(games::byMacro(global().curGameMacro)->isBuilt());
    }
    EXPECT_TRUE(started.count(kMole)) << "the locked mole comes up too";
}
