#include <gtest/gtest.h>

#include "Controls/CSNode.h"
#include "engine/director/Director.h"
#include "engine/render/LabelAtlas.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "game/support/MatchFixture.h"
#include "game/support/PictureTest.h"
#include "games/mole/MoleBot.h"
#include "games/mole/MoleContainer.h"
#include "games/mole/MoleGame.h"

namespace {

// A mole match drawn headless mid-play, kept in screenshots/ for a person to look at: each
// player's island the right way up from their end, the scores legible, the cats in the
// players' chosen skins.
class MolePictures : public PictureTest<> {};

TEST_F(MolePictures, MidMatchWithCatsUpOnBothSides) {
    startMatch(MoleGame::kMacro);
    MoleGame* mole = gameAs<MoleGame>();
    ASSERT_NE(mole, nullptr);
    stepSeconds(0.5);
    screenshot("mole_zoom_in");
    ASSERT_TRUE(stepUntilBothReady());
    MoleBot::attach(mole, false);
    MoleBot::attach(mole, true);
    stepSeconds(6);
    // Three cats well up, one of each kind, so the picture shows both skins; the holes shut
    // for a frame first, so no cat from an earlier opening stays in them.
    mole->holes.fill({});
    step();
    mole->holes[0] = {true, 2};
    mole->holes[4] = {false, 2};
    mole->holes[5] = {true, 2};
    stepSeconds(0.3);
    const eng::Image picture = screenshot("mole_mid_match");
    ASSERT_GT(picture.width, 0);
    EXPECT_EQ(mole->roundState, MoleGame::kPlaying);
    EXPECT_GT(topScore() + bottomScore(), 0);
}

// Before the first cat comes up, both players see the same island from their own end: the
// picture is its own half turn, but for the smoothing of the edges. One side's score alone
// is enough to tell the halves apart.
TEST_F(MolePictures, EachPlayerSeesTheSameIslandFromTheirOwnEnd) {
    startMatch(MoleGame::kMacro);
    stepSeconds(3.6);  // zoomed in, the countdown not yet begun
    ASSERT_EQ(gameAs<MoleGame>()->roundState, MoleGame::kWaiting);
    // The pause buttons are the one thing drawn the same way up at both ends.
    game()->getChildByTag(BaseGame::kPauseMenuTag)->setVisible(false);
    const eng::Image opening = screenshot("mole_opening");
    ASSERT_FALSE(opening.isEmpty());
    EXPECT_LT(halfTurnMismatch(opening), 0.001);

    sideAs<MoleContainer>(false)->scoreLabel->setString("18");
    EXPECT_GT(halfTurnMismatch(screenshot("mole_opening_one_score")), 0.002);
}

}  // namespace

namespace {

// The real start screen before a mole match: its tutorial shows a cat peeping out of a hole
// and a paw tapping it, drawn from the mole sheet the start screen loads.
TEST_F(MolePictures, StartScreenTutorial) {
    test::LogCapture log;
    openStartScreen(MoleGame::kMacro);
    stepSeconds(4.5);
    // A loop lasts 2.5 s; one picture while the cat is out and one as the paw taps.
    screenshot("mole_start_tutorial");
    stepSeconds(0.5);
    screenshot("mole_start_tutorial_2");
    stepSeconds(0.5);
    screenshot("mole_start_tutorial_3");
    EXPECT_FALSE(log.contains("missing: animation tuto/tuto_mole.csb"));
    EXPECT_FALSE(log.contains("missing: frame mole_"));
}

}  // namespace

namespace {

// A phone-shaped screen: the outer holes move in with the phone-shape factor and stay on it.
class MoleNarrowPictures : public PictureTest<> {
protected:
    MoleNarrowPictures() : PictureTest({1152, 2048}) {}
};

TEST_F(MoleNarrowPictures, HolesStayOnTheScreen) {
    startMatch(MoleGame::kMacro);
    MoleGame* mole = gameAs<MoleGame>();
    ASSERT_NE(mole, nullptr);
    ASSERT_TRUE(stepUntilBothReady());
    for (int hole : {1, 2, 4, 5})
        mole->holes[static_cast<size_t>(hole)] = {hole % 2 == 0, 2};
    stepSeconds(0.3);
    screenshot("mole_narrow_mid_match");
    const float width = winSize().width;
    for (int hole : {1, 2, 4, 5}) {
        const eng::Vec2 at = mole->bottomSide->getFigureCentreInWindow(hole);
        EXPECT_GT(at.x, 0);
        EXPECT_LT(at.x, width);
    }
}

}  // namespace

namespace {

// The island (its meadow, the shore in stretches) and each hole's mound and front rim (in
// slices) are drawn in pieces. Laid on their own over a magenta card, at full and at half
// sheet density, no magenta may show through their solid parts, across the seams between
// the pieces included.
class MolePieces : public PiecesOnCard {};

TEST_P(MolePieces, MeetWithoutGaps) {
    startMatch(MoleGame::kMacro);
    eng::Node* both = eng::Node::create();
    CSNode* board = CSNode::create("mole_bg.csb", "", false);
    CSNode* hole = CSNode::create("mole_hole.csb", "", false);
    ASSERT_TRUE(board && board->getRootNode() && hole && hole->getRootNode());
    for (eng::Node* child : board->getRootNode()->getChildren())
        child->setVisible(child->getName() == "island");
    for (eng::Node* child : hole->getRootNode()->getChildren())
        child->setVisible(child->getName() != "mask_holder");
    board->setPositionX(768);
    hole->setPosition(768, 1400);
    both->addChild(board);
    both->addChild(hole);
    layOnCard(both);
    const eng::Image shot = screenshot("mole_pieces_" + std::to_string(GetParam()));
    ASSERT_FALSE(shot.isEmpty());
    // The island is solid from the player's edge up to its shore's lowest point.
    EXPECT_EQ(magentaIn(shot, 0, 0, 1536, 708), 0);
    // The mound and the front rim where their slices meet (60 and 130 either side of the
    // middle): the mound's band above the opening, the rim's band below it.
    for (float x : {-130.f, -60.f, 60.f, 130.f}) {
        SCOPED_TRACE(x);
        const bool outer = x == -130.f || x == 130.f;
        for (float band : {outer ? 1400 + 38 : 1400 + 50, outer ? 1400 - 34 : 1400 - 52})
            EXPECT_EQ(magentaIn(shot, 768 + x - 4, band - 4, 768 + x + 4, band + 4), 0);
    }
    EXPECT_GT(magentaIn(shot, 0, 900, 1536, 1000), 0);  // the card shows above the island
}

INSTANTIATE_TEST_SUITE_P(Densities, MolePieces, ::testing::Values(1536, 768),
                         [](const ::testing::TestParamInfo<int>& size) {
                             return "Wide" + std::to_string(size.param);
                         });

}  // namespace
