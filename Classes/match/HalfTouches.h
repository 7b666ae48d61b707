#pragma once

#include <optional>
#include <vector>

#include "engine/input/Touch.h"
#include "match/BaseGame.h"

// For the games where each half of the screen answers to one finger at a time: the touch held
// on each half (by id), a second finger on a held half doing nothing until the first lifts.
//
//     void RaceGame::touchesBegan(const std::vector<eng::Touch*>& touches) {
//         halfTouches::hold(touches, topTouch, bottomTouch, [this](bool top) { ... });
//     }
namespace halfTouches {

// Each touch that lands on a half no touch holds now holds it, and `pressed(isTop)` is called
// for it, in the order of the touches.
template <class Pressed>
void hold(const std::vector<eng::Touch*>& touches, std::optional<int>& topTouch,
          std::optional<int>& bottomTouch, Pressed pressed) {
    for (const eng::Touch* touch : touches) {
        const bool top = BaseGame::isTopHalf(touch->getLocation());
        std::optional<int>& held = top ? topTouch : bottomTouch;
        if (held) continue;
        held = touch->getId();
        pressed(top);
    }
}

// The halves the ended touches held are free again.
inline void release(const std::vector<eng::Touch*>& touches, std::optional<int>& topTouch,
                    std::optional<int>& bottomTouch) {
    for (const eng::Touch* touch : touches) {
        if (topTouch == touch->getId()) topTouch.reset();
        if (bottomTouch == touch->getId()) bottomTouch.reset();
    }
}

}  // namespace halfTouches
