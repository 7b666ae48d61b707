/*
 * Runs one player's half of the end screen as a chain of timers. The constructor settles the
 * winner from Global's scores and builds the stage; bgSch then watches the backdrop's frames,
 * shows the posters and hands over to startCount. That starts countSch, which counts the score up,
 * and winLostSch, which later shows the result: lights, audience, board, cat and buttons. Both
 * halves work from the same two scores, so they reach the result together. Parts of the stage that
 * fail to load are passed over, so the buttons still come.
 */
#include "match/EndContainer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Controls/CSNode.h"
#include "Controls/MenuAdvance.h"
#include "Controls/MenuItemSpritePro.h"
#include "core/Global.h"
#include "engine/actions/Actions.h"
#include "engine/anim/Timeline.h"
#include "engine/render/Label.h"
#include "engine/render/LabelAtlas.h"
#include "engine/render/Sprite.h"
#include "engine/store/Settings.h"
#include "persistence/Utility.h"
#include "persistence/ValueSystem.h"

namespace {

constexpr const char* kBgSchKey = "EndContainer.bgSch";
constexpr const char* kCountSchKey = "EndContainer.countSch";
constexpr const char* kWinLostSchKey = "EndContainer.winLostSch";
constexpr const char* kThrowSchKey = "EndContainer.throwSch";

constexpr int kChallengeLevels = 3;
constexpr int kChallengeGames = 9;

// The timeline a nested file runs under its own tag, or null.
eng::Timeline* nestedTimeline(eng::Node* node, int actionTag) {
    return node ? eng::Timeline::findOn(node, actionTag) : nullptr;
}

// Keeps the loop setting the timeline already has.
void playFromStart(eng::Node* node, int actionTag) {
    if (eng::Timeline* timeline = nestedTimeline(node, actionTag))
        timeline->playAll(timeline->isLooping());
}

// When the timeline has no animation of that name, all of it is played instead, with the same loop
// choice.
void playNamed(eng::Timeline* timeline, const std::string& name, bool loop) {
    if (!timeline) return;
    if (timeline->hasAnimation(name)) {
        timeline->play(name, loop);
    } else {
        timeline->playAll(loop);
    }
}

// Null when the picture can't be made; the caller tests each button before using it.
MenuItemSpritePro* animatedButton(const char* file, const eng::MenuItem::Callback& callback) {
    CSNode* picture = CSNode::create(file, "", true);
    if (!picture) return nullptr;
    return MenuItemSpritePro::create(picture, callback);
}

}  // namespace

EndContainer* EndContainer::create(bool isTop) {
    return eng::createInited(new EndContainer(isTop));
}

// The top side needs more points, the bottom side only as many, so at 3 to 3 the bottom side wins.
// Exactly one of the two sides is the winner, which the once-per-match counting in celebrate
// relies on.
EndContainer::EndContainer(bool top)
    : SideContainer(top),
      isWinner(top ? Global::GetInstance()->topScore > Global::GetInstance()->bottomScore
                   : Global::GetInstance()->bottomScore >= Global::GetInstance()->topScore) {
    const float h = getHoriScaleFactor();
    backdrop = CSNode::create(kBackdropFile, "", false);
    if (backdrop) {
        backdrop->setPosition(viewSize.width / 2, 0);
        backdrop->setScaleX(h);
        addChild(backdrop);
        // The stage already gets h across from the backdrop; the same factor on its height matches
        // that stretch.
        if (eng::Node* stage = rootChild(kStageTag)) stage->setScaleY(h);
    }
    addPosters();
    // Runs on every frame until startCount takes it off.
    schedule([this](float dt) { bgSch(dt); }, 0, kBgSchKey);

    // Entries may be null; playNamed skips them.
    lightTimelines = {nestedTimeline(rootChild(kLightLeftTag), kLightLeftTag),
                      nestedTimeline(rootChild(kLightRightTag), kLightRightTag)};
    scoreBoard = rootChild(kScoreBoardTag);
    if (!scoreBoard) {
        // Without the stage the count still shows, on a bare board of its own.
        scoreBoard = eng::Node::create();
        scoreBoard->setPosition(viewSize.width / 2, viewSize.height / 4);
        addChild(scoreBoard);
    }
    // The text must start as a number: countSch reads the count back from this label.
    scoreLabel = Global::genFont_128("0");
    scoreLabel->setAnchorPoint({0.5f, 0});
    scoreLabel->setPosition(scoreBoard->getContentSize().width / 2, 66);
    scoreBoard->addChild(scoreLabel);
    changeLight(false);

    audience = CSNode::create(kAudienceFile, "", true);
    if (audience) {
        // Held still until winLostSch resumes it with the winning or losing animation.
        audience->pauseAnim();
        audience->setPosition(0, kAudienceY);
        addChild(audience);
    }
}

// Null also when the backdrop or its root is absent, so callers need to test only the result.
eng::Node* EndContainer::rootChild(int tag) const {
    if (!backdrop || !backdrop->getRootNode()) return nullptr;
    return backdrop->getRootNode()->getChildByTag(tag);
}

// The posters hang in the two holders, each where the holder's own marker stands.
void EndContainer::addPosters() {
    eng::Node* holders = rootChild(kPosterHolderTag);
    if (!holders) return;
    const float h = getHoriScaleFactor();
    const std::string frame = Utility::genLanSpec("end_poster", "png");
    // A holder and the marker inside it carry the same tag, so one number finds both.
    for (int tag : {1, 2}) {
        eng::Node* holder = holders->getChildByTag(tag);
        if (!holder) continue;
        eng::Sprite* poster = eng::Sprite::createWithSpriteFrameName(frame);
        // The extra h on the height makes up for the backdrop's stretch across.
        poster->setScale(2, 2 * h);
        if (eng::Node* marker = holder->getChildByTag(tag))
            poster->setPosition(marker->getPosition());
        holder->addChild(poster);
    }
}

int EndContainer::getTargetScore() const {
    const Global* global = Global::GetInstance();
    return isTop ? global->topScore : global->bottomScore;
}

// The label is the only record of how far the count has come; there is no separate counter.
int EndContainer::getShownScore() const {
    return std::atoi(scoreLabel->getString().c_str());
}

void EndContainer::changeLight(bool on) {
    for (const eng::RefPtr<eng::Timeline>& light : lightTimelines)
        playNamed(light.get(), on ? "active" : "normal", on);
}

// --- the opening -------------------------------------------------------------------------------

void EndContainer::bgSch(float) {
    // The frame is compared as past a mark, not equal to it, because a slow frame can jump over
    // the mark. One that jumps over both shows the posters and starts the count in the same call.
    const int frame = getOpeningFrame();
    if (frame <= kPosterFrame) return;
    if (!posterShown) {
        posterShown = true;
        if (eng::Node* drop = rootChild(kPosterDropTag)) {
            drop->setVisible(true);
            playFromStart(drop, kPosterDropTag);
        }
    }
    if (frame <= kCountFrame) return;
    startCount();
}

// A backdrop that is missing, or too short to get there, does not hold the count up.
int EndContainer::getOpeningFrame() const {
    const eng::Timeline* timeline = backdrop ? backdrop->getTimeline() : nullptr;
    // One past the mark, since bgSch still waits at kCountFrame itself.
    if (!timeline) return kCountFrame + 1;
    const int frame = backdrop->getCurFrameIndex();
    if (timeline->hasReachedEnd() || timeline->getDuration() <= kCountFrame)
        return std::max(frame, kCountFrame + 1);
    return frame;
}

void EndContainer::startCount() {
    countStarted = true;
    if (backdrop) backdrop->pauseAnim();
    // Without this bgSch would start the count again on the next frame.
    unschedule(kBgSchKey);
    const Global* global = Global::GetInstance();
    // The larger score sets the pace for both sides. At 10 to 4 there are 11 steps: ten to count
    // up and one for countSch to notice it is done. The extra step also keeps the division below
    // from dividing by 0 at 0 to 0.
    const int steps = std::max<int>(global->topScore, global->bottomScore) + 1;
    const float interval = std::max(kMinCountStep, kCountSeconds / static_cast<float>(steps));
    schedule([this](float dt) { countSch(dt); }, interval, kCountSchKey);
    // Due after all the steps plus a margin, so the result does not cut into the count. The side
    // with fewer points stops counting early and waits for the same moment.
    scheduleOnce([this](float dt) { winLostSch(dt); },
                 interval * static_cast<float>(steps) + kResultMargin, kWinLostSchKey);
}

void EndContainer::countSch(float) {
    const int shown = getShownScore();
    const int target = getTargetScore();
    // A score of 0 ends here, so the pitch below never divides by 0.
    if (shown >= target) {
        unschedule(kCountSchKey);
        return;
    }
    const int next = shown + 1;
    scoreLabel->setString(std::to_string(next));
    // The pitch climbs with the count.
    const float pitch = 2.0f * static_cast<float>(next) / static_cast<float>(target) + 0.4f;
    Utility::playSFX("endscore.wav", false, 0.9f, pitch);
}

// --- the result --------------------------------------------------------------------------------

void EndContainer::winLostSch(float) {
    // The result may be built only once: a second run would add another cat and set of buttons and
    // could count the match again.
    if (resultShown_) return;
    resultShown_ = true;
    if (isWinner) celebrate();
    if (eng::Node* stage = rootChild(kStageTag))
        playNamed(nestedTimeline(stage, kStageTag), isWinner ? "win" : "lost", false);
    if (audience) {
        audience->resumeAnim();
        audience->play(isWinner ? "win" : "lost", true);
        // The losing side's audience sinks by 200 over 6 seconds while rubbish starts to fly.
        if (!isWinner) {
            audience->runAction(eng::MoveBy::create(6, {0, -200}));
            schedule([this](float dt) { throwSch(dt); }, kThrowInterval, kThrowSchKey);
        }
    }
    stagePose();
    raiseCatAndButtons();
}

void EndContainer::celebrate() {
    changeLight(true);
    if (eng::Node* extras = rootChild(kWinnerExtrasTag)) {
        extras->setVisible(true);
        for (int tag : {1, 2})
            playFromStart(extras->getChildByTag(tag), tag);
    }
    // Against the computer only a win of the bottom side is celebrated this way; aiLevel is -1
    // with two players.
    if (!isTop && Global::GetInstance()->aiLevel >= 0) beatTheComputer();
    // Only the winner counts, so a match counts once.
    countMatchForInterstitials();
}

void EndContainer::beatTheComputer() {
    aiWinBanner_ = CSNode::create(kAiWinFile, "", false);
    if (aiWinBanner_) {
        aiWinBanner_->setPosition(viewSize.width / 2, viewSize.height / 2);
        addChild(aiWinBanner_, kAiWinZOrder);
        aiWinBanner_->runAction(Global::GetInstance()->genSwayForeverAction(12, 1));
        // The text goes into a node tagged 200 inside another tagged 200. If either is absent the
        // banner stays without words, but the sound and the score below still go out.
        eng::Node* root = aiWinBanner_->getRootNode();
        eng::Node* board = root ? root->getChildByTag(200) : nullptr;
        eng::Node* slot = board ? board->getChildByTag(200) : nullptr;
        if (slot) {
            eng::Label* text =
                Global::genSysLabel(Global::GetInstance()->getString("Common_WinAI"), 36);
            text->setAnchorPoint({0, 0.5f});
            text->setTextColor({255, 210, 0, 255});
            text->enableOutline({194, 100, 38, 240}, 4);
            slot->addChild(text);
        }
    }
    Utility::playSFX("endaiwin.mp3");
    // The number sent is the total over all levels, counted afresh from the stored progress.
    Utility::submitScore(countWonChallenges(), kLeaderboardId);
}

int EndContainer::countWonChallenges() {
    const ValueSystem* store = ValueSystem::GetInstance();
    int won = 0;
    // Each level's entries start 16 apart, after the unused index 0 of this count: level 2, game 3
    // is read at 1 + 32 + 3 = 36. Only the first nine of each 16 are looked at, so the result is
    // at most 27.
    for (int level = 0; level < kChallengeLevels; ++level)
        for (int game = 0; game < kChallengeGames; ++game)
            if (store->progressData[static_cast<size_t>(1 + 16 * level + game)] != 0) ++won;
    return won;
}

void EndContainer::countMatchForInterstitials() {
    Global* global = Global::GetInstance();
    ++global->matchEndCount;
    // The count is raised before the test, so with a setting of 3 the fourth match end shows the
    // ad and the count starts again from 0.
    if (global->matchEndCount <=
        eng::Settings::getInstance().getInt(kIntersCountKey, kDefaultIntersCount))
        return;
    global->showInters();
    global->matchEndCount = 0;
}

// The scoreboard gives way to the winner's or the loser's board.
void EndContainer::stagePose() {
    const eng::Vec2 at = scoreBoard->getPosition();
    scoreBoard->setVisible(false);
    // Played by one side only, or the two halves would sound it twice at once.
    if (isTop) Utility::playSFX("endcheer.mp3");
    CSNode* board = CSNode::create(isWinner ? kWinBoardFile : kLostBoardFile, "", true);
    if (board && backdrop) {
        board->setPosition(at + eng::Vec2{0, 160});
        backdrop->addChild(board);
    }
}

// The cat stands between the two buttons at twice its size; on a screen narrower than 16:9 that
// would put the buttons on its face, so there it comes down until its head fits between them.
float EndContainer::catScaleBetween(const eng::Node* button) const {
    if (!cat_ || !button) return kCatScale;
    // The unscaled width, so that room divided by it is directly the scale at which the cat just
    // fits. With a room of 160 and a half width of 100 the limit is 1.6.
    const float catHalfWidth = cat_->getContentSize().width / 2;
    const float buttonHalfWidth = button->getContentSize().width * button->getScaleX() / 2;
    const float room = viewSize.width / 2 - kButtonInset - buttonHalfWidth;
    // Keeps out a division by 0 and a negative scale.
    if (catHalfWidth <= 0 || room <= 0) return kCatScale;
    return std::min(kCatScale, room / catHalfWidth);
}

void EndContainer::raiseCatAndButtons() {
    const float w = viewSize.width;
    holder_ = eng::Node::create();
    // Cat and buttons are placed relative to this node, which stands in the middle of the width,
    // so moving it raises them all together.
    holder_->setPosition(w / 2, kHolderStartY);
    addChild(holder_, kHolderTag, kHolderTag);

    cat_ = Global::GetInstance()->genPlayer(isTop, isWinner ? "win" : "lost", "idle-random", true);
    if (cat_) {
        cat_->setPosition(0, 0);
        holder_->addChild(cat_);
    }

    MenuItemSpritePro* mainMenu =
        animatedButton(kMainMenuButtonFile, [this](eng::MenuItem*) { mainmenuCB(); });
    MenuItemSpritePro* replay =
        animatedButton(kReplayButtonFile, [this](eng::MenuItem*) { replayCB(); });
    if (mainMenu) mainMenu->setName("mainmenu");
    if (replay) replay->setName("replay");
    // Waits until the buttons exist, since their width decides the room. Either button will do;
    // the main menu's is preferred.
    if (cat_) cat_->setScale(catScaleBetween(mainMenu ? mainMenu : replay));
    buttons_ = MenuAdvance::create({mainMenu, replay});
    buttons_->setPosition(0, 0);
    // Measured from the middle: with a width of 640 and an inset of 100, x is 220, which is 100
    // short of the right edge. The replay button mirrors it on the left.
    if (mainMenu) mainMenu->setPosition(w / 2 - kButtonInset, kButtonY);
    if (replay) replay->setPosition(kButtonInset - w / 2, kButtonY);
    // Must follow the placing above, because it copies the position just set.
    for (MenuItemSpritePro* item : {mainMenu, replay})
        if (item) item->setBasePos(item->getPosition());
    holder_->addChild(buttons_);

    holder_->runAction(eng::Sequence::create(
        {eng::DelayTime::create(0.3f),
         eng::EaseSineOut::create(eng::MoveTo::create(0.4f, {w / 2, kHolderEndY}))}));
}

// --- rubbish -----------------------------------------------------------------------------------

void EndContainer::throwSch(float) {
    // Both ends are included, so 400 of the 1001 possible draws throw a piece, about 40 in 100
    // calls.
    if (Utility::randomInt(0, 1000) > 399) return;
    const float w = viewSize.width;
    const float hgt = viewSize.height;
    char frame[32];
    std::snprintf(frame, sizeof frame, "end_rub_%d.png", Utility::randomInt(1, 4));
    eng::Sprite* piece = eng::Sprite::createWithSpriteFrameName(frame);
    piece->setScale(2);
    const float height = static_cast<float>(
        Utility::randomInt(static_cast<int>(hgt / 4), static_cast<int>(hgt / 2 - 32)));
    // d is how far outside the edge a piece starts, half a width to 1.3 widths. The flight covers
    // 2 * d, and its time grows with d, from 1.25 to 3.25 seconds, so every piece crosses at the
    // same speed of 0.8 widths per second.
    const float d =
        static_cast<float>(Utility::randomInt(static_cast<int>(w / 2), static_cast<int>(1.3f * w)));
    const float duration = d / w * 2.5f;
    float angle = static_cast<float>(Utility::randomInt(400, 1300));
    if (Utility::randomInt(0, 100) <= 50) angle = -angle;
    eng::Vec2 from{-d, 0};
    eng::Vec2 to{d, -80};
    // About half the pieces come from the right, as a mirror image. With d at half the width a
    // piece comes down in the middle; with a larger d it lands nearer the far edge or beyond it.
    if (Utility::randomInt(0, 100) <= 50) {
        from = {w + d, 0};
        to = {w - d, -80};
    }
    piece->setPosition(from);
    addChild(piece, kRubbishZOrder);
    // The spin lasts exactly as long as the jump, and the piece removes itself afterwards, so
    // thrown pieces do not pile up.
    piece->runAction(
        eng::Sequence::create({eng::Spawn::create({eng::JumpTo::create(duration, to, height, 1),
                                                   eng::RotateTo::create(duration, angle)}),
                               eng::RemoveSelf::create()}));
}

// --- buttons -----------------------------------------------------------------------------------

void EndContainer::replayCB() {
    Global::GetInstance()->startCurGame();
}

void EndContainer::mainmenuCB() {
    Global::GetInstance()->endGame(true);
}
