/*
 * Checks the key hints of the start screen in two stages. The word tests turn control tables into
 * hints with describeControls() and compare them as one line of text from spelled(). The screen
 * tests open a real start screen with openAtTutorial(), set the last input kind, and read the hint
 * node of each half, which is null when nothing is to be shown. The parameterised test then lays
 * the hints out for several window widths, languages and games and compares their screen boxes
 * with the tutorial around them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/director/Director.h"
#include "engine/render/Label.h"
#include "engine/render/ShapeNode.h"
#include "game/support/MatchFixture.h"
#include "game/support/PictureTest.h"
#include "game/support/ScreenNodes.h"
#include "games/GameList.h"
#include "games/baseball/BaseballGame.h"
#include "games/butterfly/ButterflyGame.h"
#include "games/curling/CurlingGame.h"
#include "games/hockey/HockeyGame.h"
#include "games/icecream/IcecreamGame.h"
#include "games/mole/MoleGame.h"
#include "games/platform/PlatformGame.h"
#include "games/race/RaceGame.h"
#include "games/rocket/RocketGame.h"
#include "games/wire/WireGame.h"
#include "match/BaseGame.h"
#include "match/KeyControls.h"
#include "match/StartContainer.h"
#include "match/StartLayer.h"
#include "persistence/Utility.h"

namespace {

// The button's value is the index, so the names must stay in the order of PlayerButton and a new
// button needs a name here.
const char* nameOf(PlayerButton button) {
    static const char* const kNames[] = {"Left", "Right", "Up", "Down", "Press", "Alt"};
    return kNames[static_cast<size_t>(button)];
}

// "Left Right=Keys_Slide | Up Press=Keys_Push"
std::string spelled(const std::vector<ControlHint>& hints) {
    std::string text;
    for (const ControlHint& hint : hints) {
        if (!text.empty()) text += " | ";
        // A space goes before every button but the first and the bar only between hints, so the
        // buttons Left and Right with the word Keys_Slide give "Left Right=Keys_Slide".
        for (size_t i = 0; i < hint.buttons.size(); ++i)
            text += std::string(i ? " " : "") + nameOf(hint.buttons[i]);
        text += "=" + hint.what;
    }
    return text;
}

// A game's table as the start screen asks for it: before any layer of the game exists.
ControlTable tableOutsideAMatch(int macro) {
    const GameRecord* record = games::byMacro(macro);
    if (!record || !record->controls) return {};
    // The controls function takes a game by reference, so it gets a bare BaseGame, held by the
    // RefPtr for the length of the call. A table builder may therefore rely on nothing that only
    // its own game class has.
    eng::RefPtr<BaseGame> outside = BaseGame::create();
    return record->controls(*outside);
}

// Sets the kind directly instead of sending a key or touch, so no input event reaches the start
// screen and moves it on.
void setLastInput(eng::InputKind kind) {
    eng::Director::getInstance()->getEventDispatcher().setLastInputKind(kind);
}

// The texts drawn under a node, in drawing order.
std::vector<std::string> textsUnder(eng::Node* node) {
    std::vector<std::string> texts;
    if (!node) return texts;
    // The lambda calls itself through the std::function, taking a node before its children. A null
    // node has already given an empty list, so halves without hints read as empty text.
    std::function<void(eng::Node*)> visit = [&](eng::Node* at) {
        if (auto* label = dynamic_cast<eng::Label*>(at)) texts.push_back(label->getString());
        for (eng::Node* child : at->getChildren())
            visit(child);
    };
    visit(node);
    return texts;
}

std::string joined(const std::vector<std::string>& texts) {
    std::string all;
    for (const std::string& text : texts)
        all += (all.empty() ? "" : " ") + text;
    return all;
}

class KeyHintWords : public MatchTest {};

TEST_F(KeyHintWords, EachGameNamesOnlyTheButtonsItsTableUses) {
    struct Case {
        int macro;
        const char* hints;
    };
    const Case cases[] = {
        {HockeyGame::kMacro, "Left Right=Keys_Slide"},
        {RaceGame::kMacro, "Up Down Press Alt=Keys_Tap"},
        {WireGame::kMacro, "Left Right Press Alt=Keys_Tap"},
        {CurlingGame::kMacro, "Left Right=Keys_Slide | Up Press=Keys_Push"},
        {PlatformGame::kMacro, "Left=Keys_TapLeft | Up Press=Keys_TapMiddle | Right=Keys_TapRight"},
        {BaseballGame::kMacro, "Left=Keys_TapLeft | Up Press=Keys_TapMiddle | Right=Keys_TapRight"},
        // Tables whose taps follow moving buttons say what each button does.
        {MoleGame::kMacro, "Left Right Up Down=Keys_Pick | Press Alt=Keys_PickTap"},
        {RocketGame::kMacro, "Left Down=Keys_Change | Right Up Press=Keys_Launch"},
        {ButterflyGame::kMacro, "Left Down=Keys_Minus | Right Up=Keys_Plus | Press=Keys_Answer"},
        {IcecreamGame::kMacro, "Left=Keys_TapLeft | Up Press=Keys_TapMiddle | Right=Keys_TapRight"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(games::byMacro(c.macro)->name);
        EXPECT_EQ(spelled(describeControls(tableOutsideAMatch(c.macro))), c.hints);
    }
    // Before its match has begun, every game has keys to show.
    for (const GameRecord& record : games::all()) {
        SCOPED_TRACE(record.name);
        EXPECT_FALSE(describeControls(tableOutsideAMatch(record.macro)).empty());
    }
}

TEST_F(KeyHintWords, PickingTablesAndManyPlacesReadAsPlayersSayThem) {
    ControlTable pick;
    pick.pickPoints = {{100, 100}, {300, 100}};
    // Press is bound first but comes in the second hint of the expected line, so the hints do not
    // follow the order of the bindings.
    for (PlayerButton button : {PlayerButton::Press, PlayerButton::Left, PlayerButton::Right,
                                PlayerButton::Up, PlayerButton::Down, PlayerButton::Alt})
        pick.bindings.push_back({.button = button, .kind = KeyBinding::Kind::Pick});
    EXPECT_EQ(spelled(describeControls(pick)),
              "Left Right Up Down=Keys_Pick | Press Alt=Keys_PickTap");

    // Four places across the half are no longer left, middle and right; a hold and a pull.
    ControlTable many;
    // The values 0 to 3 are Left, Right, Up and Down, placed at x = 100, 200, 300 and 400. With
    // four places they share the plain word Keys_Tap instead of the left, middle and right words.
    for (int i = 0; i < 4; ++i)
        many.bindings.push_back({.button = static_cast<PlayerButton>(i),
                                 .kind = KeyBinding::Kind::Tap,
                                 .at = {100.0f * static_cast<float>(i + 1), 300}});
    many.bindings.push_back({.button = PlayerButton::Press, .kind = KeyBinding::Kind::Hold});
    many.bindings.push_back(
        {.button = PlayerButton::Alt, .kind = KeyBinding::Kind::Drag, .velocity = {0, -300}});
    EXPECT_EQ(spelled(describeControls(many)),
              "Left Right Up Down=Keys_Tap | Press=Keys_Hold | Alt=Keys_Pull");
    EXPECT_TRUE(describeControls({}).empty());
}

TEST_F(KeyHintWords, BothLanguagesHaveEveryWordAndKeyName) {
    std::vector<std::string> keys = {"Key_Enter", "Key_Space",    "Key_RightShift", "Key_LeftShift",
                                     "Keys_Tap",  "Keys_TapLeft", "Keys_TapMiddle", "Keys_TapRight",
                                     "Keys_Hold", "Keys_Slide",   "Keys_Push",      "Keys_Pull",
                                     "Keys_Pick", "Keys_PickTap", "Keys_Change", "Keys_Launch",
                                     "Keys_Minus", "Keys_Plus",  "Keys_Answer"};
    // And whatever a game's table reads as, should a word be added without its text.
    for (const GameRecord& record : games::all())
        for (const ControlHint& hint : describeControls(tableOutsideAMatch(record.macro)))
            keys.push_back(hint.what);
    for (const char* language : {"en", "zh"}) {
        SCOPED_TRACE(language);
        Utility::setDeviceLanguage(language);
        global().loadStrings();
        for (const std::string& key : keys) {
            SCOPED_TRACE(key);
            const std::string text = global().getString(key);
            // A text that merely repeats its key counts as a missing one. The search that follows
            // looks for the lead bytes E4 to E9, which in UTF-8 begin the characters from U+4000
            // to U+9FFF, where the common Chinese ones lie; an arrow, for one, begins with E2.
            EXPECT_NE(text, key);
            // Chinese texts are written in three-byte characters; English ones never.
            const bool hasChinese =
                text.find('\xe4') != std::string::npos || text.find('\xe5') != std::string::npos ||
                text.find('\xe6') != std::string::npos || text.find('\xe7') != std::string::npos ||
                text.find('\xe8') != std::string::npos || text.find('\xe9') != std::string::npos;
            EXPECT_EQ(hasChinese, std::string(language) == "zh") << text;
        }
    }
    Utility::setDeviceLanguage("");
}

// The real start screen of a real game, its tutorial in place on both halves.
class StartKeyHints : public PictureTest<> {
protected:
    using PictureTest::PictureTest;

    void SetUp() override {
        MatchTest::SetUp();  // the hints need no drawing; the pictures below do
        screens::setBuilder(screens::Screen::Start, {});
    }
    void TearDown() override {
        Utility::setDeviceLanguage("");
        MatchTest::TearDown();
    }
    // Returns null if no start layer with a bottom half turns up, so callers assert on it first.
    // The default aiLevel of -1 gives two players; 0 puts the computer on the top half.
    StartLayer* openAtTutorial(int macro, int aiLevel = -1) {
        global().startGame(macro, aiLevel, false);
        step();
        StartLayer* start = nullptr;
        stepUntil(
            [&] {
                for (eng::Node* child :
                     eng::Director::getInstance()->getRunningScene()->getChildren())
                    if (auto* found = dynamic_cast<StartLayer*>(child)) start = found;
                return start && start->getBottomSide();
            },
            10);
        if (!start) return nullptr;
        // The top half counts as settled in either state, so the wait also ends when that half is
        // already got ready, as a computer's may be.
        stepSecondsUntil(
            [start] {
                return start->getBottomSide()->isTapReady &&
                       (start->getTopSide()->isTapReady || start->getTopSide()->isGotReady);
            },
            5);
        return start;
    }
    static std::string hintTexts(StartContainer* side) {
        return joined(textsUnder(side->getKeyHintsNode()));
    }
};

TEST_F(StartKeyHints, ShowOnlyForKeysOrAControllerAndFollowTheLastInput) {
    StartLayer* start = openAtTutorial(HockeyGame::kMacro);
    ASSERT_NE(start, nullptr);
    StartContainer* bottom = start->getBottomSide();
    StartContainer* top = start->getTopSide();
    // Both halves must show the tutorial here; otherwise the missing hints below would prove
    // nothing about touch input.
    ASSERT_TRUE(bottom->isTapReady && top->isTapReady);
    EXPECT_EQ(bottom->getKeyHintsNode(), nullptr) << "a touch screen shows no keys";
    EXPECT_EQ(top->getKeyHintsNode(), nullptr);

    struct Case {
        eng::InputKind kind;
        const char* bottom;
        const char* top;
    };
    // Keyboard stands on both sides of Controller so that the change is seen in each direction.
    // The halves have different keys on the keyboard but the same signs on a controller.
    const Case cases[] = {
        {eng::InputKind::Keyboard, "\u2190 \u2192 slide", "A D slide"},
        {eng::InputKind::Controller, "\u25C0 \u25B6 slide", "\u25C0 \u25B6 slide"},
        {eng::InputKind::Keyboard, "\u2190 \u2192 slide", "A D slide"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bottom);
        setLastInput(c.kind);
        step();
        EXPECT_EQ(hintTexts(bottom), c.bottom);
        EXPECT_EQ(hintTexts(top), c.top);
    }

    // They go with the mouse, and come back with the tutorial when the player skips ahead.
    setLastInput(eng::InputKind::Touch);
    step();
    EXPECT_EQ(bottom->getKeyHintsNode(), nullptr);
    EXPECT_EQ(top->getKeyHintsNode(), nullptr);
    setLastInput(eng::InputKind::Keyboard);
    step();
    // No frame is stepped after this call, so the hints must be in place when onEnterTapReady()
    // returns.
    bottom->onEnterTapReady();
    EXPECT_EQ(hintTexts(bottom), "\u2190 \u2192 slide");

    // The ready picture has no tutorial, and no hints.
    bottom->enterGotReady();
    stepSeconds(0.5);
    EXPECT_EQ(bottom->getKeyHintsNode(), nullptr);
}

TEST_F(StartKeyHints, TheComputersHalfShowsNone) {
    setLastInput(eng::InputKind::Keyboard);
    StartLayer* start = openAtTutorial(RaceGame::kMacro, 0);
    ASSERT_NE(start, nullptr);
    // Race binds Up, Down, Press and Alt to one tap, so the bottom half lists all four keys before
    // a single word. Its hints also show that the empty top half is not due to the input kind.
    EXPECT_EQ(hintTexts(start->getBottomSide()), "\u2191 \u2193 Enter R Shift tap");
    EXPECT_EQ(start->getTopSide()->getKeyHintsNode(), nullptr);
}

// Language, window width and game: the hints keep to the band between the strip along the
// middle of the window and the tutorial, clear of the tapping hand that says "ready", and
// inside the window; the pictures are kept in screenshots/ for a person to look at.
using HintPictureCase = std::tuple<const char*, int, int>;

class StartKeyHintPictures : public StartKeyHints,
                             public ::testing::WithParamInterface<HintPictureCase> {
protected:
    // Only the width varies, over a fixed height of 2048, so each width is a different window
    // shape. The parameter is already set when gtest constructs the fixture, which lets the size
    // go to the base constructor.
    StartKeyHintPictures()
        : StartKeyHints(eng::Size{static_cast<float>(std::get<1>(GetParam())), 2048}) {}
};

// The screen box round the key caps and names of the hints.
eng::Rect boxOfHints(eng::Node* hints) {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    std::function<void(eng::Node*)> visit = [&](eng::Node* at) {
        // Only labels and shapes count; plain container nodes are passed through for their
        // children, so their own size cannot widen the box.
        if (dynamic_cast<eng::Label*>(at) || dynamic_cast<eng::ShapeNode*>(at)) {
            const eng::Rect part = screen_nodes::screenBox(at);
            x0 = std::min(x0, part.minX());
            y0 = std::min(y0, part.minY());
            x1 = std::max(x1, part.maxX());
            y1 = std::max(y1, part.maxY());
        }
        for (eng::Node* child : at->getChildren())
            visit(child);
    };
    visit(hints);
    return {x0, y0, x1 - x0, y1 - y0};
}

// Boxes that only share an edge do not overlap: for 0 to 10 and 10 to 20 the test 10 < 10 fails.
bool overlap(const eng::Rect& a, const eng::Rect& b) {
    return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

TEST_P(StartKeyHintPictures, KeepClearOfTheTutorialAndInsideTheirHalf) {
    const auto [language, width, macro] = GetParam();
    Utility::setDeviceLanguage(language);
    global().loadStrings();
    // Curling runs with controller signs and the other games with keys, so both kinds of hint are
    // laid out.
    setLastInput(macro == CurlingGame::kMacro ? eng::InputKind::Controller
                                              : eng::InputKind::Keyboard);
    StartLayer* start = openAtTutorial(macro);
    ASSERT_NE(start, nullptr);
    stepSeconds(0.3);

    const float w = winSize().width, h = winSize().height;
    for (StartContainer* side : {start->getBottomSide(), start->getTopSide()}) {
        SCOPED_TRACE(side == start->getTopSide() ? "top" : "bottom");
        eng::Node* hints = side->getKeyHintsNode();
        ASSERT_NE(hints, nullptr);
        const eng::Rect box = boxOfHints(hints);
        EXPECT_GE(box.minX(), 0);
        EXPECT_LE(box.maxX(), w);
        const bool isTop = side == start->getTopSide();
        // y grows upwards, so with a height of 2048 the bottom half is 0 to 1024 and the top half
        // 1024 to 2048.
        EXPECT_GE(box.minY(), isTop ? h / 2 : 0);
        EXPECT_LE(box.maxY(), isTop ? h : h / 2);
        // The stage holds the tapping hand, the tutorial's picture and its text, then the hints.
        const auto& content = side->getStage()->getChildren();
        // The checks below go by position in the stage, so a node added before the text needs new
        // indices here.
        ASSERT_GE(content.size(), 4u);
        EXPECT_FALSE(overlap(box, screen_nodes::drawnBox(content[0], false))) << "the hand";
        EXPECT_FALSE(overlap(box, screen_nodes::drawnBox(content[1], false))) << "the picture";
        EXPECT_FALSE(overlap(box, screen_nodes::drawnBox(content[2], true))) << "the text";
        // Readable: the names stand at least as large as the tutorial's text.
        EXPECT_GE(hints->getScale() * 38, 42 * Utility::getPhoneXScale() * 0.75f);
    }
    if (!canDraw()) GTEST_SKIP() << "no headless GL ES 2 context for the picture";
    screenshot(std::string("start_key_hints_") + games::byMacro(macro)->name + "_" + language +
               "_" + std::to_string(width));
}

// Two languages, three widths and four games make 24 cases.
INSTANTIATE_TEST_SUITE_P(GamesLanguagesAndShapes, StartKeyHintPictures,
                         ::testing::Combine(::testing::Values("en", "zh"),
                                            ::testing::Values(1536, 1152, 946),
                                            ::testing::Values(CurlingGame::kMacro,
                                                              PlatformGame::kMacro,
                                                              RaceGame::kMacro,
                                                              RocketGame::kMacro)),
                         [](const ::testing::TestParamInfo<HintPictureCase>& named) {
                             // gtest takes only letters, digits and underscores here and wants
                             // each name once, so game names must keep to those too; a case reads
                             // en_1536_ and then the game.
                             return std::string(std::get<0>(named.param)) + "_" +
                                    std::to_string(std::get<1>(named.param)) + "_" +
                                    games::byMacro(std::get<2>(named.param))->name;
                         });

}  // namespace
