/*
 * Looks up the level's range and draws from it; a level outside the table uses up no random draw.
 */
#include "match/ComputerThreshold.h"

#include "persistence/Utility.h"

namespace ComputerThreshold {

int draw(const Table& table, int aiLevel, int otherwise) {
    if (aiLevel < 0 || aiLevel >= static_cast<int>(table.size())) return otherwise;
    const Range& range = table[static_cast<size_t>(aiLevel)];
    return Utility::randomInt(range.low, range.high);
}

}  // namespace ComputerThreshold
