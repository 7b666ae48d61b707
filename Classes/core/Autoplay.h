#pragma once

#include "engine/base/Math.h"

class BaseGame;

// Plays every human side with a bot made of synthetic touches, through the same path as a
// finger: on the start screen it taps each human half until the game opens, in a game it
// hands each human side to that game's bot, on the end screen it waits. It is the attract
// mode for players, and what tests and benchmarks use to play whole matches.
namespace autoplay {

void enable();
void disable();
bool isEnabled();

// A window point on or near one of the game's pause buttons. Bots keep their taps off them:
// a paused match would wait for a finger that never comes.
bool isOnPauseButton(const BaseGame* game, const eng::Vec2& windowPoint);

// Synthetic finger ids, far from any real finger.
inline constexpr int kStartScreenTouchBase = 980;
// How often the start screen is tapped while it waits (the first tap only skips the slides).
inline constexpr float kStartTapInterval = 1.0f;

}  // namespace autoplay
