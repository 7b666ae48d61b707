/*
 * Drives one side of a match with touches sent through the event dispatcher, so its taps take the
 * same path through CrazyhitGame as a finger's. Each frame, update compares the round state with
 * the one it last saw, draws a fresh pace when play opens, then counts a wait down to the next
 * tap. Outside play it does nothing.
 */
#include "games/crazyhit/CrazyhitBot.h"

#include "core/Autoplay.h"
#include "engine/director/Director.h"
#include "games/crazyhit/CrazyhitGame.h"
#include "match/BotSupport.h"
#include "persistence/Utility.h"

namespace {

// In hundredths of a second.
float randomSeconds(float low, float high) {
    return bots::randomSeconds(low, high, 100);
}

}  // namespace

CrazyhitBot* CrazyhitBot::attach(CrazyhitGame* game, bool isTop) {
    return game ? bots::addTo(game, new CrazyhitBot(game, isTop)) : nullptr;
}

CrazyhitBot::CrazyhitBot(CrazyhitGame* game, bool isTop) : game_(game), isTop_(isTop) {
    scheduleUpdate();
}

void CrazyhitBot::update(float dt) {
    const bool playing = game_->roundState == CrazyhitGame::kPlaying;
    if (playing && !playing_) startRound();
    playing_ = playing;
    if (!playing) return;
    waitLeft_ -= dt;
    if (waitLeft_ > 0) return;
    tap();
    // Adding to the overshoot keeps the average pace: a wait run down to -0.01 plus a gap of 0.125
    // leaves 0.115. The clamp drops a debt larger than one gap.
    waitLeft_ += nextGap();
    if (waitLeft_ < 0) waitLeft_ = 0;
}

void CrazyhitBot::startRound() {
    pace_ =
        static_cast<float>(Utility::randomInt(kMinTapsPerTenSeconds, kMaxTapsPerTenSeconds)) / 10;
    waitLeft_ = randomSeconds(kMinReactSeconds, kMaxReactSeconds);
}

float CrazyhitBot::nextGap() {
    const float even = 1 / pace_;
    const float off = static_cast<float>(Utility::randomInt(-kUnevenPercent, kUnevenPercent));
    // At 8 taps a second the even gap is 0.125 s, and a draw of 20 stretches it to 0.15 s.
    float gap = even * (1 + off / 100);
    if (bots::chance(kBreatherPercent))
        gap += randomSeconds(kMinBreatherSeconds, kMaxBreatherSeconds);
    return gap;
}

void CrazyhitBot::tap() {
    const eng::Size win = eng::Director::getInstance()->getWinSize();
    const int margin = static_cast<int>(win.width * kMarginFraction);
    const eng::Vec2 own{
        static_cast<float>(Utility::randomInt(margin, static_cast<int>(win.width) - margin)),
        static_cast<float>(
            Utility::randomInt(static_cast<int>(kLowestY), static_cast<int>(kHighestY)))};
    // The top side's point is the same one turned half round about the window's centre.
    const eng::Vec2 at = isTop_ ? eng::Vec2{win.width - own.x, win.height - own.y} : own;
    if (autoplay::isOnPauseButton(game_, at)) return;
    const int id = kTouchIdBase + (isTop_ ? 1 : 0);
    eng::EventDispatcher& events = eng::Director::getInstance()->getEventDispatcher();
    events.touchDown(id, at);
    events.touchUp(id, at);
    ++tapCount_;
}
