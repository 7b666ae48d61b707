/*
 * Makes the sinking buttons, asks whether a panel still takes presses, and lets a bot press what
 * it finds. middleInWindow gives the window point that BotFinger::tap needs.
 */
#include "match/ButtonPanel.h"

#include "Controls/MenuAdvance.h"
#include "Controls/MenuItemSpritePro.h"
#include "core/Autoplay.h"
#include "engine/director/Director.h"
#include "engine/render/Sprite.h"

namespace panel {

MenuItemSpritePro* makeButton(eng::Node* picture, float scale, int tag,
                              const eng::MenuItem::Callback& callback) {
    if (!picture) return nullptr;
    MenuItemSpritePro* button = MenuItemSpritePro::create(picture, callback);
    button->setEffectFlags(MenuItemSpritePro::kEffectSink);
    button->setPressDepth(kPressDepth);
    button->setScale(scale);
    button->setBaseScale(scale);
    button->setTag(tag);
    return button;
}

MenuItemSpritePro* makeButton(const std::string& frame, float scale, int tag,
                              const eng::MenuItem::Callback& callback, bool flipped) {
    // A missing frame is reported by the sprite and leaves an empty button.
    eng::Sprite* picture = eng::Sprite::createWithSpriteFrameName(frame);
    picture->setFlippedX(flipped);
    return makeButton(picture, scale, tag, callback);
}

bool anyItemEnabled(const MenuAdvance* menu) {
    if (!menu) return false;
    // The list may hold children that are not menu items; the cast gives null for those and they
    // are passed over.
    for (const eng::Node* child : menu->getChildren())
        if (const auto* item = dynamic_cast<const eng::MenuItem*>(child); item && item->isEnabled())
            return true;
    return false;
}

// The middle is taken in the node's own space, so a 100 by 40 node hands in (50, 20) before the
// conversion.
eng::Vec2 middleInWindow(const eng::Node* node) {
    const eng::Size size = node->getContentSize();
    return node->convertToWorldSpace({size.width / 2, size.height / 2});
}

bool BotFinger::tap(const BaseGame* game, const eng::Vec2& windowPoint) {
    // Checked before any event goes out, so a refused tap leaves no finger down and is not
    // counted.
    if (autoplay::isOnPauseButton(game, windowPoint)) return false;
    eng::EventDispatcher& events = eng::Director::getInstance()->getEventDispatcher();
    events.touchDown(touchId_, windowPoint);
    events.touchUp(touchId_, windowPoint);
    ++tapCount_;
    return true;
}

}  // namespace panel
