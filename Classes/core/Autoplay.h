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

// The attract-mode tour (autoplay without a chosen game): from the intro the bots pick two
// players, page the carousel to each game that is built, play it and take the end screen's
// main-menu button; then single player, each computer game at each level that is open,
// climbing as the cups are won (a lost challenge is tried again). Locked games are unlocked
// with credits earned as a player would: the free-credits window and its sponsor break. Only
// synthetic touches, the same path as a finger. It starts over when it is done.
void enableTour();
bool isTouring();
// Matches the tour has played so far.
int getTourMatches();

inline constexpr int kTourTouch = 990;
// How long the tour looks at a menu before its next touch.
inline constexpr float kTourPause = 0.5f;
// Times a lost challenge is tried again before the tour goes on.
inline constexpr int kTourRetries = 3;
// Seconds the tour lets the end screen show before it leaves for the menu.
inline constexpr float kTourEndScreenSeconds = 6;

// A window point on or near one of the game's pause buttons. Bots keep their taps off them:
// a paused match would wait for a finger that never comes.
bool isOnPauseButton(const BaseGame* game, const eng::Vec2& windowPoint);

// Synthetic finger ids, far from any real finger.
inline constexpr int kStartScreenTouchBase = 980;
// How often the start screen is tapped while it waits (the first tap only skips the slides).
inline constexpr float kStartTapInterval = 1.0f;

}  // namespace autoplay
