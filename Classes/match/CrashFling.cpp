#include "match/CrashFling.h"

#include <utility>
#include <vector>

#include "Controls/CSNode.h"
#include "core/Global.h"
#include "engine/actions/Actions.h"

CSNode* flingOff(eng::Node* vehicle, CSNode* role, const CrashFling& fling,
                 std::function<void()> onOver) {
    if (!vehicle) return nullptr;
    std::vector<eng::FiniteTimeAction*> steps{
        eng::JumpBy::create(fling.seconds, fling.by, fling.height, 1),
        eng::CallFunc::create([onOver = std::move(onOver)] {
            if (onOver) onOver();
        })};
    if (fling.removeAtEnd) steps.push_back(eng::RemoveSelf::create());
    vehicle->runAction(eng::Sequence::create(steps));
    return role ? Global::GetInstance()->changePlayer_lost(role) : nullptr;
}
