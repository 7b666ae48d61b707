/*
 * Drives one side of the race from what is on its road. Each frame update finds the next car in
 * the target lane, checks the other lane, and taps once the car is within reach_ and the way is
 * clear. The tap goes through the event dispatcher as a touch down and up, not as a direct call to
 * change lanes.
 */
#include "games/race/RaceBot.h"

#include "Controls/CSNode.h"
#include "core/Autoplay.h"
#include "engine/director/Director.h"
#include "games/race/RaceContainer.h"
#include "games/race/RaceGame.h"
#include "match/BotSupport.h"
#include "persistence/Utility.h"

RaceBot* RaceBot::attach(RaceGame* game, bool isTop) {
    return game ? bots::addTo(game, new RaceBot(game, isTop)) : nullptr;
}

RaceBot::RaceBot(RaceGame* game, bool isTop) : game_(game), isTop_(isTop) {
    scheduleUpdate();
}

RaceContainer* RaceBot::getSide() const {
    return isTop_ ? game_->topSide : game_->bottomSide;
}

void RaceBot::update(float) {
    RaceContainer* side = getSide();
    if (game_->roundState != RaceGame::kPlaying || !side->isReady || side->crashed) return;
    const float boardX = side->getBoardPosition().x;
    const float lane = side->targetLaneY();
    // The next car still ahead in the lane the board is making for, and whether the other
    // lane is free from here to that car.
    const CSNode* next = nullptr;
    // The first match counts as the nearest, which holds while the list runs in the order the cars
    // come.
    for (const CSNode* car : side->activeCars)
        if (car && car->getPositionY() == lane && car->getPositionX() > boardX) {
            next = car;
            break;
        }
    if (!next) return;
    const float ahead = next->getPositionX() - boardX;
    bool otherLaneClear = true;
    for (const CSNode* car : side->activeCars) {
        if (!car || car->getPositionY() == lane) continue;
        const float rel = car->getPositionX() - boardX;
        // With the next car 400 ahead, one at 300 in the other lane blocks the switch; one at 450
        // or at -100 does not.
        if (rel > kClearBehind && rel < ahead) otherLaneClear = false;
    }
    // The reach is drawn once per car: a new draw each frame would soon hit a long one and tap
    // early.
    if (next != watched_) {
        watched_ = next;
        const bool misjudged = bots::chance(kMisjudgePercent);
        reach_ = static_cast<float>(misjudged ? kTooLateReach
                                              : Utility::randomInt(kLatestReach, kEarliestReach));
    }
    if (ahead < reach_ && otherLaneClear) {
        tap();
        // With the car forgotten, the next frame draws a fresh reach, even for the same car if tap
        // held back at a pause button.
        watched_ = nullptr;
    }
}

// Anywhere on the bot's own half, away from the pause buttons.
void RaceBot::tap() {
    const eng::Size window = eng::Director::getInstance()->getWinSize();
    eng::Vec2 at{window.width * 0.62f, window.height * 0.2f};
    if (isTop_) at = {window.width - at.x, window.height - at.y};
    if (autoplay::isOnPauseButton(game_, at)) return;
    // Each side has its own id, so the touches of two bots stay apart.
    const int id = kTouchIdBase + (isTop_ ? 1 : 0);
    eng::EventDispatcher& events = eng::Director::getInstance()->getEventDispatcher();
    events.touchDown(id, at);
    events.touchUp(id, at);
    ++tapCount_;
}
