/*
 * Feeds chosen network lists, drawn numbers and dates to the code that picks an ad or times a
 * rating prompt, and checks what comes out. The plain functions in ads take the drawn number as an
 * argument, so their boundaries can be tested exactly. The fixture's tests go through Global and
 * TevroRate instead, with a fake activity giving the ready networks and the time. Counts and dates
 * kept in Settings are written directly to jump to a limit.
 */
#include "core/Global.h"
#include "engine/store/Settings.h"
#include "game/core/GameFixture.h"
#include "persistence/Utility.h"
#include "persistence/ValueSystem.h"
#include "services/ActivityBridge.h"
#include "services/AdMediation.h"
#include "services/TevroRate.h"

// The weighted choices between ad networks, the daily video count and the rating prompt's
// timing, over an activity of the test's own.
namespace {

// Reports the networks it is told and writes down what it is asked to show.
struct FakeActivity : services::Activity {
    // The methods read the fields when called, so a test can change the ready networks or the time
    // after the activity has been set. Each signature has to fit its name, or the bridge won't
    // call the method.
    FakeActivity() {
        using namespace services::signature;
        addMethod("getAvailInters", kGivesText, [this](const std::string&) { return inters; });
        addMethod("getAvailVideos", kGivesText, [this](const std::string&) { return videos; });
        addMethod("getCurTime", kGivesText, [this](const std::string&) { return now; });
        addMethod("showInter", kTakesText, [this](const std::string& n) {
            shown.push_back("inter " + n);
            return std::string();
        });
        addMethod("showVideo", kTakesText, [this](const std::string& n) {
            shown.push_back("video " + n);
            return std::string();
        });
    }
    // The clock stands still at this time until a test moves it; the refusal dates further down
    // are reckoned from it.
    std::string inters, videos, now = "2026-07-07 09:05:03";
    std::vector<std::string> shown;
};

}  // namespace

TEST(AdMediationConfig, PiecesAreParsedWithEitherColonAndWithoutBlanks) {
    struct Case {
        const char* text;
        std::vector<tAdsPara> list;
    };
    // The second text is split in two because a hex escape takes in every hex digit after it:
    // joined up, \x9A60 would be read as one character. In the third, blanks inside a name or
    // number vanish too, so "4 0" gives 40, and the piece without a colon is dropped.
    const Case cases[] = {
        {" admob : 50 <a> gdt : 50", {{"admob", 50}, {"gdt", 50}}},
        {"gdt\xEF\xBC\x9A"
         "60",
         {{"gdt", 60}}},
        {"ad mob : 4 0 <a> nocolon <a> unity:25", {{"admob", 40}, {"unity", 25}}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ads::parseConfig(c.text), c.list);
    }
}

TEST(AdMediationChoice, DrawsFallOnTheirNetworks) {
    const std::vector<tAdsPara> chinaBanner = {{"admob", 50}, {"gdt", 50}};
    struct BannerCase {
        int drawn;
        const char* first;
    };
    // With weights 50 and 50, draws 0 to 49 put the first network in front and 50 to 99 the
    // second. A draw of 100 lies past both and comes back to the first. Both networks stay in the
    // order whichever leads.
    for (const BannerCase& c :
         {BannerCase{0, "admob"}, BannerCase{49, "admob"}, BannerCase{50, "gdt"},
          BannerCase{99, "gdt"}, BannerCase{100, "admob"}}) {
        SCOPED_TRACE(c.drawn);
        EXPECT_EQ(ads::bannerOrder(chinaBanner, c.drawn).front(), c.first);
        EXPECT_EQ(ads::bannerOrder(chinaBanner, c.drawn).size(), 2u);
    }
    const std::vector<tAdsPara> inters = {{"admob", 40}, {"gdt", 60}};
    int admob = 0;
    // The loop makes 101 draws, so a weight of 40 comes out as 41. Only the total is checked, not
    // which draws they were.
    for (int drawn = 0; drawn <= 100; ++drawn)
        admob += ads::chooseByWeight(inters, drawn) == "admob";
    EXPECT_EQ(admob, 41) << "0..40 of 0..100";
    // Over the full list a draw of 0 falls on the first network; with the list cut to the ready
    // ones, the same draw has to give the only one left.
    EXPECT_EQ(ads::chooseByWeight(ads::readyCandidates(inters, {"gdt"}), 0), "gdt");
    EXPECT_TRUE(ads::readyCandidates(inters, {"unity"}).empty());
}

class AdMediation : public GameTest {
protected:
    // The fixture and the bridge share one activity, so tests can change its answers and read what
    // was shown through this pointer.
    void SetUp() override {
        GameTest::SetUp();
        Utility::setDeviceLanguage("zh");
        activity = std::make_shared<FakeActivity>();
        services::ActivityBridge::setActivity(activity);
        ValueSystem::GetInstance()->read();
    }
    void TearDown() override {
        Utility::setDeviceLanguage("");
        GameTest::TearDown();
    }
    std::shared_ptr<FakeActivity> activity;
};

TEST_F(AdMediation, OnlyReadyNetworksAreAskedAndAdMobWhenNoneIs) {
    struct Case {
        const char* ready;
        const char* shown;
    };
    for (const Case& c :
         {Case{"gdt", "inter gdt"}, Case{"unity", "inter unity"}, Case{"", "inter admob"}}) {
        SCOPED_TRACE(c.ready);
        activity->inters = c.ready;
        activity->shown.clear();
        // The choice is drawn at random, so one call could be right by luck; twenty have to agree.
        for (int i = 0; i < 20; ++i)
            Global::GetInstance()->showInters();
        EXPECT_EQ(activity->shown, std::vector<std::string>(20, c.shown));
    }
    activity->videos = "";
    activity->shown.clear();
    Global::GetInstance()->showVideo();
    EXPECT_TRUE(activity->shown.empty()) << "no video ready: nothing";
    // With no interstitial ready, the combined call has to take the ready video and not fall back
    // to an interstitial as showInters does.
    activity->inters = "";
    activity->videos = "vungle";
    Global::GetInstance()->showIntersOrVideo();
    EXPECT_EQ(activity->shown, std::vector<std::string>{"video vungle"});
}

TEST_F(AdMediation, VideosAreOfferedUpToTheDailyLimitAndTheCountStartsAgainTheNextDay) {
    activity->videos = "unity";
    eng::Settings& settings = eng::Settings::getInstance();
    Global* global = Global::GetInstance();
    EXPECT_TRUE(global->hasVideo());
    struct Case {
        int count;
        bool offered;
    };
    // The limit is inclusive: a count of 100 still offers a video, 101 doesn't.
    for (const Case& c : {Case{100, true}, Case{101, false}}) {
        settings.setInt("ud_video_showedcount", c.count);
        EXPECT_EQ(global->hasVideo(), c.offered) << c.count;
    }
    // The count still stands at 101 here, so being offered a video shows that hasVideo itself
    // starts the new day: it sets the count to 0 and stores the current time in full, not just the
    // day.
    activity->now = "2026-07-08 00:00:01";
    EXPECT_TRUE(global->hasVideo());
    EXPECT_EQ(settings.getInt("ud_video_showedcount"), 0);
    EXPECT_EQ(settings.getString("ud_video_date"), "2026-07-08 00:00:01");
    activity->videos = "";
    EXPECT_FALSE(global->hasVideo());
}

TEST_F(AdMediation, RatingPromptsComeAtGrowingGapsButNotAfterARatingOrARefusal) {
    eng::Settings& settings = eng::Settings::getInstance();
    TevroRate* rate = TevroRate::getInstance();
    struct Case {
        int entries;
        int prompts;
    };
    int entered = 0;
    // The entries are running totals, as entered carries over from case to case. The first prompt
    // comes at event 17, the second at 35, which is 18 later, and the third by 55.
    for (const Case& c : {Case{16, 0}, Case{17, 1}, Case{34, 1}, Case{35, 2}, Case{55, 3}}) {
        for (; entered < c.entries; ++entered)
            rate->addEvent();
        EXPECT_EQ(settings.getInt(TevroRate::kPromptTotal), c.prompts) << c.entries;
    }
    // The next part needs a new instance; the prompt total is kept in Settings, so it is set back
    // separately.
    TevroRate::destroyInstance();
    settings.setInt(TevroRate::kPromptTotal, 0);
    settings.setString(TevroRate::kDeclineDate, "2026-07-01 09:05:04");  // under seven days
    for (int i = 0; i < 40; ++i)
        TevroRate::getInstance()->addEvent();
    EXPECT_EQ(settings.getInt(TevroRate::kPromptTotal), 0);
    // Exactly seven days before the fixed clock, so the refusal no longer holds and only the rated
    // version can stop the prompts.
    settings.setString(TevroRate::kDeclineDate, "2026-06-30 09:05:03");  // seven days ago
    settings.setInt(TevroRate::kRatedVersion, Utility::getAppVersion());
    for (int i = 0; i < 40; ++i)
        TevroRate::getInstance()->addEvent();
    EXPECT_EQ(settings.getInt(TevroRate::kPromptTotal), 0) << "this version was rated";
    settings.setInt(TevroRate::kRatedVersion, 0);
    test::LogCapture log;
    for (int i = 0; i < 17; ++i)
        TevroRate::getInstance()->addEvent();
    EXPECT_EQ(settings.getInt(TevroRate::kPromptTotal), 1);
    EXPECT_EQ(log.lines().size(), 1u) << "the desktop's hook only logs";
    // The instance would otherwise live on and carry its state into later tests.
    TevroRate::destroyInstance();
}
