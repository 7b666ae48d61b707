#pragma once

#include <cstddef>
#include <ctime>
#include <string>
#include <vector>

#include "engine/base/Math.h"
#include "persistence/tTimeSeperatePara.h"

// Static helpers used all over the game: files, language, random numbers, text editing, the
// tall-screen scale, MD5 names, date-time conversions, sounds and the device answers.
// Main thread only. Date-time texts are always "YYYY-MM-DD hh:mm:ss" in local time.
class Utility {
public:
    // --- files and platform ----------------------------------------------------------------------
    static bool isFileExist(const std::string& path);
    // Copies a file found along the search path to a plain destination path. The destination is
    // replaced as a whole; an unreadable or empty source changes nothing.
    static void copyFileFromPathToPath(const std::string& source, const std::string& destination);
    static int getAppVersion();
    static bool isChinese();
    // "zh..." means Chinese, anything else English; an empty code goes back to the environment
    // (LC_ALL, LC_MESSAGES, LANG).
    static void setDeviceLanguage(const std::string& code);
    // base + "_cn" or "_en" + "." + extension.
    static std::string genLanSpec(const std::string& base, const std::string& extension);
    static void gotoURL(const std::string& url);
    static void openAppStore(int appId);
    // Both asked of the platform's activity; the empty text when there is none.
    static std::string getDeviceId();
    static std::string getCurTime();

    // --- the platform's activity: ads and leaderboards ------------------------------------------
    // Shows (true) or hides (false) the banner.
    static void showBanner(bool show);
    static void showInters(const std::string& network);
    // A reward video; one watched to the end comes back through the activity's callback.
    static void showVideo(const std::string& network);
    // Asks the activity to load or refresh its reward videos.
    static void checkVideo();
    // Networks with an interstitial / a reward video ready, separated by single blanks.
    static std::string getAvailInters();
    static std::string getAvailVideos();
    // Ad mediation (services/AdMediation.cpp): each list of Global's emptied and filled from
    // its built-in configuration; the banner networks with the one chosen by weight first; and
    // the entry point of a reward video watched to the end.
    static void parseAds_banner();
    static void parseAds_inters();
    static void parseAds_videos();
    static std::vector<std::string> genPlatforms_banner();
    static void onVideoFinish();
    // Leaderboards are not part of this game: these do nothing.
    static void showLeaderboard(const std::string& leaderboardId);
    static void submitScore(int score, const std::string& leaderboardId);

    // --- numbers and texts -----------------------------------------------------------------------
    // Strictly inside: a point on an edge is outside.
    static bool isRectContainsPoint(const eng::Rect& rect, const eng::Vec2& point);
    // low..high, both included, from rand(). high < low gives low.
    static int randomInt(int low, int high);
    // Distinct values of 0..n-1 in the order drawn: at least one, at most n; none when n < 1.
    static std::vector<int> chaosVector(int n, int count);
    // While the whole pattern occurs, deletes the one character where it first starts; a
    // one-character pattern thus goes everywhere, not only at the ends. Empty: nothing happens.
    static void trim(std::string& text, const char* pattern);
    // Replaces every `from` by `to`, never searching inserted text again; returns the count.
    static int replaceStr(std::string& text, const std::string& from, const std::string& to);
    static bool isStringDigit(const std::string& text);
    // Empty pieces are kept; an empty separator gives the text as its only piece.
    static std::vector<std::string> splitString(const std::string& text, const char* separator);

    // Below 1 only on screens taller than 1.8 times their width; computed once.
    static float getPhoneXScale();
    // The next getPhoneXScale computes again (tests, a changed window).
    static void forgetPhoneXScale();

    // --- digests ---------------------------------------------------------------------------------
    // 32 lowercase hex digits.
    static std::string calcMD5(const void* bytes, size_t length);
    static std::string getURLMD5CachedPath(const std::string& url);

    // --- date and time ---------------------------------------------------------------------------
    static tTimeSeperatePara genTimeSeperateParaByString(const std::string& text);
    // Seconds from `first` to `second` (positive when `second` is later).
    static long getIntervalBetween(const tTimeSeperatePara& first, const tTimeSeperatePara& second);
    static std::string getTimeStringBySeconds(long secondsSinceEpoch);
    static long getSecondsByTimeString(const std::string& text);

    // --- sounds ----------------------------------------------------------------------------------
    // name + ".mp3" when the name has no ".".
    static std::string addSuffixToSound(const std::string& name);
    static void preLoadSFX(const std::string& name);
    static void unLoadSFX(const std::string& name);
    static int playSFX(const std::string& name, bool loop = false, float gain = 0.8f,
                       float pitch = 1.0f);
    static void stopSFX(int soundId);
    static void stopAllSFX();
    static void setSFXVolume(float volume);
    static float getSFXVolume();
    static void preLoadBMG(const std::string& name);
    static void playBMG(const std::string& name, bool loop);
    static bool isBMGPlaying();
    static void stopBMG();
    static void setBMGVolume(float volume);
    static float getBMGVolume();
};

// The C library's broken-down time for a local date and time. The daylight-saving flag is left
// to the library (-1) so that a summer date means summer time; every other member is zero.
std::tm make_tm(int year, int month, int day, int hour, int minute, int second);
