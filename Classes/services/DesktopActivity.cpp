/*
 * Plays the platform's part on a desktop by registering, on construction, the methods the game
 * looks up by name. Banners and interstitials leave no more than a log line, while a reward video
 * becomes a sponsor break whose end is reported back through ActivityBridge.
 */
#include "services/DesktopActivity.h"

#include "engine/base/Log.h"
#include "persistence/Utility.h"
#include "services/DeviceInfo.h"
#include "services/SponsorBreak.h"

namespace services {

namespace {
std::string nothing(const std::string&) {
    return "";
}
}  // namespace

DesktopActivity::DesktopActivity() {
    using namespace signature;
    // Name and signature must match the caller's exactly; a mismatch raises no error, the call
    // just gives empty text.
    addMethod("getDeviceId", kGivesText,
              [](const std::string&) { return DeviceInfo::getDeviceId(); });
    addMethod("getCurTime", kGivesText,
              [](const std::string&) { return DeviceInfo::getCurTime(); });
    addMethod("getAvailInters", kGivesText,
              [](const std::string&) { return availableInterstitials(); });
    addMethod("getAvailVideos", kGivesText, [](const std::string&) { return availableVideos(); });
    addMethod("showBanner", kTakesText, [](const std::string& network) {
        eng::log("ads: banner of %s (none on the desktop)", network.c_str());
        return std::string();
    });
    addMethod("hideBanner", kNoArguments, nothing);
    addMethod("showInter", kTakesText, [](const std::string& network) {
        eng::log("ads: no interstitial of %s on the desktop", network.c_str());
        return std::string();
    });
    addMethod("showVideo", kTakesText, [](const std::string& network) {
        showVideo(network);
        return std::string();
    });
    // Sponsor breaks are always ready; there is nothing to load.
    addMethod("checkVideo", kNoArguments, nothing);
}

std::string DesktopActivity::availableInterstitials() {
    // With no interstitial ready, Global::showIntersOrVideo turns to a video.
    return "";
}

std::string DesktopActivity::availableVideos() {
    // Separated by blanks, as ads::readyNetworks splits them, and spelled as in ads::videoConfig
    // so that the weights apply.
    return "unity vungle admob";
}

void DesktopActivity::showVideo(const std::string& network) {
    if (SponsorBreak::findOnScreen()) {
        eng::log("ads: a sponsor break is already on screen");
        return;
    }
    // Like a phone's video player: the game's music holds while it plays.
    auto finished = [](bool watched) {
        // Resumes the music however the break ended; the reward depends on `watched`.
        ActivityBridge::nativeSoundControl(false);
        if (watched) ActivityBridge::nativeOnVideoFinish();
    };
    if (SponsorBreak::show(network, finished)) {
        // Paused only once a break is showing, as its end is what resumes the music. `finished`
        // must therefore not run before show returns.
        ActivityBridge::nativeSoundControl(true);
        eng::log("ads: sponsor break for %s", network.c_str());
    } else {
        eng::log("ads: no scene to show a sponsor break on");
    }
}

}  // namespace services
