/*
 * Supports the real-screen fixture with checks on the running scene and the missing-asset list,
 * and with readable case names.
 */
#include "game/support/RealScreensMatch.h"

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "match/EndLayer.h"

bool endScreenIsRunning() {
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    if (!scene) return false;
    for (eng::Node* child : scene->getChildren())
        if (dynamic_cast<EndLayer*>(child)) return true;
    return false;
}

std::string missingAssetList() {
    std::string missing;
    for (const std::string& entry : eng::MissingAssets::entries())
        missing += entry + "; ";
    return missing;
}

// GoogleTest allows no minus sign in a case name, so negative levels get words; 2 gives ai_2.
std::string levelCaseName(const ::testing::TestParamInfo<int>& level) {
    return level.param < 0 ? std::string("two_players") : "ai_" + std::to_string(level.param);
}
