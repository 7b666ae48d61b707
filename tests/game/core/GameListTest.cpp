#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "core/GameApp.h"
#include "game/support/MatchFixture.h"
#include "games/GameList.h"

namespace {

// The list is the one place that names the games: everything else finds them through it.
TEST(GameList, HoldsEveryMacroOnceInOrderWithDistinctNamesAndUnlockFlags) {
    std::set<std::string> names;
    std::set<int> storeIds;
    ASSERT_EQ(games::all().size(), static_cast<size_t>(Global::kGameCount));
    for (int macro = 0; macro < Global::kGameCount; ++macro) {
        const GameRecord* record = games::byMacro(macro);
        ASSERT_NE(record, nullptr) << macro;
        EXPECT_EQ(record->macro, macro);
        EXPECT_EQ(games::byName(record->name), record);
        names.insert(record->name);
        storeIds.insert(record->storeId);
        EXPECT_EQ(record->dataFolder(), std::string("pawtumble/") + record->name);
    }
    EXPECT_EQ(names.size(), games::all().size());
    EXPECT_EQ(storeIds.size(), games::all().size());
    EXPECT_EQ(games::byMacro(Global::kRandomMacro), nullptr);
    EXPECT_EQ(games::byName("random"), nullptr);
}

// "random" at launch opens a game that can be played, and over many launches every one of them.
TEST(GameList, ARandomGameIsAlwaysOneThatIsBuilt) {
    std::set<int> picked;
    for (unsigned seed = 1; seed <= 60; ++seed) {
        std::srand(seed);
        const int macro = GameApp::resolveGame("random");
        const GameRecord* record = games::byMacro(macro);
        ASSERT_NE(record, nullptr) << seed;
        EXPECT_TRUE(record->isBuilt()) << record->name;
        picked.insert(macro);
    }
    size_t built = 0;
    for (const GameRecord& record : games::all())
        built += record.isBuilt() ? 1 : 0;
    EXPECT_EQ(picked.size(), built);
}

class BuiltGames : public MatchTest {};

// A game that has landed opens as a game layer, hands its human sides to its bot, and has its
// data folder with its own sheet among the built data files.
TEST_F(BuiltGames, EachHasAScenePlayedByItsBotAndItsDataFolder) {
    int built = 0;
    for (const GameRecord& record : games::all()) {
        if (!record.isBuilt()) continue;
        SCOPED_TRACE(record.name);
        ++built;
        const std::string folder = builtResourceRoot() + record.dataFolder();
        EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
        EXPECT_TRUE(std::filesystem::exists(folder + "/sprite.pv.plist"));

        BaseGame* game = startMatch(record.macro);
        ASSERT_NE(game, nullptr) << "no game layer";
        ASSERT_NE(record.attachBot, nullptr) << "no bot";
        const size_t before = game->getChildrenCount();
        record.attachBot(game, false);
        EXPECT_EQ(game->getChildrenCount(), before + 1) << "the bot did not join the layer";
        global().endGame(false);
        step(2);
    }
    EXPECT_GE(built, 2);
}

}  // namespace
