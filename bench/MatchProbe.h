#pragma once

// What the benchmark programs that play real matches need to find their way in the game.

#include <filesystem>
#include <string>

#include "engine/director/Director.h"
#include "engine/scene/Scene.h"
#include "match/BaseGame.h"
#include "match/SideContainer.h"

namespace bench {

// The build's data folder, beside the folder of this program.
inline std::string resourceRoot() {
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
    return (exe.parent_path().parent_path() / "Resources").string() + "/";
}

// The game layer of the running scene, when a match is on.
inline BaseGame* runningGame() {
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    if (!scene) return nullptr;
    for (eng::Node* child : scene->getChildren())
        if (auto* game = dynamic_cast<BaseGame*>(child)) return game;
    return nullptr;
}

// Both sides past their opening: the match is being played.
inline bool bothSidesReady(BaseGame* game) {
    int ready = 0;
    for (eng::Node* child : game->getChildren())
        if (auto* side = dynamic_cast<SideContainer*>(child); side && side->isReady) ++ready;
    return ready >= 2;
}

}  // namespace bench
