/*
 * Sets up the colour race and turns touches into button presses. The constructor registers the
 * touch listener and adds the two sides; init then draws the colour rows, starts the openings and
 * zooms in. Both sides look up their row in the same colourRows through rowFor, so they race over
 * equal tracks. A new touch is matched to its side, turned into an x in that side's frame and then
 * into a third of the width, and ends in the side's jump.
 */
#include "games/platform/PlatformGame.h"

#include <algorithm>

#include "core/Global.h"
#include "engine/director/Director.h"
#include "engine/input/Touch.h"
#include "games/platform/PlatformBot.h"
#include "games/platform/PlatformContainer.h"
#include "persistence/Utility.h"

namespace {

constexpr BaseGame::ZoomIn kZoom{.from = 1.5f, .wait = 0.2f, .seconds = 2.4f};
// The mountain strip (platform_bg_mountain pieces side by side from the player's edge, as
// they scroll or stand, 560 high) is solid to its top: the sky behind the peaks is painted in.
constexpr float kMountainsSolidTop = 556;

}  // namespace

const GameRecord& PlatformGame::record() {
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const GameRecord platform{.name = "platform",
                                     .macro = kMacro,
                                     .storeId = kStoreId,
                                     .scene = &scene,
                                     .attachBot = &attachBotAs<PlatformGame, PlatformBot>,
                                     .controls = &controls};
    return platform;
}

// Left, Enter (or up) and right press the left, middle and right colour buttons.
ControlTable PlatformGame::controls(const BaseGame&) {
    // The points are the middles of the three thirds, so buttonAt gives 0, 1 and 2 for them: a
    // width of 900 puts them at 150, 450 and 750.
    const float w = eng::Director::getInstance()->getWinSize().width;
    constexpr float kButtonsY = 300;
    ControlTable table;
    table.bindings = {
        {.button = PlayerButton::Left, .kind = KeyBinding::Kind::Tap, .at = {w / 6, kButtonsY}},
        {.button = PlayerButton::Press, .kind = KeyBinding::Kind::Tap, .at = {w / 2, kButtonsY}},
        {.button = PlayerButton::Up, .kind = KeyBinding::Kind::Tap, .at = {w / 2, kButtonsY}},
        {.button = PlayerButton::Right,
         .kind = KeyBinding::Kind::Tap,
         .at = {w * 5 / 6, kButtonsY}},
    };
    return table;
}

eng::Scene* PlatformGame::scene() {
    return sceneOf<PlatformGame>();
}

PlatformGame* PlatformGame::create() {
    return eng::createInited(new PlatformGame());
}

PlatformGame::PlatformGame() {
    listenForTouches({.began = [this](const std::vector<eng::Touch*>& t) { onTouchesBegan(t); }});
    addSides(bottomSide, topSide, this);
}

bool PlatformGame::init() {
    if (!BaseGame::init()) return false;
    addMenuPause(1);
    setBgColor(kSky, false);
    setBgCover({.top = kMountainsSolidTop, .left = 0, .right = bottomBg->viewSize.width});
    colourRows = makeColourRows();
    startOpenings();
    zoomIn(kZoom);
    return true;
}

std::array<PlatformGame::Row, PlatformGame::kRuns> PlatformGame::makeColourRows() {
    std::array<Row, kRuns> rows{};
    // Each value is drawn by itself, so one colour can come several times in a row.
    for (Row& row : rows)
        for (int& value : row)
            value = Utility::randomInt(1, kColourCount);
    return rows;
}

eng::Color4B PlatformGame::colourOf(int value) {
    switch (value) {
        case 1:
            return {215, 36, 90, 255};
        case 2:
            return {51, 201, 55, 255};
        case 3:
            return {207, 215, 36, 255};
        default:
            return {128, 128, 128, 255};
    }
}

int PlatformGame::buttonAt(float sideX, float width) {
    if (width <= 0) return 0;
    // With a width of 900, x 299 gives 0 and x 300 gives 1; x 900 would give 3 and is clamped to
    // 2.
    return std::clamp(static_cast<int>(sideX / (width / 3)), 0, 2);
}

const PlatformGame::Row& PlatformGame::rowFor(int finishedRuns) const {
    // A count of 3, after the last run, still gets row 2 instead of reading past the array.
    return colourRows[static_cast<size_t>(std::clamp(finishedRuns, 0, kRuns - 1))];
}

void PlatformGame::update(float dt) {
    BaseGame::update(dt);
    startPlayWhenReady();
}

void PlatformGame::onTouchesBegan(const std::vector<eng::Touch*>& touches) {
    for (const eng::Touch* touch : touches) {
        const eng::Vec2 at = touch->getLocation();
        PlatformContainer* side = sideAt<PlatformContainer>(at);
        // Only this touch is dropped; others in the same batch may belong to the other side.
        if (side->isAI) continue;
        const eng::Vec2 inSide = side->isTop ? side->convertToNodeSpace(at) : at;
        side->jump(buttonAt(inSide.x, side->viewSize.width));
    }
}
