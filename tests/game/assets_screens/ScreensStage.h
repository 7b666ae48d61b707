/*
 * Builds the start and end screens out of scene nodes without running the screens' own logic. Each
 * builder makes one player's half through makeSide and returns a small struct of pointers, which
 * the show functions then take to move that half on to its next stage. Positions are written in
 * the half's own upright axes, so the same numbers serve both players. On the start screen
 * buildStartSide comes first, then showHowToPlay, showTutorial or showReady fill its stage. On the
 * end screen buildEndSide comes first, and showResult relies on the lights, scoreboard and paused
 * audience it leaves behind.
 */
#pragma once

// The two screens put together from their files with the numbers the screens use, so the
// pictures can be drawn and looked at before (and apart from) the screens' own code: places,
// scales, clips and z-orders as the start and end screens set them.
#include <string>
#include <vector>

#include "Controls/CSNode.h"
#include "Controls/ScrollRectNode.h"
#include "core/Global.h"
#include "engine/actions/ActionsBasic.h"
#include "engine/actions/ActionsInstant.h"
#include "engine/actions/ActionsInterval.h"
#include "engine/anim/Timeline.h"
#include "engine/base/Math.h"
#include "engine/render/Label.h"
#include "engine/render/LabelAtlas.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Layer.h"
#include "persistence/Utility.h"

namespace screens_test {

// One side: the bottom one upright, the top one turned round about the window's centre.
inline eng::Node* makeSide(eng::Node* parent, bool top, eng::Size window, bool clipToHalf) {
    const float half = window.height / 2;
    // The clip rectangle is in window coordinates, not the side's own: the top side asks for the
    // upper half although its axes are turned. Without clipping, a plain node lets figures reach
    // across the middle.
    eng::Node* side = clipToHalf
                          ? ScrollRectNode::create(eng::Rect(0, top ? half : 0, window.width, half))
                          : eng::Node::create();
    if (top) {
        side->setRotation(180);
        // The half turn swings the content out of the window, and moving the origin to the far
        // corner brings it back. In a 1536 by 2048 window the top side's point (100, 50) then
        // shows at (1436, 1998).
        side->setPosition(window.width, window.height);
    }
    parent->addChild(side, 1001);
    return side;
}

inline eng::LayerColor* setBgColor(eng::Node* side, eng::Color4B colour, eng::Size window) {
    // The tag -1001 marks the one background layer of a side, so a second call finds and recolours
    // it instead of stacking another on top.
    auto* layer = dynamic_cast<eng::LayerColor*>(side->getChildByTag(-1001));
    if (!layer) {
        // Three windows wide and starting one and a half to the left, the layer spans -1.5 to 1.5
        // widths, and half a height above and below the side's edge. That covers the whole half,
        // with room to spare.
        layer = eng::LayerColor::create(colour, 3 * window.width, window.height);
        layer->setPosition(-1.5f * window.width, -0.5f * window.height);
        side->addChild(layer, -1001, -1001);
    }
    // Only red, green and blue are passed on here; the opacity is the one the layer was created
    // with.
    layer->setColor({colour.r, colour.g, colour.b});
    return layer;
}

// A parallax strip of three animated pieces, `offset` along its way.
inline void addStrip(eng::Node* side, const std::string& file, float spacing, float y,
                     bool towardsRight, bool front, float offset) {
    eng::Node* holder = eng::Node::create();
    // The stage sits at 20, so a front strip at 100 passes over the cats and texts and a back
    // strip at 10 passes behind them.
    side->addChild(holder, front ? 100 : 10);
    for (int i = 0; i < 3; ++i) {
        CSNode* piece = CSNode::create(file, "", true);
        piece->setAnchorPoint({0, 0});
        // Further pieces queue up on the side the strip comes from, so they follow as the offset
        // grows. With spacing 1856 and offset 200 towards the right they stand at 200, -1656 and
        // -3512; with 1605 and 80 the other way at -80, 1525 and 3130.
        const float x = (towardsRight ? -spacing : spacing) * static_cast<float>(i) +
                        (towardsRight ? offset : -offset);
        piece->setPosition(x, y);
        holder->addChild(piece);
    }
}

// The start screen's side as it is built, before its first stage.
struct StartSide {
    // The pointers are borrowed from the scene tree: they hold good only while the nodes stay
    // under the parent given to the builder.
    eng::Node* side = nullptr;
    eng::Node* stage = nullptr;
    bool top = false;
};

inline StartSide buildStartSide(eng::Node* parent, bool top, eng::Size window, float drift) {
    StartSide s;
    s.top = top;
    s.side = makeSide(parent, top, window, true);
    setBgColor(s.side, {61, 132, 219, 240}, window);
    // One drift moves all strips, the front ones 2.5 times as far as the film behind, which gives
    // the depth. A drift of 0.5 means 100 for the front and 40 for the back.
    addStrip(s.side, "tuto/tuto_bg_howtoplay.csb", 1856, 0, true, true, 200 * drift);
    addStrip(s.side, "tuto/tuto_bg_howtoplay.csb", 1856, window.height / 2 - 90, true, true,
             200 * drift);
    addStrip(s.side, "tuto/tuto_bg_film.csb", 1605, 128, false, false, 80 * drift);
    s.stage = eng::Node::create();
    // The stage's origin is the middle of the side's lower edge, so x values of its children count
    // from the centre line.
    s.stage->setPosition(window.width / 2, 0);
    s.side->addChild(s.stage, 20);
    return s;
}

inline CSNode* sideCat(bool top, const std::string& pose, int aiLevel = -1) {
    // Player numbers: 1 for the bottom, 2 for a human on top, and 100 plus the level for the
    // computer, so level 2 gives 102. The bottom side ignores the level.
    const int index = top ? (aiLevel >= 0 ? 100 + aiLevel : 2) : 1;
    return Global::GetInstance()->genPlayer_index(index, pose, "idle-random", true);
}

inline eng::Node* catClip(eng::Node* stage, eng::Size window) {
    // Again window coordinates, though the parent is the stage: 80 is kept free at the top and
    // bottom edges of the window. Being symmetrical, the one rectangle suits both sides.
    auto* clip = ScrollRectNode::create(eng::Rect(0, 80, window.width, window.height - 160));
    stage->addChild(clip);
    return clip;
}

inline void showHowToPlay(StartSide& s, eng::Size window) {
    const float phone = Utility::getPhoneXScale();
    CSNode* title = CSNode::create("tuto/tuto_howtoplay.csb", "", true);
    title->setPositionY(810);
    s.stage->addChild(title);
    CSNode* cat = sideCat(s.top, "idle");
    cat->setScale(phone + 1);
    cat->setPositionY(-40);
    // Only the cat goes into the clip. It stands at -40, below the clip's edge at 80, so its
    // lowest part is cut off; the title stays whole.
    catClip(s.stage, window)->addChild(cat);
}

// `tutorial` stands in for the game's own file until the games bring theirs.
inline eng::Label* showTutorial(StartSide& s, eng::Size window, int macro, eng::Node* tutorial) {
    // The factor h is 1 in a window 1536 wide, for which the horizontal places are written; at
    // 1152 it is 0.75 and the arrow moves from 580 to 435.
    const float h = window.width / 1536, phone = Utility::getPhoneXScale();
    CSNode* arrow = CSNode::create("tuto/tuto_arrow.csb", "", true);
    arrow->setPosition(580 * h, window.height / 4);
    arrow->setScale(phone);
    s.stage->addChild(arrow);
    tutorial->setScale(phone);
    tutorial->setPosition(-60, 570);
    s.stage->addChild(tutorial);
    eng::Label* text = Global::genSysLabel(
        Global::GetInstance()->getString("Game_Tuto_" + std::to_string(macro + 1)), 42, {},
        eng::TextHAlignment::Center, eng::TextVAlignment::Top);
    text->setTextColor({255, 236, 74, 255});
    text->setLineHeight(64);
    text->setLetterSpacing(3);
    text->enableShadow({0, 0, 0, 160}, {2, -2}, 0);
    text->setPosition(-16, 166);
    text->setScale(phone);
    s.stage->addChild(text);
    return text;
}

inline void showReady(StartSide& s, eng::Size window, int aiLevel = -1) {
    const float h = window.width / 1536, phone = Utility::getPhoneXScale();
    // Clears what the earlier stages put up, clips included. A label returned by showTutorial
    // leaves the tree here too, so it should not be used afterwards.
    s.stage->removeAllChildren();
    // Lifts the whole stage by 50, so the heights below are relative to that; the cat's -40 comes
    // out at 10 on the side.
    s.stage->setPosition(window.width / 2, 50);
    setBgColor(s.side, {236, 128, 58, 250}, window);
    CSNode* ready = CSNode::create("tuto/tuto_ready.csb", "", true);
    ready->setPosition(-330 * h, window.height / 4);
    ready->setScale(h);
    s.stage->addChild(ready);
    eng::Node* clip = catClip(s.stage, window);
    CSNode* fire = CSNode::create("tuto/tuto_fire.csb", "", true);
    fire->setPosition(400 * h, 70);
    fire->setScale(phone);
    clip->addChild(fire);
    CSNode* cat = sideCat(s.top, "ready", aiLevel);
    cat->setScale(phone + 1);
    cat->setPosition(400 * h, -40);
    // The cat joins the clip after the fire and with the same z-order, so it is drawn in front of
    // the flames.
    clip->addChild(cat);
}

inline eng::Sprite* addLoading(StartSide& s, eng::Size window) {
    eng::Sprite* loading = eng::Sprite::create("tuto_loading.png");
    loading->setPosition(window.width / 2, window.height / 4);
    loading->setScale(Utility::getPhoneXScale() + 1);
    // Hung on the side rather than the stage, so showReady's clearing leaves it alone, and at 101
    // it lies just above the front strips.
    s.side->addChild(loading, 101);
    return loading;
}

// The end screen's side as it is built: stage, posters, scoreboard with its score, lights
// off, the audience sitting still.
struct EndSide {
    eng::Node* side = nullptr;
    CSNode* backdrop = nullptr;
    eng::Node* scoreBoard = nullptr;
    eng::LabelAtlas* score = nullptr;
    CSNode* audience = nullptr;
    bool top = false;
    bool winner = false;
};

inline eng::Node* stageChild(const EndSide& s, int tag) {
    // Tags 200 to 206 name the parts laid out in the backdrop's file. Callers use the result at
    // once, so the tag has to exist there.
    return s.backdrop->getRootNode()->getChildByTag(tag);
}

inline void changeLight(const EndSide& s, bool on) {
    for (int tag : {200, 201}) {
        // The timeline is looked up under the same number as its node. The lit animation loops,
        // while the unlit one runs once and rests.
        eng::Timeline* light = eng::Timeline::findOn(stageChild(s, tag), tag);
        if (on)
            light->play("active", true);
        else
            light->play("normal", false);
    }
}

inline EndSide buildEndSide(eng::Node* parent, bool top, bool winner, eng::Size window) {
    const float h = window.width / 1536;
    EndSide s;
    s.top = top;
    s.winner = winner;
    s.side = makeSide(parent, top, window, false);
    s.backdrop = CSNode::create("end/end_bg.csb", "", false);
    s.backdrop->setPositionX(window.width / 2);
    // Only the width is fitted to the window; the height of the backdrop stays as drawn.
    s.backdrop->setScaleX(h);
    s.side->addChild(s.backdrop);
    // The backdrop already squeezes this part sideways by h, so the same factor upwards restores
    // its proportions. The posters get 2 by 2 * h for the same reason.
    stageChild(s, 203)->setScaleY(h);
    for (int k : {1, 2}) {
        eng::Node* holder = stageChild(s, 206)->getChildByTag(k);
        eng::Sprite* poster =
            eng::Sprite::createWithSpriteFrameName(Utility::genLanSpec("end_poster", "png"));
        poster->setScaleX(2);
        poster->setScaleY(2 * h);
        // Inside each holder a child with the same tag marks the place. The poster joins that
        // holder, so the marker's position can be used unconverted.
        poster->setPosition(holder->getChildByTag(k)->getPosition());
        holder->addChild(poster);
    }
    s.scoreBoard = stageChild(s, 204);
    s.score = Global::genFont_128("0");
    // Anchored at the middle of its lower edge, the score stays centred on the board however many
    // digits it has.
    s.score->setAnchorPoint({0.5f, 0});
    s.score->setPosition(s.scoreBoard->getContentSize().width / 2, 66);
    s.scoreBoard->addChild(s.score);
    changeLight(s, false);
    s.audience = CSNode::create("end/end_audience.csb", "", true);
    // Holds the audience still until showResult resumes it.
    s.audience->pauseAnim();
    s.audience->setPositionY(-120);
    s.side->addChild(s.audience);
    return s;
}

// The opening's two moments: the poster lights, then the stop before the count.
inline void showPosterLights(const EndSide& s) {
    eng::Node* lights = stageChild(s, 202);
    lights->setVisible(true);
    eng::Timeline::findOn(lights, 202)->gotoFrameAndPlay(0, false);
}

// `withFigures` false leaves out what may reach across the middle of the screen on purpose:
// the cat (it jumps), its buttons and the banner for beating the computer.
inline void showResult(EndSide& s, eng::Size window, int aiLevel, bool withFigures = true) {
    // One word picks the animation for the backdrop's part 203, the audience and the cat, so all
    // three need one called win and one called lost.
    const char* pose = s.winner ? "win" : "lost";
    if (s.winner) {
        changeLight(s, true);
        eng::Node* poppers = stageChild(s, 205);
        poppers->setVisible(true);
        for (int k : {1, 2})
            eng::Timeline::findOn(poppers->getChildByTag(k), k)->gotoFrameAndPlay(0, false);
        // The banner is for a human beating the computer, so it appears only on the bottom side,
        // and only when a level of 0 or more was played.
        if (!s.top && aiLevel >= 0 && withFigures) {
            CSNode* banner = CSNode::create("end/end_aiwin.csb", "", false);
            banner->setPosition(window.width / 2, window.height / 2);
            s.side->addChild(banner, 101);
            eng::Label* words =
                Global::genSysLabel(Global::GetInstance()->getString("Common_WinAI"), 36);
            words->setAnchorPoint({0, 0.5f});
            words->setTextColor({255, 210, 0, 255});
            words->enableOutline({194, 100, 38, 240}, 4);
            banner->getRootNode()->getChildByTag(200)->getChildByTag(200)->addChild(words);
        }
    }
    eng::Timeline::findOn(stageChild(s, 203), 203)->play(pose, false);
    // The audience was paused when built, so it is resumed before the new animation is set.
    s.audience->resumeAnim();
    s.audience->play(pose, true);
    // The losing side's audience sinks away by 200 over six seconds.
    if (!s.winner) s.audience->runAction(eng::MoveBy::create(6, {0, -200}));
    // The hidden scoreboard still gives the place: the win or lost sign goes 160 above where it
    // stood.
    const eng::Vec2 board = s.scoreBoard->getPosition();
    s.scoreBoard->setVisible(false);
    CSNode* over = CSNode::create(s.winner ? "end/end_win.csb" : "end/end_lost.csb", "", true);
    over->setPosition(board + eng::Vec2{0, 160});
    s.backdrop->addChild(over);
    if (!withFigures) return;
    eng::Node* holder = eng::Node::create();
    holder->setPosition(window.width / 2, -180);
    s.side->addChild(holder, 1001);
    CSNode* cat = sideCat(s.top, pose, aiLevel);
    cat->setScale(2);
    holder->addChild(cat);
    CSNode* menu = CSNode::create("ingame/ingame_btn_mainmenu.csb", "", true);
    // The holder is at the centre, so both buttons end up 160 from the side's edges. At width 1536
    // this one is at 608 in the holder and 1376 on the side, and replay at -608 lands on 160.
    menu->setPosition(window.width / 2 - 160, 500);
    holder->addChild(menu);
    CSNode* replay = CSNode::create("ingame/ingame_btn_replay.csb", "", true);
    replay->setPosition(160 - window.width / 2, 500);
    holder->addChild(replay);
}

// A piece of rubbish in flight on the loser's side, from the left or the right.
inline void throwRubbish(const EndSide& s, eng::Size window, int picture, bool fromRight,
                         float distance, float height) {
    eng::Sprite* piece =
        eng::Sprite::createWithSpriteFrameName("end_rub_" + std::to_string(picture) + ".png");
    piece->setScale(2);
    const float w = window.width;
    // It starts outside the window by the distance and lands the same distance inside, a little
    // below the side's edge.
    piece->setPosition(fromRight ? eng::Vec2{w + distance, 0} : eng::Vec2{-distance, 0});
    const eng::Vec2 end = fromRight ? eng::Vec2{w - distance, -80} : eng::Vec2{distance, -80};
    // Time grows with distance so that near and far throws move sideways at one speed: at width
    // 1536 a distance of 768 takes 1.25 seconds.
    const float duration = distance / w * 2.5f;
    // Flight and spin share one duration and end together; only then does the piece remove itself,
    // so thrown pieces do not pile up.
    piece->runAction(eng::Sequence::create(
        {eng::Spawn::create({eng::JumpTo::create(duration, end, height, 1),
                             eng::RotateTo::create(duration, fromRight ? -900.0f : 700.0f)}),
         eng::RemoveSelf::create()}));
    s.side->addChild(piece, 999);
}

}  // namespace screens_test
