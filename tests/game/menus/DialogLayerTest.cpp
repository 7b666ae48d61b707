/*
 * Drives the dialog windows by taps, key releases and a few direct calls, and checks what they
 * leave behind: credits in the progress file, posted changes, banner calls, volumes and the
 * windows still open. open() steps 0.3 s so that a window has built and grown in, and buttons are
 * then pressed by node name at their place on the screen. Store, settings, notification centre and
 * global state are shared singletons, so a test sets the purse or history it relies on first.
 * Loops close their windows before the next round, since topDialog() would otherwise find an old
 * one.
 */
#include "Controls/MenuAdvance.h"
#include "Controls/MenuItemCheckBox.h"
#include "core/NotificationNames.h"
#include "engine/audio/AudioEngine.h"
#include "engine/input/EventDispatcher.h"
#include "engine/notify/NotificationCenter.h"
#include "engine/render/Label.h"
#include "engine/store/Settings.h"
#include "game/menus/DialogFixture.h"
#include "services/ActivityBridge.h"
#include "services/DesktopActivity.h"
#include "services/SponsorBreak.h"

namespace {

constexpr int kButterfly = 6;  // locked at first (store id 3)
// A role's window value is also its store id, so 258 serves as both; the game above needs 6 for
// the window and 3 for the store.
constexpr int kThirdRole = 258;

// Everything posted as "Notification_GameOrRoleChanged", as "name tag".
struct ChangeLog {
    // The callback captures this object and is registered under its address, so a log has to be
    // used where it was constructed; a copy would receive nothing.
    ChangeLog() {
        eng::NotificationCenter::getInstance().addObserver(
            this, notification::kGameOrRoleChanged, [this](eng::Ref* object) {
                // A null object, or one that is not a node, is logged as "?", so an unexpected
                // post still upsets the comparison instead of going unnoticed.
                auto* node = dynamic_cast<eng::Node*>(object);
                seen.push_back(node ? node->getName() + " " + std::to_string(node->getTag()) : "?");
            });
    }
    // Ends the subscription with the scope; without it the centre would go on calling a lambda
    // whose captured object is gone.
    ~ChangeLog() { eng::NotificationCenter::getInstance().removeAllObservers(this); }
    std::vector<std::string> seen;
};

}  // namespace

// The unlock offers, with every player and every purse: the price goes through the secure
// store and is on disk at once; too little sends the player on, to the free credits.
TEST_F(DialogTest, UnlockOffersTakeTheirPriceOnceAndPostWhatWasBought) {
    struct Case {
        // `value` is what the window is opened with, `storeId` is where the purchase gets
        // recorded.
        int kind, value, storeId;
        bool side;
        int purse;
        bool bought;
        const char* news;
    };
    // The purses 1000 and 999 mark the edge: exactly the price buys, one credit less does not. The
    // 2500 case shows that only the price is taken and the rest is kept.
    const Case cases[] = {
        {IngameLayer::kUnlockGame, kButterfly, 3, false, 1000, true, "game 6"},
        {IngameLayer::kUnlockGame, kButterfly, 3, true, 2500, true, "game 6"},
        {IngameLayer::kUnlockRole, kThirdRole, kThirdRole, true, 1000, true, "role 258"},
        {IngameLayer::kUnlockRole, kThirdRole, kThirdRole, false, 999, false, ""},
        {IngameLayer::kUnlockGame, kButterfly, 3, true, 300, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + (c.side ? " top " : " bottom ") +
                     std::to_string(c.purse));
        // Locks the item again, because an earlier case may have bought the same one: the second
        // case would otherwise find game 6 already unlocked by the first.
        store().setSecureData(c.storeId, 0);
        setCredits(c.purse);
        // A fresh log for each case, made before the window opens, so it holds this purchase's
        // posts and nothing from the round before.
        ChangeLog changes;
        IngameLayer* offer = open(c.kind, c.value, c.side);
        ASSERT_NE(offer, nullptr);
        eng::Node* unlock = findNamed(offer, "unlock");
        ASSERT_NE(unlock, nullptr);
        // The place is kept as a point because the first tap may remove the window, and the button
        // with it, before the second tap lands.
        const eng::Vec2 at = centreOf(unlock);
        // Two quick taps: the second finds the window gone (or the question open).
        tap(at);
        tap(at);
        stepSeconds(0.3);
        // Drops the values in memory and reads the file again, so the checks below see what was
        // really saved.
        rereadStore();
        if (c.bought) {
            EXPECT_EQ(credits(), c.purse - IngameLayer::kPrice);
            EXPECT_TRUE(store().isUnlock(c.storeId));
            // Comparing the whole list also proves the second tap bought nothing: a double
            // purchase would leave two entries here.
            EXPECT_EQ(changes.seen, std::vector<std::string>{c.news});
            EXPECT_TRUE(dialogs().empty());
        } else {
            EXPECT_EQ(credits(), c.purse);
            EXPECT_FALSE(store().isUnlock(c.storeId));
            EXPECT_TRUE(changes.seen.empty());
            IngameLayer* question = topDialog();
            ASSERT_NE(question, nullptr);
            EXPECT_EQ(question->getKind(), IngameLayer::kNotEnoughCredits);
            EXPECT_EQ(question->getSide(), c.side) << "the same player is asked";
            pressNamed(question, "mm_btn_yes.png");
            stepSeconds(0.3);
            IngameLayer* free = topDialog();
            ASSERT_NE(free, nullptr);
            EXPECT_EQ(free->getKind(), IngameLayer::kFreeCredits);
            EXPECT_EQ(free->getSide(), c.side);
            ASSERT_EQ(dialogs().size(), 2u) << "the question went, the offer waits below";
            // Closed from the top down: first the free credits, then the offer that waited beneath
            // it, so the next case starts on an empty screen.
            free->backCB();
            stepSeconds(0.1);
            ASSERT_EQ(topDialog(), offer);
            offer->backCB();
            step();
        }
        // Both paths must bring the count of open windows back to zero, however the windows were
        // closed.
        EXPECT_EQ(global().openDialogs, 0);
    }
}

TEST_F(DialogTest, TheOfferShowsTheCreditsLiveAndItsFreeCreditsButtonOpensOnTheSameSide) {
    setCredits(400);
    IngameLayer* offer = open(IngameLayer::kUnlockRole, kThirdRole, true);
    ASSERT_NE(offer->getCreditsLabel(), nullptr);
    EXPECT_EQ(offer->getCreditsLabel()->getString(), "400");
    global().addValueToSecureData(ValueSystem::kCredits, 800);
    // No step lies between the change and this check, so the label has to follow within the call
    // itself: 400 + 800 = 1200.
    EXPECT_EQ(offer->getCreditsLabel()->getString(), "1200");
    pressNamed(offer, "freecredits");
    stepSeconds(0.3);
    ASSERT_EQ(topDialog()->getKind(), IngameLayer::kFreeCredits);
    EXPECT_TRUE(topDialog()->getSide());
    // A window's order is its kind plus 100, so the kind decides which window lies on top, not the
    // order of opening.
    EXPECT_EQ(topDialog()->getLocalZOrder(), 106);
}

TEST_F(DialogTest, TouchesOutsideCloseOnlyWindowsThatAskNothing) {
    const eng::Size win = winSize();
    struct Case {
        int kind;
        // Half the window's height, measured from the middle of the screen. With 650 the taps land
        // 648 and 654 from the middle, one on each side of the edge.
        float halfHeight;
        bool closesOutside;
    };
    for (const Case& c :
         {Case{IngameLayer::kUnlockGame, 650, true}, Case{IngameLayer::kMessage, 500, true},
          Case{IngameLayer::kNotEnoughCredits, 650, false},
          Case{IngameLayer::kClearRecord, 650, false}}) {
        SCOPED_TRACE(c.kind);
        IngameLayer* dialog = open(c.kind, kButterfly, false, "Title", "Text");
        tap({win.width / 2, win.height / 2 + c.halfHeight - 2});  // just inside
        step();
        EXPECT_EQ(topDialog(), dialog);
        tap({win.width / 2, win.height / 2 + c.halfHeight + 4});  // just outside
        // A second tap, in the corner: a window that asks something has to survive both, and where
        // the first tap already closed the window this one must do no harm.
        tap({20, 20});
        step();
        EXPECT_EQ(dialogs().empty(), c.closesOutside);
        // Only a window that is still open may be called; after an outside tap has closed it,
        // `dialog` must not be used any more.
        if (!dialogs().empty()) dialog->backCB();
        step();
    }
}

TEST_F(DialogTest, TheBackKeyClosesTheTopWindowOnlyAndReachesNothingBelow) {
    int heardBelow = 0;
    auto* below = eng::KeyboardListener::create();
    below->onKeyReleased = [&](int) { ++heardBelow; };
    eng::Node* screen = eng::Node::create();
    director().getRunningScene()->addChild(screen);
    // Plays the part of the screen under the windows: tied to a node of the running scene, it
    // counts the back releases that get past the dialogs.
    director().getEventDispatcher().addEventListenerWithSceneGraphPriority(below, screen);

    open(IngameLayer::kUnlockGame, kButterfly, false);
    open(IngameLayer::kFreeCredits, 0, false);
    ASSERT_EQ(dialogs().size(), 2u);
    keyRelease(eng::KeyCode::kBack);
    step();
    ASSERT_EQ(dialogs().size(), 1u);
    EXPECT_EQ(topDialog()->getKind(), IngameLayer::kUnlockGame);
    keyRelease(eng::KeyCode::kBack);
    step();
    EXPECT_TRUE(dialogs().empty());
    // Two releases have closed two windows, and neither was passed on to the screen.
    EXPECT_EQ(heardBelow, 0);
    keyRelease(eng::KeyCode::kBack);
    EXPECT_EQ(heardBelow, 1) << "with no window open the screen hears it";
}

TEST_F(DialogTest, TheBannerShowsExactlyWhileAWindowIsOpen) {
    open(IngameLayer::kSettings);
    open(IngameLayer::kMessage, 0, false, "a", "b");
    // The second window adds no second "show": the banner follows the change between no window and
    // some window, not each opening.
    EXPECT_EQ(bannerCalls(), std::vector<std::string>{"show"});
    topDialog()->backCB();
    step();
    // One window is still open, so closing the other must not hide the banner yet.
    EXPECT_EQ(bannerCalls(), std::vector<std::string>{"show"});
    topDialog()->backCB();
    step();
    EXPECT_EQ(bannerCalls(), (std::vector<std::string>{"show", "hide"}));
}

TEST_F(DialogTest, SettingsSwitchesMuteByVolumeAndTheThirdOpeningAsksForAnInterstitial) {
    test::LogCapture log;
    for (int opening = 1; opening <= 3; ++opening) {
        IngameLayer* settings = open(IngameLayer::kSettings);
        // The log collects over all three rounds, so the checks in rounds one and two also prove
        // that the request did not come too early.
        EXPECT_EQ(log.contains("ads: no interstitial of admob"), opening == 3) << opening;
        // The third window stays open on purpose; the checks of the switches below work on it.
        if (opening < 3) settings->backCB();
        step();
    }
    // This is the counter that the main menu's test sees run 1, 2, 0 over its entries; after the
    // third opening it has to stand at 0.
    EXPECT_EQ(global().mainMenuVisits, 0);

    eng::AudioEngine& audio = eng::AudioEngine::getInstance();
    IngameLayer* settings = topDialog();
    auto* sfx = dynamic_cast<MenuItemCheckBox*>(findNamed(settings, "sfx"));
    auto* music = dynamic_cast<MenuItemCheckBox*>(findNamed(settings, "music"));
    ASSERT_TRUE(sfx && music);
    press(sfx);
    // The stored flag means muted, not switched on: true goes together with volume 0.
    EXPECT_TRUE(eng::Settings::getInstance().getBool("UD_SFX"));
    EXPECT_FLOAT_EQ(audio.getEffectsVolume(), 0);
    press(sfx);
    EXPECT_FLOAT_EQ(audio.getEffectsVolume(), 1);
    press(music);
    EXPECT_TRUE(eng::Settings::getInstance().getBool("UD_BMG"));
    EXPECT_FLOAT_EQ(audio.getMusicVolume(), 0);
    press(music);
    EXPECT_FLOAT_EQ(audio.getMusicVolume(), 0.3f) << "music comes back at 0.3, not 1";
    eng::Settings::getInstance().resetForTests();
    EXPECT_FALSE(eng::Settings::getInstance().getBool("UD_BMG")) << "written at once";
}

TEST_F(DialogTest, ClearingTheRecordAsksFirst) {
    global().matchHistory = {{5, 3, 4}, {1, 5, 12}};
    ChangeLog changes;
    // The refusal comes first, so that the second question still has both matches to clear.
    pressNamed(open(IngameLayer::kClearRecord), "mm_btn_no.png");
    EXPECT_EQ(global().matchHistory.size(), 2u);
    EXPECT_TRUE(dialogs().empty());
    pressNamed(open(IngameLayer::kClearRecord), "mm_btn_yes.png");
    EXPECT_TRUE(global().matchHistory.empty());
    // The log has listened since before the first question, so a single entry shows that "no"
    // posts nothing.
    EXPECT_EQ(changes.seen, std::vector<std::string>{"clear -1"});
}

TEST_F(DialogTest, TheAboutWindowOverTheIntroHasItsCloseButton) {
    // SetUp has loaded the main menu's sheet. It is taken out again because the window must find
    // its pictures without it when it opens over the intro.
    eng::SpriteFrameCache::getInstance().removeSpriteFramesFromFile("mainmenu/sprite.pv.plist");
    test::LogCapture log;
    IngameLayer* about = open(IngameLayer::kAbout, 0, false, "About", "Made with love");
    pressNamed(about, "mm_btn_close.png");
    EXPECT_TRUE(dialogs().empty());
    EXPECT_FALSE(log.contains("missing:"));
}

// The desktop's reward video is the sponsor break: to the end it pays "UD_Video_Reward"
// credits into the progress file and counts the day's video; closed early, nothing.
TEST_F(DialogTest, ASponsorBreakWatchedToTheEndPays800AndClosedEarlyNothing) {
    struct Case {
        const char* how;
        bool watched;
    };
    int day = 0;
    for (const Case& c : {Case{"watched", true}, Case{"closed early", false}}) {
        SCOPED_TRACE(c.how);
        setCredits(300);
        // Settings keep the day's count from round to round, so the check compares with this
        // starting value rather than with a fixed number.
        const int countBefore = eng::Settings::getInstance().getInt("ud_video_showedcount", 0);
        IngameLayer* free = open(IngameLayer::kFreeCredits, 0, true);
        ASSERT_NE(free->getVideoMenu(), nullptr);
        eng::Node* watch = findNamed(free->getVideoMenu(), "mm_btn_watchvideo_en.png");
        ASSERT_NE(watch, nullptr);
        press(watch);
        ASSERT_NE(SponsorBreak::findOnScreen(), nullptr);
        if (c.watched) {
            // Runs 0.2 s past the end, so that the break finishes by itself and not through its
            // close button.
            stepSeconds(SponsorBreak::kDuration + 0.2);
        } else {
            stepSeconds(1);
            SponsorBreak::findOnScreen()->closeCB();
            step();
        }
        EXPECT_EQ(SponsorBreak::findOnScreen(), nullptr);
        stepSeconds(0.3);
        rereadStore();
        // The purse starts at 300 in both rounds: 300 + 800 = 1100 when watched, and an unchanged
        // 300 when closed early.
        EXPECT_EQ(credits(), c.watched ? 1100 : 300);
        EXPECT_EQ(eng::Settings::getInstance().getInt("ud_video_showedcount", 0),
                  countBefore + (c.watched ? 1 : 0));
        IngameLayer* top = topDialog();
        if (c.watched) {
            ASSERT_EQ(top->getKind(), IngameLayer::kMessage);
            EXPECT_TRUE(top->getSide()) << "the message faces whoever watched";
            // The free credits window lies under the message, yet its label must already show the
            // new sum.
            EXPECT_EQ(free->getCreditsLabel()->getString(), "1100");
            top->backCB();
            step();
        } else {
            // Closing early brings no message, so the free credits window itself is on top again.
            EXPECT_EQ(top, free);
        }
        free->backCB();
        step();
        ++day;
    }
}

TEST_F(DialogTest, WithNoVideoTheButtonSaysSoAndExplains) {
    // Kept here as well as given to the bridge, so that the test can exchange its answer while the
    // window is open.
    auto activity = std::make_shared<services::DesktopActivity>();
    activity->addMethod("getAvailVideos", services::signature::kGivesText,
                        [](const std::string&) { return std::string(); });
    services::ActivityBridge::setActivity(activity);
    IngameLayer* free = open(IngameLayer::kFreeCredits, 0, true);
    eng::Node* none = findNamed(free->getVideoMenu(), "mm_btn_novideo_en.png");
    ASSERT_NE(none, nullptr);
    press(none);
    stepSeconds(0.3);
    IngameLayer* message = topDialog();
    ASSERT_EQ(message->getKind(), IngameLayer::kMessage);
    EXPECT_TRUE(message->getSide());
    // Videos come back while the window is open: the button follows.
    activity->addMethod("getAvailVideos", services::signature::kGivesText,
                        [](const std::string&) { return std::string("unity"); });
    message->backCB();
    // Announces that the answer has changed. The window is still the one opened without videos, so
    // its button has to be replaced in place.
    services::ActivityBridge::nativeVideoAvailChange();
    stepSeconds(0.2);
    EXPECT_NE(findNamed(free->getVideoMenu(), "mm_btn_watchvideo_en.png"), nullptr);
}
