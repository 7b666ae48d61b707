#include "games/butterfly/ButterflyGame.h"

#include "Controls/MenuItemSpritePro.h"
#include "core/Global.h"
#include "games/butterfly/ButterflyBot.h"
#include "games/butterfly/ButterflyContainer.h"
#include "match/ButtonPanel.h"
#include "persistence/Utility.h"

namespace {

constexpr BaseGame::ZoomIn kZoom{.from = 1.5f, .wait = 0.2f, .seconds = 1.8f};
// The meadow (butterfly_bg.csb, centred on the side, stretched 1.2 times across) is solid
// from the player's edge up to its lowest hill top (320), less its smoothed edge.
constexpr float kMeadowSolidTop = 310;
constexpr float kMeadowHalfWidth = 1200;

}  // namespace

const GameRecord& ButterflyGame::record() {
    static const GameRecord butterfly{.name = "butterfly",
                                      .macro = kMacro,
                                      .storeId = kStoreId,
                                      .scene = &scene,
                                      .attachBot = &attachBotAs<ButterflyGame, ButterflyBot>,
                                      .controls = &controls};
    return butterfly;
}

// Left and right (or down and up) dial the number down and up; Enter (Space) answers.
ControlTable ButterflyGame::controls(const BaseGame& game) {
    ControlTable table;
    // Null for the start screen explaining the keys: the buttons are not there yet.
    const auto* butterfly = dynamic_cast<const ButterflyGame*>(&game);
    struct Key {
        PlayerButton button;
        int buttonTag;
        const char* label;
    };
    for (Key key : {Key{PlayerButton::Left, ButterflyContainer::kMinusTag, "Keys_Minus"},
                    Key{PlayerButton::Down, ButterflyContainer::kMinusTag, "Keys_Minus"},
                    Key{PlayerButton::Right, ButterflyContainer::kPlusTag, "Keys_Plus"},
                    Key{PlayerButton::Up, ButterflyContainer::kPlusTag, "Keys_Plus"},
                    Key{PlayerButton::Press, ButterflyContainer::kAnswerTag, "Keys_Answer"}}) {
        // The panel slides in and out: each press goes where its button is now.
        const int tag = key.buttonTag;
        table.bindings.push_back(
            {.button = key.button,
             .kind = KeyBinding::Kind::Tap,
             .windowPointFor = [butterfly, tag](bool isTop) {
                 if (!butterfly) return eng::Vec2{-1, -1};
                 const ButterflyContainer* side =
                     isTop ? butterfly->topSide : butterfly->bottomSide;
                 const eng::Node* button = side ? side->getButton(tag) : nullptr;
                 return button ? panel::middleInWindow(button) : eng::Vec2{-1, -1};
             },
             .label = key.label});
    }
    return table;
}

eng::Scene* ButterflyGame::scene() {
    return sceneOf<ButterflyGame>();
}

ButterflyGame* ButterflyGame::create() {
    return eng::createInited(new ButterflyGame());
}

// The panels are menus of their own: the layer listens for no touches.
ButterflyGame::ButterflyGame() {
    addSides(bottomSide, topSide, this);
}

bool ButterflyGame::init() {
    if (!BaseGame::init()) return false;
    addMenuPause(0);
    setBgColor(kSky, false);
    const float middle = bottomBg->viewSize.width / 2;
    setBgCover({.top = kMeadowSolidTop,
                .left = middle - kMeadowHalfWidth,
                .right = middle + kMeadowHalfWidth});
    startOpenings();
    zoomIn(kZoom);
    return true;
}

void ButterflyGame::update(float dt) {
    BaseGame::update(dt);
    if (startPlayWhenReady()) startRound();
}

ButterflyGame::Share ButterflyGame::shareOut(int total, bool heads) {
    const int half = total / 2;
    return heads ? Share{half, total - half} : Share{total - half, half};
}

void ButterflyGame::startRound() {
    if (roundState == kOver) return;
    const Global* global = Global::GetInstance();
    if (global->topScore > kLastScoreBeforeWin || global->bottomScore > kLastScoreBeforeWin) {
        roundState = kOver;
        gameSet(0);
        return;
    }
    butterflyTotal = Utility::randomInt(kFewestButterflies, kMostButterflies);
    const bool heads = Utility::randomInt(0, 100) < kHeadsPercent;
    const Share share = shareOut(butterflyTotal, heads);
    ++roundsStarted;
    bottomSide->enterButterflys(share.bottom);
    topSide->enterButterflys(share.top);
}

void ButterflyGame::buttersGotoBottle(const eng::Vec2& windowPoint) {
    topSide->buttersGotoBottle(windowPoint);
    bottomSide->buttersGotoBottle(windowPoint);
}
