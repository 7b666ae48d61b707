#include "games/wire/WireBot.h"

#include <algorithm>
#include <vector>
#include <string>

#include "Controls/CSNode.h"
#include "core/Autoplay.h"
#include "engine/director/Director.h"
#include "games/wire/WireContainer.h"
#include "games/wire/WireGame.h"
#include "match/BotSupport.h"

WireBot* WireBot::attach(WireGame* game, bool isTop) {
    return game ? bots::addTo(game, new WireBot(game, isTop)) : nullptr;
}

WireBot::WireBot(WireGame* game, bool isTop) : game_(game), isTop_(isTop) {
    scheduleUpdate();
}

WireContainer* WireBot::getSide() const {
    return isTop_ ? game_->topSide : game_->bottomSide;
}

void WireBot::update(float dt) {
    WireContainer* side = getSide();
    if (game_->roundState != WireGame::kPlaying || !side->isReady || !side->isOnWire()) return;
    // Notices the bombs as they come, and misreads a few.
    for (auto it = seen_.begin(); it != seen_.end();)
        if (!(*it)->isVisible()) {
            misread_.erase(*it);
            it = seen_.erase(it);
        } else {
            ++it;
        }
    for (const eng::Node* bomb : side->bombHolder->getChildren())
        if (bomb->isVisible() && seen_.insert(bomb).second && bots::chance(kMisreadPercent))
            misread_.insert(bomb);
    lookLeft_ -= dt;
    if (lookLeft_ > 0) return;
    lookLeft_ = bots::randomSeconds(kMinLookSeconds, kMaxLookSeconds, 100);
    // Riding on, turning now, turning now and back again, or turning a little later: the
    // plan that stays clear longest wins, and only a plan that turns now taps now.
    int bestFrames = framesClear({});
    if (bestFrames > kLookAheadFrames) return;
    bool turnNow = false;
    for (int later : {0, 12, 24, 36, 48}) {
        for (const std::vector<int>& plan : {std::vector<int>{later}, std::vector<int>{0, later}}) {
            if (plan.size() == 2 && later == 0) continue;
            const int frames = framesClear(plan);
            if (frames > bestFrames) {
                bestFrames = frames;
                turnNow = plan.front() == 0;
            }
        }
    }
    if (turnNow) tap();
}

// Plays the segway's rules forward a frame at a time against the bombs it can see, turning
// round on the frames of the plan; how many frames it stays clear (more than the look ahead:
// all of them).
int WireBot::framesClear(const std::vector<int>& turnsAt) const {
    const WireContainer* side = getSide();
    const float frame = 1.0f / 60;
    const float middle = side->viewSize.width / 2;
    bool right = side->movingRight;
    float speed = side->segwaySpeed;
    const float start = side->segway->getPositionX();
    float x = start;
    const eng::Rect box = side->getHitBox();
    if (box.size.width <= 0) return kLookAheadFrames + 1;
    std::vector<eng::Vec2> bombs;
    for (const eng::Node* bomb : side->bombHolder->getChildren())
        if (bomb->isVisible() && !misread_.count(bomb)) bombs.push_back(bomb->getPosition());
    for (int f = 0; f <= kLookAheadFrames; ++f) {
        if (std::find(turnsAt.begin(), turnsAt.end(), f) != turnsAt.end()) right = !right;
        const float pull = right ? WireContainer::kSegwayPull : -WireContainer::kSegwayPull;
        speed = std::clamp(speed + pull * frame, -WireContainer::kSegwayTopSpeed,
                           WireContainer::kSegwayTopSpeed);
        x += speed;
        if ((right && x > middle + WireContainer::kTrackReach) ||
            (!right && x < middle - WireContainer::kTrackReach))
            right = !right;
        // The box where the segway will be, a little larger: a player keeps a margin.
        const eng::Rect wary(box.minX() + (x - start) - kMargin, box.minY() - kMargin,
                             box.size.width + 2 * kMargin, box.size.height + 2 * kMargin);
        for (eng::Vec2& bomb : bombs) {
            bomb.y -= WireContainer::kBombFallSpeed * frame;
            if (wary.contains(bomb)) return f;
        }
    }
    return kLookAheadFrames + 1;
}

// Anywhere on the bot's own half, away from the pause buttons.
void WireBot::tap() {
    const eng::Size window = eng::Director::getInstance()->getWinSize();
    eng::Vec2 at{window.width * 0.5f, window.height * 0.12f};
    if (isTop_) at = {window.width - at.x, window.height - at.y};
    if (autoplay::isOnPauseButton(game_, at)) return;
    const int id = kTouchIdBase + (isTop_ ? 1 : 0);
    eng::EventDispatcher& events = eng::Director::getInstance()->getEventDispatcher();
    events.touchDown(id, at);
    events.touchUp(id, at);
    ++tapCount_;
}
