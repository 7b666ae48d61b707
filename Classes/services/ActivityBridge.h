#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace services {

// Signatures of the activity's static methods, in the activity's own terms.
namespace signature {
inline constexpr const char* kTakesText = "(String)void";
inline constexpr const char* kNoArguments = "()void";
inline constexpr const char* kGivesText = "()String";
}  // namespace signature

// The platform's side of the bridge: the ad networks, the device id and the clock, offered as
// static methods that the game looks up by name and signature at every call.
class Activity {
public:
    using Method = std::function<std::string(const std::string& argument)>;

    virtual ~Activity() = default;

    void addMethod(const std::string& name, const std::string& signature, Method method);
    // Null when the activity has no method of that name and signature.
    const Method* findMethod(const std::string& name, const std::string& signature) const;

private:
    std::map<std::string, Method> methods_;  // by name + signature
};

// How the game and the activity talk. The game calls the activity's static methods by name;
// a platform without an activity, or without that method, makes the call do nothing and give
// the empty text. The activity calls back through the native methods below, always on the
// main thread.
class ActivityBridge {
public:
    // The desktop activity unless another one is set; a null activity means there is none.
    static void setActivity(std::shared_ptr<Activity> activity);
    static void useDefaultActivity();
    static Activity* getActivity();

    static std::string callStaticMethod(const std::string& name, const std::string& signature,
                                        const std::string& argument = "");

    // --- called by the activity ----------------------------------------------------------------
    // Ad network identifiers by kind ("app", "banner", "inter", anything else: the video unit).
    // Asking for AdMob's also reseeds the random numbers with the time.
    static std::string nativeGetAdsAdmob(const std::string& kind);
    static std::string nativeGetAdsGdt(const std::string& kind);
    static std::string nativeGetAdsUnity();
    static std::string nativeGetAdsVungle();
    // Posts "Notification_VideoChanged".
    static void nativeVideoAvailChange();
    // A reward video was watched to the end.
    static void nativeOnVideoFinish();
    // True pauses the background music, false resumes it.
    static void nativeSoundControl(bool mute);

    // What a finished reward video does instead of the reward (Utility::onVideoFinish);
    // tests count finished videos with it. An empty handler restores the reward.
    static void setVideoFinishHandler(std::function<void()> handler);
};

}  // namespace services
