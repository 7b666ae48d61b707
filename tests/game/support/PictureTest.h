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

// Mean difference per channel (0..255) between the lower half and the upper half, the upper
// one turned by 180 degrees (turned) or only mirrored top to bottom (not turned).
double halvesDifference(const eng::Image& image, bool turned);
