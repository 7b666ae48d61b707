#include "engine/notify/NotificationCenter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/notify/TextObject.h"

namespace eng {
namespace {

class NotificationCenterTest : public ::testing::Test {
protected:
    void SetUp() override { center.removeEverythingForTests(); }
    void TearDown() override {
        center.removeEverythingForTests();
        AutoreleasePool::drain();
    }

    // Registers an observer that appends its label to `calls` before running `extra`.
    void observe(const void* target, const std::string& name, const std::string& label,
                 std::function<void()> extra = {}) {
        center.addObserver(target, name, [this, label, extra](Ref*) {
            calls.push_back(label);
            if (extra) extra();
        });
    }

    NotificationCenter& center = NotificationCenter::getInstance();
    std::vector<std::string> calls;
    // Distinct addresses to act as observer targets.
    int a = 0, b = 0, c = 0;
};

TEST_F(NotificationCenterTest, DeliversByNameInOrderOfAdding) {
    observe(&b, "ping", "b");
    observe(&a, "ping", "a");
    observe(&c, "other", "c");
    center.post("ping");
    EXPECT_EQ(calls, (std::vector<std::string>{"b", "a"}));

    calls.clear();
    center.post("nobody listens");
    EXPECT_TRUE(calls.empty());
}

TEST_F(NotificationCenterTest, AddingAgainReplacesAndMovesToTheEnd) {
    observe(&a, "ping", "a1");
    observe(&b, "ping", "b");
    observe(&a, "ping", "a2");
    center.post("ping");
    EXPECT_EQ(calls, (std::vector<std::string>{"b", "a2"}));
    EXPECT_EQ(center.observerCount("ping"), 2u);
}

TEST_F(NotificationCenterTest, RemoveOneOrAllOfATarget) {
    observe(&a, "ping", "a-ping");
    observe(&a, "pong", "a-pong");
    observe(&b, "ping", "b-ping");

    center.removeObserver(&a, "ping");
    EXPECT_FALSE(center.hasObserver(&a, "ping"));
    EXPECT_TRUE(center.hasObserver(&a, "pong"));

    center.removeAllObservers(&a);
    center.post("ping");
    center.post("pong");
    EXPECT_EQ(calls, (std::vector<std::string>{"b-ping"}));
}

TEST_F(NotificationCenterTest, ObserversChangingDuringDelivery) {
    // A removes itself, then removes C (not yet called) and adds D (waits for the next post).
    observe(&a, "ping", "a", [this] {
        center.removeObserver(&a, "ping");
        center.removeObserver(&c, "ping");
        center.addObserver(&c, "ping", [this](Ref*) { calls.push_back("d"); });
    });
    observe(&b, "ping", "b");
    observe(&c, "ping", "c");

    center.post("ping");
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));

    calls.clear();
    center.post("ping");
    EXPECT_EQ(calls, (std::vector<std::string>{"b", "d"}));
}

TEST_F(NotificationCenterTest, HandlerReplacingItselfKeepsRunningSafely) {
    // The running std::function is replaced while it runs; its captures must stay valid.
    std::string captured = "first";
    center.addObserver(&a, "ping", [this, captured](Ref*) {
        center.addObserver(&a, "ping", [this](Ref*) { calls.push_back("second"); });
        calls.push_back(captured);
    });
    center.post("ping");
    center.post("ping");
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
}

TEST_F(NotificationCenterTest, ReentrantPost) {
    int depth = 0;
    center.addObserver(&a, "ping", [&](Ref*) {
        calls.push_back("a" + std::to_string(depth));
        if (depth++ < 2) center.post("ping");
    });
    observe(&b, "ping", "b", [this] { center.removeObserver(&b, "ping"); });

    center.post("ping");
    // The innermost post runs b first and removes it, so the outer posts skip it.
    EXPECT_EQ(calls, (std::vector<std::string>{"a0", "a1", "a2", "b"}));
}

TEST_F(NotificationCenterTest, ObjectStaysAliveDuringPost) {
    const int64_t liveBefore = Ref::liveObjects();
    TextObject* text = TextObject::create("2024-01-02 03:04:05");
    text->retain();  // the poster's own reference
    AutoreleasePool::drain();

    // The first observer drops the poster's reference; the second must still see the text.
    center.addObserver(&a, "time", [text](Ref*) { text->release(); });
    std::string seen;
    center.addObserver(
        &b, "time", [&seen](Ref* object) { seen = static_cast<TextObject*>(object)->getText(); });
    center.post("time", text);

    EXPECT_EQ(seen, "2024-01-02 03:04:05");
    EXPECT_EQ(Ref::liveObjects(), liveBefore);  // released once the post is over
}

}  // namespace
}  // namespace eng
