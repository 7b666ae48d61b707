/*
 * Draws a timed overlay on the running scene and tells the caller once whether it was watched to
 * the end. show() builds the layer and adds it to the scene; update() then advances the clock,
 * redraws the countdown and bar, and ends the break when the time is up. The close button, a touch
 * on it and the back key all go through closeCB(). Every ending passes through takeFinished(),
 * which sets ended_ and hands out the callback, so a second ending finds nothing left to call.
 */
#include "services/SponsorBreak.h"

#include <algorithm>
#include <cmath>

#include "engine/director/Director.h"
#include "engine/input/EventDispatcher.h"
#include "engine/render/Label.h"
#include "engine/render/ShapeNode.h"
#include "engine/scene/Scene.h"

namespace {

constexpr const char* kFont = "font/HKHB.ttf";
constexpr eng::Color4B kShade{20, 12, 30, 215};
constexpr eng::Color4B kCard{255, 248, 235, 255};
constexpr eng::Color4B kInk{90, 58, 40, 255};
constexpr eng::Color4B kAccent{255, 146, 38, 255};
constexpr eng::Color4B kAccentDark{196, 96, 20, 255};
constexpr eng::Color4B kTrack{226, 214, 196, 255};
constexpr eng::Color4B kCloseFill{150, 136, 124, 255};
constexpr float kCardHeight = 980;
constexpr float kCorner = 60;
constexpr float kCloseRadius = 64;
constexpr float kBarHeight = 36;

// An unlisted network is shown under the name it was passed with.
std::string displayName(const std::string& network) {
    if (network == "admob") return "AdMob";
    if (network == "unity") return "Unity Ads";
    if (network == "vungle") return "Vungle";
    if (network == "gdt") return "GDT";
    return network;
}

// A rectangle with round corners from two bars and four discs.
void drawRoundedRect(eng::ShapeNode* shape, const eng::Vec2& from, const eng::Vec2& to,
                     float radius, const eng::Color4B& color) {
    // One bar is full height but short of the sides by the radius, the other full width but short
    // of top and bottom; the discs fill the four corners left. The rectangle must be at least two
    // radii wide and high, or the bars turn inside out.
    shape->drawSolidRect({from.x + radius, from.y}, {to.x - radius, to.y}, color);
    shape->drawSolidRect({from.x, from.y + radius}, {to.x, to.y - radius}, color);
    for (const eng::Vec2& corner :
         {eng::Vec2{from.x + radius, from.y + radius}, eng::Vec2{to.x - radius, from.y + radius},
          eng::Vec2{from.x + radius, to.y - radius}, eng::Vec2{to.x - radius, to.y - radius}})
        shape->drawSolidCircle(corner, radius, 24, color);
}

eng::Label* makeLabel(const std::string& text, float size, const eng::Color4B& color) {
    eng::Label* label = eng::Label::createWithTTF(text, kFont, size);
    label->setTextColor(color);
    return label;
}

}  // namespace

SponsorBreak* SponsorBreak::show(const std::string& network, Finished finished) {
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    if (!scene) return nullptr;
    auto* overlay = new SponsorBreak();
    if (!overlay->initWithNetwork(network, std::move(finished))) {
        // The new object's own reference is given up by hand here, as it has not yet been passed
        // to autorelease.
        overlay->release();
        return nullptr;
    }
    // After this the scene's hold on its child is what keeps the overlay alive, so the returned
    // pointer is good only while the break is up.
    overlay->autorelease();
    scene->addChild(overlay, kZOrder, std::string(kName));
    return overlay;
}

SponsorBreak* SponsorBreak::findOnScreen() {
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    // The lookup is by name, so the cast turns away any other node that happens to carry it.
    return scene ? dynamic_cast<SponsorBreak*>(scene->getChildByName(kName)) : nullptr;
}

namespace {

// The close button, drawn by the card, as a place the keys' focus can press.
class CloseSpot : public eng::Node, public eng::Focusable {
public:
    static CloseSpot* create(float radius, std::function<void()> close) {
        auto* spot = eng::createInited(new CloseSpot());
        spot->close_ = std::move(close);
        spot->box_ = eng::Node::create();
        // The node's origin is the centre of the round button, so the box is moved back by one
        // radius to surround it.
        spot->box_->setContentSize({2 * radius, 2 * radius});
        spot->box_->setPosition(-radius, -radius);
        spot->addChild(spot->box_);
        return spot;
    }
    eng::Node* getFocusBox() override { return box_; }
    // A release without fire, when the press was given up, does nothing.
    void onFocusReleased(bool fire) override {
        if (fire && close_) close_();
    }

private:
    std::function<void()> close_;
    eng::Node* box_ = nullptr;
};

}  // namespace

bool SponsorBreak::initWithNetwork(const std::string& network, Finished finished) {
    const eng::Size win = eng::Director::getInstance()->getWinSize();
    if (!initWithColor(kShade, win.width, win.height)) return false;
    finished_ = std::move(finished);
    // The card comes first because showProgress() writes into the label and bar that buildCard()
    // creates, and listenToTouches() relies on the close button.
    buildCard(network);
    showProgress();
    listenToTouches();
    scheduleUpdate();
    return true;
}

void SponsorBreak::buildCard(const std::string& network) {
    const eng::Size win = getContentSize();
    // 84 percent of the window, up to 1200: a window 1000 wide gets a card of 840, and from about
    // 1429 on the width stays at 1200.
    const float width = std::min(win.width * 0.84f, 1200.0f);
    eng::Node* card = eng::Node::create();
    card->setPosition(win.width / 2, win.height / 2);
    addChild(card);

    const eng::Vec2 low{-width / 2, -kCardHeight / 2}, high{width / 2, kCardHeight / 2};
    eng::ShapeNode* back = eng::ShapeNode::create();
    // The same shape 16 lower in translucent black is drawn first and serves as the card's shadow.
    drawRoundedRect(back, {low.x, low.y - 16}, {high.x, high.y - 16}, kCorner, {0, 0, 0, 90});
    drawRoundedRect(back, low, high, kCorner, kCard);
    card->addChild(back);

    eng::Label* title = makeLabel("Sponsor break", 104, kInk);
    title->setPosition(0, high.y - 150);
    card->addChild(title);
    eng::Label* from = makeLabel("A short word from " + displayName(network), 52, kInk);
    from->setPosition(0, high.y - 260);
    card->addChild(from);

    eng::ShapeNode* dial = eng::ShapeNode::create();
    dial->drawSolidCircle({0, -10}, 178, 64, kAccentDark);
    dial->drawSolidCircle({0, 0}, 170, 64, kAccent);
    dial->setPosition(0, 10);
    card->addChild(dial);
    // The text is a placeholder; showProgress() sets the real number before init returns.
    countdown_ = makeLabel("5", 220, {255, 255, 255, 255});
    countdown_->enableOutline(kAccentDark, 8);
    countdown_->setPosition(0, 10);
    card->addChild(countdown_);

    // Leaves 110 free on each side, so a card 1200 wide has a bar of 980.
    progressWidth_ = width - 2 * 110;
    eng::ShapeNode* track = eng::ShapeNode::create();
    drawRoundedRect(track, {-progressWidth_ / 2, -kBarHeight / 2},
                    {progressWidth_ / 2, kBarHeight / 2}, kBarHeight / 2, kTrack);
    track->setPosition(0, low.y + 250);
    card->addChild(track);
    progress_ = eng::ShapeNode::create();
    // Placed at the track's lower left corner, because the bar is drawn from its origin to the
    // right. It therefore shrinks towards the left end.
    progress_->setPosition(-progressWidth_ / 2, low.y + 250 - kBarHeight / 2);
    card->addChild(progress_);

    eng::Label* reward = makeLabel("Stay to the end for your reward", 48, kInk);
    reward->setPosition(0, low.y + 140);
    card->addChild(reward);

    // The callback holds a bare this, which is sound because the button is a descendant of this
    // layer.
    closeButton_ = CloseSpot::create(kCloseRadius, [this] { closeCB(); });
    closeButton_->setPosition(high.x - 40, high.y - 40);
    eng::ShapeNode* disc = eng::ShapeNode::create();
    disc->drawSolidCircle({0, -6}, kCloseRadius, 40, {0, 0, 0, 90});
    disc->drawSolidCircle({0, 0}, kCloseRadius, 40, kCloseFill);
    closeButton_->addChild(disc);
    eng::Label* cross = makeLabel("X", 72, {255, 255, 255, 255});
    closeButton_->addChild(cross);
    card->addChild(closeButton_);

    eng::Label* hint = makeLabel("Closing now gives no reward", 44, {230, 220, 210, 255});
    hint->setPosition(0, low.y - 90);
    card->addChild(hint);
}

void SponsorBreak::listenToTouches() {
    // Everything below waits while the break is up; only the close button answers.
    auto* listener = eng::TouchOneByOneListener::create();
    listener->setSwallowTouches(true);
    // Claiming every touch, together with swallowing, is what keeps it from the game underneath.
    listener->onTouchBegan = [](eng::Touch*) { return true; };
    // Only the place of release counts: a touch that began elsewhere and ends on the button closes
    // the break.
    listener->onTouchEnded = [this](eng::Touch* touch) {
        if (getCloseButtonRect().contains(touch->getLocation())) closeCB();
    };
    eng::EventDispatcher& dispatcher = eng::Director::getInstance()->getEventDispatcher();
    dispatcher.addEventListenerWithSceneGraphPriority(listener, this);
    // Keys too: the back key closes the break, as it closes a phone's video, and no key
    // reaches the game's own back-key handling below. The close button is the one place for
    // the keys' focus.
    keys_.listen(this, nullptr, [this](int keyCode) {
        if (keyCode == eng::KeyCode::kBack) closeCB();
    });
    eng::MenuFocus::attachTo(this);
}

int SponsorBreak::getSecondsLeft() const {
    // The small allowance absorbs rounding in the summed frame times. At 0.99999 elapsed, 4.00001
    // would round up to 5; less 0.0001 it gives 4.
    return std::max(0, static_cast<int>(std::ceil(kDuration - elapsed_ - 1e-4f)));
}

eng::Rect SponsorBreak::getCloseButtonRect() const {
    const eng::Vec2 centre = closeButton_->convertToWorldSpace({0, 0});
    // The touch area is a square a fifth larger than the drawn radius: 76.8 each way from the
    // centre.
    const float reach = kCloseRadius * 1.2f;
    return {centre.x - reach, centre.y - reach, 2 * reach, 2 * reach};
}

void SponsorBreak::closeCB() {
    end(false);
}

void SponsorBreak::update(float dt) {
    // Keeps a late tick from counting on, or ending again, after the break is over.
    if (ended_) return;
    elapsed_ += dt;
    showProgress();
    // Uses the same allowance as getSecondsLeft(), so the break ends on the frame where that
    // reaches 0. Nothing may touch members after end(), which can release the last reference.
    if (elapsed_ + 1e-4f >= kDuration) end(true);
}

void SponsorBreak::onExit() {
    eng::LayerColor::onExit();
    // Not end(): the parent is taking its children off the stage and must not have one
    // removed under it. Whoever waits still hears, so the music comes back.
    if (ended_) return;
    // Reached only when the layer leaves the stage without end(), for example when its scene is
    // replaced.
    if (Finished finished = takeFinished()) finished(false);
}

void SponsorBreak::showProgress() {
    // Held at 1 so that the last frame does not show a 0.
    countdown_->setString(std::to_string(std::max(1, getSecondsLeft())));
    // The clamp covers a long frame that carries elapsed_ past the duration. With a bar of 980,
    // two seconds in leaves 0.6 of it, or 588.
    const float left = std::clamp(1 - elapsed_ / kDuration, 0.0f, 1.0f);
    // Round at both ends like its track, down to a dot that goes.
    const float width = progressWidth_ * left;
    progress_->clear();
    if (width > 0) {
        // Once the bar is narrower than its height the radius drops to half the width; with a
        // larger one the corner discs would stick out at the sides.
        drawRoundedRect(progress_, {0, 0}, {width, kBarHeight}, std::min(kBarHeight, width) / 2,
                        kAccent);
    }
}

// The order matters. The reference keeps this object alive through its own removal, and
// takeFinished() sets ended_ before removeFromParent() leads to onExit(), which would otherwise
// report the break as closed early. The callback runs last, with the overlay already off the
// scene, so it may show something new there.
void SponsorBreak::end(bool watched) {
    if (ended_) return;
    eng::RefPtr<SponsorBreak> keepAlive(this);
    Finished finished = takeFinished();
    if (getParent()) removeFromParent();
    if (finished) finished(watched);
}

// Ends the break once: whoever waits hears of it a single time.
SponsorBreak::Finished SponsorBreak::takeFinished() {
    ended_ = true;
    Finished finished = std::move(finished_);
    // A moved-from std::function is left in an unspecified state, so it is emptied explicitly.
    finished_ = nullptr;
    return finished;
}
