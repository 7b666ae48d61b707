/*
 * Carries calls both ways between the game and the platform's activity. Outgoing calls find a
 * method by name and signature, run it and hand back its text; incoming ones become ad
 * identifiers, notifications, music control or the video reward. All of it shares one state
 * object: the current activity, whether one was chosen, and the handler that replaces the reward.
 * That state has no lock, so calls from several threads would race.
 */
#include "services/ActivityBridge.h"

#include <cstdlib>
#include <ctime>

#include "core/BuildSettings.h"
#include "core/NotificationNames.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/notify/NotificationCenter.h"
#include "persistence/Utility.h"
#include "services/DesktopActivity.h"

namespace services {

namespace {

struct BridgeState {
    std::shared_ptr<Activity> activity;
    // Kept apart from the pointer because null is a valid choice: after setActivity(nullptr),
    // getActivity gives null instead of making the desktop activity.
    bool chosen = false;  // false: the desktop activity, made on first use
    std::function<void()> videoFinishHandler;
};

BridgeState& state() {
    static BridgeState bridge;
    return bridge;
}

bool contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

void announceVideoChange() {
    eng::NotificationCenter::getInstance().post(notification::kVideoChanged);
}

}  // namespace

void Activity::addMethod(const std::string& name, const std::string& signature, Method method) {
    // The key is both texts joined, such as "showInter(String)void". Adding the same pair again
    // replaces the earlier method.
    methods_[name + signature] = std::move(method);
}

const Activity::Method* Activity::findMethod(const std::string& name,
                                             const std::string& signature) const {
    auto found = methods_.find(name + signature);
    // Points into the map, so it is good only as long as this activity lives and the entry is not
    // replaced.
    return found == methods_.end() ? nullptr : &found->second;
}

void ActivityBridge::setActivity(std::shared_ptr<Activity> activity) {
    state().activity = std::move(activity);
    state().chosen = true;
}

void ActivityBridge::useDefaultActivity() {
    state().activity.reset();
    state().chosen = false;
}

Activity* ActivityBridge::getActivity() {
    BridgeState& bridge = state();
    if (!bridge.chosen) {
        bridge.activity = std::make_shared<DesktopActivity>();
        bridge.chosen = true;
    }
    return bridge.activity.get();
}

std::string ActivityBridge::callStaticMethod(const std::string& name, const std::string& signature,
                                             const std::string& argument) {
    Activity* activity = getActivity();
    const Activity::Method* method = activity ? activity->findMethod(name, signature) : nullptr;
    // A missing activity and an unknown method look the same to the caller as a method that
    // answers with empty text.
    if (!method) return "";
    // A copy: the method may replace the activity (and so itself) while it runs.
    const Activity::Method call = *method;
    return call(argument);
}

// --- called by the activity ---------------------------------------------------------------------

std::string ActivityBridge::nativeGetAdsAdmob(const std::string& kind) {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    if (contains(kind, "app")) return build::kAdmobAppId;
    if (contains(kind, "ban")) return build::kAdmobBannerId;
    if (contains(kind, "inter")) return build::kAdmobInterstitialId;
    return build::kAdmobVideoId;
}

std::string ActivityBridge::nativeGetAdsGdt(const std::string& kind) {
    // Unlike the AdMob lookup, whatever matches neither test gets the interstitial id, a video
    // kind included.
    if (contains(kind, "app")) return build::kGdtAppId;
    if (contains(kind, "ban")) return build::kGdtBannerId;
    return build::kGdtInterstitialId;
}

std::string ActivityBridge::nativeGetAdsUnity() {
    return build::kUnityGameId;
}

std::string ActivityBridge::nativeGetAdsVungle() {
    return build::kVungleAppId;
}

void ActivityBridge::nativeVideoAvailChange() {
    announceVideoChange();
}

void ActivityBridge::nativeOnVideoFinish() {
    // Copied so that a handler which calls setVideoFinishHandler does not destroy itself while it
    // is still running.
    const std::function<void()> handler = state().videoFinishHandler;
    if (handler) {
        handler();
    } else {
        Utility::onVideoFinish();
    }
}

void ActivityBridge::nativeSoundControl(bool mute) {
    eng::AudioEngine& audio = eng::AudioEngine::getInstance();
    if (mute) {
        audio.pauseMusic();
    } else {
        audio.resumeMusic();
    }
}

void ActivityBridge::setVideoFinishHandler(std::function<void()> handler) {
    state().videoFinishHandler = std::move(handler);
}

}  // namespace services
