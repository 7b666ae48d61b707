#pragma once

// What the progress writer saves once and the crash-safety test expects after every kill.
#include "persistence/ValueSystem.h"

namespace crash {

constexpr int kBoughtGame = 14;  // mole
constexpr int kChosenRole = 3;
constexpr int kCupByte = 1 + 16 * 2 + 8;  // level 2, game 8
constexpr const char* kWheelTime = "2024-05-06 07:08:09";

inline bool holdsTheFixedValues(ValueSystem& store) {
    return store.isUnlock(kBoughtGame) && store.isUnlock(5) &&
           store.getSecureData(ValueSystem::kRoleOfPlayer2) == kChosenRole &&
           store.progressData[kCupByte] == 1 && store.rollOverTime == kWheelTime;
}

inline void setTheFixedValues(ValueSystem& store) {
    store.progressData[kCupByte] = 1;
    store.rollOverTime = kWheelTime;
    store.unlock(kBoughtGame);
    store.setSecureData(ValueSystem::kRoleOfPlayer2, kChosenRole);
}

}  // namespace crash
