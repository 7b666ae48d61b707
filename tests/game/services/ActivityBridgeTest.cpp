/*
 * Checks both directions between the game and its activity: calls that Utility sends out through
 * ActivityBridge, and callbacks that come back through the bridge's native functions. A recording
 * activity shows what arrives; with no activity set, the text answers must be empty. Later tests
 * cover the sponsor break shown in place of a video, stepping the clock to see when it reports and
 * whether touches or keys get past it. The bridge's video finish handler is static, so the fixture
 * has to clear it after each test.
 */
#include <regex>

#include "core/BuildSettings.h"
#include "core/NotificationNames.h"
#include "engine/input/EventDispatcher.h"
#include "engine/menu/MenuFocus.h"
#include "engine/notify/NotificationCenter.h"
#include "game/core/GameFixture.h"
#include "persistence/Utility.h"
#include "services/ActivityBridge.h"
#include "services/DesktopActivity.h"
#include "services/DeviceInfo.h"
#include "services/SponsorBreak.h"

using services::Activity;
using services::ActivityBridge;

namespace {

// An activity that answers a few methods and remembers every call it got.
class RecordingActivity : public Activity {
public:
    // None of these is registered as giving text, so a getter finds nothing to call here, even
    // under a matching name.
    RecordingActivity() {
        using namespace services::signature;
        record("showBanner", kTakesText);
        record("hideBanner", kNoArguments);
        record("showInter", kTakesText);
        record("showVideo", kTakesText);
        record("checkVideo", kNoArguments);
        // The right name with the wrong signature must not be called.
        record("getAvailVideos", kTakesText);
    }
    // In the order they came, as name(argument); a method without arguments leaves the brackets
    // empty, as in "hideBanner()".
    std::vector<std::string> calls;

private:
    // The name is captured by value because the parameter is gone by the time the method is
    // called. The answer is deliberately not empty: a getter that reached a method by mistake
    // would return "answer" and fail the comparison with "".
    void record(const std::string& name, const char* signature) {
        addMethod(name, signature, [this, name](const std::string& argument) {
            calls.push_back(name + "(" + argument + ")");
            return std::string("answer");
        });
    }
};

}  // namespace

class ActivityBridgeTest : public GameTest {
protected:
    // The language is fixed so that results don't follow the machine's own setting. Under it,
    // showBanner(true) is expected to arrive as "showBanner(admob)".
    void SetUp() override {
        GameTest::SetUp();
        Utility::setDeviceLanguage("en");
    }
    // The handler may hold references to a finished test's locals or to this fixture, so it must
    // be gone before anything can fire it again.
    void TearDown() override {
        ActivityBridge::setVideoFinishHandler(nullptr);
        Utility::setDeviceLanguage("");
        GameTest::TearDown();
    }
};

// The calls without a result have nothing to compare: coming back from them without a crash is
// what is tested.
TEST_F(ActivityBridgeTest, WithoutAnActivityEveryCallIsANoOpWithEmptyAnswers) {
    ActivityBridge::setActivity(nullptr);
    EXPECT_EQ(Utility::getDeviceId(), "");
    EXPECT_EQ(Utility::getCurTime(), "");
    EXPECT_EQ(Utility::getAvailInters(), "");
    EXPECT_EQ(Utility::getAvailVideos(), "");
    Utility::showBanner(true);
    Utility::showBanner(false);
    Utility::showInters("admob");
    Utility::showVideo("unity");
    Utility::checkVideo();
    Utility::showLeaderboard("com.torvane.dralo.leaderboard.ai");
    Utility::submitScore(3, "com.torvane.dralo.leaderboard.ai");
}

TEST_F(ActivityBridgeTest, CallsGoToMethodsOfTheRightNameAndSignatureOnly) {
    auto activity = std::make_shared<RecordingActivity>();
    ActivityBridge::setActivity(activity);
    Utility::showBanner(true);
    Utility::showBanner(false);
    Utility::showInters("gdt");
    Utility::showVideo("vungle");
    Utility::checkVideo();
    EXPECT_EQ(Utility::getAvailVideos(), "") << "only a (String)void method of that name";
    EXPECT_EQ(Utility::getDeviceId(), "") << "no such method";
    // Comparing the whole list also checks the order and shows that the two getters above left no
    // entry. One Utility call can map to two methods: showBanner(false) arrives as hideBanner
    // without an argument.
    EXPECT_EQ(activity->calls,
              (std::vector<std::string>{"showBanner(admob)", "hideBanner()", "showInter(gdt)",
                                        "showVideo(vungle)", "checkVideo()"}));
}

TEST_F(ActivityBridgeTest, DesktopHasNoInterstitialsAndSponsorBreaksForEveryVideoNetwork) {
    EXPECT_EQ(Utility::getDeviceId(), services::DeviceInfo::getDeviceId());
    EXPECT_EQ(Utility::getDeviceId().size(), 64u);
    // The value changes with the clock, so only its shape is matched, as in 2026-07-07 09:05:03.
    EXPECT_TRUE(
        std::regex_match(Utility::getCurTime(), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")));
    EXPECT_EQ(Utility::getAvailInters(), "");
    EXPECT_EQ(Utility::getAvailVideos(), "unity vungle admob");
    Utility::setDeviceLanguage("zh_CN");
    EXPECT_EQ(Utility::getAvailInters(), "");

    test::LogCapture log;
    Utility::showBanner(true);
    Utility::showInters("admob");
    EXPECT_TRUE(log.contains("ads: banner of"));
    EXPECT_TRUE(log.contains("ads: no interstitial of admob"));
    EXPECT_EQ(director().getRunningScene(), nullptr) << "nothing is shown for them";
}

TEST_F(ActivityBridgeTest, NativeCallbacksGiveTheAdIdsAndTheVideoSignals) {
    struct Case {
        const char* kind;
        const char* admob;
        const char* gdt;
    };
    // In the last row the second network is expected to give its interstitial id for "video" too,
    // so those two kinds share one id there.
    const Case cases[] = {
        {"app", build::kAdmobAppId, build::kGdtAppId},
        {"banner", build::kAdmobBannerId, build::kGdtBannerId},
        {"interstitial", build::kAdmobInterstitialId, build::kGdtInterstitialId},
        {"video", build::kAdmobVideoId, build::kGdtInterstitialId},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ActivityBridge::nativeGetAdsAdmob(c.kind), c.admob) << c.kind;
        EXPECT_EQ(ActivityBridge::nativeGetAdsGdt(c.kind), c.gdt) << c.kind;
    }
    EXPECT_EQ(ActivityBridge::nativeGetAdsUnity(), build::kUnityGameId);
    EXPECT_EQ(ActivityBridge::nativeGetAdsVungle(), build::kVungleAppId);

    int changes = 0;
    eng::NotificationCenter::getInstance().addObserver(this, notification::kVideoChanged,
                                                       [&](eng::Ref*) { ++changes; });
    ActivityBridge::nativeVideoAvailChange();
    EXPECT_EQ(changes, 1);
    int finished = 0;
    ActivityBridge::setVideoFinishHandler([&] { ++finished; });
    // With a handler set, the finish goes to it and posts no kVideoChanged, so changes keeps the 1
    // it got from the availability callback above.
    ActivityBridge::nativeOnVideoFinish();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(changes, 1) << "a handler in place decides what follows";
    // The observer refers to the local counter changes, so it has to be removed before the test
    // returns.
    eng::NotificationCenter::getInstance().removeAllObservers(this);
}

// --- the sponsor break ------------------------------------------------------------------------

class SponsorBreakTest : public ActivityBridgeTest {
protected:
    // Every test here starts with a handler that counts rewards and a listener that counts the
    // touches the break lets through. The handler is cleared by the base class's TearDown.
    void SetUp() override {
        ActivityBridgeTest::SetUp();
        ActivityBridge::setVideoFinishHandler([this] { ++finished; });
        // Something below that would react to touches.
        auto* listener = eng::TouchOneByOneListener::create();
        // The comma operator counts the touch first and then returns true, which claims it.
        listener->onTouchBegan = [this](eng::Touch*) { return ++touchesBelow, true; };
        director().getEventDispatcher().addEventListenerWithSceneGraphPriority(listener, scene());
    }
    // Looks the break up afresh on each call, because it leaves the scene when it ends or is
    // closed; a kept pointer could outlive it. Null means no break is up.
    SponsorBreak* onScreen() { return SponsorBreak::findOnScreen(); }

    int finished = 0;
    int touchesBelow = 0;
};

TEST_F(SponsorBreakTest, WatchedToTheEndItReportsOnce) {
    Utility::showVideo("unity");
    ASSERT_NE(onScreen(), nullptr);
    EXPECT_EQ(onScreen()->getSecondsLeft(), 5);
    stepSeconds(2);
    EXPECT_EQ(onScreen()->getSecondsLeft(), 3);
    tap({100, 100});
    EXPECT_EQ(touchesBelow, 0) << "the game below waits";
    Utility::showVideo("unity");
    EXPECT_EQ(scene()->getChildrenCount(), 1u) << "one break at a time";

    // 2 + 2.9 = 4.9 seconds, just short of the five; the 0.2 after it crosses the end. The second
    // showVideo must not have restarted the countdown, or nothing would be reported yet at 5.1.
    stepSeconds(2.9);
    EXPECT_EQ(finished, 0);
    stepSeconds(0.2);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(onScreen(), nullptr);
    // Longer than a whole break, so a second report, or a second break queued by the repeated
    // call, would show up in the count.
    stepSeconds(6);
    EXPECT_EQ(finished, 1);
    tap({100, 100});
    EXPECT_EQ(touchesBelow, 1);
}

TEST_F(SponsorBreakTest, ClosedEarlyItGrantsNothing) {
    Utility::showVideo("vungle");
    ASSERT_NE(onScreen(), nullptr);
    stepSeconds(1);
    tap({20, 20});  // not the close button
    EXPECT_NE(onScreen(), nullptr);
    tap(onScreen()->getCloseButtonRect().center());
    EXPECT_EQ(onScreen(), nullptr);
    // Well past the five seconds, so a countdown still running after the close would be caught
    // granting the reward.
    stepSeconds(8);
    EXPECT_EQ(finished, 0);
}

TEST_F(SponsorBreakTest, BackKeyClosesItAndGoesNoFurther) {
    int keysBelow = 0;
    auto* keys = eng::KeyboardListener::create();
    keys->onKeyReleased = [&](int) { ++keysBelow; };
    director().getEventDispatcher().addEventListenerWithSceneGraphPriority(keys, scene());

    Utility::showVideo("admob");
    stepSeconds(1);
    // Other keys leave the break alone; only the back key closes it here.
    keyRelease('a');
    EXPECT_NE(onScreen(), nullptr);
    keyRelease(eng::KeyCode::kBack);
    EXPECT_EQ(onScreen(), nullptr);
    EXPECT_EQ(keysBelow, 0) << "the game below must not pause or leave as well";
    stepSeconds(6);
    EXPECT_EQ(finished, 0);
    // The same key now gets through, which proves that the listener was working and that the zero
    // above came from the break holding the key back.
    keyRelease(eng::KeyCode::kBack);
    EXPECT_EQ(keysBelow, 1);
}

TEST_F(SponsorBreakTest, ThePressKeyReachesItsCloseButtonOnly) {
    Utility::showVideo("admob");
    stepSeconds(1);
    eng::MenuFocus* focus = eng::MenuFocus::of(onScreen());
    ASSERT_NE(focus, nullptr);
    // The first press only reveals the focus and must not press the button, or the break would
    // already be closed at the checks below.
    keyRelease(eng::KeyCode::kEnter);  // shows the focus, on the close button
    ASSERT_TRUE(focus->isShown());
    // The point lies 10 units inside the button's corner, so the ring has to cover the button and
    // not just touch its edge.
    EXPECT_TRUE(
        focus->getRingBox().contains(onScreen()->getCloseButtonRect().origin + eng::Vec2{10, 10}));
    keyRelease(eng::KeyCode::kDown);  // nothing else to go to
    EXPECT_NE(onScreen(), nullptr);
    keyRelease(eng::KeyCode::kSpace);
    EXPECT_EQ(onScreen(), nullptr) << "closed early, by the other player's key as well";
    stepSeconds(6);
    EXPECT_EQ(finished, 0);
}

TEST_F(SponsorBreakTest, SceneReplacedUnderItCountsAsClosedEarly) {
    std::vector<bool> ends;
    // Called directly to see the watched flag, which the bridge's handler doesn't carry. The ends
    // are gathered in a list so that a second call would show as well as a wrong value.
    SponsorBreak::show("admob", [&](bool watched) { ends.push_back(watched); });
    stepSeconds(2);
    director().replaceScene(eng::Scene::create());
    stepSeconds(6);
    EXPECT_EQ(ends, std::vector<bool>{false}) << "once, and without the reward";
    EXPECT_EQ(finished, 0);
}

TEST_F(SponsorBreakTest, NoSceneNoBreak) {
    // Destroying the director leaves no running scene. The request must then be logged and
    // dropped, without counting as a watched video.
    eng::Director::destroy();
    test::LogCapture log;
    Utility::showVideo("admob");
    EXPECT_TRUE(log.contains("ads: no scene to show a sponsor break on"));
    EXPECT_EQ(finished, 0);
}
