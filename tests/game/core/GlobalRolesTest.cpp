/*
 * Checks how Global turns a role choice into a skin, draws figures in it, swaps a figure for its
 * losing pose and keeps a depot of idle figures for each side. The chosen role and the computer
 * level give a player index, which names the skin folder used while a figure loads. Depot figures
 * are compared by pointer, since the question is mostly whether the same object was kept, replaced
 * or handed out again. Figures that have to animate are put on the scene first, and those a step
 * may release are held by a RefPtr.
 */
#include <set>

#include "engine/actions/Actions.h"
#include "engine/anim/AnimationLoader.h"
#include "game/core/GlobalFixture.h"

using globaltest::bodyFrame;
using globaltest::torsoFrameOf;

TEST_F(GlobalTest, PlayerIndexFollowsTheChosenRoleClampedAndTheComputerLevel) {
    struct Case {
        int bottomChoice, topChoice, aiLevel;
        int bottomIndex, topIndex;
    };
    // The bottom side gets twice the choice plus 1 and the top side twice the choice plus 2, so
    // choices 2 and 3 give 5 and 8. From level 0 up, the top index is 100 plus the level and its
    // choice no longer matters. The choices 7 and -3 are first clamped to 4 and 0, which gives 9
    // and 2.
    const Case cases[] = {
        {0, 0, -1, 1, 2},  {2, 3, -1, 5, 8},
        {4, 4, -1, 9, 10}, {7, -3, -1, 9, 2},  // out of range: clamped to 0..4
        {1, 1, 0, 3, 100}, {1, 1, 2, 3, 102},
    };
    for (const Case& c : cases) {
        setRoleChoice(false, c.bottomChoice);
        setRoleChoice(true, c.topChoice);
        global->aiLevel = c.aiLevel;
        EXPECT_EQ(global->getPlayerIndex(false), c.bottomIndex) << c.bottomChoice;
        EXPECT_EQ(global->getPlayerIndex(true), c.topIndex) << c.topChoice << " " << c.aiLevel;
    }
}

TEST_F(GlobalTest, FiguresAreDrawnInTheirSkinFolder) {
    setRoleChoice(false, 1);  // 3p
    setRoleChoice(true, 4);   // 10p
    CSNode* bottom = global->genPlayer(false, "idle", "idle-random", true);
    CSNode* top = global->genPlayer(true, "idle", "idle-random", true);
    // Each skin's frame was added as an object of its own, so equal pointers mean the right folder
    // was used.
    EXPECT_EQ(torsoFrameOf(bottom),
              eng::SpriteFrameCache::getInstance().getSpriteFrameByName(bodyFrame(3)));
    EXPECT_EQ(torsoFrameOf(top),
              eng::SpriteFrameCache::getInstance().getSpriteFrameByName(bodyFrame(10)));
    EXPECT_EQ(bottom->roleSide, 0);
    EXPECT_EQ(bottom->playerIndex, 3);
    EXPECT_EQ(bottom->roleChoice, 1);
    EXPECT_EQ(top->roleSide, 1);
    EXPECT_EQ(top->playerIndex, 10);
    EXPECT_EQ(top->roleChoice, 4);
    EXPECT_EQ(bottom->getFileName(), "roles/anim_idle.csb");

    // The top choice is still 4, but the computer level now decides: 100 + 1 gives skin 101.
    global->aiLevel = 1;
    CSNode* computer = global->genPlayer(true, "idle", "idle-random", true);
    EXPECT_EQ(torsoFrameOf(computer),
              eng::SpriteFrameCache::getInstance().getSpriteFrameByName(bodyFrame(101)));
}

TEST_F(GlobalTest, TheSkinFolderAppliesOnlyWhileAFigureLoads) {
    global->genPlayer(false, "idle", "idle-random", true);
    // The override belongs to the loader and not to one figure. If it stayed set, the frame names
    // in the next file loaded would be looked up in the skin folder as well.
    EXPECT_EQ(eng::AnimationLoader::getFrameFolderOverride(), "");
    // Any other file keeps its own frame names afterwards.
    addFrame("ingame/star.png");
    writeAnimation("ingame/star.csb",
                   "animation shine 0 10\nnode root\n  sprite star\n    frame ingame/star.png\n");
    test::LogCapture log;
    CSNode* star = CSNode::create("ingame/star.csb", "shine", true);
    auto* sprite = dynamic_cast<eng::Sprite*>(star->getRootNode()->getChildByName("star"));
    ASSERT_NE(sprite, nullptr);
    EXPECT_NE(sprite->getSpriteFrame(), nullptr);
    EXPECT_FALSE(log.contains("missing"));
}

TEST_F(GlobalTest, CloakAndHairHangWhereTheSkinHasThem) {
    // These are the only cloak and hair frames in the cache, so 3p can only get a cloak and 5p
    // only hair.
    addFrame("3p/cloak.png");
    addFrame("5p/hair.png");
    setRoleChoice(false, 1);  // 3p: a cloak, no hair
    CSNode* caped = global->genPlayer(false, "idle", "idle-random", true);
    eng::Node* cloakPlace = test::findNode(caped->getRootNode(), {200, 201});
    eng::Node* hairPlace = test::findNode(caped->getRootNode(), {200, 202});
    ASSERT_EQ(cloakPlace->getChildrenCount(), 1u);
    EXPECT_EQ(hairPlace->getChildrenCount(), 0u);
    eng::Node* cloak = cloakPlace->getChildren().front();
    // The anchor is the middle of the top edge, so the cloak stays fixed where it hangs while its
    // scale changes.
    EXPECT_EQ(cloak->getAnchorPoint(), (eng::Vec2{0.5f, 1.0f}));
    // Actions run only on a node that is part of a running scene, so the figure has to be added
    // before the cloak can move.
    scene()->addChild(caped);
    stepSeconds(0.5);
    // One swing takes a second: down to 0.9 after half of it and back to 1.0 at the end.
    EXPECT_NEAR(cloak->getScale(), 0.9f, 0.01f) << "it billows";
    stepSeconds(0.5);
    EXPECT_NEAR(cloak->getScale(), 1.0f, 0.01f);

    setRoleChoice(false, 2);  // 5p: hair only
    CSNode* haired = global->genPlayer(false, "idle", "idle-random", true);
    EXPECT_EQ(test::findNode(haired->getRootNode(), {200, 201})->getChildrenCount(), 0u);
    EXPECT_EQ(test::findNode(haired->getRootNode(), {200, 202})->getChildrenCount(), 1u);

    // A file without the places gets nothing and does not fail.
    CSNode* lost = global->genPlayer(false, "lost", "", false);
    EXPECT_NE(lost, nullptr);
}

TEST_F(GlobalTest, LosingPoseTakesTheOldFiguresPlace) {
    EXPECT_EQ(global->changePlayer_lost(nullptr), nullptr);
    CSNode* loose = global->genPlayer(true, "idle", "idle-random", true);
    EXPECT_EQ(global->changePlayer_lost(loose), nullptr) << "no parent, nothing happens";

    eng::Node* holder = eng::Node::create();
    scene()->addChild(holder);
    // The z order, tag, scale, rotation, flip and position are all moved off their defaults, so a
    // value that was not carried over to the new figure shows up in the checks below.
    holder->addChild(loose, 5, 77);
    loose->setScale(2);
    loose->setRotation(180);
    loose->setFlippedX(true);
    loose->setPosition(300, 400);
    // The change takes the old figure off its parent, which could free it. This reference keeps it
    // alive for the check that it has no parent.
    eng::RefPtr<CSNode> old(loose);

    CSNode* lost = global->changePlayer_lost(loose);
    ASSERT_NE(lost, nullptr);
    EXPECT_EQ(old->getParent(), nullptr);
    EXPECT_EQ(lost->getParent(), holder);
    EXPECT_EQ(lost->getFileName(), "roles/anim_lost.csb");
    EXPECT_EQ(lost->roleSide, 1);
    EXPECT_EQ(lost->getTag(), 77);
    EXPECT_EQ(lost->getLocalZOrder(), 5);
    EXPECT_EQ(lost->getScale(), 2);
    EXPECT_EQ(lost->getRotation(), 180);
    EXPECT_TRUE(lost->isFlippedX());
    EXPECT_EQ(lost->getPosition(), (eng::Vec2{300, 400}));
    EXPECT_EQ(lost->getLastFrame(), lost->getTimeline()->getDuration()) << "the whole file once";
    EXPECT_FALSE(lost->getTimeline()->isLooping());
}

TEST_F(GlobalTest, DepotsAreRebuiltOnlyForTheSideWhoseSkinChanged) {
    global->refreshRoleDepot();
    // These are references to Global's own lists, so after each later refresh they show the new
    // contents without being fetched again.
    const auto& bottom = global->getRoleDepot(false);
    const auto& top = global->getRoleDepot(true);
    ASSERT_EQ(bottom.size(), 6u);
    ASSERT_EQ(top.size(), 6u);
    for (const auto& figure : bottom) {
        EXPECT_TRUE(figure->inDepot);
        EXPECT_EQ(figure->playerIndex, 1);
        EXPECT_EQ(figure->getRandomNames().size(), 2u) << "idle figures play the random idles";
    }
    // The pointers are copied because the lists themselves may change. Equal pointers later mean
    // that the figures were kept and not built anew.
    const std::vector<CSNode*> topBefore(top.begin(), top.end());
    const std::vector<CSNode*> bottomBefore(bottom.begin(), bottom.end());

    global->refreshRoleDepot();
    EXPECT_EQ(std::vector<CSNode*>(bottom.begin(), bottom.end()), bottomBefore) << "all match";

    // Choice 3 on the bottom side gives index 2 * 3 + 1 = 7. The top side's index is unchanged, so
    // its six figures must be the same objects as before.
    setRoleChoice(false, 3);  // the bottom player picked another cat
    global->refreshRoleDepot();
    ASSERT_EQ(bottom.size(), 6u);
    for (const auto& figure : bottom)
        EXPECT_EQ(figure->playerIndex, 7);
    EXPECT_EQ(std::vector<CSNode*>(top.begin(), top.end()), topBefore);

    global->aiLevel = 2;  // a match against the computer
    global->refreshRoleDepot();
    for (const auto& figure : top)
        EXPECT_EQ(figure->playerIndex, 102);
}

TEST_F(GlobalTest, RebuildingTheDepotStopsTheOldFiguresButNotOneOnScreen) {
    global->refreshRoleDepot();
    // Both figures are held here, since the rebuild lets go of the depot's references and they
    // could otherwise be freed before the checks.
    eng::RefPtr<CSNode> shown(global->getARole(false));
    scene()->addChild(shown);
    eng::RefPtr<CSNode> spare(global->getRoleDepot(false).back().get());
    setRoleChoice(false, 1);
    global->refreshRoleDepot();
    EXPECT_FALSE(spare->inDepot);
    EXPECT_EQ(spare->getNumberOfRunningActions(), 0u) << "cleaned up";
    // The frame index is compared before and after two steps: a figure whose timeline had been
    // stopped would stay on the same frame.
    const int frame = shown->getCurFrameIndex();
    step(2);
    EXPECT_NE(shown->getCurFrameIndex(), frame) << "the one on screen plays on";
    // This figure no longer belongs to the depot, so leaving the scene ends its timeline too. A
    // depot figure keeps its timeline when it is taken off, ready for its next use.
    shown->removeFromParent();
    EXPECT_EQ(shown->getNumberOfRunningActions(), 0u) << "and is cleaned up when it leaves";
}

TEST_F(GlobalTest, DepotGrowsWhenEveryFigureIsInUseAndGivesBackResetFigures) {
    global->refreshRoleDepot();
    std::set<CSNode*> taken;
    // Seven figures are asked of a depot of six. Each goes on the scene straight away so that it
    // counts as in use; without a parent it could be handed out a second time.
    for (int i = 0; i < 7; ++i) {
        CSNode* figure = global->getARole(false);
        ASSERT_EQ(figure->getParent(), nullptr);
        scene()->addChild(figure);
        taken.insert(figure);
    }
    EXPECT_EQ(taken.size(), 7u);
    EXPECT_EQ(global->getRoleDepot(false).size(), 7u) << "the seventh stays in the depot";

    // One goes back and comes out again with nothing left of its last use.
    CSNode* used = *taken.begin();
    used->setScale(3);
    used->setOpacity(10);
    used->setPosition(50, 60);
    used->setLocalZOrder(9);
    used->setFlippedX(true);
    used->getDecorHolder()->addChild(eng::Node::create());
    // A jump that runs for ever would not end by itself, so it has to be removed by its tag before
    // the figure is used again.
    eng::Action* jump = eng::RepeatForever::create(eng::JumpBy::create(1, {0, 0}, 50, 1));
    jump->setTag(Global::kIdleJumpActionTag);
    used->runAction(jump);
    used->removeFromParent();
    EXPECT_TRUE(used->inDepot);

    CSNode* again = global->getARole(false);
    // The other six are still on the scene, so the figure just returned is the only free one.
    EXPECT_EQ(again, used);
    EXPECT_EQ(again->getScale(), 1);
    EXPECT_EQ(again->getOpacity(), 255);
    EXPECT_EQ(again->getPosition(), (eng::Vec2{0, 0}));
    EXPECT_EQ(again->getLocalZOrder(), 0);
    EXPECT_FALSE(again->isFlippedX());
    EXPECT_EQ(again->getDecorHolder()->getChildrenCount(), 0u);
    EXPECT_EQ(again->getActionByTag(Global::kIdleJumpActionTag), nullptr);
    // Exactly one action may be left. A count of 0 would mean that the reset had stopped the
    // timeline as well, and the figure would stand still.
    EXPECT_EQ(again->getNumberOfRunningActions(), 1u) << "its timeline is still there";

    scene()->addChild(again);
    const int frame = again->getCurFrameIndex();
    step(3);
    EXPECT_NE(again->getCurFrameIndex(), frame) << "and it plays on";
}
