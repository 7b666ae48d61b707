#pragma once

#include <vector>

#include "engine/input/EventDispatcher.h"
#include "engine/menu/MenuItem.h"
#include "engine/scene/Layer.h"

namespace eng {

// A group of items that answers one touch at a time. A touch that lands on an item selects
// it (the menu is then tracking that touch); moving onto another item moves the selection;
// lifting the finger over the selected item activates it. The menu is a window-sized layer
// at (0, 0): its items' positions are window positions until the menu is moved. Touches it
// takes are swallowed; touches that miss every item pass on to what lies below.
class Menu : public Layer {
public:
    static Menu* create();
    static Menu* createWithItems(const std::vector<MenuItem*>& items);
    bool init() override { return initWithItems({}); }
    // Each item is added with its index as z-order.
    virtual bool initWithItems(const std::vector<MenuItem*>& items);

    // A disabled menu takes no touches.
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }
    bool isTracking() const { return tracking_ != nullptr; }
    // Whether a key focus (MenuFocus) may land on the items: a menu whose items other keys
    // already reach (a carousel's arrows, which left and right turn) is left out.
    void setReachableByKeys(bool reachable) { reachableByKeys_ = reachable; }
    bool isReachableByKeys() const { return reachableByKeys_; }
    // The menu answers keys now, as it would answer a touch.
    virtual bool takesKeys() const { return reachableByKeys_ && enabled_ && isVisibleUpToRoot(); }
    // A key pressed the item: it fires as a tap would fire it.
    virtual void activateByKey(MenuItem* item);
    MenuItem* getSelectedItem() const { return selectedItem_.get(); }

    // The topmost visible, enabled item whose box (in its own space, (0, 0, width, height))
    // holds the touch; null when none does.
    virtual MenuItem* getItemForTouch(const Touch* touch);

    // Lays the children out in a row (or a column) centred on the menu's origin, with
    // `padding` between the edges of neighbours. Scaled sizes count.
    void alignItemsHorizontallyWithPadding(float padding);
    void alignItemsVerticallyWithPadding(float padding);

    void onEnter() override;
    void onExit() override;

protected:
    Menu() = default;

    // The handlers hear only the touch the menu is tracking (and every began). The menu
    // keeps itself alive around each call, so an activation may remove it.
    virtual bool onTouchBegan(Touch* touch);
    virtual void onTouchMoved(Touch* touch);
    virtual void onTouchEnded(Touch* touch);
    virtual void onTouchCancelled(Touch* touch);

    // The box, in the item's own space, that a touch must land in to hit the item.
    virtual Rect getTouchBox(const MenuItem& item) const;
    // This node and every ancestor up to the root are visible.
    bool isVisibleUpToRoot() const;
    // The item becomes the selected one (and is told so) and the touch the tracked one.
    void startTracking(Touch* touch, MenuItem* item);
    // Back to waiting for a touch; the selected item is forgotten without being told.
    void stopTracking();
    // Moves the selection, telling the old item and the new one.
    void changeSelection(MenuItem* item);

private:
    void listen();

    RefPtr<TouchOneByOneListener> listener_;
    RefPtr<Touch> tracking_;
    RefPtr<MenuItem> selectedItem_;
    bool enabled_ = true;
    bool reachableByKeys_ = true;
};

}  // namespace eng
