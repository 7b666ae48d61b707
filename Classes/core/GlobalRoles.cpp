// Global's role figures: the cats of both sides and the depots that keep them ready.
#include <algorithm>
#include <cstdio>

#include "Controls/CSNode.h"
#include "core/Global.h"
#include "engine/actions/Actions.h"
#include "engine/anim/AnimationLoader.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "persistence/Utility.h"
#include "persistence/ValueSystem.h"

namespace {

std::string skinFolder(int playerIndex) {
    char folder[16];
    std::snprintf(folder, sizeof folder, "%dp", playerIndex);
    return folder;
}

// The tag-`placeTag` child of the figure's body group, if the file has one.
eng::Node* decorationPlace(CSNode* figure, int placeTag) {
    eng::Node* body = figure->getRootNode()->getChildByTag(Global::kBodyTag);
    return body ? body->getChildByTag(placeTag) : nullptr;
}

void attachSkinExtras(CSNode* figure, const std::string& folder) {
    const eng::SpriteFrameCache& frames = eng::SpriteFrameCache::getInstance();
    const std::string cloakFrame = folder + "/cloak.png";
    eng::Node* cloakPlace = decorationPlace(figure, Global::kCloakTag);
    if (cloakPlace && frames.hasSpriteFrame(cloakFrame)) {
        eng::Sprite* cloak = eng::Sprite::createWithSpriteFrameName(cloakFrame);
        cloak->setAnchorPoint({0.5f, 1.0f});
        cloakPlace->addChild(cloak);
        // It billows.
        cloak->runAction(eng::RepeatForever::create(eng::Sequence::create(
            {eng::ScaleTo::create(0.5f, 0.9f), eng::ScaleTo::create(0.5f, 1.0f)})));
    }
    const std::string hairFrame = folder + "/hair.png";
    eng::Node* hairPlace = decorationPlace(figure, Global::kHairTag);
    if (hairPlace && frames.hasSpriteFrame(hairFrame))
        hairPlace->addChild(eng::Sprite::createWithSpriteFrameName(hairFrame));
}

}  // namespace

int Global::roleChoiceOf(bool side) {
    return ValueSystem::GetInstance()->getSecureData(side ? ValueSystem::kRoleOfPlayer2
                                                          : ValueSystem::kRoleOfPlayer1);
}

int Global::getPlayerIndex(bool side) {
    if (side && aiLevel >= 0) return kAiSkinBase + aiLevel;
    const int choice = std::clamp(roleChoiceOf(side), 0, kMaxRoleChoice);
    return side ? 2 * choice + 2 : 2 * choice + 1;
}

CSNode* Global::genPlayer_index(int index, const std::string& pose, const std::string& animation,
                                bool loop) {
    const std::string folder = skinFolder(index);
    // The figure's file names its frames in one skin folder; while it loads they are read from
    // this one. Only while it loads: other files keep their own frame names.
    const std::string previousFolder = eng::AnimationLoader::getFrameFolderOverride();
    eng::AnimationLoader::setFrameFolderOverride(folder);
    CSNode* figure = CSNode::create("roles/anim_" + pose + ".csb", animation, loop);
    eng::AnimationLoader::setFrameFolderOverride(previousFolder);
    if (figure) attachSkinExtras(figure, folder);
    return figure;
}

CSNode* Global::genPlayer(bool side, const std::string& pose, const std::string& animation,
                          bool loop) {
    const int index = getPlayerIndex(side);
    CSNode* figure = genPlayer_index(index, pose, animation, loop);
    if (!figure) return nullptr;
    figure->roleSide = side ? 1 : 0;
    figure->playerIndex = index;
    figure->roleChoice = roleChoiceOf(side);
    return figure;
}

CSNode* Global::changePlayer_lost(CSNode* figure) {
    if (!figure || !figure->getParent()) return nullptr;
    eng::RefPtr<CSNode> old(figure);
    const bool top = figure->roleSide == 1;
    CSNode* lost = genPlayer(top, "lost", "", false);
    if (!lost) return nullptr;
    lost->setScale(old->getScaleX(), old->getScaleY());
    // A mirrored cat stays mirrored.
    lost->setFlippedX(old->isFlippedX());
    lost->setFlippedY(old->isFlippedY());
    lost->setRotation3D(old->getRotation3D());
    lost->setPosition(old->getPosition());
    old->getParent()->addChild(lost, old->getLocalZOrder(), old->getTag());
    old->removeFromParent();
    Utility::playSFX(top ? "catdie1.mp3" : "catdie2.mp3", false, 0.8f, 1.0f);
    return lost;
}

// --- depots ------------------------------------------------------------------------------------

std::vector<eng::RefPtr<CSNode>>& Global::depotOf(bool side) {
    return side ? topRoleDepot : bottomRoleDepot;
}

const std::vector<eng::RefPtr<CSNode>>& Global::getRoleDepot(bool side) const {
    return side ? topRoleDepot : bottomRoleDepot;
}

void Global::releaseDepot(std::vector<eng::RefPtr<CSNode>>& depot) {
    for (CSNode* figure : depot) {
        figure->inDepot = false;
        // One still on screen keeps playing; its parent cleans it up when it goes.
        if (!figure->getParent()) figure->cleanup();
    }
    depot.clear();
}

// What a game hung on the depot's cats (Icecream's dishes in a customer's hands) goes with
// the game: the depot outlives the game's scene, and those pictures would keep the game's
// sheet alive through the next screen.
void Global::dropRoleDecor() {
    for (bool side : {true, false})
        for (CSNode* figure : depotOf(side))
            if (eng::Node* decor = figure->getDecorHolder()) decor->removeAllChildren();
}

CSNode* Global::addARoleToDepot(bool side) {
    CSNode* figure = genPlayer(side, "idle", "idle-random", true);
    if (!figure) return nullptr;
    figure->inDepot = true;
    depotOf(side).emplace_back(figure);
    return figure;
}

void Global::refreshRoleDepot() {
    for (bool side : {true, false}) {
        std::vector<eng::RefPtr<CSNode>>& depot = depotOf(side);
        const int index = getPlayerIndex(side);
        const bool stale =
            depot.empty() || std::any_of(depot.begin(), depot.end(), [index](const auto& figure) {
                return figure->playerIndex != index;
            });
        if (!stale) continue;
        releaseDepot(depot);
        for (size_t i = 0; i < kDepotSize; ++i)
            addARoleToDepot(side);
    }
}

CSNode* Global::getARole(bool side) {
    std::vector<eng::RefPtr<CSNode>>& depot = depotOf(side);
    auto free = std::find_if(depot.begin(), depot.end(),
                             [](const auto& figure) { return !figure->getParent(); });
    CSNode* figure = free != depot.end() ? free->get() : addARoleToDepot(side);
    if (!figure) return nullptr;

    figure->setScale(1);
    figure->setOpacity(255);
    figure->setPosition(0, 0);
    figure->stopActionByTag(kIdleJumpActionTag);
    figure->setLocalZOrder(0);
    figure->getDecorHolder()->removeAllChildren();
    // Whatever else the last user changed goes too, so every user starts from the same cat.
    figure->setFlippedX(false);
    figure->setFlippedY(false);
    figure->setRotation3D({0, 0, 0});
    figure->setVisible(true);
    figure->setColor(eng::Color3B::white());
    figure->removeAtEnd = false;
    figure->setLastFrameCallFunc(nullptr);
    if (figure->getIsPause()) figure->resumeAnim();
    figure->setSpeedFactor(1);
    return figure;
}
