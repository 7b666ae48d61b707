/*
 * Sets up the rocket match and settles what concerns both sides at once. init builds the backdrop
 * and the shared list of change counts, and update starts both sides' first round when play
 * begins. From then on each side runs its own rounds, while every playing frame checks for rockets
 * meeting in the middle and then for a winning score. Key presses become window points on the
 * panel's buttons.
 */
#include "games/rocket/RocketGame.h"

#include "Controls/CSNode.h"
#include "Controls/MenuAdvance.h"
#include "core/Global.h"
#include "engine/director/Director.h"
#include "games/rocket/RocketBot.h"
#include "games/rocket/RocketContainer.h"
#include "match/ButtonPanel.h"
#include "match/Explosion.h"
#include "persistence/Utility.h"

namespace {

constexpr eng::Color4B kSky{81, 218, 240, 255};
constexpr eng::Color4B kHaze{173, 248, 247, 255};
constexpr float kGradientHeight = 500;
// The sea strip (rocket_bg_sea.csb pieces, each a little wider than its 1536 spacing, from
// the side's left edge onwards as they scroll) is deep blue and solid up to 540.
constexpr float kSeaSolidTop = 540;
constexpr BaseGame::ZoomIn kZoom{.from = 1.2f, .wait = 0, .seconds = 1.4f};

}  // namespace

const GameRecord& RocketGame::record() {
    static const GameRecord rocket{.name = "rocket",
                                   .macro = kMacro,
                                   .storeId = kStoreId,
                                   .scene = &scene,
                                   .attachBot = &attachBotAs<RocketGame, RocketBot>,
                                   .controls = &controls};
    return rocket;
}

// Left (or down) presses change, right (Enter, up) presses launch: the panel's two buttons.
ControlTable RocketGame::controls(const BaseGame& game) {
    ControlTable table;
    // Null for the start screen explaining the keys: the panel is not there yet.
    const auto* rocket = dynamic_cast<const RocketGame*>(&game);
    struct Key {
        PlayerButton button;
        size_t item;  // 0 change, 1 launch, in the panel's menu
    };
    for (Key key :
         {Key{PlayerButton::Left, 0}, Key{PlayerButton::Down, 0}, Key{PlayerButton::Right, 1},
          Key{PlayerButton::Press, 1}, Key{PlayerButton::Up, 1}}) {
        const char* label = key.item == 0 ? "Keys_Change" : "Keys_Launch";
        const size_t item = key.item;
        // The point is worked out on each call because the panel moves as it rises. The lambda
        // copies the game pointer and the item index, since it lives on in the returned table
        // after the loop has ended.
        table.bindings.push_back({.button = key.button,
                                  .kind = KeyBinding::Kind::Tap,
                                  .windowPointFor = [rocket, item](bool isTop) {
                                      if (!rocket) return eng::Vec2{-1, -1};
                                      const RocketContainer* side =
                                          isTop ? rocket->topSide : rocket->bottomSide;
                                      const eng::Node* menu = side ? side->buttonMenu : nullptr;
                                      // The size check guards the index below; (-1, -1) stands for
                                      // a button that cannot be found.
                                      if (!menu || menu->getChildren().size() <= item)
                                          return eng::Vec2{-1, -1};
                                      return panel::middleInWindow(menu->getChildren()[item]);
                                  },
                                  .label = label});
    }
    return table;
}

eng::Scene* RocketGame::scene() {
    return sceneOf<RocketGame>();
}

RocketGame* RocketGame::create() {
    return eng::createInited(new RocketGame());
}

// No touch listener of its own: the panels' buttons take the fingers.
RocketGame::RocketGame() {
    addSides(bottomSide, topSide, this);
}

bool RocketGame::init() {
    if (!BaseGame::init()) return false;
    addMenuPause(0);
    setBgColor(kSky, false);
    setGradientBgColor(kSky, kHaze, kGradientHeight);
    setBgCover({.top = kSeaSolidTop, .left = 0, .right = bottomBg->viewSize.width});
    for (SideContainer* bg : {bottomBg, topBg}) {
        bg->addParallelBg(
            {.picture = "rocket_bg_islands", .speed = 100, .spacing = 1536, .y = 120, .count = 3});
        bg->addParallelBg({.picture = "rocket_bg_sea", .speed = 300, .spacing = 1536, .count = 3});
    }
    startOpenings();
    zoomIn(kZoom);
    // Both sides walk through this one list, so they get the same numbers of wrong rockets in the
    // same order. It is filled before the first startRound, which comes only from update.
    roundCounts.clear();
    for (int i = 0; i < kRoundCountSize; ++i)
        roundCounts.push_back(Utility::randomInt(kMinChanges, kMaxChanges));
    return true;
}

void RocketGame::update(float dt) {
    BaseGame::update(dt);
    // The first rounds wait for this moment because startRound enables the buttons.
    if (startPlayWhenReady()) {
        bottomSide->startRound();
        topSide->startRound();
    }
    if (roundState != kPlaying) return;
    meetRockets();
    endIfWon();
}

// Rockets launched at about the same time meet over the middle and cancel out.
void RocketGame::meetRockets() {
    if (!topSide->flyingRocket || !bottomSide->flyingRocket) return;
    eng::Node* top = topSide->flyingRocket;
    eng::Node* bottom = bottomSide->flyingRocket;
    // The rockets hang in different layers, so their heights compare only in window points. The
    // top rocket has the larger y and the gap shrinks as they close; a negative gap, when they
    // have already passed each other within one frame, counts as a meeting too.
    const float y1 = top->getParent()->convertToWorldSpace(top->getPosition()).y;
    const float y2 = bottom->getParent()->convertToWorldSpace(bottom->getPosition()).y;
    if (y1 - y2 >= kMeetGap) return;
    const eng::Size win = eng::Director::getInstance()->getWinSize();
    addExplosion(this, convertToNodeSpace({win.width / 2, (y1 + y2) / 2}), {.zOrder = kMeetZOrder});
    Utility::playSFX("explode.mp3", false, 0.5f);
    top->removeFromParent();
    bottom->removeFromParent();
    // With both pointers cleared, onRocOver would return at once, so neither side loses a cat, and
    // the next frame does not find the same pair again.
    topSide->flyingRocket = nullptr;
    bottomSide->flyingRocket = nullptr;
    // Neither side gets the explosion step that normally calls startRound, so this timer has to
    // restart both.
    scheduleOnce([this](float t) { onNeutralFin(t); }, kNeutralSeconds, "neutral");
}

void RocketGame::onNeutralFin(float) {
    // The match can end during the wait, when a cat knocked off earlier lands and scores.
    if (roundState == kOver) return;
    bottomSide->startRound();
    topSide->startRound();
}

void RocketGame::endIfWon() {
    const Global* global = Global::GetInstance();
    // Play goes on while both scores are at or below the limit; the first to exceed it ends the
    // match. Setting kOver then keeps update from getting here again, so gameSet is called once.
    if (global->topScore <= kLastScoreBeforeWin && global->bottomScore <= kLastScoreBeforeWin)
        return;
    gameSet(0);
    roundState = kOver;
}
