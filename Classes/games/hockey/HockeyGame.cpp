/*
 * Runs the hockey match: the scene, the rounds, the ball and the fingers that steer the two sides.
 * roundState directs update(): while waiting it tries to start the first round, while playing it
 * moves the ball, and after a goal it leaves the ball alone until the scoring side's delayed
 * onIncrease() calls startRound() again. ballPosition and ballVelocity hold the ball's real state
 * in window points, and the ball node merely follows them. There is no physics engine here; walls,
 * saucers and goals are tested by hand each frame.
 */
#include "games/hockey/HockeyGame.h"

#include <algorithm>
#include <cmath>

#include "Controls/CSNode.h"
#include "Controls/ScrollRectNode.h"
#include "core/Global.h"
#include "engine/actions/Actions.h"
#include "engine/director/Director.h"
#include "engine/input/Touch.h"
#include "games/hockey/HockeyBot.h"
#include "games/hockey/HockeyContainer.h"
#include "persistence/Utility.h"

namespace {

constexpr eng::Color4B kDeepSpace{13, 33, 92, 255};
constexpr eng::Color4B kNearSpace{13, 73, 147, 255};
constexpr float kGradientHeight = 500;
// The rink (hockey_field, opaque: the deep space under its ice is baked in) is 900 x 580 from
// the goal line up to the middle of the screen, scaled with the board.
constexpr float kRinkHalfWidth = 450;
constexpr float kRinkBottom = 444;
constexpr float kRinkHeight = 580;
constexpr float kCoverInset = 2;  // the cover stays inside the rink's edge texels
constexpr BaseGame::ZoomIn kZoom{.from = 1.5f, .wait = 0.2f, .seconds = 1.8f};
constexpr float kOffScreen = -9999;
constexpr const char* kBallFile = "hockey_ball.csb";
constexpr const char* kCollideFile = "ingame/ingame_collide_effect.csb";
constexpr const char* kCollideSound = "collide.mp3";

// Works on one axis at a time, so a diagonal ball can move up to about 1.41 times kTopSpeed
// overall.
float clampSpeed(float v) {
    return std::clamp(v, -HockeyGame::kTopSpeed, HockeyGame::kTopSpeed);
}

}  // namespace

const GameRecord& HockeyGame::record() {
    static const GameRecord hockey{.name = "hockey",
                                   .macro = kMacro,
                                   .storeId = kStoreId,
                                   .scene = &scene,
                                   .attachBot = &attachBotAs<HockeyGame, HockeyBot>,
                                   .controls = &controls};
    return hockey;
}

ControlTable HockeyGame::controls(const BaseGame&) {
    // Both keys drag from the same point. Their velocities have no y part because
    // moveHoldAndRole() uses x alone.
    const eng::Vec2 thumb{eng::Director::getInstance()->getWinSize().width / 2, 300};
    return {.bindings = {{.button = PlayerButton::Left,
                          .kind = KeyBinding::Kind::Drag,
                          .at = thumb,
                          .velocity = {-kKeySlideSpeed, 0}},
                         {.button = PlayerButton::Right,
                          .kind = KeyBinding::Kind::Drag,
                          .at = thumb,
                          .velocity = {kKeySlideSpeed, 0}}}};
}

eng::Scene* HockeyGame::scene() {
    return sceneOf<HockeyGame>();
}

HockeyGame* HockeyGame::create() {
    return eng::createInited(new HockeyGame());
}

HockeyGame::HockeyGame() {
    listenForTouches({
        .began = [this](const std::vector<eng::Touch*>& t) { touchesBegan(t); },
        .moved = [this](const std::vector<eng::Touch*>& t) { touchesMoved(t); },
        .ended = [this](const std::vector<eng::Touch*>& t) { touchesEnded(t); },
    });
    addSides(bottomSide, topSide, this);
}

bool HockeyGame::init() {
    if (!BaseGame::init()) return false;
    addMenuPause(0);
    setBgColor(kDeepSpace, false);
    setGradientBgColor(kDeepSpace, kNearSpace, kGradientHeight);
    const eng::Size win = eng::Director::getInstance()->getWinSize();
    // The stars and the far landscape only behind the bottom side; the obstacles on both.
    bottomBg->addParallelBg(
        {.picture = "hockey_bg_star", .speed = 120, .spacing = 1536, .count = 3});
    bottomBg->addParallelBg({.picture = "hockey_bg_landscape",
                             .speed = -80,
                             .spacing = 1770,
                             .y = win.height / 2,
                             .count = 3});
    addParallelBg({.picture = "hockey_bg_obs", .speed = -90, .spacing = 1536, .count = 3});
    // Behind the rink the sky's colour is never seen; that hides more of it than the ground.
    const float s = Utility::getPhoneXScale();
    // The same mid-height scaling as the board's, so cover and rink stay aligned. For a window
    // 2048 high and s = 0.9, the bottom is 102.4 + 399.6 = 502 and the top 502 + 522 = 1024, the
    // middle of the screen; the inset then makes the cover 504 to 1022.
    const float rinkBottom = win.height / 2 * (1 - s) + kRinkBottom * s;
    setBgCover({.top = rinkBottom + kRinkHeight * s - kCoverInset,
                .left = win.width / 2 - kRinkHalfWidth * s + kCoverInset,
                .right = win.width / 2 + kRinkHalfWidth * s - kCoverInset,
                .bottom = rinkBottom + kCoverInset});
    startOpenings();

    // Its left and right edges are the walls the ball bounces off; its bottom and top edges are
    // the goal lines.
    fieldRect = eng::Rect(win.width / 2 - kFieldHalfWidth, win.height / 2 - kFieldHalfHeight * s,
                          2 * kFieldHalfWidth, 2 * kFieldHalfHeight * s);
    ScrollRectNode* field = ScrollRectNode::create(fieldRect);
    addChild(field, kFieldZOrder);
    ball = CSNode::create(kBallFile, "enter", true);
    // Stays hidden through the opening, until startRound() shows it.
    ball->setVisible(false);
    ball->setContentSize({kBallSize, kBallSize});
    ball->setAnchorPoint({0.5f, 0.5f});
    field->addChild(ball);

    collideEffect = CSNode::create(kCollideFile, "short", false);
    collideEffect->setPositionX(kOffScreen);
    addChild(collideEffect, kFieldZOrder);
    collideEffect->pauseAnim();

    zoomIn(kZoom);
    return true;
}

void HockeyGame::startRound() {
    const Global* global = Global::GetInstance();
    // Checked before anything is reset, so a decided match ends here without setting kPlaying or
    // serving another ball.
    if (global->topScore > kLastScoreBeforeWin || global->bottomScore > kLastScoreBeforeWin) {
        gameSet(0);
        return;
    }
    roundState = kPlaying;
    topSide->rallyTime = 0;
    const eng::Size win = eng::Director::getInstance()->getWinSize();
    ballPosition = {win.width / 2, win.height / 2};
    ball->setVisible(true);
    ball->setPosition(ballPosition);
    ball->play("enter", false);
    ball->setLastFrameCallFunc([this] { onBallEnter(); });
    // moveBall() already runs while the ball makes its entrance; zero velocity holds it in the
    // middle until onBallEnter() serves it.
    ballVelocity = {0, 0};
}

void HockeyGame::onBallEnter() {
    float vx = static_cast<float>(Utility::randomInt(-kServeSpread, kServeSpread));
    float vy = kServeSpeed;
    // About half of the serves are turned downwards.
    if (Utility::randomInt(0, 100) > 50) vy = -vy;
    const Global* global = Global::GetInstance();
    // While the top side leads, every serve goes down the screen.
    if (global->topScore > global->bottomScore) vy = -std::abs(vy);
    ballVelocity = {vx, vy};
    // The ball node also plays "collide" during a rally, and a callback left in place could serve
    // the ball again in mid-play.
    ball->setLastFrameCallFunc({});
}

void HockeyGame::showCollideAt(const eng::Vec2& worldPoint) {
    collideEffect->setPosition(convertToNodeSpace(worldPoint));
    collideEffect->play("short", false);
    collideEffect->resumeAnim();
}

void HockeyGame::update(float dt) {
    BaseGame::update(dt);
    if (roundState == kWaiting) {
        if (startPlayWhenReady()) startRound();
        return;
    }
    if (roundState == kPlaying) moveBall(dt);
}

void HockeyGame::moveBall(float dt) {
    // The sign of vx * vy sets the direction of the spin, and a ball moving straight along one
    // axis does not spin. At (300, 800) and 1/60 s the rotation grows by 4.
    ball->setRotation(ball->getRotation() + ballVelocity.x * ballVelocity.y * dt / 1000);
    ballPosition = ballPosition + ballVelocity * dt;
    ball->setPosition(ballPosition);
    bool hit = bounceOffWalls();
    // The call stands to the left of || so that it runs even after an earlier hit; the other way
    // round, short-circuiting would skip the saucer's bounce.
    hit = bounceOffSaucer(bottomSide) || hit;
    hit = bounceOffSaucer(topSide) || hit;
    // The computer moves after the hit tests, so its step first matters to the ball in the next
    // frame.
    if (topSide->isAI) steerComputer(dt);
    // A ball that meets a wall and a saucer in the same frame is sped up and heard once, not
    // twice.
    if (hit) {
        ball->play("collide", false);
        ballVelocity = {clampSpeed(ballVelocity.x * kSpeedUpPerHit),
                        clampSpeed(ballVelocity.y * kSpeedUpPerHit)};
        // Louder with the square of the new speed: 650 gives 0.25 + 0.2 = 0.45, and 1300 gives
        // 1.2.
        const float gain = ballVelocity.lengthSquared() / 1690000 + 0.2f;
        Utility::playSFX(kCollideSound, false, gain);
    }
    countGoal();
}

bool HockeyGame::bounceOffWalls() {
    const eng::Vec2 at = ballPosition;
    bool hit = false;
    if (at.x - kBallRadius <= fieldRect.minX()) {
        // Setting the sign, rather than flipping it, keeps the ball heading inwards even if it
        // still overlaps the wall in the next frame. Its position is not corrected here.
        ballVelocity.x = std::abs(ballVelocity.x);
        hit = true;
        showCollideAt({at.x - kBallRadius, at.y});
    }
    if (at.x + kBallRadius >= fieldRect.maxX()) {
        ballVelocity.x = -std::abs(ballVelocity.x);
        hit = true;
        showCollideAt({at.x + kBallRadius, at.y});
    }
    return hit;
}

bool HockeyGame::bounceOffSaucer(HockeyContainer* side) {
    const eng::Vec2 at = ballPosition;
    const eng::Vec2 centre = side->getRoleCollideWorldPos();
    if (centre.distanceSquared(at) >= kHitRangeSquared) return false;
    // The ball leaves along the line from the saucer's hit centre, whatever its incoming angle and
    // however the saucer was moving. Offset by (30, 40) at speed 1000, it goes off at (600, 800).
    // Where the player meets the ball is therefore what aims the shot.
    const eng::Vec2 away = (at - centre).normalized();
    ballVelocity = away * ballVelocity.length();
    side->roleScaleAnim();
    side->showCollideAt(centre + away * kBallRadius);
    return true;
}

// Keen at first, then it tires: after aiExtTime in a rally it drifts away from the ball.
void HockeyGame::steerComputer(float dt) {
    // Counted from startRound(), so the ball's entrance uses up some of the chase time too.
    topSide->rallyTime += dt;
    // Both steps grow with the gap, so the chase is quick from afar and eases off near the ball,
    // while the drift away gains pace until moveHoldAndRole() stops it at its reach. With the
    // saucer at 300 and the ball at 500, the chase passes a negative x, which moves the turned top
    // side right in the window.
    const float ballX = ballPosition.x;
    const float saucerX = topSide->getRoleCollideWorldPos().x;
    // The top side's frame is turned, so its x runs against the window's.
    if (topSide->rallyTime < topSide->aiExtTime)
        topSide->moveHoldAndRole({kChaseRate * dt * (saucerX - ballX), 0});
    else
        topSide->moveHoldAndRole({kGiveWayRate * dt * (ballX - saucerX), 0});
}

void HockeyGame::countGoal() {
    const eng::Vec2 at = ballPosition;
    // The whole ball must be past the line. The side at that end flashes and the other side
    // scores; kScored then stops moveBall(), so one goal cannot count again during the delay.
    if (at.y + kBallRadius < fieldRect.minY()) {
        bottomSide->showScoreLight();
        topSide->addScore();
        roundState = kScored;
    } else if (at.y - kBallRadius > fieldRect.maxY()) {
        topSide->showScoreLight();
        bottomSide->addScore();
        roundState = kScored;
    }
}

void HockeyGame::touchesBegan(const std::vector<eng::Touch*>& touches) {
    // The bottom side's readiness stands for both sides in all three touch handlers.
    if (!bottomSide->isReady) return;
    for (const eng::Touch* touch : touches) {
        const bool top = isTopHalf(touch->getLocation());
        // A reference to the slot of the half that was touched, so each side follows one finger
        // and ignores further ones until that finger lifts. The finger keeps its side even if it
        // later crosses the middle, because moves are matched by id and not by place.
        std::optional<int>& steering = top ? topTouch : bottomTouch;
        if (steering) continue;
        steering = touch->getId();
        HockeyContainer* side = top ? topSide : bottomSide;
        if (!side->isAI) side->showHolderPressed(true);
    }
}

void HockeyGame::touchesMoved(const std::vector<eng::Touch*>& touches) {
    if (!bottomSide->isReady) return;
    for (const eng::Touch* touch : touches) {
        const eng::Vec2 step = touch->getLocation() - touch->getPreviousLocation();
        // An empty slot never equals an id, so no separate test for a value is needed.
        if (bottomTouch == touch->getId()) bottomSide->moveHoldAndRole(step);
        // The step is negated because the top side's frame is turned: a finger going right in the
        // window is going left for that side.
        if (topTouch == touch->getId() && !topSide->isAI) topSide->moveHoldAndRole(-step);
    }
}

void HockeyGame::touchesEnded(const std::vector<eng::Touch*>& touches) {
    if (!bottomSide->isReady) return;
    for (const eng::Touch* touch : touches) {
        if (bottomTouch == touch->getId()) {
            bottomTouch.reset();
            bottomSide->showHolderPressed(false);
        }
        if (topTouch == touch->getId()) {
            // Freed on the computer's side as well, because touchesBegan() fills the slot without
            // looking at isAI.
            topTouch.reset();
            if (!topSide->isAI) topSide->showHolderPressed(false);
        }
    }
}
