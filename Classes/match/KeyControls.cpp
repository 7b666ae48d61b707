/*
 * Plays a touch game from keys by sending made-up touches through the event dispatcher.
 * playerKeyOf turns a key code into a side and a button, pressButton runs that button's bindings
 * from the control table, releaseButton lifts the hold and drag fingers, and update moves a drag
 * while it is down. Table points are written for the bottom half, and toWindow turns them for the
 * top player. The state of each side in players_ ties a press to its later release. The same table
 * also feeds describeControls, which groups the bindings into hints to show the player.
 */
#include "match/KeyControls.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/director/Director.h"
#include "engine/render/ShapeNode.h"
#include "match/BaseGame.h"
#include "match/SideContainer.h"

namespace {

constexpr int kPickRingZOrder = 1500;
constexpr int kRingSegments = 40;
constexpr float kRingThickness = 14;
constexpr eng::Color4B kRingColour{255, 236, 74, 230};
// Separate slots give one player's drag, hold and tap different finger ids, so a tap can go down
// and up while a drag is still held.
constexpr int kDragSlot = 0, kHoldSlot = 1, kTapSlot = 2;
constexpr int kFingersPerPlayer = 50;

eng::EventDispatcher& dispatcher() {
    return eng::Director::getInstance()->getEventDispatcher();
}

size_t indexOf(PlayerButton button) {
    return static_cast<size_t>(button);
}

bool isDirection(PlayerButton button) {
    return button == PlayerButton::Left || button == PlayerButton::Right ||
           button == PlayerButton::Up || button == PlayerButton::Down;
}

// A ring the size of a fingertip's reach, drawn as short quads round the circle.
eng::Node* makeRing(float radius) {
    eng::ShapeNode* ring = eng::ShapeNode::create();
    // The radius is the middle of the band: with a thickness of 14, a ring of radius 100 is drawn
    // from 93 to 107.
    const float inner = radius - kRingThickness / 2, outer = radius + kRingThickness / 2;
    constexpr float kTurn = 6.2831853f;
    for (int i = 0; i < kRingSegments; ++i) {
        const float a0 = kTurn * static_cast<float>(i) / kRingSegments;
        // The end angle is worked out as the next quad's start angle, so neighbours share an edge;
        // 40 segments make 9 degrees each.
        const float a1 = kTurn * static_cast<float>(i + 1) / kRingSegments;
        ring->drawSolidPolygon({{inner * std::cos(a0), inner * std::sin(a0)},
                                {outer * std::cos(a0), outer * std::sin(a0)},
                                {outer * std::cos(a1), outer * std::sin(a1)},
                                {inner * std::cos(a1), inner * std::sin(a1)}},
                               kRingColour);
    }
    return ring;
}

}  // namespace

// Gives every button its own Tap binding at the one point. With a single column and no label,
// describeControls folds them all into one hint.
ControlTable tapOnOwnHalf(const std::vector<PlayerButton>& buttons, const eng::Vec2& at) {
    ControlTable table;
    for (PlayerButton button : buttons)
        table.bindings.push_back({.button = button, .kind = KeyBinding::Kind::Tap, .at = at});
    return table;
}

namespace {

// Where a tap at a fixed point lies across the half, when the table taps two or three places:
// the player reads "left", "middle", "right" where the game shows its buttons side by side.
std::string tapWordOf(const KeyBinding& binding, const std::vector<float>& tapColumns) {
    // A single column says nothing about left or right, and there are no words for more than
    // three, so both cases read as a plain tap.
    if (binding.windowPointFor || tapColumns.size() < 2 || tapColumns.size() > 3) return "Keys_Tap";
    const auto column = std::find(tapColumns.begin(), tapColumns.end(), binding.at.x);
    // The search finds an exact match because the columns were copied from the bindings' own x
    // values. With columns 160, 320 and 480, x = 320 is index 1 and reads as the middle; with only
    // 160 and 320 it is the last one and reads as the right.
    const size_t index = static_cast<size_t>(column - tapColumns.begin());
    if (index == 0) return "Keys_TapLeft";
    if (index + 1 == tapColumns.size()) return "Keys_TapRight";
    return "Keys_TapMiddle";
}

std::string wordOf(const KeyBinding& binding, const std::vector<float>& tapColumns) {
    if (!binding.label.empty()) return binding.label;
    switch (binding.kind) {
        case KeyBinding::Kind::Tap:
            return tapWordOf(binding, tapColumns);
        case KeyBinding::Kind::Hold:
            return "Keys_Hold";
        case KeyBinding::Kind::Drag:
            // A diagonal with equal parts counts as a slide; otherwise the sign of y decides, with
            // up being a push.
            if (std::abs(binding.velocity.x) >= std::abs(binding.velocity.y)) return "Keys_Slide";
            return binding.velocity.y > 0 ? "Keys_Push" : "Keys_Pull";
        case KeyBinding::Kind::Pick:
            return isDirection(binding.button) ? "Keys_Pick" : "Keys_PickTap";
    }
    return "Keys_Tap";
}

}  // namespace

std::vector<ControlHint> describeControls(const ControlTable& table) {
    // The columns are gathered before any word is chosen, because a tap's word depends on how many
    // different columns the whole table has.
    std::vector<float> tapColumns;
    for (const KeyBinding& binding : table.bindings)
        if (binding.kind == KeyBinding::Kind::Tap && !binding.windowPointFor)
            tapColumns.push_back(binding.at.x);
    // Sorting comes first: unique drops only equal neighbours, and the index must run from left to
    // right.
    std::sort(tapColumns.begin(), tapColumns.end());
    tapColumns.erase(std::unique(tapColumns.begin(), tapColumns.end()), tapColumns.end());

    // Taps at places across the half read from left to right; the rest in button order.
    struct Ordered {
        ControlHint hint;
        int order;
    };
    std::vector<Ordered> found;
    for (size_t index = 0; index < table.bindings.size(); ++index) {
        const KeyBinding& binding = table.bindings[index];
        const std::string what = wordOf(binding, tapColumns);
        auto at = std::find_if(found.begin(), found.end(),
                               [&what](const Ordered& o) { return o.hint.what == what; });
        // Bindings with the same word share one hint. The starting order of 1000 is a high
        // placeholder that the minimum below replaces.
        if (at == found.end()) at = found.insert(found.end(), Ordered{{{}, what}, 1000});
        std::vector<PlayerButton>& buttons = at->hint.buttons;
        if (std::find(buttons.begin(), buttons.end(), binding.button) == buttons.end())
            buttons.push_back(binding.button);
        // This may find nothing for a binding that is not a fixed tap; the result is used only
        // when `across` holds, and then the x is in the list.
        const auto column = std::find(tapColumns.begin(), tapColumns.end(), binding.at.x);
        const bool across = binding.label.empty() && !binding.windowPointFor &&
                            what != "Keys_Tap" && binding.kind == KeyBinding::Kind::Tap;
        // The lowest order wins, in three bands: a labelled binding at index 3 gets -997, taps
        // across the half get their column 0 to 2, and the rest start at kPlayerButtonCount.
        int order = kPlayerButtonCount + static_cast<int>(binding.button);
        if (across) order = static_cast<int>(column - tapColumns.begin());
        if (!binding.label.empty()) order = static_cast<int>(index) - 1000;
        at->order = std::min(at->order, order);
    }
    // Hints can tie, for instance when one button both taps and holds; the stable sort then keeps
    // them in table order.
    std::stable_sort(found.begin(), found.end(),
                     [](const Ordered& a, const Ordered& b) { return a.order < b.order; });
    std::vector<ControlHint> hints;
    for (Ordered& o : found) {
        std::sort(o.hint.buttons.begin(), o.hint.buttons.end());
        hints.push_back(std::move(o.hint));
    }
    return hints;
}

// Fills `out` only when it returns true. Two keys may mean the same button, as Space and E do for
// the top player, and they then share one held flag in KeyControls.
bool playerKeyOf(int keyCode, PlayerKey& out) {
    using namespace eng::KeyCode;
    struct Key {
        int code;
        bool isTop;
        PlayerButton button;
    };
    static constexpr Key kKeys[] = {
        {kLeft, false, PlayerButton::Left},    {kRight, false, PlayerButton::Right},
        {kUp, false, PlayerButton::Up},        {kDown, false, PlayerButton::Down},
        {kEnter, false, PlayerButton::Press},  {kRightShift, false, PlayerButton::Alt},
        {kA, true, PlayerButton::Left},        {kD, true, PlayerButton::Right},
        {kW, true, PlayerButton::Up},          {kS, true, PlayerButton::Down},
        {kSpace, true, PlayerButton::Press},   {kE, true, PlayerButton::Press},
        {kLeftShift, true, PlayerButton::Alt}, {kQ, true, PlayerButton::Alt},
    };
    for (const Key& key : kKeys)
        if (key.code == keyCode) {
            out = {key.isTop, key.button};
            return true;
        }
    return false;
}

KeyControls* KeyControls::attach(BaseGame* game, const ControlTable& table, bool topIsHuman) {
    if (!game) return nullptr;
    KeyControls* controls = eng::createInited(new KeyControls(game, table, topIsHuman));
    game->addChild(controls);
    return controls;
}

// With no game there is no overlay to draw on, so showPick does nothing here, while the touches
// are sent just the same.
KeyControls* KeyControls::attachTo(eng::Node* screen, const ControlTable& table, bool topIsHuman) {
    if (!screen) return nullptr;
    KeyControls* controls = eng::createInited(new KeyControls(nullptr, table, topIsHuman));
    screen->addChild(controls);
    return controls;
}

KeyControls::KeyControls(BaseGame* game, const ControlTable& table, bool topIsHuman)
    : game_(game), table_(table), topIsHuman_(topIsHuman) {
    keys_ = eng::KeyboardListener::create();
    keys_->onKeyPressed = [this](int code) { keyPressed(code); };
    keys_->onKeyReleased = [this](int code) { keyReleased(code); };
    dispatcher().addEventListenerWithSceneGraphPriority(keys_, this);
    scheduleUpdate();
    // showPick indexes the points without a check, so the rings are shown only when the table has
    // some.
    if (!table_.pickPoints.empty())
        for (bool isTop : {false, true})
            if (!isTop || topIsHuman_) showPick(isTop);
}

// Turns a point by half a turn about the window's centre for the top player: in a 640 by 960
// window, (100, 200) becomes (540, 760).
eng::Vec2 KeyControls::toWindow(bool isTop, const eng::Vec2& p) const {
    if (!isTop) return p;
    const eng::Size win = eng::Director::getInstance()->getWinSize();
    return {win.width - p.x, win.height - p.y};
}

int KeyControls::fingerId(bool isTop, int slot) const {
    // The top player's ids start 50 higher, so the two sides never share a finger: the top tap is
    // base + 52, the bottom hold base + 1.
    return kFingerIdBase + (isTop ? kFingersPerPlayer : 0) + slot;
}

void KeyControls::keyPressed(int keyCode) {
    PlayerKey key;
    if (!playerKeyOf(keyCode, key) || (key.isTop && !topIsHuman_)) return;
    Player& player = players_[key.isTop ? 1 : 0];
    if (player.held[indexOf(key.button)]) return;  // a key that repeats
    player.held[indexOf(key.button)] = true;
    pressButton(key.isTop, key.button);
}

void KeyControls::keyReleased(int keyCode) {
    PlayerKey key;
    if (!playerKeyOf(keyCode, key) || (key.isTop && !topIsHuman_)) return;
    Player& player = players_[key.isTop ? 1 : 0];
    if (!player.held[indexOf(key.button)]) return;
    // The flag is cleared before the call because releaseButton reads the held flags to decide
    // whether the drag finger may lift.
    player.held[indexOf(key.button)] = false;
    releaseButton(key.isTop, key.button);
}

// One button may have several bindings, and all of them run in table order.
void KeyControls::pressButton(bool isTop, PlayerButton button) {
    Player& player = players_[isTop ? 1 : 0];
    for (size_t i = 0; i < table_.bindings.size(); ++i) {
        const KeyBinding& binding = table_.bindings[i];
        if (binding.button != button) continue;
        switch (binding.kind) {
            case KeyBinding::Kind::Tap:
                if (binding.windowPointFor) {
                    // This point is already in window coordinates, so it skips toWindow. It is
                    // asked for once, so the finger lifts exactly where it landed.
                    const eng::Vec2 at = binding.windowPointFor(isTop);
                    dispatcher().touchDown(fingerId(isTop, kTapSlot), at);
                    dispatcher().touchUp(fingerId(isTop, kTapSlot), at);
                } else {
                    tapAt(isTop, binding.at, kTapSlot);
                }
                break;
            case KeyBinding::Kind::Hold:
                // A side has one hold finger, so a second hold is ignored until it lifts. The
                // binding's index is kept to tell which button and point the release belongs to.
                if (player.holdFinger >= 0) break;
                player.holdFinger = static_cast<int>(i);
                dispatcher().touchDown(fingerId(isTop, kHoldSlot), toWindow(isTop, binding.at));
                break;
            case KeyBinding::Kind::Drag:
                // A second drag button puts down no new finger; it only adds its velocity in
                // moveDrag.
                if (player.dragDown) break;
                player.dragDown = true;
                player.dragAt = binding.at;
                dispatcher().touchDown(fingerId(isTop, kDragSlot), toWindow(isTop, binding.at));
                break;
            case KeyBinding::Kind::Pick:
                // Directions move the pick without touching the game; another button bound to Pick
                // taps the chosen point.
                if (isDirection(button)) {
                    movePick(isTop, button);
                } else if (!table_.pickPoints.empty()) {
                    tapAt(isTop, table_.pickPoints[static_cast<size_t>(player.picked)], kTapSlot);
                }
                break;
        }
    }
}

void KeyControls::releaseButton(bool isTop, PlayerButton button) {
    Player& player = players_[isTop ? 1 : 0];
    // Only the button that put the hold finger down lifts it; releasing another hold button leaves
    // it alone.
    if (player.holdFinger >= 0 &&
        table_.bindings[static_cast<size_t>(player.holdFinger)].button == button) {
        const eng::Vec2 at = table_.bindings[static_cast<size_t>(player.holdFinger)].at;
        dispatcher().touchUp(fingerId(isTop, kHoldSlot), toWindow(isTop, at));
        player.holdFinger = -1;
    }
    // The drag finger stays down while any of its buttons is held.
    bool dragHeld = false;
    for (const KeyBinding& binding : table_.bindings)
        if (binding.kind == KeyBinding::Kind::Drag && player.held[indexOf(binding.button)])
            dragHeld = true;
    if (player.dragDown && !dragHeld) liftDrag(isTop);
}

void KeyControls::tapAt(bool isTop, const eng::Vec2& sidePoint, int slot) {
    const eng::Vec2 at = toWindow(isTop, sidePoint);
    dispatcher().touchDown(fingerId(isTop, slot), at);
    dispatcher().touchUp(fingerId(isTop, slot), at);
}

void KeyControls::update(float dt) {
    for (bool isTop : {false, true})
        if (players_[isTop ? 1 : 0].dragDown) moveDrag(isTop, dt);
}

// The drag finger moves by the velocities of the drag buttons held; at the screen's side or
// the middle line it lifts and goes down again where it started, as a player's thumb would.
void KeyControls::moveDrag(bool isTop, float dt) {
    Player& player = players_[isTop ? 1 : 0];
    // Velocities add up, so two buttons give a diagonal, while opposite ones can cancel out and
    // leave the finger resting where it is.
    eng::Vec2 velocity{};
    for (const KeyBinding& binding : table_.bindings)
        if (binding.kind == KeyBinding::Kind::Drag && player.held[indexOf(binding.button)])
            velocity = velocity + binding.velocity;
    if (velocity.x == 0 && velocity.y == 0) return;
    const eng::Size win = eng::Director::getInstance()->getWinSize();
    // Scaled by the frame time: a velocity of 300 over 0.1 seconds moves the finger 30 units.
    eng::Vec2 next = player.dragAt + velocity * dt;
    // The limits are checked in the side's own coordinates, so the lower half's bounds serve both
    // players.
    if (next.x < kEdgeMargin || next.x > win.width - kEdgeMargin || next.y < kEdgeMargin ||
        next.y > win.height / 2 - kEdgeMargin) {
        // The lift must come before the new touch because both use the same finger id. It happens
        // at the last point inside the limits, since `next` has not been stored.
        liftDrag(isTop);
        // The finger restarts at the first held drag binding in the table, whichever button was
        // pressed first.
        for (const KeyBinding& binding : table_.bindings)
            if (binding.kind == KeyBinding::Kind::Drag && player.held[indexOf(binding.button)]) {
                player.dragDown = true;
                player.dragAt = binding.at;
                dispatcher().touchDown(fingerId(isTop, kDragSlot), toWindow(isTop, binding.at));
                break;
            }
        return;
    }
    player.dragAt = next;
    dispatcher().touchMove(fingerId(isTop, kDragSlot), toWindow(isTop, next));
}

void KeyControls::liftDrag(bool isTop) {
    Player& player = players_[isTop ? 1 : 0];
    // dragAt is the last point sent, so the finger lifts where the game last saw it.
    if (!player.dragDown) return;
    player.dragDown = false;
    dispatcher().touchUp(fingerId(isTop, kDragSlot), toWindow(isTop, player.dragAt));
}

// The nearest point that lies that way, favouring points straight along the direction.
void KeyControls::movePick(bool isTop, PlayerButton direction) {
    Player& player = players_[isTop ? 1 : 0];
    if (table_.pickPoints.empty()) return;
    const eng::Vec2 from = table_.pickPoints[static_cast<size_t>(player.picked)];
    eng::Vec2 way{};
    if (direction == PlayerButton::Left) way = {-1, 0};
    if (direction == PlayerButton::Right) way = {1, 0};
    if (direction == PlayerButton::Up) way = {0, 1};
    if (direction == PlayerButton::Down) way = {0, -1};
    float best = std::numeric_limits<float>::max();
    int bestIndex = -1;
    for (size_t i = 0; i < table_.pickPoints.size(); ++i) {
        const eng::Vec2 d = table_.pickPoints[i] - from;
        const float along = d.x * way.x + d.y * way.y;
        // Drops points behind or level with the current one, and the current point itself, whose
        // distance along is 0.
        if (along <= 1) continue;
        const float across = std::abs(d.x * way.y - d.y * way.x);
        // Sideways distance counts double. Going right from (0, 0), a point at (100, 0) costs 100
        // and one at (60, 50) costs 160, so the straight one wins although it is farther away.
        const float cost = along + 2 * across;
        if (cost < best) {
            best = cost;
            bestIndex = static_cast<int>(i);
        }
    }
    // With nothing that way the pick stays put; it does not wrap round.
    if (bestIndex < 0) return;
    player.picked = bestIndex;
    showPick(isTop);
}

void KeyControls::showPick(bool isTop) {
    Player& player = players_[isTop ? 1 : 0];
    SideContainer* overlay = !game_ ? nullptr : isTop ? game_->topFg : game_->bottomFg;
    if (!overlay) return;
    // The ring is made once for each side and afterwards only moved.
    if (!player.ring) {
        player.ring = makeRing(kPickRingRadius);
        overlay->addChild(player.ring, kPickRingZOrder);
    }
    // The point is used as it stands, in the overlay's coordinates, without the turn that toWindow
    // gives to touches.
    player.ring->setPosition(table_.pickPoints[static_cast<size_t>(player.picked)]);
}
