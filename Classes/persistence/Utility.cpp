/*
 * Gives the game one static entry point for small jobs, most of them thin layers over the engine,
 * the C library or the platform's activity. Its own state between calls is two variables: the
 * language override and the cached picture scale. Date texts are split into a tTimeSeperatePara,
 * turned into a std::tm and then into seconds by mktime, so comparisons happen in seconds. Digests
 * run through the three MD5Utility steps and come out as hex text, which also names cached
 * pictures.
 */
#include "persistence/Utility.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/BuildSettings.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/net/OpenUrl.h"
#include "engine/store/FileUtils.h"
#include "persistence/MD5Utility.h"
#include "services/ActivityBridge.h"

namespace {
constexpr int kAppVersion = 10;
constexpr float kTallestPlainShape = 1.8f;  // height / width beyond which pictures shrink

// Negative means not computed yet; a computed scale is never negative.
float g_phoneXScale = -1;
std::string g_deviceLanguage;  // empty: from the environment

// The order is the C library's own precedence, and a variable that is set but empty counts as
// unset: an empty LC_ALL with LANG at "zh_CN.UTF-8" gives the latter.
std::string languageFromEnvironment() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return value;
    }
    return "";
}

std::string callActivity(const char* method, const char* signature,
                         const std::string& argument = "") {
    return services::ActivityBridge::callStaticMethod(method, signature, argument);
}

eng::AudioEngine& audio() {
    return eng::AudioEngine::getInstance();
}

// Like atoi (leading blanks, a sign, then digits up to the first non-digit), but a number too
// big for an int stops at the int's limit instead of overflowing.
int leadingInt(const std::string& text) {
    size_t i = 0;
    // The character functions are undefined for negative values, which a plain char holds for
    // non-ASCII bytes on many platforms; hence the cast.
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // The cap is one above INT_MAX so that its negative is exactly INT_MIN, and it keeps the
        // next multiplication far inside 64 bits. "9999999999" stops at 2147483648 and is clamped
        // to 2147483647; with a minus sign it becomes -2147483648.
        value = std::min<long long>(value * 10 + (text[i] - '0'), 1LL + INT_MAX);
    }
    if (negative) value = -value;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// The three numbers of "a<sep>b<sep>c"; a missing piece is 0.
void threeFields(const std::string& text, char separator, int32_t& a, int32_t& b, int32_t& c) {
    int32_t* fields[] = {&a, &b, &c};
    size_t start = 0;
    for (int32_t* field : fields) {
        // A start beyond the end marks the text as used up, while a start equal to the size is
        // still a valid, empty piece. "2024-05" gives 2024, then 5, then 0 from here. Pieces after
        // the third are ignored.
        if (start > text.size()) {
            *field = 0;
            continue;
        }
        const size_t end = text.find(separator, start);
        *field = leadingInt(text.substr(start, end == std::string::npos ? end : end - start));
        start = end == std::string::npos ? text.size() + 1 : end + 1;
    }
}

// Undoes the offsets make_tm applies: tm_year counts from 1900 and tm_mon from 0.
std::string formatDateTime(const std::tm& local) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

// mktime reads the fields as local time and carries those out of range into the next unit, so 30
// February 2023 counts as 2 March. It writes the corrected fields back, which is why it gets a
// local copy. A time it cannot express comes back as -1.
long secondsOf(const tTimeSeperatePara& t) {
    std::tm broken = make_tm(t.year, t.month, t.day, t.hour, t.minute, t.second);
    return static_cast<long>(std::mktime(&broken));
}
}  // namespace

// --- files and platform --------------------------------------------------------------------------

bool Utility::isFileExist(const std::string& path) {
    return eng::FileUtils::instance().exists(path);
}

void Utility::copyFileFromPathToPath(const std::string& source, const std::string& destination) {
    const std::optional<std::string> contents = eng::FileUtils::instance().readAll(source);
    if (!contents || contents->empty()) return;
    eng::FileUtils::writeFileAtomic(destination, *contents);
}

int Utility::getAppVersion() {
    return kAppVersion;
}

bool Utility::isChinese() {
    const std::string code =
        g_deviceLanguage.empty() ? languageFromEnvironment() : g_deviceLanguage;
    // Two letters decide, in either case, so "zh_CN.UTF-8" and "ZH-Hant" both match. The size test
    // comes first because a locale such as "C" has no second letter.
    return code.size() >= 2 && std::tolower(static_cast<unsigned char>(code[0])) == 'z' &&
           std::tolower(static_cast<unsigned char>(code[1])) == 'h';
}

void Utility::setDeviceLanguage(const std::string& code) {
    g_deviceLanguage = code;
}

// The extension comes without its dot: "title" and "png" give "title_cn.png" or "title_en.png".
std::string Utility::genLanSpec(const std::string& base, const std::string& extension) {
    return base + (isChinese() ? "_cn" : "_en") + "." + extension;
}

void Utility::gotoURL(const std::string& url) {
    eng::openURL(url);
}

void Utility::openAppStore(int appId) {
    gotoURL(build::kStoreLink + std::to_string(appId));
}

// ValueSystem stores this text in its progress file and starts from the first-run state when the
// two differ, so the answer has to stay the same from one start to the next.
std::string Utility::getDeviceId() {
    return callActivity("getDeviceId", services::signature::kGivesText);
}

std::string Utility::getCurTime() {
    return callActivity("getCurTime", services::signature::kGivesText);
}

// --- the platform's activity: ads and leaderboards ---------------------------------------------

void Utility::showBanner(bool show) {
    if (show) {
        const std::vector<std::string> networks = genPlatforms_banner();
        // Just the first network is passed on; with an empty list the activity is not called at
        // all.
        if (!networks.empty())
            callActivity("showBanner", services::signature::kTakesText, networks.front());
    } else {
        callActivity("hideBanner", services::signature::kNoArguments);
    }
}

void Utility::showInters(const std::string& network) {
    callActivity("showInter", services::signature::kTakesText, network);
}

void Utility::showVideo(const std::string& network) {
    callActivity("showVideo", services::signature::kTakesText, network);
}

void Utility::checkVideo() {
    callActivity("checkVideo", services::signature::kNoArguments);
}

std::string Utility::getAvailInters() {
    return callActivity("getAvailInters", services::signature::kGivesText);
}

std::string Utility::getAvailVideos() {
    return callActivity("getAvailVideos", services::signature::kGivesText);
}

void Utility::showLeaderboard(const std::string&) {}

void Utility::submitScore(int, const std::string&) {}

// --- numbers and texts ---------------------------------------------------------------------------

bool Utility::isRectContainsPoint(const eng::Rect& rect, const eng::Vec2& point) {
    return rect.minX() < point.x && point.x < rect.maxX() && rect.minY() < point.y &&
           point.y < rect.maxY();
}

int Utility::randomInt(int low, int high) {
    // Also keeps the span at 1 or more, so the remainder below never divides by zero.
    if (high < low) return low;
    // In 64 bits: the span of INT_MIN..INT_MAX does not fit in an int.
    const long long span = static_cast<long long>(high) - low + 1;
    // For 3..7 the span is 5; a rand() of 12 leaves 2 and gives 5.
    return static_cast<int>(low + std::rand() % span);
}

std::vector<int> Utility::chaosVector(int n, int count) {
    std::vector<int> values;
    // Needed because randomInt(0, -1) answers 0, which would be returned although the range is
    // empty.
    if (n < 1) return values;
    // Only n distinct values exist, so a larger count would keep the loop running forever.
    count = std::min(count, n);
    // The test comes after the draw, which is why a count of 0 or less still gives one value.
    // Repeats are thrown away and drawn again, so the number of draws grows quickly as count nears
    // a large n.
    do {
        const int v = randomInt(0, n - 1);
        if (std::find(values.begin(), values.end(), v) == values.end()) values.push_back(v);
    } while (static_cast<int>(values.size()) < count);
    return values;
}

void Utility::trim(std::string& text, const char* pattern) {
    if (!pattern || !*pattern) return;
    // An occurrence made by a deletion can start at most this many characters before the gap. With
    // "ab", "aabb" becomes "abb"; the search steps back from 1 to 0, finds "ab" again and leaves
    // "bb". Each round shortens the text, so the loop ends.
    const size_t reach = std::char_traits<char>::length(pattern) - 1;
    for (size_t at = text.find(pattern); at != std::string::npos;) {
        text.erase(at, 1);
        // Deleting a character can complete an occurrence that starts just before it.
        at = text.find(pattern, at > reach ? at - reach : 0);
    }
}

int Utility::replaceStr(std::string& text, const std::string& from, const std::string& to) {
    // An empty text is found at every position, so the loop would insert without end.
    if (from.empty()) return 0;
    int count = 0;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
        text.replace(at, from.size(), to);
        // Stepping over the insertion lets "a" become "aa" without looping. The search does not
        // step back as trim does: removing "ab" from "aabb" leaves "ab" and counts 1.
        at += to.size();
        ++count;
    }
    return count;
}

// An empty text passes, since no character fails; a sign, a blank or a decimal point does not.
bool Utility::isStringDigit(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The result has at least one piece. "a,,b" gives "a", "" and "b", and a separator at the very end
// adds a final empty piece. A null separator counts as empty.
std::vector<std::string> Utility::splitString(const std::string& text, const char* separator) {
    const std::string sep = separator ? separator : "";
    if (sep.empty()) return {text};
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t at = text.find(sep); at != std::string::npos; at = text.find(sep, start)) {
        pieces.push_back(text.substr(start, at - start));
        start = at + sep.size();
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

float Utility::getPhoneXScale() {
    if (g_phoneXScale >= 0) return g_phoneXScale;
    g_phoneXScale = 1;
    // The design height is fixed; the width follows the screen's shape.
    const eng::Size design = eng::Director::getInstance()->getWinSize();
    // The width at which the shape is exactly at the limit; narrower screens shrink in proportion.
    // A design height of 1800 gives 1000, so a width of 900 scales by 0.9 and 1000 or more stays
    // at 1.
    const float widest = design.height / kTallestPlainShape;
    if (design.width < widest) g_phoneXScale = design.width / widest;
    return g_phoneXScale;
}

void Utility::forgetPhoneXScale() {
    g_phoneXScale = -1;
}

// --- digests -------------------------------------------------------------------------------------

std::string Utility::calcMD5(const void* bytes, size_t length) {
    MD5ContextTevro context;
    unsigned char digest[MD5Utility::kDigestSize];
    MD5Utility::MD5_Init_Tevro(&context);
    // The update step skips a null pointer, so null input gives the digest of no bytes, whatever
    // the length.
    MD5Utility::MD5_Update_Tevro(&context, bytes, length);
    MD5Utility::MD5_Final_Tevro(digest, &context);
    return eng::crypto::toHex(digest, sizeof digest);
}

// The digest gives one URL the same name every time and avoids characters a file name cannot hold.
// The ending is fixed and does not depend on the URL's own.
std::string Utility::getURLMD5CachedPath(const std::string& url) {
    return eng::FileUtils::instance().writableDir() + calcMD5(url.data(), url.size()) + ".jpg";
}

// --- date and time -------------------------------------------------------------------------------

tTimeSeperatePara Utility::genTimeSeperateParaByString(const std::string& text) {
    const size_t space = text.find(' ');
    const std::string date = space == std::string::npos ? text : text.substr(0, space);
    const std::string time = space == std::string::npos ? text : text.substr(space + 1);
    tTimeSeperatePara t;
    threeFields(date, '-', t.year, t.month, t.day);
    threeFields(time, ':', t.hour, t.minute, t.second);
    return t;
}

// Counts real elapsed time: from one midnight to the next is normally 86400 seconds, but 82800
// where the clocks go forward an hour in between.
long Utility::getIntervalBetween(const tTimeSeperatePara& first, const tTimeSeperatePara& second) {
    return secondsOf(second) - secondsOf(first);
}

std::string Utility::getTimeStringBySeconds(long secondsSinceEpoch) {
    const std::time_t instant = static_cast<std::time_t>(secondsSinceEpoch);
    std::tm local{};
    // Null means the year does not fit the structure's int; the fields are then not usable for
    // formatting.
    if (!localtime_r(&instant, &local)) {
        eng::log("time %ld cannot be shown as a local date", secondsSinceEpoch);
        return "";
    }
    return formatDateTime(local);
}

// Undoes getTimeStringBySeconds, except in an hour that occurs twice when clocks go back: the text
// does not say which one is meant, so the library chooses.
long Utility::getSecondsByTimeString(const std::string& text) {
    return secondsOf(genTimeSeperateParaByString(text));
}

std::tm make_tm(int year, int month, int day, int hour, int minute, int second) {
    std::tm broken{};
    // May 2024 is stored as year 124 and month 4. Ranges are not checked here; mktime does the
    // carrying later.
    broken.tm_year = year - 1900;
    broken.tm_mon = month - 1;
    broken.tm_mday = day;
    broken.tm_hour = hour;
    broken.tm_min = minute;
    broken.tm_sec = second;
    broken.tm_isdst = -1;
    return broken;
}

// --- sounds --------------------------------------------------------------------------------------

std::string Utility::addSuffixToSound(const std::string& name) {
    // A dot anywhere counts as an extension: "click" becomes "click.mp3", while "click.ogg" stays.
    return name.find('.') == std::string::npos ? name + ".mp3" : name;
}

void Utility::preLoadSFX(const std::string& name) {
    // Tested before the suffix is added, which would turn an empty name into ".mp3".
    if (!name.empty()) audio().preloadEffect(addSuffixToSound(name));
}

void Utility::unLoadSFX(const std::string& name) {
    if (!name.empty()) audio().unloadEffect(name);
}

// The number returned is the one stopSFX takes to end this playback.
int Utility::playSFX(const std::string& name, bool loop, float gain, float pitch) {
    return audio().playEffect(addSuffixToSound(name), loop, gain, pitch, 0.0f);
}

void Utility::stopSFX(int soundId) {
    audio().stopEffect(soundId);
}
void Utility::stopAllSFX() {
    audio().stopAllEffects();
}
void Utility::setSFXVolume(float volume) {
    audio().setEffectsVolume(volume);
}
float Utility::getSFXVolume() {
    return audio().getEffectsVolume();
}

void Utility::preLoadBMG(const std::string& name) {
    // As for effects, the empty name has to be caught before it gains a suffix.
    if (!name.empty()) audio().preloadMusic(addSuffixToSound(name));
}

void Utility::playBMG(const std::string& name, bool loop) {
    if (!name.empty()) audio().playMusic(name, loop);
}

bool Utility::isBMGPlaying() {
    return audio().isMusicPlaying();
}
void Utility::stopBMG() {
    audio().stopMusic();
}
void Utility::setBMGVolume(float volume) {
    audio().setMusicVolume(volume);
}
float Utility::getBMGVolume() {
    return audio().getMusicVolume();
}
