/*
 * Plays the lucky wheel through its windows: the entry among the free credits, the gift, the prize
 * message and the wait for the next prize. A local server supplies the time as a Date header, and
 * the frames the tests step move the game's clock on from there. serverAgrees() carries that clock
 * back to the server before the game asks again, so stepped time is not lost. Requests end in real
 * time, so the pending count must reach zero before the entry is read.
 */
#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include "Controls/MenuItemSpritePro.h"
#include "engine/menu/MenuFocus.h"
#include "engine/render/Label.h"
#include "game/menus/DialogFixture.h"
#include "services/ActivityBridge.h"
#include "services/DesktopActivity.h"
#include "services/SponsorBreak.h"
#include "services/WheelLayer.h"
#include "services/WheelManager.h"

// The lucky wheel from the free-credits window, on the time of a server of the test's own.
class WheelTest : public DialogTest {
protected:
    static constexpr const char* kStart = "Tue, 07 Jul 2026 09:05:03 GMT";

    // Waits in real time (the server answers from another thread) while stepping frames.
    bool waitFor(const std::function<bool()>& condition, double seconds = 5) {
        // Two clocks run here: the limit is wall time, while each turn sleeps 5 ms and steps one
        // frame. Game time therefore moves on during a wait by however many frames fit in. The
        // condition is tested before the limit, so one that already holds returns true without
        // stepping.
        const auto until = std::chrono::steady_clock::now() +
                           std::chrono::milliseconds(static_cast<int>(seconds * 1000));
        while (!condition()) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            step();
        }
        return true;
    }
    // Opens the window on the asked half and returns when no time request is pending, plus one
    // frame, so the entry can be read at once. On a first opening there is no network time yet,
    // and the date set by the test stands.
    IngameLayer* openFreeCredits(bool side = false) {
        // The window asks for the time again; the server's clock has gone on meanwhile.
        if (WheelManager::exists() && wheel().hasNetworkTime) serverAgrees();
        IngameLayer* free = open(IngameLayer::kFreeCredits, 0, side);
        EXPECT_TRUE(waitFor([] { return services::NetworkTime::getPendingCount() == 0; }));
        step();
        return free;
    }
    static WheelManager& wheel() { return *WheelManager::getInstance(); }
    // The picture tells the state: wheel for a ready prize, wheelno for a wait or no network; the
    // name is empty when neither is there.
    static std::string entryName(IngameLayer* free) {
        eng::Node* node = findNamed(free, "mm_btn_wheel_en.png");
        if (node) return node->getName();
        node = findNamed(free, "mm_btn_wheelno_en.png");
        return node ? node->getName() : "";
    }
    WheelLayer* wheelLayer() const {
        for (IngameLayer* dialog : dialogs())
            if (dialog->getKind() == IngameLayer::kWheel)
                for (eng::Node* child : dialog->getFacingSide()->getChildren())
                    if (auto* layer = dynamic_cast<WheelLayer*>(child)) return layer;
        return nullptr;
    }
    // Ready entry -> wheel window -> gift -> prize; the message and the ad that follow are
    // put away. Returns the prize.
    int winAPrize(IngameLayer* free) {
        eng::Node* entry = findNamed(free, "mm_btn_wheel_en.png");
        EXPECT_NE(entry, nullptr);
        // ASSERT macros need a void function, so a missing node is reported by EXPECT and ends
        // here with 0, which also fails the caller's check for at least 100 credits.
        if (!entry) return 0;
        press(entry);
        stepSeconds(0.8);
        WheelLayer* layer = wheelLayer();
        EXPECT_NE(layer, nullptr);
        if (!layer) return 0;
        const int before = credits();
        serverAgrees();  // for the time asked after the prize
        press(layer->getGiftButton());
        stepSeconds(0.7);
        EXPECT_EQ(layer->getPhase(), WheelLayer::kPhaseShown);
        const int prize = layer->getPrizeCredits();
        EXPECT_EQ(credits(), before + prize);
        if (SponsorBreak* ad = SponsorBreak::findOnScreen()) ad->closeCB();
        IngameLayer* message = topDialog();
        EXPECT_EQ(message->getKind(), IngameLayer::kMessage);
        message->backCB();
        step();
        tap({100, 100});  // any touch closes the wheel window once the prize shows
        stepSeconds(0.6);
        EXPECT_EQ(wheelLayer(), nullptr);
        return prize;
    }
    // The text is fixed-width HH:MM:SS, so plain string comparison orders it by time: "00:00:04"
    // sorts before "00:00:06".
    std::string countdown() const { return wheel().getCountdownLabel()->getString(); }

    // A Date header for a time in the game's own reckoning (seconds of a plain date-time).
    static std::string httpDate(long seconds) {
        static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        const tTimeSeperatePara t =
            Utility::genTimeSeperateParaByString(Utility::getTimeStringBySeconds(seconds));
        char text[64];
        // The month counts from 1, so adding 11 modulo 12 gives the table index: 7 becomes 18 % 12
        // = 6, Jul, and 12 becomes 11, Dec. The weekday is written as Mon whatever the date.
        std::snprintf(text, sizeof text, "Mon, %02d %s %04d %02d:%02d:%02d GMT", t.day,
                      kMonths[(t.month + 11) % 12], t.year, t.hour, t.minute, t.second);
        return text;
    }
    // The server keeps the time the game keeps.
    void serverAgrees() {
        // Network time plus the whole seconds stepped since it was fetched: 1000 and 12.7 give
        // 1012, the fraction being dropped. It needs a time already fetched, and has to run before
        // the action that makes the game ask again.
        server.setDate(httpDate(wheel().networkTime + static_cast<long>(wheel().sinceSync)));
    }
};

TEST_F(WheelTest, ThreePrizesSecondsApartThenThreeHoursOnNetworkTimeOnly) {
    server.setDate(kStart);
    IngameLayer* free = openFreeCredits(true);
    ASSERT_TRUE(wheel().hasNetworkTime);
    EXPECT_EQ(entryName(free), "mm_btn_wheel_en.png") << "the first prize at once";

    for (int prize = 1; prize <= 3; ++prize) {
        SCOPED_TRACE(prize);
        const int before = credits();
        const int won = winAPrize(free);
        EXPECT_GE(won, 100);
        rereadStore();  // what the progress file holds
        EXPECT_EQ(credits(), before + won);
        EXPECT_EQ(store().getSecureData(ValueSystem::kWheelPrizes), prize);
        EXPECT_FALSE(store().rollOverTime.empty());
        ASSERT_TRUE(waitFor([] { return services::NetworkTime::getPendingCount() == 0; }));
        step();
        EXPECT_EQ(entryName(free), "mm_btn_wheelno_en.png");
        if (prize < 3) {
            // About five seconds: the 4 s wait and the second added to the prize time (and
            // what the server's whole seconds round off).
            EXPECT_TRUE(countdown() >= "00:00:04" && countdown() <= "00:00:06") << countdown();
            // 3.5 seconds fall short of the wait and a further 3.5 go past it, so the entry must
            // turn ready somewhere between 3.5 and 7 seconds.
            stepSeconds(3.5);
            EXPECT_EQ(entryName(free), "mm_btn_wheelno_en.png");
            EXPECT_TRUE(
                stepSecondsUntil([&] { return entryName(free) == "mm_btn_wheel_en.png"; }, 3.5));
        }
    }
    EXPECT_EQ(countdown().substr(0, 6), "03:00:") << countdown();

    // The device clock a day on changes nothing: the wait runs on network and frame time.
    auto activity = std::make_shared<services::DesktopActivity>();
    // The device now reports 8 July, a day after kStart. If the wait used this clock, three hours
    // would be long over and the entry would be ready.
    activity->addMethod("getCurTime", services::signature::kGivesText,
                        [](const std::string&) { return std::string("2026-07-08 09:05:20"); });
    services::ActivityBridge::setActivity(activity);
    stepSeconds(10);
    EXPECT_EQ(entryName(free), "mm_btn_wheelno_en.png");
    pressNamed(free, "mm_btn_wheelno_en.png");
    stepSeconds(0.3);
    EXPECT_EQ(topDialog()->getKind(), IngameLayer::kMessage);
    EXPECT_TRUE(topDialog()->getSide());
    topDialog()->backCB();
    free->backCB();
    step();

    // A new run: the counter and the prize time come back from the file.
    const std::string stored = store().rollOverTime;
    // With the manager gone, openFreeCredits() finds none and skips serverAgrees(), so the date
    // set below is the one the new manager receives.
    WheelManager::destroyInstance();
    rereadStore();
    EXPECT_EQ(store().getSecureData(ValueSystem::kWheelPrizes), 3);
    EXPECT_EQ(store().rollOverTime, stored);
    // Of the 10800 seconds of the wait 7000 have passed, leaving about 3800, or 1:03:20, hence the
    // hour 01.
    server.setDate(httpDate(Utility::getSecondsByTimeString(stored) + 7000));
    free = openFreeCredits();
    EXPECT_EQ(entryName(free), "mm_btn_wheelno_en.png");
    EXPECT_EQ(countdown().substr(0, 3), "01:") << countdown();
}

TEST_F(WheelTest, ClosingBeforeTheTapGrantsAndCountsNothing) {
    IngameLayer* free = openFreeCredits();
    const int before = credits();
    pressNamed(free, "mm_btn_wheel_en.png");
    stepSeconds(0.8);
    WheelLayer* layer = wheelLayer();
    ASSERT_NE(layer, nullptr);
    keyRelease(eng::KeyCode::kBack);
    stepSeconds(0.6);
    EXPECT_EQ(wheelLayer(), nullptr);
    EXPECT_EQ(topDialog(), free) << "the back key closed the wheel window only";
    rereadStore();
    EXPECT_EQ(credits(), before);
    EXPECT_EQ(store().getSecureData(ValueSystem::kWheelPrizes), 0);
    EXPECT_TRUE(store().rollOverTime.empty());
}

TEST_F(WheelTest, KeysAloneOpenTheGiftAndCloseEveryWindowOnTheWay) {
    IngameLayer* free = openFreeCredits();
    auto hit = [this](int code) {
        eng::EventDispatcher& input = director().getEventDispatcher();
        input.keyPressed(code);
        input.keyReleased(code);
        step();
    };
    auto focused = [this]() -> eng::Node* {
        IngameLayer* top = topDialog();
        eng::MenuFocus* focus = top ? eng::MenuFocus::of(top) : nullptr;
        return focus && focus->isShown() ? focus->getFocused() : nullptr;
    };
    const int before = credits();
    hit(eng::KeyCode::kEnter);  // shows the focus, on the wheel's entry
    ASSERT_NE(focused(), nullptr);
    // The focused node and the picture may be different nodes of the same entry, so they are
    // compared by the ancestor two levels up.
    EXPECT_EQ(focused()->getParent()->getParent(),
              findNamed(free, "mm_btn_wheel_en.png")->getParent()->getParent());
    hit(eng::KeyCode::kEnter);
    stepSeconds(0.8);
    WheelLayer* layer = wheelLayer();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(focused(), layer->getGiftButton());
    serverAgrees();
    hit(eng::KeyCode::kEnter);
    stepSeconds(0.7);
    EXPECT_EQ(credits(), before + layer->getPrizeCredits()) << "the gift opened";
    if (SponsorBreak* ad = SponsorBreak::findOnScreen()) ad->closeCB();
    ASSERT_EQ(topDialog()->getKind(), IngameLayer::kMessage);
    EXPECT_EQ(focused(), findNamed(topDialog(), "mm_btn_ok.png"));
    hit(eng::KeyCode::kEnter);
    step(2);
    ASSERT_EQ(topDialog()->getKind(), IngameLayer::kWheel);
    EXPECT_EQ(focused(), layer->getCloseButton()) << "the opened gift cannot be pressed again";
    hit(eng::KeyCode::kEnter);
    stepSeconds(0.6);
    EXPECT_EQ(wheelLayer(), nullptr);
    EXPECT_EQ(topDialog(), free);
}

TEST_F(WheelTest, WithoutNetworkNothingCanBeWonAndTheEntrySaysWhy) {
    // Nothing listens on a closed port of this machine, so the request for the time fails and no
    // network time is set.
    services::NetworkTime::setServerUrl(
        "http://127.0.0.1:" + std::to_string(test::TestHttpServer::closedPort()) + "/");
    IngameLayer* free = openFreeCredits(true);
    EXPECT_FALSE(wheel().hasNetworkTime);
    EXPECT_EQ(entryName(free), "mm_btn_wheelno_en.png");
    pressNamed(free, "mm_btn_wheelno_en.png");
    stepSeconds(0.3);
    IngameLayer* message = topDialog();
    ASSERT_EQ(message->getKind(), IngameLayer::kMessage);
    EXPECT_TRUE(message->getSide());
    EXPECT_EQ(findNamed(message, "mm_btn_ok.png") != nullptr, true);
}

TEST_F(WheelTest, PrizePicturesWithFireworks) {
    if (!canDraw()) GTEST_SKIP() << "no headless GL ES 2 context";
    for (bool side : {false, true}) {
        IngameLayer* free = openFreeCredits(side);
        ASSERT_EQ(entryName(free), "mm_btn_wheel_en.png")
            << countdown() << " " << wheel().sinceSpin;
        pressNamed(free, "mm_btn_wheel_en.png");
        stepSeconds(0.8);
        screenshot(std::string("wheel_gift_") + (side ? "top" : "bottom"));
        serverAgrees();
        press(wheelLayer()->getGiftButton());
        stepSeconds(0.7);
        if (SponsorBreak* ad = SponsorBreak::findOnScreen()) ad->closeCB();
        topDialog()->backCB();
        stepSeconds(1.4);
        screenshot(std::string("wheel_prize_") + (side ? "top" : "bottom"));
        tap({100, 100});
        stepSeconds(0.6);
        free->backCB();
        ASSERT_TRUE(waitFor([] { return services::NetworkTime::getPendingCount() == 0; }));
        // Longer than the wait of about five seconds that follows a first prize, so the entry is
        // ready when the loop opens the window on the other half.
        stepSeconds(7.5);
    }
}

TEST(WheelDraw, EveryPrizeHasExactlyItsWeightsShareOfTheDraws) {
    std::array<int, WheelLayer::kPrizeCount> hits{};
    // Every draw from 0 to kTotalWeight - 1 is tried once, so the counts are exact and leave
    // nothing to chance: a prize of weight 3 must come up three times. prizeForDraw() must return
    // an index below kPrizeCount, since it is used on the array directly.
    for (int drawn = 0; drawn < WheelLayer::kTotalWeight; ++drawn)
        ++hits[static_cast<size_t>(WheelLayer::prizeForDraw(drawn))];
    for (int i = 0; i < WheelLayer::kPrizeCount; ++i)
        EXPECT_EQ(hits[static_cast<size_t>(i)], WheelLayer::kPrizes[static_cast<size_t>(i)].weight)
            << i;
}
