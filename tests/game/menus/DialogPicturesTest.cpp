/*
 * Runs one long test for each pair of language and screen size. Within it each window kind is
 * opened for the bottom and then the top player, measured in screen coordinates, drawn where
 * possible and closed before the next. The box of the window's frame is the yardstick for all its
 * labels; the wheel is checked by its layer instead. The log is captured anew for each window, so
 * a missing picture is reported under the window that wanted it.
 */
#include <functional>
#include <tuple>

#include "Controls/CSNode.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "game/menus/DialogFixture.h"
#include "match/SideContainer.h"
#include "services/WheelLayer.h"

// Every window kind, facing each player, in both languages and on a tablet and a tall phone:
// screenshots to look at, and the checks a look makes: the window stands in its player's side
// (turned for the top player), every word lies inside the frame, nothing is missing.
class DialogPictures : public DialogTest,
                       public ::testing::WithParamInterface<std::tuple<const char*, eng::Size>> {
protected:
    // The parameter holds the language first and the size second, while the base takes them the
    // other way round. Both have to be handed over here because SetUp already uses them.
    DialogPictures() : DialogTest(std::get<1>(GetParam()), std::get<0>(GetParam())) {}

    // For example "dialog_zh_1080_kind", then the kind's number and "_top". The width alone is
    // enough to tell the two screens apart.
    std::string pictureName(int kind, bool side) const {
        const eng::Size screen = std::get<1>(GetParam());
        return std::string("dialog_") + std::get<0>(GetParam()) + "_" +
               std::to_string(static_cast<int>(screen.width)) + "_kind" + std::to_string(kind) +
               (side ? "_top" : "_bottom");
    }

    // Everything the frame file draws, on the screen.
    static eng::Rect drawnBox(eng::Node* node) { return screen_nodes::drawnBox(node, false); }
    // Every label under `node`.
    static void collectLabels(eng::Node* node, std::vector<eng::Label*>& labels) {
        // The walk goes on below a label too, so labels nested in other labels are also checked.
        if (auto* label = dynamic_cast<eng::Label*>(node)) labels.push_back(label);
        for (eng::Node* child : node->getChildren())
            collectLabels(child, labels);
    }
};

TEST_P(DialogPictures, EveryKindFacesItsPlayerWithItsWordsInsideTheFrame) {
    struct Case {
        int kind;
        int value;
        std::string title, text;
    };
    const std::vector<Case> cases = {
        {IngameLayer::kCannotChallenge, 0, "", ""},
        {IngameLayer::kUnlockGame, 6, "", ""},
        {IngameLayer::kUnlockRole, 258, "", ""},
        {IngameLayer::kSettings, 0, "", ""},
        {IngameLayer::kFreeCredits, 0, "", ""},
        {IngameLayer::kNotEnoughCredits, 0, "", ""},
        {IngameLayer::kMessage, 0, global().getString("Title_Coins"),
         global().getStringWithNumber("Content_Coins", 800)},
        {IngameLayer::kClearRecord, 0, "", ""},
        {IngameLayer::kAbout, 0, global().getString("Intro_Credits"),
         global().getString("Intro_CreditsContent")},
        {IngameLayer::kWheel, 0, "", ""},
    };
    for (const Case& c : cases)
        for (bool side : {false, true}) {
            SCOPED_TRACE(pictureName(c.kind, side));
            test::LogCapture log;
            IngameLayer* dialog = open(c.kind, c.value, side, c.title, c.text);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->getLocalZOrder(), c.kind + 100);
            EXPECT_EQ(global().dialogSide, side);
            // Together with the 0.3 s in open() the window has had a full second before it is
            // measured.
            stepSeconds(0.7);  // the wheel window slides in
            SideContainer* facing = dialog->getFacingSide();
            EXPECT_EQ(facing->isTop, side);
            // This kind is checked only for having the wheel layer as its side's single child; the
            // frame and label checks are for the others.
            if (c.kind == IngameLayer::kWheel) {
                ASSERT_EQ(facing->getChildrenCount(), 1u);
                EXPECT_NE(dynamic_cast<WheelLayer*>(facing->getChildren()[0]), nullptr);
            } else {
                CSNode* frame = dialog->getFrameNode();
                ASSERT_NE(frame, nullptr);
                EXPECT_EQ(frame->getParent(), facing);
                const eng::Rect box = drawnBox(frame->getRootNode());
                std::vector<eng::Label*> labels;
                collectLabels(frame, labels);
                // Guards the loop below, which would pass without checking anything if no labels
                // were found.
                EXPECT_GE(labels.size(), 2u);
                for (eng::Label* label : labels) {
                    // Hidden or empty labels show no words, so their place does not matter.
                    if (!label->isVisible() || label->getString().empty()) continue;
                    const eng::Rect words = screenBox(label);
                    SCOPED_TRACE(label->getString());
                    EXPECT_GE(words.minX(), box.minX());
                    EXPECT_LE(words.maxX(), box.maxX());
                    EXPECT_GE(words.minY(), box.minY());
                    EXPECT_LE(words.maxY(), box.maxY());
                    // Turned with its side: the top player reads it from the far end.
                    const eng::Vec2 a = label->convertToWorldSpace({0, 0});
                    // The two points lie one unit apart along the label's own x axis. On the
                    // screen x grows between them for the bottom player and falls for the top one,
                    // whose side is turned half round.
                    const eng::Vec2 b = label->convertToWorldSpace({1, 0});
                    EXPECT_EQ(b.x > a.x, !side) << "reads the right way for its player";
                }
            }
            // Without a way to draw only the picture is left out; all the checks still run.
            if (canDraw()) screenshot(pictureName(c.kind, side));
            EXPECT_FALSE(log.contains("missing:"));
            dialog->backCB();
            step();
            EXPECT_TRUE(dialogs().empty());
        }
}

INSTANTIATE_TEST_SUITE_P(
    BothLanguages, DialogPictures,
    ::testing::Combine(::testing::Values("en", "zh"),
                       ::testing::Values(eng::Size{1536, 2048}, eng::Size{1080, 2340})),
    [](const auto& param) {
        // Gives names such as "en_1536" and "zh_1080". Test names may hold only letters, digits
        // and underscores, so the width goes through int to lose its decimal point.
        return std::string(std::get<0>(param.param)) + "_" +
               std::to_string(static_cast<int>(std::get<1>(param.param).width));
    });
