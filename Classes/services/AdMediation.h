#pragma once

#include <string>
#include <vector>

#include "services/tAdsPara.h"

// Which ad network is asked each time. The configured networks carry weights; a banner goes
// to one drawn by weight among all of them, an interstitial or a reward video to one drawn by
// weight among those the activity reports ready. The choices take the drawn number so that
// tests can walk every outcome; Global and Utility draw it with Utility::randomInt.
namespace ads {

// The built-in configuration texts: pieces "name : weight" joined by "<a>".
std::string bannerConfig();
std::string intersConfig();
std::string videoConfig();

// Blanks anywhere are ignored; ":" or the full-width "：" separates name and weight; a piece
// with neither is skipped. The order of the text is kept.
std::vector<tAdsPara> parseConfig(const std::string& text);

int totalWeight(const std::vector<tAdsPara>& list);

// Every name in list order, with the one whose running weight first exceeds `drawn` (0..100)
// moved to the front; "admob" is chosen when none does.
std::vector<std::string> bannerOrder(const std::vector<tAdsPara>& list, int drawn);

// The configured networks that are ready, in list order.
std::vector<tAdsPara> readyCandidates(const std::vector<tAdsPara>& list,
                                      const std::vector<std::string>& ready);
// The candidate reached by walking the running weights up to `drawn` (0..total); the first
// candidate for 0, the last one for anything past the total. Empty for no candidates.
std::string chooseByWeight(const std::vector<tAdsPara>& candidates, int drawn);

// Networks named in an availability answer ("admob gdt"): the non-empty pieces.
std::vector<std::string> readyNetworks(const std::string& answer);

// Settings keys and their defaults.
inline constexpr const char* kIntersCountMainMenu = "UD_IntersCount_MainMenu";
inline constexpr const char* kIntersCountInGame = "UD_IntersCount_InGame";
inline constexpr int kDefaultIntersCount = 2;
inline constexpr const char* kVideoCount = "UD_Video_Count";
inline constexpr int kDefaultVideoCount = 100;
inline constexpr const char* kVideoReward = "UD_Video_Reward";
inline constexpr int kDefaultVideoReward = 800;
inline constexpr const char* kVideoShowedCount = "ud_video_showedcount";
inline constexpr const char* kVideoDate = "ud_video_date";

// Asked for when no network reports an interstitial ready.
inline constexpr const char* kFallbackNetworkName = "admob";
// The banner draw is 0..100.
inline constexpr int kBannerDrawHigh = 100;
// The dialog kind that shows a reward's result.
inline constexpr int kMessageKindForResults = 10;

// The credits a finished reward video gives.
int videoReward();

}  // namespace ads
