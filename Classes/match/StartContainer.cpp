#include "match/StartContainer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "Controls/CSNode.h"
#include "Controls/ScrollRectNode.h"
#include "core/Global.h"
#include "engine/actions/Actions.h"
#include "engine/director/Director.h"
#include "engine/render/Label.h"
#include "engine/render/ShapeNode.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Layer.h"
#include "games/GameList.h"
#include "match/BaseGame.h"
#include "persistence/Utility.h"

namespace {

constexpr const char* kHowtoPlayFile = "tuto/tuto_howtoplay.csb";
constexpr const char* kArrowFile = "tuto/tuto_arrow.csb";
constexpr const char* kReadyFile = "tuto/tuto_ready.csb";
constexpr const char* kFireFile = "tuto/tuto_fire.csb";
constexpr const char* kLoadingPicture = "tuto_loading.png";
constexpr const char* kStripPicture = "tuto/tuto_bg_howtoplay";
constexpr const char* kFilmPicture = "tuto/tuto_bg_film";
constexpr const char* kReadySound = "tutoready.mp3";

const eng::Color4B kTutorialBlue{61, 132, 219, 240};
const eng::Color4B kReadyOrange{236, 128, 58, 250};
const eng::Color4B kTutorialTextColor{255, 236, 74, 255};
const eng::Color4B kTextShadow{0, 0, 0, 160};

constexpr float kSlideSeconds = 0.7f;
constexpr float kHowtoPlayStaySeconds = 0.8f;
constexpr float kTutorialSettleSeconds = 0.01f;
constexpr float kOffLeftX = -400;
constexpr float kFlashInSeconds = 0.2f;
constexpr float kFlashOutSeconds = 0.4f;
constexpr float kFlashAfterSeconds = 0.3f;
constexpr float kTutorialFontSize = 42;
constexpr float kTutorialLineHeight = 64;
constexpr float kTutorialLetterSpacing = 3;
constexpr float kCatMargin = 80;  // the cat frame keeps clear of both edges of the window
// A cat's box holds its body and head; its waving paw and whiskers reach out about this much
// further, side to side. On the 3:4 screen the ready cat's paw just meets the window's edge;
// on narrower screens it comes down in size to do the same.
constexpr float kCatDrawingOverBox = 1.2f;

// Key hints: key caps, each group followed by what it does, in the band between the strip
// along the middle of the window and the top of the tutorial's picture. The band is low on a
// wide window and taller on a narrow one, where the tutorial comes down in size: the hints
// take one row or two, whichever lets them stand larger, and come down in size to fit.
constexpr float kHintsTop = 932;        // the strip at H/2 - 90 starts just above
constexpr float kTutorialMiddle = 570;  // the tutorial's picture, above the side's edge
constexpr float kTutorialReach = 300;   // tutorial pictures reach this far above their middle
constexpr float kHintsClearance = 4;    // between the hints and the tutorial's picture
constexpr float kHintsMargin = 48;      // from the window's sides
constexpr float kHintRowHeight = 66;    // a key cap with its edge and outline
constexpr float kHintFontSize = 38;
constexpr float kCapFontSize = 30;
constexpr float kCapHeight = 52;
constexpr float kCapEdge = 6;     // the darker lower edge of a key cap
constexpr float kCapOutline = 4;  // the dark line round it
constexpr float kCapPadding = 14;
constexpr float kCapCorner = 12;
constexpr float kCapGap = 8;
constexpr float kCapToWord = 14;
constexpr float kHintGap = 46;
const eng::Color4B kHintWordColor{255, 255, 255, 255};
const eng::Color4B kHintOutline{24, 42, 96, 255};
const eng::Color4B kCapOutlineColor{24, 32, 64, 255};
const eng::Color4B kKeyFace{250, 250, 255, 255};
const eng::Color4B kKeyEdge{160, 176, 210, 255};
const eng::Color4B kKeyText{34, 44, 78, 255};
const eng::Color4B kPadPressFace{92, 196, 84, 255};
const eng::Color4B kPadAltFace{78, 138, 236, 255};
const eng::Color4B kPadStickFace{84, 92, 118, 255};
const eng::Color4B kPadText{255, 255, 255, 255};

// The name on a player's button: the keys of that player's end of the keyboard, or the
// controller's (the d-pad's ways, A, and X for the second button; Y does the same).
std::string capTextOf(bool isTop, PlayerButton button, eng::InputKind kind) {
    static const char* const kPad[] = {"\u25C0", "\u25B6", "\u25B2", "\u25BC", "A", "X"};
    static const char* const kRightHand[] = {"\u2190", "\u2192",    "\u2191",
                                             "\u2193", "Key_Enter", "Key_RightShift"};
    static const char* const kLeftHand[] = {"A", "D", "W", "S", "Key_Space", "Key_LeftShift"};
    const size_t i = static_cast<size_t>(button);
    if (kind == eng::InputKind::Controller) return kPad[i];
    const char* name = isTop ? kLeftHand[i] : kRightHand[i];
    if (button == PlayerButton::Press || button == PlayerButton::Alt)
        return Global::GetInstance()->getString(name);
    return name;
}

// A rounded box from (0, 0) to (w, h), corners in order.
std::vector<eng::Vec2> roundedBox(float w, float h, float r) {
    constexpr int kArc = 5;
    constexpr float kQuarter = 1.5707963f;
    const eng::Vec2 centres[] = {{w - r, r}, {w - r, h - r}, {r, h - r}, {r, r}};
    std::vector<eng::Vec2> corners;
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i <= kArc; ++i) {
            const float a = kQuarter * (static_cast<float>(c) - 1 + static_cast<float>(i) / kArc);
            corners.push_back({centres[c].x + r * std::cos(a), centres[c].y + r * std::sin(a)});
        }
    return corners;
}

std::vector<eng::Vec2> shifted(std::vector<eng::Vec2> corners, eng::Vec2 by) {
    for (eng::Vec2& corner : corners)
        corner = corner + by;
    return corners;
}

// One key cap or controller button from x = 0, its middle on y = 0 so that rows line up;
// `width` is set to the room it takes.
eng::Node* makeCap(const std::string& text, bool isController, PlayerButton button, float& width) {
    eng::Label* label = Global::genSysLabel(text, kCapFontSize, {}, eng::TextHAlignment::Center,
                                            eng::TextVAlignment::Center);
    const float h = kCapHeight;
    eng::Color4B face = kKeyFace, edge = kKeyEdge, ink = kKeyText;
    if (isController) {
        face = button == PlayerButton::Press ? kPadPressFace
               : button == PlayerButton::Alt ? kPadAltFace
                                             : kPadStickFace;
        edge = {static_cast<uint8_t>(face.r * 0.65f), static_cast<uint8_t>(face.g * 0.65f),
                static_cast<uint8_t>(face.b * 0.65f), 255};
        ink = kPadText;
    }
    // Controller buttons are round, keys boxes with rounded corners.
    const float w = isController ? h : std::max(h, label->getContentSize().width + 2 * kCapPadding);
    const float r = isController ? h / 2 : kCapCorner;
    const float o = kCapOutline;
    eng::ShapeNode* cap = eng::ShapeNode::create();
    cap->setContentSize({w + 2 * o, h + kCapEdge + 2 * o});
    cap->drawSolidPolygon(roundedBox(w + 2 * o, h + kCapEdge + 2 * o, r + o), kCapOutlineColor);
    cap->drawSolidPolygon(shifted(roundedBox(w, h, r), {o, o}), edge);
    cap->drawSolidPolygon(shifted(roundedBox(w, h, r), {o, o + kCapEdge}), face);
    cap->setPosition(-o, -(h + kCapEdge) / 2 - o);
    label->setTextColor(ink);
    label->setPosition(o + w / 2, o + kCapEdge + h / 2);
    cap->addChild(label);
    width = w;
    return cap;
}

// The caps of one hint and what they do, from x = 0; `width` is set to the room it takes.
eng::Node* makeHintGroup(const ControlHint& hint, bool isTop, eng::InputKind kind, float& width) {
    eng::Node* group = eng::Node::create();
    float x = 0;
    for (PlayerButton button : hint.buttons) {
        float capWidth = 0;
        eng::Node* cap = makeCap(capTextOf(isTop, button, kind), kind == eng::InputKind::Controller,
                                 button, capWidth);
        cap->setPositionX(cap->getPositionX() + x);
        group->addChild(cap);
        x += capWidth + kCapGap;
    }
    x += kCapToWord - kCapGap;
    eng::Label* word =
        Global::genSysLabel(Global::GetInstance()->getString(hint.what), kHintFontSize, {},
                            eng::TextHAlignment::Left, eng::TextVAlignment::Center);
    word->setTextColor(kHintWordColor);
    word->enableOutline(kHintOutline, 4);
    word->setAnchorPoint({0, 0.5f});
    word->setPosition(x, 0);
    group->addChild(word);
    width = x + word->getContentSize().width;
    return group;
}

// The whole game's table as a player reads it. The table is asked for outside a match (no
// layer of the game runs yet), so a plain game layer stands in for it.
std::vector<ControlHint> readKeyHints() {
    const GameRecord* record = games::byMacro(Global::GetInstance()->curGameMacro);
    if (!record || !record->controls) return {};
    eng::RefPtr<BaseGame> outsideAMatch = BaseGame::create();
    return describeControls(record->controls(*outsideAMatch));
}

// The whole timeline, over and over.
CSNode* loopingAnimation(const std::string& file) {
    return CSNode::create(file, "", true);
}

std::string tutorialFileOf(const std::string& gameName) {
    return "tuto/tuto_" + gameName + ".csb";
}

std::string tutorialTextKeyOf(int gameMacro) {
    return "Game_Tuto_" + std::to_string(gameMacro + 1);
}

bool hasGame() {
    return Global::GetInstance()->curGameMacro != -1;
}

}  // namespace

StartContainer* StartContainer::create(bool isTop) {
    return eng::createInited(new StartContainer(isTop));
}

StartContainer::StartContainer(bool top) : SideContainer(top) {
    const float w = viewSize.width;
    const float h = viewSize.height;
    // Each side draws only in its own half of the window.
    setClipRect(isTop ? eng::Rect{0, h / 2, w, h / 2} : eng::Rect{0, 0, w, h / 2});
    setBgColor(kTutorialBlue, false);

    addParallelBg(kStripPicture, -200, {1856, 0}, 3, {0, 0}, true);
    addParallelBg(kStripPicture, -200, {1856, h / 2 - 90}, 3, {0, 0}, true);
    addParallelBg(kFilmPicture, 80, {1605, 128}, 3, {0, 0}, false);

    stage = eng::Node::create();
    stage->setPosition(w / 2, 0);
    addChild(stage, kStageZOrder);
    enterHowtoPlay();

    loadingSprite = eng::Sprite::create(kLoadingPicture);
    loadingSprite->setPosition(w / 2, h / 4);
    loadingSprite->setScale(Utility::getPhoneXScale() + 1);
    addChild(loadingSprite, kLoadingZOrder);
}

void StartContainer::clearStage(float x) {
    showsTutorial_ = false;
    keyHints_ = nullptr;
    stage->removeAllChildren();
    stage->stopAllActions();
    stage->setPositionX(x);
}

// Keeps the cat inside the window but free to stand over the half's edge.
eng::Node* StartContainer::addCatFrame() {
    ScrollRectNode* frame =
        ScrollRectNode::create({0, kCatMargin, viewSize.width, viewSize.height - 2 * kCatMargin});
    stage->addChild(frame);
    return frame;
}

void StartContainer::slideStageIn(eng::FiniteTimeAction* then) {
    const eng::Vec2 centre{viewSize.width / 2, stage->getPosition().y};
    stage->runAction(eng::Sequence::create(
        {eng::EaseSineOut::create(eng::MoveTo::create(kSlideSeconds, centre)), then}));
}

// --- how to play -------------------------------------------------------------------------------

void StartContainer::enterHowtoPlay() {
    clearStage(kOffLeftX);
    CSNode* panel = loopingAnimation(kHowtoPlayFile);
    panel->setPositionY(810);
    stage->addChild(panel);

    const float phoneScale = Utility::getPhoneXScale();
    if (CSNode* cat = Global::GetInstance()->genPlayer(isTop, "idle", "idle-random", true)) {
        cat->setScale(phoneScale + 1);
        cat->setPosition(0, -40);
        addCatFrame()->addChild(cat);
    }

    const eng::Vec2 offRight{viewSize.width + 400, stage->getPosition().y};
    slideStageIn(eng::Sequence::create(
        {eng::DelayTime::create(kHowtoPlayStaySeconds),
         eng::EaseSineIn::create(eng::MoveTo::create(kSlideSeconds, offRight)),
         eng::CallFunc::create([this] { onHowtoPlay(); })}));
}

void StartContainer::onHowtoPlay() {
    enterTapReady();
}

// --- the game's tutorial -----------------------------------------------------------------------

void StartContainer::enterTapReady() {
    if (!hasGame()) return;
    addGameContent();
    slideStageIn(eng::Sequence::create({eng::DelayTime::create(kTutorialSettleSeconds),
                                        eng::CallFunc::create([this] { onEnterTapReady(); })}));
}

void StartContainer::addGameContent() {
    clearStage(kOffLeftX);
    const float h = getHoriScaleFactor();
    const float s = Utility::getPhoneXScale();
    Global* global = Global::GetInstance();

    CSNode* arrow = loopingAnimation(kArrowFile);
    arrow->setPosition(580 * h, viewSize.height / 4);
    arrow->setScale(s);
    stage->addChild(arrow);

    CSNode* tutorial = loopingAnimation(tutorialFileOf(global->getCurGameName()));
    tutorial->setScale(s);
    tutorial->setPosition(-60, kTutorialMiddle);
    stage->addChild(tutorial);

    eng::Label* text = Global::genSysLabel(
        global->getString(tutorialTextKeyOf(global->curGameMacro)), kTutorialFontSize, {},
        eng::TextHAlignment::Center, eng::TextVAlignment::Top);
    text->setTextColor(kTutorialTextColor);
    text->setLineHeight(kTutorialLineHeight);
    text->setLetterSpacing(kTutorialLetterSpacing);
    text->enableShadow(kTextShadow, {2, -2}, 0);
    text->setPosition(-16, 166);
    text->setScale(s);
    stage->addChild(text);

    showsTutorial_ = true;
    addKeyHints();
}

// --- key hints ---------------------------------------------------------------------------------

const std::vector<ControlHint>& StartContainer::getKeyHints() {
    if (!hintsRead_) {
        hints_ = readKeyHints();
        hintsRead_ = true;
    }
    return hints_;
}

void StartContainer::showKeyHints(eng::InputKind kind) {
    if (kind == hintsFor_) return;
    hintsFor_ = kind;
    if (!showsTutorial_) return;
    if (keyHints_) keyHints_->removeFromParent();
    keyHints_ = nullptr;
    addKeyHints();
}

void StartContainer::addKeyHints() {
    if (hintsFor_ == eng::InputKind::Touch || isAI || getKeyHints().empty()) return;
    std::vector<eng::Node*> groups;
    std::vector<float> widths;
    for (const ControlHint& hint : getKeyHints()) {
        float width = 0;
        groups.push_back(makeHintGroup(hint, isTop, hintsFor_, width));
        widths.push_back(width);
    }
    // Groups [0, split) on the first row, the rest on the second (none when split is the end).
    auto rowWidth = [&widths](size_t from, size_t to) {
        float width = 0;
        for (size_t i = from; i < to; ++i)
            width += widths[i] + (i > from ? kHintGap : 0);
        return width;
    };
    const float room = viewSize.width - 2 * kHintsMargin;
    const float band = kHintsTop - (kTutorialMiddle + kTutorialReach * Utility::getPhoneXScale()) -
                       kHintsClearance;
    size_t split = groups.size();
    float scale = std::min({1.0f, room / rowWidth(0, split), band / kHintRowHeight});
    for (size_t at = 1; at < groups.size(); ++at) {
        const float widest = std::max(rowWidth(0, at), rowWidth(at, groups.size()));
        const float fit = std::min({1.0f, room / widest, band / (2 * kHintRowHeight)});
        if (fit > scale) {
            scale = fit;
            split = at;
        }
    }

    keyHints_ = eng::Node::create();
    const int rows = split < groups.size() ? 2 : 1;
    // Rows stand in the middle of the band.
    keyHints_->setPosition(0, kHintsTop - band / 2);
    keyHints_->setScale(scale);
    for (int row = 0; row < rows; ++row) {
        const size_t from = row == 0 ? 0 : split, to = row == 0 ? split : groups.size();
        float x = -rowWidth(from, to) / 2;
        const float y = kHintRowHeight * ((rows - 1) / 2.0f - static_cast<float>(row));
        for (size_t i = from; i < to; ++i) {
            groups[i]->setPosition(x, y);
            keyHints_->addChild(groups[i]);
            x += widths[i] + kHintGap;
        }
    }
    stage->addChild(keyHints_, kKeyHintsZOrder);
}

void StartContainer::onEnterTapReady() {
    if (!hasGame()) return;
    isTapReady = true;
    // Fresh content even when the player skipped the slides.
    addGameContent();
    stage->setPositionX(viewSize.width / 2);
    if (isAI) enterGotReady();
}

// --- getting ready -----------------------------------------------------------------------------

void StartContainer::enterGotReady() {
    if (gotReadyStarted) return;
    gotReadyStarted = true;
    eng::LayerColor* flash =
        eng::LayerColor::create({255, 255, 255, 255}, viewSize.width, viewSize.height / 2);
    flash->setOpacity(0);
    addChild(flash, kFlashZOrder);
    flash->runAction(eng::Sequence::create(
        {eng::FadeIn::create(kFlashInSeconds),
         eng::CallFunc::create([this] { onGotReadyFadeIn(); }),
         eng::FadeOut::create(kFlashOutSeconds), eng::DelayTime::create(kFlashAfterSeconds),
         eng::CallFunc::create([this] { onEnterGotReady(); }), eng::RemoveSelf::create()}));
    Utility::playSFX(kReadySound);
}

void StartContainer::onGotReadyFadeIn() {
    clearStage(viewSize.width / 2);
    stage->setPositionY(50);
    setBgColor(kReadyOrange, false);
    const float h = getHoriScaleFactor();
    const float s = Utility::getPhoneXScale();

    CSNode* ready = loopingAnimation(kReadyFile);
    ready->setPosition(-330 * h, viewSize.height / 4);
    ready->setScale(h);
    stage->addChild(ready);

    eng::Node* catFrame = addCatFrame();
    CSNode* fire = loopingAnimation(kFireFile);
    fire->setPosition(400 * h, 70);
    fire->setScale(s);
    catFrame->addChild(fire);
    if (CSNode* cat = Global::GetInstance()->genPlayer(isTop, "ready", "idle-random", true)) {
        cat->setScale(s + 1);
        cat->setPosition(400 * h, -40);
        catFrame->addChild(cat);
        // The fire behind it comes down with it, so the two stay in proportion.
        const float fit = fitInsideWindowSides(cat);
        fire->setScale(fire->getScale() * fit);
    }
}

// The ready cat is drawn large, right of the middle; on a narrow screen that would take it
// past the window's edge. It keeps its place and comes down in size until it fits; the factor
// it came down by is returned.
float StartContainer::fitInsideWindowSides(eng::Node* figure) const {
    const float stageX = stage->getPositionX();
    const float x = stageX + figure->getPositionX();
    const eng::Rect box = figure->getBoundingBox();
    const float reachRight = (stageX + box.maxX() - x) * kCatDrawingOverBox;
    const float reachLeft = (x - (stageX + box.minX())) * kCatDrawingOverBox;
    float fit = 1;
    if (reachRight > 0) fit = std::min(fit, (viewSize.width - x) / reachRight);
    if (reachLeft > 0) fit = std::min(fit, x / reachLeft);
    if (fit >= 1 || fit <= 0) return 1;
    figure->setScale(figure->getScale() * fit);
    return fit;
}

void StartContainer::onEnterGotReady() {
    isGotReady = true;
}

void StartContainer::removeLoading() {
    if (!loadingSprite) return;
    loadingSprite->removeFromParent();
    loadingSprite = nullptr;
}
