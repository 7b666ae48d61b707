/*
 * Starts the vehicle's arc as an action and swaps the cat at once, without waiting for the
 * landing.
 */
#include "match/CrashFling.h"

#include <vector>

#include "Controls/CSNode.h"
#include "core/Global.h"
#include "engine/actions/Actions.h"

CSNode* crashOff(eng::Node* vehicle, CSNode* role, const CrashFling& fling) {
    if (!vehicle) return nullptr;
    // onLanded is copied into the action, which runs on after `fling` may be gone.
    std::vector<eng::FiniteTimeAction*> steps{
        eng::JumpBy::create(fling.seconds, fling.by, fling.height, 1),
        eng::CallFunc::create([onLanded = fling.onLanded] {
            if (onLanded) onLanded();
        })};
    if (fling.removeAtEnd) steps.push_back(eng::RemoveSelf::create());
    vehicle->runAction(eng::Sequence::create(steps));
    return role ? Global::GetInstance()->changePlayer_lost(role) : nullptr;
}
