#pragma once

#include "services/ActivityBridge.h"

namespace services {

// What the desktop answers in place of a phone's activity. There are no ad networks here:
// banners and interstitials are only logged, and every reward video is a short sponsor break
// drawn over the running scene (see SponsorBreak). Availability is reported as a phone with
// all the game's networks filled would report it.
class DesktopActivity : public Activity {
public:
    DesktopActivity();

    // Interstitial networks a phone reports: AdMob everywhere, GDT as well in China.
    static std::string availableInterstitials();
    // Reward video networks: always all three.
    static std::string availableVideos();

private:
    static void showVideo(const std::string& network);
};

}  // namespace services
