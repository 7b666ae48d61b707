/*
 * Joins the shared data root and the record's name into one path.
 */
#include "match/GameRecord.h"

#include "core/Global.h"

std::string GameRecord::dataFolder() const {
    return std::string(Global::kDataFolder) + "/" + name;
}
