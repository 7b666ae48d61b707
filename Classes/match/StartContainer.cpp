#include "match/StartContainer.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "Controls/CSNode.h"
#include "Controls/ScrollRectNode.h"
#include "core/Global.h"
#include "engine/actions/Actions.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Layer.h"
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
    tutorial->setPosition(-60, 570);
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
