/*
 * Runs one side's race over a row of coloured platforms. startAnim builds the track and startRound
 * lays a row and sets a cat at its start; jump then queues colours, update starts a jump when the
 * cat is at rest, and jumpOver checks the queued colour against the platform. The runner's tag
 * indexes both platforms and tapQueue, so the two must stay in step. A right colour leads on, at
 * the end to onLastPlatform and a point; a wrong one repeats the row. Between runs the side is
 * locked until the row is laid and the track is back.
 */
#include "games/platform/PlatformContainer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Controls/CSNode.h"
#include "core/Global.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/render/Sprite.h"
#include "games/platform/PlatformGame.h"
#include "persistence/Utility.h"

namespace {

constexpr const char* kButtonFrame = "platform_button%d.png";
constexpr const char* kMarkFrame = "platform_mark%d.png";  // the colour's shape on a plate
constexpr const char* kPlateFrame = "platform_plate.png";  // white, tinted with the colour
constexpr int kMarkTag = 2;                                // the mark beside the plate
constexpr const char* kAnotherRoundKey = "platform another round";
constexpr int kMovingCloudPercent = 40, kMovingMountainPercent = 100;
constexpr int kStandingCloudPercent = 20, kStandingMountainPercent = 0;
constexpr float kFinishSeconds = 1.5f;  // the track's way back after a finished run
constexpr float kFinishTrackWait = 0.5f;
constexpr float kFinishRestart = 0.8f;
constexpr float kFinishDropSeconds = 0.5f;
constexpr float kRiseSeconds = 1.4f, kRiseWait = 0.8f, kRiseStep = 0.3f;
constexpr float kRiseAgainSeconds = 1, kRiseAgainStep = 0.2f;
constexpr float kLostDropSeconds = 0.4f;
constexpr float kRiseDrift = 64;
constexpr int kMoveActionTag = 7;  // a platform's rise or drop; its animation runs untagged

void movePlatform(CSNode* platform, eng::Action* move) {
    // A platform may be told to drop while it is still rising. Stopping the old move first keeps
    // the two from both setting its position.
    platform->stopActionByTag(kMoveActionTag);
    move->setTag(kMoveActionTag);
    platform->runAction(move);
}

// Does not return null, so callers use the result unchecked; a missing child is logged and an
// empty node takes its place.
eng::Node* rootChild(CSNode* platform, int tag) {
    eng::Node* root = platform->getRootNode();
    eng::Node* found = root ? root->getChildByTag(tag) : nullptr;
    if (found) return found;
    eng::log("platform: %s has no child %d", platform->getFileName().c_str(), tag);
    eng::Node* standIn = eng::Node::create();
    platform->addChild(standIn, 0, tag);
    return standIn;
}

}  // namespace

PlatformContainer* PlatformContainer::create(bool isTop, PlatformGame* game) {
    return eng::createInited(new PlatformContainer(isTop, game));
}

PlatformContainer::PlatformContainer(bool top, PlatformGame* owner)
    : SideContainer(top), game(owner) {
    // Heard once per match.
    if (top) Utility::playSFX("dogbark.mp3");
    cloudLayer = addParallelBg("platform_bg_cloud", 50, {1536, 128}, 3, {0, 0}, false);
    mountainLayer = addParallelBg("platform_bg_mountain", 200, {1536, 0}, 3, {0, 0}, false);
    // Comes after both layers are made, as it writes their standing speeds into them.
    setBgMove(false);
    // The band behind the buttons (black at 80 of 255, 142 high along the player's edge) is
    // drawn into the mountains' pieces: laid over the whole width it cost a tenth of a screen
    // of blended pixels a frame.
    buildButtons();
}

void PlatformContainer::buildButtons() {
    char frame[32];
    for (int k = 0; k < PlatformGame::kColourCount; ++k) {
        // Frame names count from 1, while the tags and the index in buttons count from 0.
        std::snprintf(frame, sizeof frame, kButtonFrame, k + 1);
        eng::Sprite* button = eng::Sprite::createWithSpriteFrameName(frame);
        button->setAnchorPoint({0.5f, 0.5f});
        button->setScale(kButtonScale);
        // The middle of each third: with a width of 1200 the buttons stand at 200, 600 and 1000.
        button->setPosition((static_cast<float>(k) + 0.5f) * viewSize.width / 3, kButtonY);
        button->setTag(k);
        addChild(button, kButtonZOrder);
        buttons.push_back(button);
    }
}

eng::Vec2 PlatformContainer::buttonInWindow(int k) const {
    // An index with no button gives the zero point.
    if (k < 0 || static_cast<size_t>(k) >= buttons.size()) return {};
    return convertToWorldSpace(buttons[static_cast<size_t>(k)]->getPosition());
}

void PlatformContainer::startAnim() {
    startDelay = kOpeningDelay;
    const float s = Utility::getPhoneXScale();
    const float d = std::floor(s * kSpacing);
    track = eng::Node::create();
    track->setPosition(0, kTrackY);
    addChild(track, kTrackZOrder);

    startPlatform = CSNode::create(kStartFile, "", true);
    startPlatform->setScale(s);
    startPlatform->setPositionX(kStartX);
    track->addChild(startPlatform);
    for (float x : kWaitingX) {
        CSNode* role = Global::GetInstance()->getARole(isTop);
        // A missing figure makes roles shorter, which is why startRound checks the size before it
        // picks a runner.
        if (!role) continue;
        role->setScale(kRoleScale);
        role->setPositionX(x);
        startPlatform->addChild(role);
        roles.push_back(role);
    }
    for (int k = 0; k < PlatformGame::kPlatformCount; ++k) {
        CSNode* platform = CSNode::create(kPlatformFile, "", true);
        platform->setScale(s);
        const float x = kFirstX + d * static_cast<float>(k + 1);
        platform->setPositionX(x);
        track->addChild(platform);
        platforms.push_back(platform);
        // Only the first platforms make an entrance; the others already lie at height 0.
        if (k >= kRisingPlatforms) continue;
        platform->setPosition(x + kRiseDrift, kRiseFrom);
        // They come up one after another: the first waits 0.8 s, the second 1.1 s, the third 1.4
        // s. Each also drifts 64 to the left into its place.
        movePlatform(platform,
                     eng::Sequence::create(
                         {eng::DelayTime::create(kRiseWait + kRiseStep * static_cast<float>(k)),
                          eng::EaseBackOut::create(eng::MoveTo::create(kRiseSeconds, {x, 0}))}));
    }
    finishPlatform = CSNode::create(kStartFile, "", true);
    finishPlatform->setScale(s);
    // Platform k stands k + 1 spacings past kFirstX, and the finish is placed on the same scale.
    // The 21 is written out and does not follow kPlatformCount.
    finishPlatform->setPositionX(kFirstX + 21 * d + kFinishPast);
    track->addChild(finishPlatform);

    // Needs the start platform, the waiting cats and all platforms in place, as it lays colours on
    // them and moves a cat.
    startRound();
    SideContainer::startAnim();
}

void PlatformContainer::onAnimOver() {
    SideContainer::onAnimOver();
}

void PlatformContainer::onReadyOver() {
    SideContainer::onReadyOver();
}

// --- a run ---------------------------------------------------------------------------------------

void PlatformContainer::layColour(CSNode* platform, int value) {
    // Brings back the support that a wrong jump hid in the last run.
    rootChild(platform, kSupportTag)->setVisible(true);
    eng::Node* holder = rootChild(platform, kPlateHolderTag);
    // The platforms are reused from run to run, so the old plate and mark must go or they would
    // pile up.
    holder->removeChildByTag(kPlateTag);
    holder->removeChildByTag(kMarkTag);
    // A tinted frame of the platform's own sheet rather than a colour layer: the platforms
    // then go out together in one draw call.
    const eng::Color4B colour = PlatformGame::colourOf(value);
    eng::Sprite* plate = eng::Sprite::createWithSpriteFrameName(kPlateFrame);
    const eng::Size face = plate->getContentSize();
    // An empty frame has no size to divide by, so its scale is left alone.
    if (face.width > 0 && face.height > 0)
        plate->setScale(kPlateWidth / face.width, kPlateHeight / face.height);
    plate->setColor({colour.r, colour.g, colour.b});
    plate->setOpacity(colour.a);
    holder->addChild(plate, kPlateZOrder, kPlateTag);
    char frame[32];
    std::snprintf(frame, sizeof frame, kMarkFrame, std::clamp(value, 1, 3));
    holder->addChild(eng::Sprite::createWithSpriteFrameName(frame), kPlateZOrder, kMarkTag);
    // The tag is the answer that jumpOver compares the tap with, so it must change together with
    // the plate.
    platform->setTag(value);
}

void PlatformContainer::startRound() {
    // The score is the number of finished runs and so picks the row and the cat. A lost run leaves
    // it unchanged and brings the same row again; the clamp keeps it within the rows there are.
    const int r = std::clamp(getScore(), 0, PlatformGame::kRuns - 1);
    const PlatformGame::Row& row = game->rowFor(r);
    for (size_t i = 0; i < platforms.size(); ++i)
        layColour(platforms[i], row[i]);
    if (lostFigure) lostFigure->removeFromParent();
    lostFigure = nullptr;
    if (static_cast<size_t>(r) < roles.size()) {
        runner = roles[static_cast<size_t>(r)];
        // Holds the cat while it has no parent; without it, leaving the old parent could free it
        // before it is added again.
        const eng::RefPtr<CSNode> keep(runner);
        runner->removeFromParentAndCleanup(false);
        runner->setPosition(kWaitingX[0], 0);
        runner->setScale(kRoleScale);
        startPlatform->addChild(runner);
        // The tag is the index of the next platform to jump to. It goes back to 0 along with the
        // queue, or old taps would be checked against the new run.
        runner->setTag(0);
    }
    tapQueue.clear();
    runLaidOut_ = true;
    // The row may be ready before the track is back. The lock then stays on, and the end of
    // moveTrackBack takes it off.
    runLocked = trackReturning_;
    roundStarted = true;
    ++runsStarted;
}

void PlatformContainer::startAnotherRound(float) {
    for (size_t i = 0; i < platforms.size(); ++i) {
        CSNode* platform = platforms[i];
        // Replaces any drop still running. Platform 5 starts after 1 s; one that is already at
        // height 0 has nowhere to go and stays.
        movePlatform(platform, eng::Sequence::create(
                                   {eng::DelayTime::create(kRiseAgainStep * static_cast<float>(i)),
                                    eng::EaseBackOut::create(eng::MoveTo::create(
                                        kRiseAgainSeconds, {platform->getPositionX(), 0}))}));
    }
    startRound();
}

void PlatformContainer::setBgMove(bool moving) {
    if (cloudLayer) cloudLayer->setUserValue(moving ? kMovingCloudPercent : kStandingCloudPercent);
    if (mountainLayer)
        mountainLayer->setUserValue(moving ? kMovingMountainPercent : kStandingMountainPercent);
}

void PlatformContainer::jump(int index) {
    // Taps outside a run are dropped, not saved for later. Within one they may run ahead of the
    // cat, and update works them off one jump at a time.
    if (!roundStarted || game->roundState != PlatformGame::kPlaying || runLocked) return;
    tapQueue.push_back(index + 1);
}

void PlatformContainer::update(float dt) {
    SideContainer::update(dt);
    if (!runner || runLocked || game->roundState != PlatformGame::kPlaying) return;
    const int i = runner->getTag();
    // A count of one is taken as the cat standing with just its own animation. A jump is a further
    // action on the runner, so the next one waits until it has ended.
    if (runner->getNumberOfRunningActions() == 1 && i < static_cast<int>(tapQueue.size()) &&
        i < PlatformGame::kPlatformCount)
        doJump(i);
}

// Gives a node a new parent without a visible step. Place and scale are worked out before it is
// removed, while it still has the old parent. Only the two direct parents' scales count: 0.5 under
// a parent of 0.8 becomes 0.4 under a parent of 1.
void PlatformContainer::moveKeepingPlace(eng::Node* node, eng::Node* parent) {
    const eng::RefPtr<eng::Node> keep(node);
    const eng::Vec2 inWindow = node->getParent()->convertToWorldSpace(node->getPosition());
    const float scale = node->getScale() * node->getParent()->getScale() / parent->getScale();
    node->removeFromParentAndCleanup(false);
    node->setPosition(parent->convertToNodeSpace(inWindow));
    node->setScale(scale);
    parent->addChild(node);
}

void PlatformContainer::doJump(int index) {
    Utility::playSFX(isTop ? "jump1.mp3" : "jump2.mp3");
    // Taken before the cat changes parent, in the track's frame, whatever platform it stands on.
    const eng::Vec2 p =
        track->convertToNodeSpace(runner->getParent()->convertToWorldSpace(runner->getPosition()));
    track->stopAllActions();
    // Slides the track until the spot the cat jumps from lies at -kTrackLead in this side's frame.
    track->runAction(eng::EaseSineOut::create(
        eng::MoveTo::create(kJumpSeconds, {-(p.x + kTrackLead), track->getPositionY()})));
    // Once the cat belongs to the platform, the jump can aim at {0, 0}, and a platform that drops
    // takes the cat along.
    moveKeepingPlace(runner, platforms[static_cast<size_t>(index)]);
    setBgMove(true);
    runner->runAction(
        eng::Sequence::create({eng::JumpTo::create(kJumpSeconds, {0, 0}, kJumpHeight, 1),
                               eng::CallFunc::create([this] { jumpOver(); })}));
}

void PlatformContainer::lock() {
    runLocked = true;
    // Also clearing this keeps the track's return from unlocking the side before startRound has
    // laid the next row.
    runLaidOut_ = false;
}

// Stopping the track's actions also drops the callback of an earlier return, so only the latest
// one can clear the flag.
void PlatformContainer::moveTrackBack(float wait, float seconds) {
    trackReturning_ = true;
    track->stopAllActions();
    track->runAction(eng::Sequence::create(
        {eng::DelayTime::create(wait),
         eng::EaseSineOut::create(eng::MoveTo::create(seconds, {0, track->getPositionY()})),
         eng::CallFunc::create([this] {
             trackReturning_ = false;
             // If the row is not laid yet, startRound will find the track back and unlock the side
             // itself.
             if (runLaidOut_) runLocked = false;
         })}));
}

void PlatformContainer::jumpOver() {
    setBgMove(false);
    // doJump leaves the tag alone, so it is still the index of the platform just landed on.
    const int a = runner->getTag();
    if (a < 0 || a >= static_cast<int>(tapQueue.size()) || a >= PlatformGame::kPlatformCount)
        return;
    CSNode* platform = platforms[static_cast<size_t>(a)];
    if (tapQueue[static_cast<size_t>(a)] == platform->getTag()) {
        // This step is what lets update take the next tap; after the last platform the tag equals
        // kPlatformCount and no further jump starts.
        runner->setTag(a + 1);
        if (a + 1 < PlatformGame::kPlatformCount) return;
        moveKeepingPlace(runner, finishPlatform);
        // Spreads the finished cats out. The score is not raised yet, so the first lands at
        // kFinishedStep, the second at 0 and the third at -kFinishedStep.
        const float x = kFinishedStep - kFinishedStep * static_cast<float>(getScore());
        runner->runAction(eng::Sequence::create(
            {eng::DelayTime::create(0.1f),
             eng::JumpTo::create(kFinishJumpSeconds, {x, 0}, kJumpHeight, 1),
             eng::DelayTime::create(0.1f), eng::CallFunc::create([this] { onLastPlatform(); })}));
        return;
    }
    // The wrong colour: the cat goes down with its platform, and the same row is run again.
    lock();
    Utility::playSFX("error.mp3");
    lostFigure = Global::GetInstance()->changePlayer_lost(runner);
    runner->setTag(a + 1);
    rootChild(platform, kSupportTag)->setVisible(false);
    movePlatform(platform, eng::EaseSineIn::create(eng::MoveTo::create(
                               kLostDropSeconds, {platform->getPositionX(), kDropTo})));
    // A longer way back takes more time, but by its square root: 2500 gives 0.5 s, while 100 would
    // give 0.1 s and is raised to 0.2 s.
    const float back = std::max(0.2f, std::sqrt(std::abs(track->getPositionX())) / 100);
    moveTrackBack(kLostTrackWait, back);
    scheduleOnce([this](float dt) { startAnotherRound(dt); }, back + kLostRestartPast,
                 kAnotherRoundKey);
}

void PlatformContainer::onLastPlatform() {
    // The other side's third finish has ended the match: this one comes too late to count.
    if (game->roundState == PlatformGame::kOver) return;
    changeScore(1);
    const Global* global = Global::GetInstance();
    if (global->topScore > PlatformGame::kLastScoreBeforeWin ||
        global->bottomScore > PlatformGame::kLastScoreBeforeWin) {
        game->gameSet(PlatformGame::kGameSetDelay);
        // Ends play for both sides, since update and jump on either one ask for kPlaying.
        game->roundState = PlatformGame::kOver;
        return;
    }
    lock();
    for (auto it = platforms.rbegin(); it != platforms.rend(); ++it) {
        CSNode* platform = *it;
        movePlatform(platform, eng::EaseSineIn::create(eng::MoveTo::create(
                                   kFinishDropSeconds, {platform->getPositionX(), kRiseFrom})));
    }
    moveTrackBack(kFinishTrackWait, kFinishSeconds);
    // Fires at 0.8 s, after the 0.5 s drop has ended, so the platforms rise from the bottom. The
    // track needs 0.5 + 1.5 = 2 s, so the row is laid first and the side stays locked until the
    // track arrives.
    scheduleOnce([this](float dt) { startAnotherRound(dt); }, kFinishRestart, kAnotherRoundKey);
}
