// The match framework's shared effects: the explosions, moving a node between parents in
// place, the lost-pose fling of a life knocked off and the crash of a rider.
#include <gtest/gtest.h>

#include <cmath>

#include "Controls/CSNode.h"
#include "engine/actions/Actions.h"
#include "game/support/MatchFixture.h"
#include "games/stick/StickGame.h"
#include "match/Explosion.h"
#include "match/LostFling.h"

namespace {

class SharedEffects : public MatchTest {
protected:
    // Any game's scene gives the loaded sheets and role depots these need.
    BaseGame* scene() {
        // The layer returned belongs to the running match and can be null if no game opened, so
        // each test asserts it before use.
        startMatch(StickGame::kMacro);
        return game();
    }
};

TEST_F(SharedEffects, AnExplosionPlaysOnceAndGoesUnlessTheCallerKeepsIt) {
    BaseGame* layer = scene();
    ASSERT_NE(layer, nullptr);
    struct Case {
        ExplosionSize size;
        bool removeAtEnd;
    };
    for (const Case& c : {Case{ExplosionSize::Small, true}, Case{ExplosionSize::Big, true},
                          Case{ExplosionSize::Big, false}}) {
        SCOPED_TRACE(testing::Message() << explosionFile(c.size) << " " << c.removeAtEnd);
        // The reference keeps an explosion that has removed itself alive, so that its parent can
        // be read after the animation.
        const eng::RefPtr<CSNode> bang(addExplosion(
            layer, {300, 400}, {.size = c.size, .removeAtEnd = c.removeAtEnd, .zOrder = 7}));
        ASSERT_NE(bang.get(), nullptr);
        EXPECT_EQ(bang->getFileName(), explosionFile(c.size));
        EXPECT_EQ(bang->getParent(), layer);
        EXPECT_EQ(bang->getLocalZOrder(), 7);
        EXPECT_FLOAT_EQ(bang->getPositionX(), 300);
        // Longer than both animations, so an explosion still on the layer is there because it was
        // asked to stay.
        stepSeconds(1.5);
        EXPECT_EQ(bang->getParent() != nullptr, !c.removeAtEnd);
        bang->removeFromParent();
    }
    // Without a parent nothing is made and null comes back, so a caller that uses the result has
    // to check it.
    EXPECT_EQ(addExplosion(nullptr, {0, 0}), nullptr);
    EXPECT_EQ(eng::MissingAssets::count(), 0u);
}

TEST_F(SharedEffects, MovingKeepingPlaceKeepsTheWindowPointAndTheSizeOnScreen) {
    BaseGame* layer = scene();
    ASSERT_NE(layer, nullptr);
    // In the layer's frame the node starts at 100 + 2 x 10 = 120 and 200 + 2 x 20 = 240. To stay
    // there under the new parent it must move to (120 + 50) / 0.5 = 340 and (240 - 30) / 0.5 =
    // 420, with a scale of 2 / 0.5 = 4.
    eng::Node* from = eng::Node::create();
    from->setPosition(100, 200);
    from->setScale(2);
    eng::Node* to = eng::Node::create();
    to->setPosition(-50, 30);
    to->setScale(0.5f);
    layer->addChild(from);
    layer->addChild(to);
    eng::Node* node = eng::Node::create();
    node->setPosition(10, 20);
    node->setTag(42);
    from->addChild(node);
    // A running action is there to show that the move does not clean the node up, as an ordinary
    // removal from a parent would.
    node->runAction(eng::MoveBy::create(1, {100, 0}));
    const eng::Vec2 before = from->convertToWorldSpace(node->getPosition());
    moveKeepingPlace(node, to, 3);
    EXPECT_EQ(node->getParent(), to);
    EXPECT_EQ(node->getTag(), 42);
    EXPECT_EQ(node->getLocalZOrder(), 3);
    const eng::Vec2 after = to->convertToWorldSpace(node->getPosition());
    EXPECT_NEAR(after.x, before.x, 0.01);
    EXPECT_NEAR(after.y, before.y, 0.01);
    EXPECT_NEAR(node->getScaleX(), 4, 1e-4) << "twice as large in a parent half as large";
    EXPECT_GT(node->getNumberOfRunningActions(), 0u) << "its actions go on";
    // A missing node or a missing target makes the call do nothing: the node stays where the first
    // move put it.
    moveKeepingPlace(nullptr, to);
    moveKeepingPlace(node, nullptr);
    EXPECT_EQ(node->getParent(), to);
}

TEST_F(SharedEffects, AKnockedOffCatTurnsLostFliesFromItsPlaceAndIsGone) {
    BaseGame* layer = scene();
    ASSERT_NE(layer, nullptr);
    eng::Node* seat = eng::Node::create();
    seat->setPosition(400, 600);
    layer->addChild(seat);
    CSNode* cat = global().getARole(false);
    ASSERT_NE(cat, nullptr);
    cat->setPosition(20, 0);
    cat->setScale(0.4f);
    seat->addChild(cat);
    eng::Node* fly = eng::Node::create();
    layer->addChild(fly);
    int landed = 0;
    // Taken before the cat is knocked off, since afterwards it has no parent to measure from.
    const eng::Vec2 seen = seat->convertToWorldSpace(cat->getPosition());
    const eng::RefPtr<CSNode> lost(
        knockOffLost(cat, fly, {.by = {360, -800}, .onLanded = [&landed] { ++landed; }}));
    ASSERT_NE(lost.get(), nullptr);
    EXPECT_NE(lost->getFileName().find("anim_lost"), std::string::npos);
    EXPECT_EQ(lost->getParent(), fly);
    EXPECT_EQ(cat->getParent(), nullptr) << "back in its depot";
    const eng::Vec2 start = fly->convertToWorldSpace(lost->getPosition());
    EXPECT_NEAR(start.x, seen.x, 0.5);
    EXPECT_NEAR(start.y, seen.y, 0.5);
    // The seat and the new parent are both unscaled, so the lost cat has simply the old one's 0.4.
    EXPECT_NEAR(lost->getScaleX(), 0.4f, 1e-4);
    // The landing falls between 1.1 s and 1.3 s. The callback runs once, and the node is gone from
    // its parent by then.
    stepSeconds(1.1);
    EXPECT_EQ(landed, 0);
    stepSeconds(0.2);
    EXPECT_EQ(landed, 1);
    EXPECT_EQ(lost->getParent(), nullptr);

    // With no cat there is no flight, so the callback must not run either; the count is still 1
    // after more than a flight's time.
    EXPECT_EQ(knockOffLost(nullptr, fly, {.onLanded = [&landed] { ++landed; }}), nullptr);
    stepSeconds(1.5);
    EXPECT_EQ(landed, 1);
}

TEST_F(SharedEffects, ACrashFlingsTheVehicleWithTheCatTurnedLostAndKeepsItWhenAsked) {
    BaseGame* layer = scene();
    ASSERT_NE(layer, nullptr);
    for (const bool removeAtEnd : {true, false}) {
        SCOPED_TRACE(removeAtEnd);
        // The board is held because the call may take it off the layer at the end, and its
        // position is still read after that.
        const eng::RefPtr<eng::Node> board(eng::Node::create());
        board->setPosition(400, 600);
        layer->addChild(board.get());
        CSNode* cat = global().getARole(false);
        ASSERT_NE(cat, nullptr);
        board->addChild(cat);
        int landed = 0;
        CSNode* lost = crashOff(
            board.get(), cat,
            {.by = {-600, -800}, .onLanded = [&landed] { ++landed; }, .removeAtEnd = removeAtEnd});
        ASSERT_NE(lost, nullptr);
        EXPECT_NE(lost->getFileName().find("anim_lost"), std::string::npos);
        EXPECT_EQ(lost->getParent(), board.get()) << "it rides the vehicle down";
        stepSeconds(1.1);
        EXPECT_EQ(landed, 0);
        stepSeconds(0.2);
        EXPECT_EQ(landed, 1);
        EXPECT_EQ(board->getParent(), removeAtEnd ? nullptr : layer);
        // The fling moves the board by the given offset from where it stood: 400 - 600 = -200 and
        // 600 - 800 = -200. That holds whether it was removed or kept.
        EXPECT_NEAR(board->getPositionX(), -200, 0.5);
        EXPECT_NEAR(board->getPositionY(), -200, 0.5);
        board->removeFromParent();
    }
    EXPECT_EQ(crashOff(nullptr, nullptr, {}), nullptr);
}

}  // namespace
