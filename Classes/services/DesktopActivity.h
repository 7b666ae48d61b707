#pragma once

#include "services/ActivityBridge.h"

namespace services {

// What the desktop answers in place of a phone's activity. There are no ad networks here:
// no interstitial is ever ready, and a request for a banner or an interstitial gets one log
// line and nothing on screen. Every reward video is a short sponsor break drawn over the
// running scene (see SponsorBreak), reported ready under each video network's name so that
// the game's choice between them runs as on a phone.
class DesktopActivity : public Activity {
public:
    DesktopActivity();

    // None.
    static std::string availableInterstitials();
    // Reward video networks: always all three.
    static std::string availableVideos();

private:
    static void showVideo(const std::string& network);
};

}  // namespace services
