#pragma once

#include <gtest/gtest.h>

#include "core/ScreenFactory.h"
#include "engine/render/Image.h"
#include "game/support/MatchFixture.h"

// A fixture whose tests draw (MatchTest::screenshot): each is skipped where there is no
// headless GL ES 2 context. `Base` is MatchTest or a fixture built on it; its constructors
// (a screen size) are kept.
//
//     class MoleNarrowPictures : public PictureTest<> {
//     protected:
//         MoleNarrowPictures() : PictureTest({1152, 2048}) {}
//     };
template <class Base = MatchTest>
class PictureTest : public Base {
protected:
    using Base::Base;
    void SetUp() override {
        Base::SetUp();
        if (!this->canDraw()) GTEST_SKIP() << "no headless GL ES 2 context";
    }
    // The game's real start screen (not MatchTest's stand-in), opened as the menu opens it for
    // two players, with one frame stepped: its tutorial plays from here.
    void openStartScreen(int macro) {
        screens::setBuilder(screens::Screen::Start, {});
        this->global().startGame(macro, -1, false);
        this->step();
    }
};

// Pictures drawn in pieces, laid on their own over a magenta card: where no magenta shows,
// the pieces meet without gaps. The parameter is the screen's width in pixels (3:4), so a
// test runs at full and at half sheet density:
//
//     class MolePieces : public PiecesOnCard {};
//     INSTANTIATE_TEST_SUITE_P(Densities, MolePieces, ::testing::Values(1536, 768));
class PiecesOnCard : public PictureTest<>, public ::testing::WithParamInterface<int> {
protected:
    PiecesOnCard()
        : PictureTest({static_cast<float>(GetParam()), static_cast<float>(GetParam()) * 4 / 3}) {}
    // The sheets are picked for the screen's pixels per unit, as the game picks them at
    // launch: the narrow screen takes the half-size copies.
    void SetUp() override;
    void TearDown() override;
    // Puts the card over the running scene, and `pieces` (when given) over the card.
    void layOnCard(eng::Node* pieces = nullptr);
    // Pixels of a box of the design (y up) that show the card.
    static int magentaIn(const eng::Image& image, float x0, float y0, float x1, float y1);
};

// Mean difference per channel (0..255) between the lower half and the upper half, the upper
// one turned by 180 degrees (turned) or only mirrored top to bottom (not turned).
double halvesDifference(const eng::Image& image, bool turned);
