/*
 * Feeds broken animation text to the parser and compiler and checks that the faults come back as
 * messages starting with the file name and line number. errorsOf serves the cases that parse alone
 * must reject. The NUL and over-long name cases go through compile, and a tree built by hand goes
 * straight to validate. The last test takes the opposite path: it compiles the example source,
 * loads the bytes and plays one of its animations.
 */
#include <algorithm>

#include "AnimFixture.h"
#include "engine/anim/AnimationFile.h"
#include "engine/store/FileUtils.h"

namespace {

std::vector<std::string> errorsOf(const std::string& source) {
    std::vector<std::string> errors;
    // A non-fatal check, so the list is still returned when a bad source is accepted; callers must
    // check its size before indexing it.
    EXPECT_FALSE(eng::AnimationSource::parse(source, "bad.anim", errors).has_value()) << source;
    return errors;
}

}  // namespace

TEST(AnimationSource, FaultsAreReportedWithFileAndLine) {
    struct Case {
        const char* source;
        const char* error;
    };
    const Case cases[] = {
        {"node root\n  postion 1,2\n", "bad.anim:2: unknown property 'postion'"},
        {"node root\n  position 1 2\n", "bad.anim:2: position wants one value"},
        {"node root\n  position 1\n", "bad.anim:2: position wants x,y"},
        {"node root\n  opacity 300\n", "bad.anim:2: opacity wants 0..255"},
        {"node root\n  tag 1\n  tag 2\n", "bad.anim:3: 'tag' is set twice"},
        {"node root\n\tnode child\n", "bad.anim:2: indent with spaces, not tabs"},
        {"node root\n  sprite face\n", "bad.anim:2: a sprite needs 'frame <name>'"},
        {"node root\n  nested n\n    file x.csb\n    node inner\n",
         "bad.anim:4: a nested file cannot have children"},
        {"node root\n  at 5 frame x.png\n", "bad.anim:2: frame keys belong on a sprite"},
        {"node root\n  at 5 position 1,1\n  at 5 position 2,2\n",
         "bad.anim:3: position is keyed twice at frame 5 (also line 2)"},
        {"node root\n  at 5 position 1,1 ease wobbly\n", "bad.anim:2: unknown ease 'wobbly'"},
        {"node root\n  at -1 rotation 5\n", "bad.anim:2: a key is: at <frame>"},
        {"duration 10\nnode root\n  at 20 rotation 5\n", "bad.anim:1: duration 10 ends before"},
        {"animation a 9 3\nnode root\n", "bad.anim:1: animation ends before it starts"},
        {"animation a 0 3\nanimation a 3 6\nnode root\n",
         "bad.anim:2: animation 'a' is named twice"},
        {"node a\nnode b\n", "bad.anim:2: a second root node (the first is on line 1)"},
        {"sprite root\n", "bad.anim:1: the root must be a 'node'"},
        {"  node root\n", "bad.anim:1: indented line outside any node"},
        {"animation a 0 3\n", "bad.anim:1: no root node"},
        {"node root\n  flip x\n", "bad.anim:2: flip does not apply to a 'node'"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> errors = errorsOf(c.source);
        // Must be fatal, because the next line reads errors[0]. It ends the whole test, so the
        // remaining cases are not run.
        ASSERT_FALSE(errors.empty()) << c.source;
        // rfind starting at position 0 can match only at the front, which makes this a prefix
        // test. Table entries may therefore stop early, as "duration 10 ends before" does.
        EXPECT_EQ(errors[0].rfind(c.error, 0), 0u) << "got: " << errors[0];
    }
}

TEST(AnimationSource, EveryFaultIsListedInLineOrder) {
    std::vector<std::string> errors =
        errorsOf("node root\n  sprite a\n  rotation x\n  sprite b\n    frame b.png\n    zz 1\n");
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0].rfind("bad.anim:2:", 0), 0u);
    EXPECT_EQ(errors[1].rfind("bad.anim:3:", 0), 0u);
    EXPECT_EQ(errors[2].rfind("bad.anim:6:", 0), 0u);
}

// Whatever the compiler accepts, the game loads: a name the runtime would refuse is refused
// here first, with the line it is on.
TEST(AnimationSource, RefusesWhatTheGameWouldRefuse) {
    using namespace std::string_literals;
    // The compiled string table stores each length in two bytes, so 65535 is the longest name it
    // can hold.
    const std::string longName(70000, 'a');
    struct Case {
        // A std::string rather than a char pointer: the s suffix keeps the bytes after an embedded
        // NUL, where a plain literal turned into a string would end at it.
        std::string source;
        const char* error;
    };
    const Case cases[] = {
        {"node ro\0ot\n"s, "bad.anim:1: a NUL byte in the line"},
        {"animation a\0b 0 3\nnode root\n"s, "bad.anim:1: "},
        {"node root\n  sprite s\n    frame a\0.png\n"s, "bad.anim:3: "},
        {"node root\n  sprite s\n    frame a.png\n    at 3 frame b\0.png\n"s, "bad.anim:4: "},
        {"node root\n  nested n\n    file x\0.csb\n    autoplay all\n"s, "bad.anim:3: "},
        {"node root\n  nested n\n    file x.csb\n    autoplay a\0b\n"s, "bad.anim:4: "},
        {"node root\n  node " + longName + "\n", "bad.anim:2: a name longer than 65535"},
    };
    for (const Case& c : cases) {
        // Cut to 60 characters so that the 70000-letter case does not flood the failure output.
        SCOPED_TRACE(c.source.substr(0, 60));
        std::vector<std::string> errors;
        // An empty result is how compile signals refusal; the reasons are in errors.
        EXPECT_EQ(eng::AnimationSource::compile(c.source, "bad.anim", errors), "");
        // Accepts the expected message anywhere in the list, since one bad line may bring further
        // errors with it.
        const bool onItsLine = std::any_of(errors.begin(), errors.end(),
                                           [&](const auto& e) { return e.rfind(c.error, 0) == 0; });
        EXPECT_TRUE(onItsLine) << (errors.empty() ? "no error" : errors[0]);
    }

    // The shared rules refuse the same data however it was made.
    eng::AnimationData data;
    data.nodes.emplace_back();
    // No source text is involved here, so there is no line to report and only the mention of NUL
    // is checked.
    data.nodes[0].name = "ro\0ot"s;
    std::string problem;
    EXPECT_FALSE(eng::AnimationFile::validate(data, problem));
    EXPECT_NE(problem.find("NUL"), std::string::npos) << problem;
}

// The example beside the tests is the one people copy from; it must stay valid and show the
// role-figure shape.
TEST_F(AnimTest, TheExampleSourceCompilesAndLoads) {
    auto text = eng::FileUtils::readFile(PAW_TEST_DATA_DIR "/anim/example.anim");
    ASSERT_TRUE(text.has_value());
    std::vector<std::string> errors;
    std::string bytes = eng::AnimationSource::compile(*text, "example.anim", errors);
    // errors.front() is evaluated only when the check fails, and then the list is not empty.
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(bytes, eng::AnimationSource::compile(*text, "example.anim", errors))
        << "the same source gives the same bytes";

    test::LogCapture quiet;
    eng::LoadedAnimation cat = present(eng::AnimationLoader::loadFromBytes(bytes, "example"));
    ASSERT_TRUE(cat.loaded);
    EXPECT_NE(test::findNode(cat.root, {200, 201}), nullptr);
    EXPECT_NE(test::findNode(cat.root, {200, 202}), nullptr);
    ASSERT_NE(cat.root->getChildByTag(520), nullptr);
    EXPECT_EQ(cat.root->getChildByTag(520)->getContentSize(), eng::Size(200, 300));
    for (const char* name : {"idle_1", "idle_2", "win"})
        EXPECT_TRUE(cat.timeline->hasAnimation(name));
    cat.timeline->play("win", false);
    // At normal speed one step is one frame, so this holds as long as "win" spans at most 30
    // frames.
    step(30);
    EXPECT_TRUE(cat.timeline->hasReachedEnd());
}
