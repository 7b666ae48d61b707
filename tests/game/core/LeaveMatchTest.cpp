#include <gtest/gtest.h>

#include <string>

#include "Controls/CSNode.h"
#include "engine/render/Sprite.h"
#include "engine/render/TextureCache.h"
#include "game/support/RealScreensMatch.h"
#include "games/icecream/IcecreamGame.h"
#include "match/BaseGame.h"
#include "match/PauseLayer.h"
#include "menus/HelloWorld.h"

namespace {

// A cat of the depot that carries something the game hung on it (Icecream's served customers
// walk off with their dishes), or null.
const CSNode* carrierInDepot() {
    for (bool side : {false, true})
        for (const auto& figure : Global::GetInstance()->getRoleDepot(side))
            if (!figure->getDecorHolder()->getChildren().empty()) return figure.get();
    return nullptr;
}

const eng::Sprite* firstSpriteUnder(const eng::Node* node) {
    for (const eng::Node* child : node->getChildren()) {
        if (const auto* sprite = dynamic_cast<const eng::Sprite*>(child)) return sprite;
        if (const eng::Sprite* found = firstSpriteUnder(child)) return found;
    }
    return nullptr;
}

bool mainMenuIsRunning() {
    const eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    if (!scene) return false;
    for (const eng::Node* child : scene->getChildren())
        if (dynamic_cast<const HelloWorld*>(child)) return true;
    return false;
}

// Leaving a match for the main menu lets go of what the game hung on the depot's cats, so the
// game's sheet does not stay in memory under the menu; but not while a fade still draws the
// match.
class LeaveMatch : public RealScreensMatch<>, public ::testing::WithParamInterface<bool> {};

TEST_P(LeaveMatch, TheDepotsCatsDropWhatTheGameHungOnThemOnceTheMatchIsOffScreen) {
    const bool throughPauseDialog = GetParam();
    global().startGame(IcecreamGame::kMacro, -1, false);
    ASSERT_TRUE(stepSecondsUntil([] { return carrierInDepot() != nullptr; }, 120))
        << "no customer was served";
    const eng::Sprite* carried = firstSpriteUnder(carrierInDepot()->getDecorHolder());
    ASSERT_NE(carried, nullptr);
    ASSERT_NE(carried->getTexture(), nullptr);
    const std::string sheet = carried->getTexture()->getPath();
    ASSERT_NE(sheet.find("icecream/"), std::string::npos) << sheet;

    if (throughPauseDialog) {
        BaseGame::pauseCB();
        step();
        auto* dialog = dynamic_cast<PauseLayer*>(pauseDialog());
        ASSERT_NE(dialog, nullptr);
        dialog->mainmenuCB();
    } else {
        global().endGame(true);
        stepSeconds(0.1);
        EXPECT_NE(carrierInDepot(), nullptr) << "the fade still draws the match";
    }
    ASSERT_TRUE(stepSecondsUntil(mainMenuIsRunning, 2));
    stepSeconds(0.5);
    EXPECT_EQ(carrierInDepot(), nullptr);
    EXPECT_EQ(eng::TextureCache::getInstance().getTextureForKey(sheet), nullptr) << sheet;
}

INSTANTIATE_TEST_SUITE_P(PauseDialogOrFade, LeaveMatch, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& through) {
                             return std::string(through.param ? "pause_dialog" : "fade");
                         });

}  // namespace
