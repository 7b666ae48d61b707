/*
 * Steps a scene three frames and checks that it still runs, with each frame counted.
 */
#include "support/Harness.h"

namespace {
class SmokeTest : public test::EngineTest {};

TEST_F(SmokeTest, SceneRunsAndFramesAdvance) {
    eng::Scene* s = scene();
    step(3);
    EXPECT_EQ(director().getRunningScene(), s);
    EXPECT_EQ(director().getTotalFrames(), 3u);
}
}  // namespace
