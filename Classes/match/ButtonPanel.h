#pragma once

#include <string>

#include "engine/base/Math.h"
#include "engine/menu/MenuItem.h"

class BaseGame;
class MenuAdvance;
class MenuItemSpritePro;
namespace eng {
class Node;
}  // namespace eng

// The buttons games lay along a player's own edge, and the finger the bots press them with.
namespace panel {

// How a panel button sinks when pressed.
inline constexpr int kPressDepth = 8;

// A button of the picture frame that sinks by kPressDepth when pressed, at a scale, with a tag.
// Flipped: mirrored left to right (one arrow picture serves both directions).
MenuItemSpritePro* makeButton(const std::string& frame, float scale, int tag,
                              const eng::MenuItem::Callback& callback, bool flipped = false);
// A button whose picture is the given node (a number, a word); null for no node.
MenuItemSpritePro* makeButton(eng::Node* picture, float scale, int tag,
                              const eng::MenuItem::Callback& callback);

// MenuAdvance::setEnabled switches the items, not the menu: a panel counts as open while any
// of its items takes presses.
bool anyItemEnabled(const MenuAdvance* menu);

// Where a node's middle is drawn, in window points.
eng::Vec2 middleInWindow(const eng::Node* node);

// A bot's finger: taps a window point through the event dispatcher, as a person's finger
// does, but never on a pause button (a paused match would wait for a finger that never comes).
class BotFinger {
public:
    explicit BotFinger(int touchId) : touchId_(touchId) {}
    // False when the point is on a pause button and nothing was touched.
    bool tap(const BaseGame* game, const eng::Vec2& windowPoint);
    int getTapCount() const { return tapCount_; }

private:
    int touchId_;
    int tapCount_ = 0;
};

}  // namespace panel
