/*
 * Shows one picture as a button and gives feedback while it is pressed. selected() and
 * unselected() test the same effect bits, so tint, scale and position each go to a pressed value
 * and back to a stored base. Grow and sink take their base from the button at the start of a press
 * and run under fixed action tags; an action still found under its tag tells the next press that
 * the button is not at rest. The tint's base is taken from the picture once, in initWithPicture.
 */
#include "Controls/MenuItemSpritePro.h"

#include "engine/actions/Actions.h"

namespace {

constexpr eng::Color3B kPressedTint{150, 150, 150};
constexpr float kGrowFactor = 1.1f;
constexpr float kGrowSeconds = 0.1f;
constexpr float kSinkSeconds = 0.06f;
constexpr float kLabelSideRoom = 32;
constexpr int kLabelZ = 1;
constexpr int kParticleZ = 2;

eng::Action* tagged(eng::Action* action, int tag) {
    action->setTag(tag);
    return action;
}

}  // namespace

MenuItemSpritePro* MenuItemSpritePro::create(eng::Node* picture, const Callback& callback) {
    auto* button = new MenuItemSpritePro();
    if (button->initWithPicture(picture, callback)) return eng::autoreleased(button);
    button->release();
    return nullptr;
}

bool MenuItemSpritePro::initWithPicture(eng::Node* picture, const Callback& callback) {
    if (!picture || !initWithImages(picture, nullptr, nullptr, callback)) return false;
    const eng::Size& size = getContentSize();
    picture->setAnchorPoint({0.5f, 0.5f});
    picture->setPosition(size.width / 2, size.height / 2);
    baseColor_ = picture->getColor();
    return true;
}

// --- press feedback
// -------------------------------------------------------------------------------

void MenuItemSpritePro::selected() {
    MenuItemSprite::selected();
    if (effectFlags_ & kEffectDarken) tintPressed(true);
    if (effectFlags_ & kEffectGrow) startGrow();
    if (effectFlags_ & kEffectSink) startSink();
}

void MenuItemSpritePro::unselected() {
    MenuItemSprite::unselected();
    if (effectFlags_ & kEffectDarken) tintPressed(false);
    if (effectFlags_ & kEffectGrow) {
        // The grow may still be running on a quick tap and would pull against the shrink. The new
        // action starts from the scale reached so far, so a release at 1.05 eases from there back
        // to a base of 1.
        stopActionByTag(kGrowActionTag);
        runAction(tagged(eng::EaseSineOut::create(eng::ScaleTo::create(kGrowSeconds, baseScale_)),
                         kGrowActionTag));
    }
    if (effectFlags_ & kEffectSink) {
        stopActionByTag(kSinkActionTag);
        runAction(tagged(eng::EaseSineOut::create(eng::MoveTo::create(kSinkSeconds, basePos_)),
                         kSinkActionTag));
    }
}

void MenuItemSpritePro::tintPressed(bool pressed) {
    const eng::Color3B& color = pressed ? kPressedTint : baseColor_;
    if (eng::Node* picture = getPicture()) picture->setColor(color);
    for (eng::Node* node : tintNodes_)
        node->setColor(color);
    // Particles return to white because baseColor_ is the picture's own colour, not theirs.
    if (particle_) particle_->setColor(pressed ? kPressedTint : eng::Color3B::white());
}

// A press during the release of the last one keeps the base it had: a quick second press
// grows from the resting size, not from the half-shrunk one.
void MenuItemSpritePro::startGrow() {
    if (getActionByTag(kGrowActionTag)) {
        stopActionByTag(kGrowActionTag);
    } else {
        baseScale_ = getScale();
    }
    // Computed from the base, not from the current scale: a base of 0.8 gives 0.88 however far the
    // last release had got.
    float target = baseScale_ * kGrowFactor;
    runAction(tagged(eng::EaseSineOut::create(eng::ScaleTo::create(kGrowSeconds, target)),
                     kGrowActionTag));
}

// Likewise a quick second press sinks from the resting position.
void MenuItemSpritePro::startSink() {
    if (getActionByTag(kSinkActionTag)) {
        stopActionByTag(kSinkActionTag);
        // The grow carries on from the scale it finds, but the sink first jumps back to its base.
        setPosition(basePos_);
    } else {
        basePos_ = getPosition();
    }
    // The y axis points up, so subtracting lowers the button: from y 200 the default depth of 55
    // leads to y 145.
    eng::Vec2 target = basePos_ - eng::Vec2{0, static_cast<float>(pressDepth_)};
    runAction(tagged(eng::EaseSineOut::create(eng::MoveTo::create(kSinkSeconds, target)),
                     kSinkActionTag));
}

// --- caption, particles, tint nodes
// ---------------------------------------------------------------

void MenuItemSpritePro::setLabel(eng::Node* label) {
    // A caption that has since been moved to another parent is left there; only the reference to
    // it is dropped.
    if (label_ && label_->getParent() == this) removeChild(label_, true);
    label_ = label;
    if (!label) return;
    const eng::Size& size = getContentSize();
    label->setAnchorPoint({0.5f, 0.5f});
    label->setPosition(size.width / 2, size.height / 2);
    addChild(label, kLabelZ);
    float pictureWidth = getPicture() ? getPicture()->getContentSize().width : size.width;
    // The room is cut to whole points. A picture 200 wide at x scale 1 leaves 168, so a caption
    // 210 wide is scaled to 0.8. With no room left the caption keeps its scale, since a factor of
    // zero or below would hide or mirror it.
    auto room = static_cast<float>(static_cast<int>((pictureWidth - kLabelSideRoom) * getScaleX()));
    float width = label->getContentSize().width;
    if (room > 0 && width > room) label->setScale(room / width);
}

void MenuItemSpritePro::setParticle(eng::ParticleSystem* particle) {
    if (particle_ && particle_->getParent() == this) removeChild(particle_, true);
    particle_ = particle;
    if (!particle) return;
    eng::Vec2 centre = getPicture()
                           ? getPicture()->getPosition()
                           : eng::Vec2{getContentSize().width / 2, getContentSize().height / 2};
    particle->setPosition(centre);
    addChild(particle, kParticleZ);
}

void MenuItemSpritePro::addTintNode(eng::Node* node) {
    if (node) tintNodes_.emplace_back(node);
}
