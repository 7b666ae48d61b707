/*
 * Fills a list with the aimed shots, then the wasted ones, and shuffles it in place.
 */
#include "match/ComputerPlan.h"

#include <algorithm>
#include <utility>

#include "persistence/Utility.h"

namespace computer {

std::vector<bool> shuffledPlan(int aimed, int wasted) {
    std::vector<bool> plan(static_cast<size_t>(std::max(aimed, 0)), true);
    plan.insert(plan.end(), static_cast<size_t>(std::max(wasted, 0)), false);
    // j may equal i, which leaves the entry where it is.
    for (size_t i = 1; i < plan.size(); ++i) {
        const size_t j = static_cast<size_t>(Utility::randomInt(0, static_cast<int>(i)));
        const bool kept = plan[i];
        plan[i] = plan[j];
        plan[j] = kept;
    }
    // Added after the shuffle; counts of 0 give just this entry.
    plan.push_back(true);
    return plan;
}

}  // namespace computer
