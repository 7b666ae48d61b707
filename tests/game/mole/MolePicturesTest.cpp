#include <gtest/gtest.h>

#include "game/support/MatchFixture.h"
#include "games/mole/MoleBot.h"
#include "games/mole/MoleContainer.h"
#include "games/mole/MoleGame.h"

namespace {

// A mole match drawn headless mid-play, kept in screenshots/ for a person to look at: each
// player's island the right way up from their end, the scores legible, the cats in the
// players' chosen skins.
class MolePictures : public MatchTest {
protected:
    void SetUp() override {
        MatchTest::SetUp();
        if (!canDraw()) GTEST_SKIP() << "no headless GL ES 2 context";
    }
};

TEST_F(MolePictures, MidMatchWithCatsUpOnBothSides) {
    startMatch(12);
    MoleGame* mole = gameAs<MoleGame>();
    ASSERT_NE(mole, nullptr);
    stepSeconds(0.5);
    screenshot("mole_zoom_in");
    ASSERT_TRUE(stepUntilBothReady());
    MoleBot::attach(mole, false);
    MoleBot::attach(mole, true);
    stepSeconds(6);
    // Three cats well up, one of each kind, so the picture shows both skins.
    mole->holes[0] = {true, 2};
    mole->holes[4] = {false, 2};
    mole->holes[5] = {true, 2};
    stepSeconds(0.3);
    const eng::Image picture = screenshot("mole_mid_match");
    ASSERT_GT(picture.width, 0);
    EXPECT_EQ(mole->roundState, MoleGame::kPlaying);
    EXPECT_GT(topScore() + bottomScore(), 0);
}

}  // namespace
