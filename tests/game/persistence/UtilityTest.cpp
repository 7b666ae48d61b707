/*
 * Checks the static helpers for random numbers, texts, digests, dates, files, sounds, links and
 * the scale on tall screens. Many tests walk a table of inputs and expected results, with
 * SCOPED_TRACE naming the row that failed. Some helpers depend on state that belongs to the whole
 * process, such as environment variables, the URL opener or a remembered scale. The tests set that
 * state before the call; EnvVar and the PhoneXScale fixture also undo it afterwards.
 */
#include "persistence/Utility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/Log.h"
#include "engine/net/OpenUrl.h"
#include "engine/store/FileUtils.h"
#include "persistence/MD5Utility.h"
#include "support/Harness.h"

namespace {

// Sets an environment variable for the life of the object and puts the old value back.
class EnvVar {
public:
    EnvVar(const char* name, const char* value) : name_(name) {
        // The old value is copied at once, because the pointer from getenv may no longer hold it
        // after setenv has run.
        if (const char* old = std::getenv(name)) old_ = old;
        set(value);
    }
    ~EnvVar() { set(old_ ? old_->c_str() : nullptr); }

private:
    // Null removes the variable, which is not the same as setting it to empty text. tzset follows
    // so that a new TZ takes effect at once; for other variables it just reads the same zone
    // again.
    void set(const char* value) {
        if (value) {
            ::setenv(name_, value, 1);
        } else {
            ::unsetenv(name_);
        }
        ::tzset();
    }
    // Only the pointer is kept, so the name must outlive the object, as a string literal does.
    const char* name_;
    // Empty if the variable did not exist before; the destructor then removes it again.
    std::optional<std::string> old_;
};

// --- random numbers ---------------------------------------------------------------------------

TEST(UtilityRandom, RandomIntStaysInItsRangeAndReachesBothEnds) {
    std::srand(1);
    std::set<int> seen;
    // With two equally likely values, 200 draws miss one of them about once in 2^199 runs, so the
    // size check below may count on both.
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(Utility::randomInt(3, 3), 3);
        const int v = Utility::randomInt(0, 1);
        ASSERT_TRUE(v == 0 || v == 1);
        seen.insert(v);
        // Any int is a right answer, so the value goes unchecked. The call is here for its
        // arithmetic: the span holds 2^32 values, one more than a 32-bit unsigned number can
        // express.
        const int wide = Utility::randomInt(INT_MIN, INT_MAX);  // no overflow in the span
        (void)wide;
    }
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(Utility::randomInt(5, 2), 5);  // high < low: low, not a division by zero
}

TEST(UtilityRandom, ChaosVectorDrawsDistinctValues) {
    std::srand(1);
    struct Case {
        int n, count;
        size_t size;
    };
    // The count is brought into the range 1 to n: asking for 0 gives one value, asking for 9 out
    // of 5 gives five.
    const Case cases[] = {{5, 5, 5}, {5, 0, 1}, {5, 1, 1}, {5, 3, 3}, {5, 9, 5}, {1, 4, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "n " << c.n << " count " << c.count);
        std::vector<int> values = Utility::chaosVector(c.n, c.count);
        ASSERT_EQ(values.size(), c.size);
        // Sorting puts equal values side by side, which std::unique needs to find them. It also
        // makes front and back the least and greatest, so two checks cover the range.
        std::sort(values.begin(), values.end());
        EXPECT_EQ(std::unique(values.begin(), values.end()), values.end());
        EXPECT_GE(values.front(), 0);
        EXPECT_LT(values.back(), c.n);
    }
    // No value of 0..n-1 exists: nothing, rather than a value the caller cannot use.
    EXPECT_TRUE(Utility::chaosVector(0, 3).empty());
    EXPECT_TRUE(Utility::chaosVector(-2, 1).empty());
}

// --- texts -------------------------------------------------------------------------------------

TEST(UtilityText, Trim) {
    struct Case {
        std::string text;
        const char* pattern;
        std::string expected;
    };
    // The pattern is deleted anywhere in the text, not just at its ends, one character at a time.
    // In "aab" it stands at 1; deleting that "a" leaves "ab", and deleting the next "a" leaves
    // "b". A null or empty pattern changes nothing.
    const Case cases[] = {
        {"one\ntwo\nthree", "\n", "onetwothree"},
        {"  a b  ", " ", "ab"},
        {"aab", "ab", "b"},  // deleting one character can make the next occurrence
        {"abc", "", "abc"},
        {"abc", nullptr, "abc"},
        {"", "\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        Utility::trim(text, c.pattern);
        EXPECT_EQ(text, c.expected);
    }
}

TEST(UtilityText, ReplaceStr) {
    struct Case {
        std::string text, from, to, expected;
        int count;
    };
    // In "xxx" the first two letters go and the one left is too short for another match, hence a
    // count of 1. An empty search text would match at every position, so it has to be turned away.
    const Case cases[] = {
        {"Rate us<br>now<br>!", "<br>", "\n", "Rate us\nnow\n!", 2},
        {"aa", "a", "aa", "aaaa", 2},  // inserted text is not searched again
        {"abc", "x", "y", "abc", 0},
        {"abc", "", "y", "abc", 0},
        {"xxx", "xx", "", "x", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " / " + c.from);
        std::string text = c.text;
        EXPECT_EQ(Utility::replaceStr(text, c.from, c.to), c.count);
        EXPECT_EQ(text, c.expected);
    }
}

TEST(UtilityText, IsStringDigit) {
    EXPECT_TRUE(Utility::isStringDigit("0123456789"));
    // Empty text passes, as no character breaks the rule; a caller who wants a number must check
    // for emptiness as well.
    EXPECT_TRUE(Utility::isStringDigit(""));
    // "/" and ":" stand just before "0" and just after "9" in ASCII and catch a range that is off
    // by one. Bytes above 127 are negative where char is signed, and std::isdigit must not be
    // given those without a cast.
    for (const char* text : {"12a", "-1", " 1", "1.5", "\xc2\xb2", "/", ":"}) {
        EXPECT_FALSE(Utility::isStringDigit(text)) << text;
    }
}

TEST(UtilityText, SplitStringKeepsEmptyPieces) {
    struct Case {
        std::string text;
        const char* separator;
        std::vector<std::string> pieces;
    };
    // With n separators come n + 1 pieces, so a piece can be found by its position: "a,,b" gives
    // "a", an empty piece and "b". Spaces next to a separator stay in the pieces, and an empty
    // separator does not split.
    const Case cases[] = {
        {"admob : 40 <a> gdt : 60", "<a>", {"admob : 40 ", " gdt : 60"}},
        {"", ",", {""}},
        {"a,", ",", {"a", ""}},
        {",a", ",", {"", "a"}},
        {"a,,b", ",", {"a", "", "b"}},
        {"abc", ",", {"abc"}},
        {"abc", "", {"abc"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Utility::splitString(c.text, c.separator), c.pieces);
    }
}

TEST(UtilityText, LanguageSpecificNames) {
    Utility::setDeviceLanguage("en");
    EXPECT_FALSE(Utility::isChinese());
    EXPECT_EQ(Utility::genLanSpec("mm_btn_wheel", "png"), "mm_btn_wheel_en.png");
    Utility::setDeviceLanguage("zh");
    EXPECT_TRUE(Utility::isChinese());
    EXPECT_EQ(Utility::genLanSpec("mm_btn_wheel", "png"), "mm_btn_wheel_cn.png");
    // Empty text drops the language set above, so the environment decides in the blocks below.
    Utility::setDeviceLanguage("");
    {
        EnvVar lang("LC_ALL", "zh_CN.UTF-8");
        EXPECT_TRUE(Utility::isChinese());
    }
    {
        EnvVar lang("LC_ALL", "de_DE.UTF-8");
        EXPECT_FALSE(Utility::isChinese());
    }
}

TEST(UtilityMisc, RectContainsOnlyInnerPoints) {
    // All four edges count as outside: x must lie strictly between 0 and 10, y strictly between 0
    // and 20.
    const eng::Rect rect(0, 0, 10, 20);
    EXPECT_TRUE(Utility::isRectContainsPoint(rect, {5, 10}));
    for (eng::Vec2 outside : {eng::Vec2{0, 10}, eng::Vec2{10, 10}, eng::Vec2{5, 0},
                              eng::Vec2{5, 20}, eng::Vec2{-1, 10}, eng::Vec2{5, 21}}) {
        EXPECT_FALSE(Utility::isRectContainsPoint(rect, outside)) << outside.x << "," << outside.y;
    }
    EXPECT_EQ(Utility::getAppVersion(), 10);
}

// --- digests ------------------------------------------------------------------------------------

TEST(UtilityDigest, Md5MatchesThePublishedTestSuite) {
    struct Case {
        std::string text, digest;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"1234567890123456789012345678901234567890123456789012345678901234567890123456"
         "7890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Utility::calcMD5(c.text.data(), c.text.size()), c.digest);

        // The same bytes fed in uneven pieces, through one reused context.
        MD5ContextTevro context;
        // The only Init for this context. The second digest relies on Final leaving it ready for
        // new input.
        MD5Utility::MD5_Init_Tevro(&context);
        MD5Utility::MD5_Update_Tevro(&context, "junk", 4);
        unsigned char digest[MD5Utility::kDigestSize];
        MD5Utility::MD5_Final_Tevro(digest, &context);  // wipes: the junk is forgotten
        // The pieces grow by 7 and end at 1, 9, 24, 46 and 75, the last one cut to what is left.
        // In the 80-character text one piece thus crosses MD5's 64-byte block edge, and bytes must
        // be carried over between updates. For the empty text no update runs at all.
        for (size_t at = 0, piece = 1; at < c.text.size(); at += piece, piece += 7) {
            MD5Utility::MD5_Update_Tevro(&context, c.text.data() + at,
                                         std::min(piece, c.text.size() - at));
        }
        MD5Utility::MD5_Final_Tevro(digest, &context);
        EXPECT_EQ(eng::crypto::toHex(digest, sizeof digest), c.digest);
    }
}

// --- date and time -------------------------------------------------------------------------------

TEST(UtilityTime, ParsesDateTimeTextLikeAtoi) {
    struct Case {
        std::string text;
        tTimeSeperatePara expected;
    };
    // Each field takes its leading digits and is 0 if it has none; missing fields are 0 and
    // surplus ones are dropped. Nothing checks the ranges: without a space the time part is also
    // "2019-03-07", whose leading digits make the hour 2019.
    const Case cases[] = {
        {"2019-03-07 08:05:09", {2019, 3, 7, 8, 5, 9}},
        {"2019-3-7 8:5:9", {2019, 3, 7, 8, 5, 9}},
        {"2019-03-07-99 08:05:09:77", {2019, 3, 7, 8, 5, 9}},
        {"2019-03-07 08:05", {2019, 3, 7, 8, 5, 0}},
        {"2019-03-07", {2019, 3, 7, 2019, 0, 0}},  // no space: both parts are the whole text
        {"", {0, 0, 0, 0, 0, 0}},
        {"x-y-z a:b:c", {0, 0, 0, 0, 0, 0}},
        {"12ab-4x-1 7pm:30:", {12, 4, 1, 7, 30, 0}},
        {"99999999999-1-1 0:0:0", {INT_MAX, 1, 1, 0, 0, 0}},  // stops at the limit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Utility::genTimeSeperateParaByString(c.text), c.expected);
    }
}

TEST(UtilityTime, TextAndSecondsConvertBothWays) {
    // A zone with summer time: a summer date must mean summer time, not an hour off.
    EnvVar zone("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    // Covers winter time, summer time, the last second of a leap day, and an instant less than a
    // day after the epoch: midnight in this zone is 23:00 UTC the day before.
    for (const char* text : {"2019-03-07 08:05:09", "2019-07-15 12:30:00", "2000-02-29 23:59:59",
                             "1970-01-02 00:00:00"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Utility::getTimeStringBySeconds(Utility::getSecondsByTimeString(text)), text);
    }
    // 12:00 in Berlin's summer is 10:00 UTC.
    EXPECT_EQ(Utility::getSecondsByTimeString("2019-07-15 12:00:00"), 1563184800L);
    // In winter the zone is one hour ahead, so this is 11:00 UTC.
    EXPECT_EQ(Utility::getSecondsByTimeString("2019-01-15 12:00:00"), 1547550000L);

    const tTimeSeperatePara day1{2019, 1, 31, 23, 0, 0};
    const tTimeSeperatePara day2{2019, 2, 1, 23, 0, 0};
    // The result is the second time minus the first, so it turns negative when they are swapped.
    EXPECT_EQ(Utility::getIntervalBetween(day1, day2), 86400);
    EXPECT_EQ(Utility::getIntervalBetween(day2, day1), -86400);
    EXPECT_EQ(Utility::getIntervalBetween(day1, {2019, 2, 1, 1, 0, 0}), 7200);

    // std::tm counts years from 1900 and months from 0, so 2019 becomes 119 and March becomes 2.
    // Weekday and day of the year are left at 0; mktime ignores them on input and fills them in.
    const std::tm broken = make_tm(2019, 3, 7, 8, 5, 9);
    EXPECT_EQ(broken.tm_year, 119);
    EXPECT_EQ(broken.tm_mon, 2);
    EXPECT_EQ(broken.tm_mday, 7);
    EXPECT_EQ(broken.tm_wday, 0);
    EXPECT_EQ(broken.tm_yday, 0);
}

TEST(UtilityTime, InstantsAfter2038AreShownRight) {
    EnvVar zone("TZ", "UTC0");
    // The value is above 2147483647, so it would not survive a pass through a signed 32-bit
    // number.
    EXPECT_EQ(Utility::getTimeStringBySeconds(2200000000L), "2039-09-18 23:06:40");
    EXPECT_EQ(Utility::getTimeStringBySeconds(0), "1970-01-01 00:00:00");
}

TEST(UtilityTime, CurrentTimeIsLocalNowInTheTextForm) {
    const std::string now = Utility::getCurTime();
    ASSERT_EQ(now.size(), 19u);
    EXPECT_EQ(Utility::getTimeStringBySeconds(Utility::getSecondsByTimeString(now)), now);
    // Two seconds of slack, because the text drops the fraction and the clock may tick on between
    // the calls.
    EXPECT_NEAR(static_cast<double>(Utility::getSecondsByTimeString(now)),
                static_cast<double>(std::time(nullptr)), 2.0);
}

// --- files --------------------------------------------------------------------------------------

class UtilityFiles : public test::EngineTest {};

TEST_F(UtilityFiles, CopyFileReplacesTheDestinationWhole) {
    test::TempDir resources;
    resources.write("data/strings_en", "Title_Rate=Rate us\n");
    eng::FileUtils::instance().setResourceRoot(resources.path());
    // The source is named without a folder and found through this search path; the target below is
    // a full path.
    eng::FileUtils::instance().setSearchPaths({"data"});
    EXPECT_TRUE(Utility::isFileExist("strings_en"));
    EXPECT_FALSE(Utility::isFileExist("strings"));

    const std::string target = writableDir() + "strings_en";
    // Far longer than the 19 bytes that replace it, so any remains of the old content would show.
    eng::FileUtils::writeFileAtomic(target, std::string(500, '#'));
    Utility::copyFileFromPathToPath("strings_en", target);
    EXPECT_EQ(eng::FileUtils::readFile(target), "Title_Rate=Rate us\n");

    Utility::copyFileFromPathToPath("strings", writableDir() + "strings");  // no source
    EXPECT_FALSE(eng::FileUtils::fileExists(writableDir() + "strings"));
}

TEST_F(UtilityFiles, CachedPictureNameIsTheUrlDigest) {
    const std::string url = "https://example.org/pic.png";
    // The name depends on the URL alone and ends in .jpg even for a .png address, so the suffix
    // does not tell the picture's format.
    EXPECT_EQ(Utility::getURLMD5CachedPath(url),
              writableDir() + Utility::calcMD5(url.data(), url.size()) + ".jpg");
}

// Sounds go to the engine by name; with no such files every name shows up as missing.
TEST_F(UtilityFiles, SoundNamesGetTheirSuffix) {
    EXPECT_EQ(Utility::addSuffixToSound("btn"), "btn.mp3");
    EXPECT_EQ(Utility::addSuffixToSound("endscore.wav"), "endscore.wav");
    EXPECT_EQ(Utility::addSuffixToSound("bgm/ai1"), "bgm/ai1.mp3");
    EXPECT_EQ(Utility::addSuffixToSound(""), ".mp3");

    Utility::playSFX("btn");
    Utility::playSFX("endscore.wav", false, 0.8f, 1.0f);
    Utility::preLoadSFX("cat1");
    Utility::preLoadSFX("");
    Utility::preLoadBMG("bgm/game");
    Utility::preLoadBMG("");
    Utility::playBMG("bgm/intro", true);  // music plays its name as given
    Utility::playBMG("", true);
    // The empty names must leave no entry. They have to be turned away before the suffix is added,
    // or "sound .mp3" would appear here.
    EXPECT_EQ(eng::MissingAssets::entries(),
              (std::vector<std::string>{"sound btn.mp3", "sound endscore.wav", "sound cat1.mp3",
                                        "sound bgm/game.mp3", "sound bgm/intro"}));
    EXPECT_FALSE(Utility::isBMGPlaying());
}

// Store links and web addresses go to the system's opener as one argument each, exactly as
// given: nothing in them can become a command.
TEST_F(UtilityFiles, AddressesReachTheOpenerAsTheyAre) {
    test::TempDir place;
    // The script writes the argument count and then each argument, all closed by a zero byte,
    // which no argument can contain. It fills a hidden file and renames it when done, so the loop
    // below does not pick up a half-written one. The process id in the name keeps the two calls
    // apart.
    place.write("opener",
                "#!/bin/sh\n"
                "printf '%s\\000' \"$#\" \"$@\" > \"$(dirname \"$0\")/.call$$\"\n"
                "mv \"$(dirname \"$0\")/.call$$\" \"$(dirname \"$0\")/call$$\"\n");
    std::filesystem::permissions(place.file("opener"), std::filesystem::perms::owner_all);
    const std::string previous = eng::getUrlOpener();
    eng::setUrlOpener(place.file("opener"));

    // Holds command substitutions, separators, a pipe, a space and both kinds of quote, so it
    // would come out changed if a shell parsed it.
    const std::string hostile = "https://example.org/a?b=1&c=$(touch pwned);d=`id`|e 'f\"";
    Utility::openAppStore(1234567);
    Utility::gotoURL(hostile);
    // A multiset, because the two openers may finish in either order.
    std::multiset<std::string> calls;
    // The openers run as processes of their own, so their files may turn up late; the wait lasts
    // about ten seconds at most. Each turn starts from an empty set, or a file seen twice would
    // count twice.
    for (int wait = 0; wait < 1000 && calls.size() < 2; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        calls.clear();
        for (const auto& entry : std::filesystem::directory_iterator(place.path())) {
            const std::string name = entry.path().filename().string();
            // Only names that begin with "call" count, which leaves out the script and the hidden
            // files.
            if (name.rfind("call", 0) == 0) calls.insert(*eng::FileUtils::readFile(entry.path()));
        }
    }
    eng::setUrlOpener(previous);
    using namespace std::string_literals;
    EXPECT_EQ(calls, (std::multiset<std::string>{"1\0market://details?id=1234567\0"s,
                                                 "1\0"s + hostile + "\0"s}));
}

// --- tall screens --------------------------------------------------------------------------------

struct ScreenCase {
    const char* shape;
    eng::Size pixels;
    float scale;
};

class PhoneXScale : public test::EngineTest, public testing::WithParamInterface<ScreenCase> {
protected:
    PhoneXScale() : EngineTest(GetParam().pixels) {}
    void SetUp() override {
        EngineTest::SetUp();
        // The scale is remembered for the whole process. It is dropped here so that this window's
        // shape is used, and again in TearDown so that later tests do not inherit it.
        Utility::forgetPhoneXScale();
    }
    void TearDown() override {
        Utility::forgetPhoneXScale();
        EngineTest::TearDown();
    }
};

TEST_P(PhoneXScale, ShrinksOnlyScreensTallerThan18To10) {
    // 2160 / 1080 is 2, above the limit of 1.8, and the expected 0.9 equals 1.8 / 2. 1920 / 1080
    // is about 1.78 and keeps the scale at 1.
    EXPECT_NEAR(Utility::getPhoneXScale(), GetParam().scale, 1e-4);
    // Computed once: a later change of the window does not move it.
    director().setFrameSize({1000, 4000});
    director().setDesignResolution(1536, 2048);
    EXPECT_NEAR(Utility::getPhoneXScale(), GetParam().scale, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Screens, PhoneXScale,
                         testing::Values(ScreenCase{"3:4", {1536, 2048}, 1.0f},
                                         ScreenCase{"9:16", {1080, 1920}, 1.0f},
                                         ScreenCase{"1:2", {1080, 2160}, 0.9f}),
                         [](const testing::TestParamInfo<ScreenCase>& shown) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "9:16" becomes "Shape9x16".
                             std::string name = shown.param.shape;
                             std::replace(name.begin(), name.end(), ':', 'x');
                             return "Shape" + name;
                         });

}  // namespace
