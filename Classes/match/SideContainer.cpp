/*
 * Gives each player a half of the window in that player's own frame and runs what the halves have
 * in common. The opening is a chain of virtual calls linked by timed actions, ending in isReady
 * and the music. Background colour and gradient are child nodes found again by tag; a new cover,
 * colour layer or gradient sends them through the cut methods, which work from the stored cover
 * and uncut values. Scrolling strips keep their settings on their holder nodes, and update moves
 * the pieces each frame and puts those that have run out back at the end of the row.
 */
#include "match/SideContainer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "Controls/CSNode.h"
#include "core/Global.h"
#include "engine/actions/Actions.h"
#include "engine/director/Director.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Layer.h"
#include "persistence/Utility.h"

namespace {

constexpr const char* kCountdownFile = "ingame/ingame_readygo.csb";
constexpr const char* kCoolFile = "ingame/ingame_cool.csb";
constexpr const char* kWrongFile = "ingame/ingame_wrong.csb";
constexpr const char* kDrawFile = "ingame/ingame_draw.csb";
constexpr const char* kGameSetFile = "ingame/ingame_gameset.csb";
constexpr const char* kCountdownSound = "readygo.mp3";

constexpr float kGoMomentSeconds = 1;          // countdown start -> onReadyOver
constexpr float kCountdownAfterGoSeconds = 2;  // then the countdown goes
constexpr float kCoolSeconds = 1.8f;
constexpr float kWrongSeconds = 1;
constexpr float kBannerStartY = -700;
constexpr float kBannerY = 512;
constexpr float kBannerDropSeconds = 0.4f;
constexpr float kTintSeconds = 2;
constexpr int kFullSpeedPercent = 100;

eng::Size windowSize() {
    return eng::Director::getInstance()->getWinSize();
}

eng::FiniteTimeAction* waitThenRemove(float seconds) {
    return eng::Sequence::create({eng::DelayTime::create(seconds), eng::RemoveSelf::create()});
}

}  // namespace

SideContainer* SideContainer::create(bool isTop) {
    return eng::createInited(new SideContainer(isTop));
}

// A negative aiLevel means that two people play, so isAI is then false on both sides.
SideContainer::SideContainer(bool top)
    : isTop(top), viewSize(windowSize()), isAI(top && Global::GetInstance()->aiLevel >= 0) {
    // The scissor rectangle is the whole window until a game narrows it.
    setClipRect({0, 0, viewSize.width, viewSize.height});
    if (isTop) {
        // In a window of 1536 x 2048 the top side's point (100, 0) is drawn at (1436, 2048), on
        // the far edge.
        setRotation(180);
        setPosition(viewSize.width, viewSize.height);
    }
    // Without this the engine would not call update and the strips would stand still.
    scheduleUpdate();
}

// --- the opening -------------------------------------------------------------------------------

void SideContainer::startAnim() {
    // startDelay is read here once; changing it after this call does not move the start.
    runAction(eng::Sequence::create(
        {eng::DelayTime::create(startDelay), eng::CallFunc::create([this] { onAnimOver(); })}));
}

void SideContainer::onAnimOver() {
    startReady();
}

void SideContainer::startReady() {
    // Both sides count down together; one of them is enough to be heard.
    if (isTop) Utility::playSFX(kCountdownSound);
    // A quarter of the window height is the middle of this side's own half.
    CSNode* countdown = addPopUp(kCountdownFile, false, {viewSize.width / 2, viewSize.height / 4},
                                 kCountdownTag, kCountdownTag);
    // The countdown node carries the timer for the go moment, so without it nothing is scheduled
    // here.
    if (!countdown) return;
    // onReadyOver comes at 1 s and the node goes 2 s later, 3 s after the start. If the countdown
    // is removed before the first second is over, its actions go with it and onReadyOver is not
    // called.
    countdown->runAction(eng::Sequence::create({eng::DelayTime::create(kGoMomentSeconds),
                                                eng::CallFunc::create([this] { onReadyOver(); }),
                                                waitThenRemove(kCountdownAfterGoSeconds)}));
}

void SideContainer::onReadyOver() {
    isReady = true;
    // A game may come through here again, for example for a new round; isReady is set each time
    // but the music is not started over.
    if (musicStarted_) return;
    musicStarted_ = true;
    Utility::playBMG(getMatchMusicName(Global::GetInstance()->aiLevel), true);
}

std::string SideContainer::getMatchMusicName(int aiLevel) {
    if (aiLevel < 0) return "bgm/game.mp3";
    char name[32];
    std::snprintf(name, sizeof name, "bgm/ai%d.mp3", aiLevel + 1);
    return name;
}

// --- pop-ups -----------------------------------------------------------------------------------

CSNode* SideContainer::addPopUp(const std::string& file, bool loop, const eng::Vec2& at, int zOrder,
                                int tag) {
    // Null when the file gives no node, which is why the callers check before they run actions on
    // the result.
    CSNode* node = CSNode::create(file, "", loop);
    if (!node) return nullptr;
    node->setPosition(at);
    node->setScale(Utility::getPhoneXScale());
    addChild(node, zOrder, tag);
    return node;
}

// The returned node is there for the caller to adjust; once it removes itself the pointer must not
// be used, unless the caller holds a reference.
CSNode* SideContainer::showCoolAt(const eng::Vec2& point) {
    CSNode* cool = addPopUp(kCoolFile, false, point, kPopUpZOrder, eng::Node::kInvalidTag);
    if (cool) cool->runAction(waitThenRemove(kCoolSeconds));
    return cool;
}

CSNode* SideContainer::showWrongAt(const eng::Vec2& point) {
    CSNode* wrong = addPopUp(kWrongFile, false, point, kPopUpZOrder, eng::Node::kInvalidTag);
    if (wrong) wrong->runAction(waitThenRemove(kWrongSeconds));
    return wrong;
}

CSNode* SideContainer::showGameSet(bool isDraw) {
    const float x = viewSize.width / 2;
    // The banner climbs 1212 points, from -700 to 512, in 0.4 s and slows down as it arrives. No
    // removal is queued, so it lasts as long as this container keeps it.
    CSNode* banner = addPopUp(isDraw ? kDrawFile : kGameSetFile, true, {x, kBannerStartY},
                              kGameSetTag, kGameSetTag);
    if (banner)
        banner->runAction(
            eng::EaseSineOut::create(eng::MoveTo::create(kBannerDropSeconds, {x, kBannerY})));
    return banner;
}

// --- backgrounds -------------------------------------------------------------------------------

float SideContainer::getHoriScaleFactor() const {
    return viewSize.width / kDesignWidth;
}

void SideContainer::setBgColor(const eng::Color4B& color, bool animate) {
    auto* layer = dynamic_cast<eng::LayerColor*>(getChildByTag(kBgColorTag));
    if (!layer) {
        const float w = viewSize.width, h = viewSize.height;
        layer = eng::LayerColor::create(color, 3 * w, h);
        // Three windows wide and one high, centred on the corner (0, 0) of the side's frame: x
        // runs from -1.5 W to 1.5 W and y from -H/2 to H/2, so the colour ends at the middle of
        // the window and leaves the other half alone.
        layer->setPosition(-1.5f * w, -0.5f * h);
        addChild(layer, kBgColorTag, kBgColorTag);
        // A cover may have been set before the first colour, so the new layer is cut to it at
        // once.
        cutBgColor();
    }
    // The alpha is left out on purpose of later calls: the layer keeps the one it was created
    // with.
    const eng::Color3B rgb{color.r, color.g, color.b};
    if (animate) {
        layer->runAction(eng::TintTo::create(kTintSeconds, rgb));
    } else {
        layer->setColor(rgb);
    }
}

void SideContainer::setGradientBgColor(const eng::Color4B& color1, const eng::Color4B& color2,
                                       float height) {
    // The old gradient goes first, so that the tag lookup in cutGradient finds the new one.
    removeChildByTag(kGradientTag);
    eng::LayerGradient* gradient = eng::LayerGradient::create(color1, color2);
    gradient->setContentSize({viewSize.width, height});
    gradient->setPosition(0, 0);
    addChild(gradient, kGradientTag, kGradientTag);
    // Kept uncut, because cutGradient overwrites the node's end colour, place and size; each new
    // cut starts from these values and not from the last cut.
    gradientTop_ = color1;
    gradientBottom_ = color2;
    gradientHeight_ = height;
    cutGradient();
}

void SideContainer::setBgCover(const BgCover& cover) {
    bgCover_ = cover;
    cutBgColor();
    cutGradient();
}

// 0 means that nothing is hidden: the cover has no width, or no height above the player's edge.
// Otherwise the cover's top is held to this side's half, where the background ends: with H = 2048
// a top of 300 stays 300 and one of 1500 becomes 1024.
float SideContainer::bgHiddenTop() const {
    if (bgCover_.left >= bgCover_.right || bgCover_.top <= std::max(bgCover_.bottom, 0.0f))
        return 0;
    return std::clamp(bgCover_.top, 0.0f, viewSize.height / 2);
}

bool SideContainer::bgCoverSpansWindow() const {
    return bgCover_.left <= 0 && bgCover_.right >= viewSize.width && bgCover_.bottom <= 0;
}

// The colour layer keeps its first call's place and size where nothing hides it: the layer
// itself from the cover up, its children (which take its colour and opacity, tints included)
// below the cover (from below the player's edge) and beside it. Those beside a cover that
// spans the window lie off it, and only a screen shake brings them, or the one below, into
// view.
void SideContainer::cutBgColor() {
    auto* layer = dynamic_cast<eng::LayerColor*>(getChildByTag(kBgColorTag));
    if (!layer) return;
    const float w = viewSize.width, h = viewSize.height;
    const float top = bgHiddenTop();
    // The pieces are built afresh for each cover, so those of an earlier one must go, also when
    // the new cover hides nothing.
    layer->removeAllChildren();
    // The upper edge stays at H/2 either way. With H = 2000 and a cover up to 300, the layer
    // starts at y = 300 and is 700 high; without a cover it starts at -1000 and is 2000 high.
    layer->setPosition(-1.5f * w, top > 0 ? top : -0.5f * h);
    layer->setContentSize({3 * w, top > 0 ? 0.5f * h - top : h});
    if (top <= 0) return;
    // The pieces are white and opaque, so the colour and opacity passed down from the layer show
    // on them unchanged, and a running tint reaches them too.
    layer->setCascadeColorEnabled(true);
    layer->setCascadeOpacityEnabled(true);
    // In the layer's frame, whose origin is (-1.5 W, top) of the side's.
    const eng::Vec2 origin{-1.5f * w, top};
    // Takes two corners in the side's frame and skips a piece with no area, so the calls below
    // need no checks of their own.
    auto addPiece = [&](float x0, float y0, float x1, float y1) {
        if (x1 <= x0 || y1 <= y0) return;
        eng::LayerColor* piece = eng::LayerColor::create({255, 255, 255, 255}, x1 - x0, y1 - y0);
        piece->setPosition(eng::Vec2{x0, y0} - origin);
        layer->addChild(piece);
    };
    // Held between the player's edge and the cover's top, so the piece below and the two beside it
    // meet without overlapping.
    const float bottom = std::clamp(bgCover_.bottom, 0.0f, top);
    // With W = 1000, H = 2000 and a cover from x = 0 to 1000 and y = 0 to 300, this piece spans y
    // = -1000 to 0, and the next two span x = -1500 to 0 and 1000 to 1500, both 300 high.
    addPiece(-1.5f * w, -0.5f * h, 1.5f * w, bottom);
    addPiece(-1.5f * w, bottom, std::max(bgCover_.left, -1.5f * w), top);
    addPiece(std::min(bgCover_.right, 1.5f * w), bottom, 1.5f * w, top);
}

// What shows of the gradient runs from the cover up, with the colour it had there.
void SideContainer::cutGradient() {
    auto* gradient = dynamic_cast<eng::LayerGradient*>(getChildByTag(kGradientTag));
    if (!gradient || gradientHeight_ <= 0) return;
    // The gradient is as wide as the window: a cover with the window's edges open leaves all
    // of it to see.
    const float top = bgCoverSpansWindow() ? bgHiddenTop() : 0;
    // The cover hides the whole gradient. It is only made invisible, so that a lower cover can
    // bring it back.
    if (top >= gradientHeight_) {
        gradient->setVisible(false);
        return;
    }
    gradient->setVisible(true);
    const float f = top / gradientHeight_;  // 0 at the bottom edge
    // Blends from the bottom colour to the top one: with a height of 800 and a cover up to 200, f
    // is 0.25, and a channel going from 100 at the bottom to 200 at the top becomes 125. With no
    // cover f is 0 and the original bottom colour returns.
    auto mix = [f](uint8_t bottom, uint8_t upper) {
        return static_cast<uint8_t>(std::lround(bottom + (upper - bottom) * f));
    };
    const eng::Color4B& a = gradientTop_;
    const eng::Color4B& b = gradientBottom_;
    gradient->setEndColor({mix(b.r, a.r), mix(b.g, a.g), mix(b.b, a.b)});
    gradient->setEndOpacity(mix(b.a, a.a));
    // Raising the origin and shortening the height by the same amount leaves the top edge, and the
    // start colour there, where they were.
    gradient->setPosition(0, top);
    gradient->setContentSize({viewSize.width, gradientHeight_ - top});
}

// --- score -------------------------------------------------------------------------------------

int SideContainer::getScore() const {
    const Global* global = Global::GetInstance();
    return isTop ? global->topScore : global->bottomScore;
}

int SideContainer::changeScore(int delta) {
    Global* global = Global::GetInstance();
    int16_t& score = isTop ? global->topScore : global->bottomScore;
    // The sum is worked out as int before it is narrowed: 32760 + 20 stops at 32767 instead of
    // wrapping, and 3 - 5 stops at 0.
    const int changed = std::clamp(score + delta, 0, static_cast<int>(INT16_MAX));
    score = static_cast<int16_t>(changed);
    return changed;
}

// --- scrolling strips --------------------------------------------------------------------------

eng::Node* SideContainer::addParallelBg(const ParallaxStrip& strip) {
    // The other overload reads the spacing from the width of its size and the strip's y from the
    // height.
    return addParallelBg(strip.picture, strip.speed, {strip.spacing, strip.y}, strip.count,
                         strip.jitter, strip.front);
}

eng::Node* SideContainer::addParallelBg(const std::string& picture, int speed,
                                        const eng::Size& size, int count, const eng::Size& jitter,
                                        bool front) {
    eng::Node* holder = eng::Node::create();
    char layout[128];
    // readStripLayout parses this same pattern, so the two formats must change together. Values
    // are kept to two decimals.
    std::snprintf(layout, sizeof layout, "{%.2f,%.2f} {%.2f,%.2f}", size.width, size.height,
                  jitter.width, jitter.height);
    holder->setName(layout);
    holder->setUserValue(kFullSpeedPercent);
    // The speed doubles as the tag: its sign gives the direction and its size the pace, so giving
    // the holder another tag changes the motion.
    addChild(holder, front ? kStripFrontZOrder : kStripBackZOrder, speed);
    parallaxLayers.emplace_back(holder);

    const std::string animationFile = picture + ".csb";
    const bool animated = Utility::isFileExist(animationFile);
    for (int i = 0; i < count; ++i) {
        eng::Node* piece = animated
                               ? static_cast<eng::Node*>(CSNode::create(animationFile, "", true))
                               : eng::Sprite::createWithSpriteFrameName(picture + ".png");
        // A picture that cannot be made leaves the strip one piece shorter; the next piece takes
        // the place.
        if (!piece) continue;
        piece->setAnchorPoint({0, 0});
        // Asked before the piece is added, so the place is measured from the earlier pieces alone;
        // the first one finds an empty holder and gets x = 0 without jitter.
        piece->setPosition(getNextPosInParallel(holder));
        holder->addChild(piece);
    }
    return holder;
}

SideContainer::StripLayout SideContainer::readStripLayout(const eng::Node* holder) {
    StripLayout layout;
    // Fields that cannot be read keep their 0, so a holder with another name has no spacing and no
    // jitter.
    std::sscanf(holder->getName().c_str(), "{%f,%f} {%f,%f}", &layout.spacing, &layout.y,
                &layout.jitterX, &layout.jitterY);
    return layout;
}

eng::Vec2 SideContainer::getNextPosInParallel(eng::Node* holder) const {
    const StripLayout layout = readStripLayout(holder);
    const std::vector<eng::Node*>& pieces = holder->getChildren();
    if (pieces.empty()) return {0, layout.y};

    // New pieces join at the end that comes into view last. With a spacing of 500, a strip moving
    // left is laid out at 0, 500, 1000 and one moving right at 0, -500, -1000, before jitter. A
    // speed of 0 counts as moving right.
    const bool movingLeft = holder->getTag() > 0;
    float edge = movingLeft ? 0 : viewSize.width;
    for (const eng::Node* piece : pieces)
        edge = movingLeft ? std::max(edge, piece->getPositionX())
                          : std::min(edge, piece->getPositionX());
    // Jitter is cut to whole points. In x it carries on along the row, since the next piece is
    // measured from the jittered one; in y each piece starts from the strip's own y.
    const auto jitterX = static_cast<int>(layout.jitterX);
    const auto jitterY = static_cast<int>(layout.jitterY);
    const auto rx = static_cast<float>(Utility::randomInt(-jitterX, jitterX));
    const auto ry = static_cast<float>(Utility::randomInt(-jitterY, jitterY));
    const float next = movingLeft ? edge + layout.spacing : edge - layout.spacing;
    return {next + rx, layout.y + ry};
}

void SideContainer::update(float dt) {
    for (const eng::RefPtr<eng::Node>& holder : parallaxLayers)
        moveStrip(holder, dt);
}

void SideContainer::moveStrip(eng::Node* holder, float dt) const {
    // A speed of 90 at 50 percent gives 45. The result is cut to a whole number, so 90 at 1
    // percent gives 0.9 and the strip stands still.
    const auto speed = static_cast<int>(static_cast<float>(holder->getTag()) *
                                        (static_cast<float>(holder->getUserValue()) / 100.0f));
    // A stopped strip has no direction to recycle in.
    if (speed == 0) return;
    const float spacing = readStripLayout(holder).spacing;
    std::vector<eng::Node*> gone;
    for (eng::Node* piece : holder->getChildren()) {
        const float x = piece->getPositionX() - static_cast<float>(speed) * dt;
        piece->setPositionX(x);
        // Pieces are anchored at their left edge, so one moving left, if no wider than the
        // spacing, has fully left the window by the time it is moved to the end.
        if (speed > 0 ? x < -spacing : x > spacing) gone.push_back(piece);
    }
    // Done after the loop, when the whole row has moved by this frame's step; inside it, the last
    // piece might not have moved yet and the gap would come out wrong. Pieces are placed one by
    // one, so two that ran out together line up one behind the other.
    for (eng::Node* piece : gone)
        piece->setPosition(getNextPosInParallel(holder));
}
