/*
 * Shows a message on a dark bar as wide as the window, then removes itself. showToast() first
 * takes the previous toast off the running scene by its tag, so a new message replaces the old
 * one. Bar and text start transparent and run their own fades side by side, while the toast node
 * runs a separate timer over the same duration that ends in its removal.
 */
#include "Controls/Toast.h"

#include "core/Global.h"

#include "engine/actions/Actions.h"
#include "engine/director/Director.h"
#include "engine/render/Label.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"

namespace {

constexpr uint8_t kBarAlpha = 220;
constexpr float kFadeInSeconds = 0.2f;
constexpr float kFadeOutSeconds = 0.5f;
// Sizes are given for a 1136-point-high window and scale with the real height.
constexpr float kReferenceHeight = 1136;
constexpr float kBarHeight = 80;
constexpr float kFontSize = 30;
constexpr float kTextSideRoom = 16;

eng::FiniteTimeAction* fadeInStayFadeOut(eng::FiniteTimeAction* fadeIn, float duration) {
    // Both fades count towards the duration: 2 seconds leave 1.3 at full strength.
    float stay = duration - kFadeInSeconds - kFadeOutSeconds;
    return eng::Sequence::create(
        {fadeIn, eng::DelayTime::create(stay), eng::FadeOut::create(kFadeOutSeconds)});
}

}  // namespace

void Toast::showToast(const std::string& text, float duration, float offsetY) {
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    if (!scene) return;
    scene->removeChildByTag(kTag);
    if (Toast* toast = create(text, duration, offsetY)) scene->addChild(toast, kTag, kTag);
}

Toast* Toast::create(const std::string& text, float duration, float offsetY) {
    auto* toast = new Toast();
    if (toast->initWithText(text, duration, offsetY)) return eng::autoreleased(toast);
    toast->release();
    return nullptr;
}

bool Toast::initWithText(const std::string& text, float duration, float offsetY) {
    const eng::Size win = eng::Director::getInstance()->getWinSize();
    const float k = win.height / kReferenceHeight;

    background_ = eng::LayerColor::create({0, 0, 0, kBarAlpha}, win.width, kBarHeight * k);
    // The toast's origin is the middle of the bar, so the bar is shifted by half its size and the
    // text can sit at (0, 0).
    background_->setPosition(-win.width / 2, -kBarHeight * k / 2);
    background_->setOpacity(0);
    addChild(background_, 1);

    label_ = Global::genSysLabel(text, kFontSize * k);
    label_->enableShadow({0, 0, 0, 255}, {1, -1}, 0);
    label_->setOpacity(0);
    label_->setPosition(0, 0);
    addChild(label_, 2);
    auto room = static_cast<float>(static_cast<int>(win.width - kTextSideRoom));
    float width = label_->getContentSize().width;
    if (width > room) label_->setScale(room / width);

    label_->runAction(fadeInStayFadeOut(eng::FadeIn::create(kFadeInSeconds), duration));
    // FadeTo stops at the bar's alpha of 220, where FadeIn would go on to full opacity.
    background_->runAction(
        fadeInStayFadeOut(eng::FadeTo::create(kFadeInSeconds, kBarAlpha), duration));
    runAction(eng::Sequence::create({eng::DelayTime::create(duration), eng::RemoveSelf::create()}));

    // With offsetY 0 the bar rests on the window's bottom edge: at a height of 1136 its centre is
    // at y 40.
    setPosition(win.width / 2, kBarHeight * k / 2 + offsetY);
    return true;
}
