/*
 * Picks the ad network for banners, interstitials and reward videos, and pays out and counts
 * finished videos. The weight texts are parsed into lists held by Global whenever a list is found
 * empty. A banner request orders the whole list around one drawn name, while the other two kinds
 * first narrow the list to the networks reported ready and draw among those. A finished video
 * arrives at Utility::onVideoFinish, which leads to the credits and raises the stored count;
 * hasVideo reads that count and restarts it when the date changes.
 */
#include "services/AdMediation.h"

#include <algorithm>
#include <cstdlib>

#include "core/Global.h"
#include "core/NotificationNames.h"
#include "engine/notify/NotificationCenter.h"
#include "engine/store/Settings.h"
#include "persistence/Utility.h"
#include "persistence/ValueSystem.h"

namespace ads {

namespace {
constexpr const char* kPieceSeparator = "<a>";
constexpr const char* kColon = ":";
constexpr const char* kWideColon = "\xEF\xBC\x9A";  // "："
constexpr const char* kFallbackNetwork = kFallbackNetworkName;
}  // namespace

std::string bannerConfig() {
    // The banner draw has a fixed upper end of 100, so these weights must add up to 100 to keep
    // their shares. The other two kinds draw up to the sum of their ready candidates instead.
    return Utility::isChinese() ? " admob : 50 <a> gdt : 50" : "admob : 100";
}

std::string intersConfig() {
    return Utility::isChinese() ? "admob : 40 <a> gdt : 60" : "admob : 100";
}

std::string videoConfig() {
    return "unity : 50 <a> vungle : 25 <a> admob : 25";
}

std::vector<tAdsPara> parseConfig(const std::string& text) {
    std::vector<tAdsPara> list;
    for (std::string piece : Utility::splitString(text, kPieceSeparator)) {
        // The name is everything before the separator, so a blank left in front of the colon would
        // become part of it and the name would match no ready network.
        Utility::trim(piece, " ");
        std::string separator = kColon;
        size_t at = piece.find(separator);
        if (at == std::string::npos) {
            separator = kWideColon;
            at = piece.find(separator);
        }
        if (at == std::string::npos) continue;
        // Steps over the separator by its length in bytes, 1 for the plain colon and 3 for the
        // full-width one. atoi skips leading blanks and gives 0 when no number follows.
        list.push_back({piece.substr(0, at), std::atoi(piece.c_str() + at + separator.size())});
    }
    return list;
}

int totalWeight(const std::vector<tAdsPara>& list) {
    long long total = 0;
    for (const tAdsPara& entry : list)
        total += entry.weight;
    // Summed in a wider type and then clamped, so large weights cannot overflow and a negative sum
    // becomes 0, which keeps the result usable as the upper end of a draw.
    return static_cast<int>(std::clamp<long long>(total, 0, 1 << 30));
}

// With admob 50 and gdt 50, a draw of 49 gives admob (50 > 49) and 50 gives gdt (100 > 50). At 100
// no running sum is greater, so the fallback name is chosen.
std::vector<std::string> bannerOrder(const std::vector<tAdsPara>& list, int drawn) {
    std::string chosen = kFallbackNetwork;
    long long running = 0;
    for (const tAdsPara& entry : list) {
        running += entry.weight;
        if (running > drawn) {
            chosen = entry.name;
            break;
        }
    }
    std::vector<std::string> names;
    for (const tAdsPara& entry : list)
        names.push_back(entry.name);
    for (size_t i = 1; i < names.size(); ++i)
        if (names[i] == chosen) {
            // A swap, not a shift: with a, b, c and c chosen the result is c, b, a. A chosen name
            // that is not in the list leaves the order as it was.
            std::swap(names[0], names[i]);
            break;
        }
    return names;
}

std::vector<tAdsPara> readyCandidates(const std::vector<tAdsPara>& list,
                                      const std::vector<std::string>& ready) {
    std::vector<tAdsPara> candidates;
    for (const tAdsPara& entry : list)
        if (std::find(ready.begin(), ready.end(), entry.name) != ready.end())
            candidates.push_back(entry);
    return candidates;
}

// With unity 50, vungle 25 and admob 25, draws 0 to 50 give unity, 51 to 75 vungle and 76 to 100
// admob. A draw equal to the running sum stays with the current entry, whereas bannerOrder would
// move on.
std::string chooseByWeight(const std::vector<tAdsPara>& candidates, int drawn) {
    if (candidates.empty()) return "";
    size_t reached = 0;
    long long running = candidates[0].weight;
    while (running < drawn && reached + 1 < candidates.size()) {
        ++reached;
        running += candidates[reached].weight;
    }
    return candidates[reached].name;
}

std::vector<std::string> readyNetworks(const std::string& answer) {
    std::vector<std::string> names;
    // An empty piece kept here would count as a ready network, and hasVideo would then say yes
    // when nothing is available.
    for (const std::string& piece : Utility::splitString(answer, " "))
        if (!piece.empty()) names.push_back(piece);
    return names;
}

int videoReward() {
    return eng::Settings::getInstance().getInt(kVideoReward, kDefaultVideoReward);
}

}  // namespace ads

namespace {

// A configured network that is ready, drawn by weight; the first ready one when none of
// the configured networks is. Empty when nothing is ready.
std::string chooseReady(std::vector<tAdsPara>& list, void (*parse)(),
                        const std::vector<std::string>& ready) {
    if (ready.empty()) return "";
    // parse writes to Global's own list, and `list` must refer to that same one; a parser for
    // another kind would leave it empty here.
    if (list.empty()) parse();
    const std::vector<tAdsPara> candidates = ads::readyCandidates(list, ready);
    // A network that is ready but has no configured weight is still used, the first one named in
    // the answer.
    if (candidates.empty()) return ready.front();
    // The total covers the candidates only: with just vungle 25 and admob 25 ready the draw is 0
    // to 50, and up to 25 means vungle.
    return ads::chooseByWeight(candidates, Utility::randomInt(0, ads::totalWeight(candidates)));
}

}  // namespace

// --- Utility -----------------------------------------------------------------------------------

void Utility::parseAds_banner() {
    Global::GetInstance()->bannerAds = ads::parseConfig(ads::bannerConfig());
}

void Utility::parseAds_inters() {
    Global::GetInstance()->intersAds = ads::parseConfig(ads::intersConfig());
}

void Utility::parseAds_videos() {
    Global::GetInstance()->videoAds = ads::parseConfig(ads::videoConfig());
}

std::vector<std::string> Utility::genPlatforms_banner() {
    Global* global = Global::GetInstance();
    if (global->bannerAds.empty()) parseAds_banner();
    return ads::bannerOrder(global->bannerAds, randomInt(0, ads::kBannerDrawHigh));
}

void Utility::onVideoFinish() {
    Global* global = Global::GetInstance();
    global->showInters();
    global->onVideoFin();
    eng::Settings& settings = eng::Settings::getInstance();
    settings.setInt(ads::kVideoShowedCount, settings.getInt(ads::kVideoShowedCount, 0) + 1);
    settings.flush();
    // onVideoFin has already posted this once, before the count was raised; this later post lets a
    // listener that asks hasVideo see the new count.
    eng::NotificationCenter::getInstance().post(notification::kVideoChanged);
}

// --- Global ------------------------------------------------------------------------------------

void Global::showInters() {
    const std::vector<std::string> ready = ads::readyNetworks(Utility::getAvailInters());
    const std::string network = chooseReady(intersAds, &Utility::parseAds_inters, ready);
    // An interstitial is requested even when none is ready, whereas showVideo does nothing in that
    // case.
    Utility::showInters(network.empty() ? ads::kFallbackNetworkName : network);
}

void Global::showVideo() {
    const std::vector<std::string> ready = ads::readyNetworks(Utility::getAvailVideos());
    const std::string network = chooseReady(videoAds, &Utility::parseAds_videos, ready);
    if (!network.empty()) Utility::showVideo(network);
}

void Global::showIntersOrVideo() {
    if (ads::readyNetworks(Utility::getAvailInters()).empty()) {
        showVideo();
    } else {
        showInters();
    }
}

bool Global::hasVideo() {
    eng::Settings& settings = eng::Settings::getInstance();
    int count = settings.getInt(ads::kVideoShowedCount, 0);
    const std::string now = Utility::getCurTime();
    const tTimeSeperatePara today = Utility::genTimeSeperateParaByString(now);
    const tTimeSeperatePara counted =
        Utility::genTimeSeperateParaByString(settings.getString(ads::kVideoDate, ""));
    // A query that also writes: when the stored day differs from today, the count returns to 0 and
    // the current time becomes its date. The time of day is not compared.
    if (today.year != counted.year || today.month != counted.month || today.day != counted.day) {
        settings.setInt(ads::kVideoShowedCount, 0);
        settings.setString(ads::kVideoDate, now);
        count = 0;
    }
    if (count > settings.getInt(ads::kVideoCount, ads::kDefaultVideoCount)) return false;
    return !ads::readyNetworks(Utility::getAvailVideos()).empty();
}

void Global::onVideoFin() {
    // Read once, so the amount credited and the amount shown in the dialog are the same.
    const int reward = ads::videoReward();
    addValueToSecureData(ValueSystem::kCredits, reward);
    showInGameLayer(ads::kMessageKindForResults, 0, dialogSide, getString("Title_Coins"),
                    getStringWithNumber("Content_Coins", reward));
    eng::NotificationCenter::getInstance().post(notification::kVideoChanged);
}

std::string Global::getStringWithNumber(const std::string& key, int number) const {
    return fillNumber(getString(key), number);
}

std::string Global::fillNumber(const std::string& text, int number) {
    std::string filled = text;
    // Plain replacement instead of formatting, so other percent signs in a translated text do no
    // harm. Only the first "%d" is filled, and a text without one comes back unchanged.
    const size_t at = filled.find("%d");
    if (at != std::string::npos) filled.replace(at, 2, std::to_string(number));
    return filled;
}
