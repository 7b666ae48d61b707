/*
 * Gives one side of the match a player that decides per hole and acts by sending touches. Each
 * frame update walks the holes of its side: an empty hole clears its watch, a new cat is judged
 * once by noticeCat, and a tap goes out when the reaction time has run down. The touch takes the
 * event dispatcher's route, so score and hits are not touched here.
 */
#include "games/mole/MoleBot.h"

#include "Controls/CSNode.h"
#include "core/Autoplay.h"
#include "engine/director/Director.h"
#include "games/mole/MoleContainer.h"
#include "match/BotSupport.h"
#include "persistence/Utility.h"

MoleBot* MoleBot::attach(MoleGame* game, bool isTop) {
    return game ? bots::addTo(game, new MoleBot(game, isTop)) : nullptr;
}

MoleBot::MoleBot(MoleGame* game, bool isTop) : game_(game), isTop_(isTop) {
    scheduleUpdate();
}

void MoleBot::update(float dt) {
    if (game_->roundState != MoleGame::kPlaying) return;
    MoleContainer* side = isTop_ ? game_->topSide : game_->bottomSide;
    for (int i = 0; i < MoleGame::kHoleCount; ++i) {
        Watch& watch = watches_[static_cast<size_t>(i)];
        const CSNode* figure = side->getFigure(i);
        if (!figure) {
            // Clearing the watch lets the next cat in this hole be judged afresh.
            watch = {};
            continue;
        }
        if (!watch.sawCat) noticeCat(watch, i);
        if (!watch.willTap) continue;
        watch.waitLeft -= dt;
        if (watch.waitLeft > 0) continue;
        watch.willTap = false;
        // The other touches may have hit the cat during the wait; a dead one gets no tap.
        if (figure->getName() != MoleContainer::kDeadName) tap(i);
    }
}

// Whose cat it is the bot tells from the figure, as a player tells it from the skin.
void MoleBot::noticeCat(Watch& watch, int hole) const {
    const MoleContainer* side = isTop_ ? game_->topSide : game_->bottomSide;
    // For the bottom bot, roleSide 1 gives true == false, so the cat is the opponent's.
    const bool isOwnCat = (side->getFigure(hole)->roleSide == 1) == isTop_;
    watch.sawCat = true;
    watch.willTap = isOwnCat ? bots::chance(kMistakePercent) : bots::chance(kGoForOpponentPercent);
    watch.waitLeft = bots::randomSeconds(kMinReactSeconds, kMaxReactSeconds, 100);
}

void MoleBot::tap(int hole) {
    const MoleContainer* side = isTop_ ? game_->topSide : game_->bottomSide;
    eng::Vec2 at = side->getFigureCentreInWindow(hole);
    const int spread = bots::chance(kWideMissPercent) ? 260 : 50;
    at.x += static_cast<float>(Utility::randomInt(-spread, spread));
    at.y += static_cast<float>(Utility::randomInt(-spread, spread));
    // A tap that would land on the pause button is dropped and not counted.
    if (autoplay::isOnPauseButton(game_, at)) return;
    const int id = kTouchIdBase + (isTop_ ? 1 : 0);
    eng::EventDispatcher& events = eng::Director::getInstance()->getEventDispatcher();
    events.touchDown(id, at);
    events.touchUp(id, at);
    ++tapCount_;
}
