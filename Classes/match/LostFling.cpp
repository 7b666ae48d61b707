/*
 * Takes a figure or vehicle out of play with a single arc. knockOffLost swaps the figure for its
 * lost pose and flings that, while crashOff flings the vehicle and swaps the figure riding on it.
 * Both end in flingAway, which hangs the landing callback and the removal on the node's own
 * actions, so they come only while those actions run.
 */
#include "match/LostFling.h"

#include <cmath>
#include <vector>

#include "Controls/CSNode.h"
#include "core/Global.h"
#include "engine/actions/Actions.h"

namespace {

// How many window points one point of the node's own space spans.
float windowScaleOf(const eng::Node* node) {
    const eng::Vec2 origin = node->convertToWorldSpace({0, 0});
    const eng::Vec2 unit = node->convertToWorldSpace({1, 0});
    return std::hypot(unit.x - origin.x, unit.y - origin.y);
}

}  // namespace

void moveKeepingPlace(eng::Node* node, eng::Node* newParent, int zOrder, int tag) {
    if (!node || !newParent || node->getParent() == newParent) return;
    // The old parent may hold the last reference, so this one keeps the node alive between its
    // removal and addChild.
    const eng::RefPtr<eng::Node> keep(node);
    eng::Node* oldParent = node->getParent();
    eng::Vec2 inWindow = node->getPosition();
    float scaleRatio = 1;
    if (oldParent) {
        inWindow = oldParent->convertToWorldSpace(node->getPosition());
        const float newScale = windowScaleOf(newParent);
        // An old parent drawn at scale 2 and a new one at 0.5 give 4: the node's own scale grows
        // fourfold to look unchanged.
        if (newScale > 0) scaleRatio = windowScaleOf(oldParent) / newScale;
        node->removeFromParentAndCleanup(false);
    }
    node->setPosition(newParent->convertToNodeSpace(inWindow));
    if (std::abs(scaleRatio - 1) > 1e-4f)
        node->setScale(node->getScaleX() * scaleRatio, node->getScaleY() * scaleRatio);
    newParent->addChild(node, zOrder, tag == -1 ? node->getTag() : tag);
}

void flingAway(eng::Node* node, const Fling& fling) {
    if (!node) return;
    // The callback is copied into the action, so the Fling may be a temporary that is gone before
    // the landing.
    std::vector<eng::FiniteTimeAction*> steps{
        eng::JumpBy::create(fling.seconds, fling.by, fling.height, 1),
        eng::CallFunc::create([onLanded = fling.onLanded] {
            if (onLanded) onLanded();
        })};
    if (fling.removeAtEnd) steps.push_back(eng::RemoveSelf::create());
    node->runAction(eng::Sequence::create(steps));
}

CSNode* knockOffLost(CSNode* figure, eng::Node* flyLayer, const Fling& fling) {
    CSNode* lost = Global::GetInstance()->changePlayer_lost(figure);
    if (!lost) return nullptr;
    // Moved before the jump starts, because fling.by counts in the points of the parent the node
    // has then.
    if (flyLayer) moveKeepingPlace(lost, flyLayer, lost->getLocalZOrder());
    flingAway(lost, fling);
    return lost;
}

CSNode* crashOff(eng::Node* vehicle, CSNode* role, const Fling& fling) {
    if (!vehicle) return nullptr;
    flingAway(vehicle, fling);
    return role ? Global::GetInstance()->changePlayer_lost(role) : nullptr;
}
