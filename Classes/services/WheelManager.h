#pragma once

#include "engine/base/Ref.h"

namespace eng {
class Label;
class Node;
}  // namespace eng

// The lucky wheel's timing and its entry in the free-credits window. Prizes come a few
// seconds apart ("UD_Wheel_Count" of them in a period, then the prize that ends it), and then
// not for "UD_Wheel_Interval" seconds. The clock is the time server's (Global::netReq_time)
// moved on by frame time, never the device's, so a player who sets the device clock forward
// wins nothing by it; with no network time yet nothing can be won at all. The prize counter
// and the time of the last prize live in the progress store and survive restarts.
//
// The entry node holds the button (a menu, tag 101) and the countdown (a label, tag 102).
class WheelManager : public eng::Ref {
public:
    static constexpr int kMenuTag = 101;   // also its z-order
    static constexpr int kLabelTag = 102;  // also its z-order
    static constexpr const char* kCountKey = "UD_Wheel_Count";
    static constexpr int kDefaultCount = 3;
    static constexpr const char* kIntervalKey = "UD_Wheel_Interval";
    static constexpr int kDefaultInterval = 10800;
    static constexpr int kShortWait = 4;
    static constexpr int kWheelKind = 9;
    static constexpr int kMessageKind = 10;

    // Made on first use (the free-credits window), which also asks for the network time.
    static WheelManager* getInstance();
    static bool exists();
    // Tests and the program's exit; before the director goes.
    static void destroyInstance();

    // The entry, taken from wherever it was, with the button for the state it is in now.
    eng::Node* getWheelNode();
    // "Notification_NetworkTime".
    void onRevTime(eng::Ref* object);
    // A prize was won: count it, store its time, ask for the time again.
    void didRollOver();
    // The entry's buttons: the wheel window when ready, else why not.
    void wheelCB();
    void notPrepareCB();

    // Seconds to wait after the last prize.
    int getWait() const;
    // A prize can be won now.
    bool isReady() const;
    eng::Label* getCountdownLabel() const { return label_; }

    bool hasNetworkTime = false;
    long networkTime = 0;  // seconds of the last network time
    float sinceSync = 0;   // since it arrived
    float sinceSpin = 0;   // since the last prize
    int shortWait = kShortWait;
    int shownSeconds = -1;

private:
    WheelManager();
    ~WheelManager() override;

    void update(float dt);
    // A new menu 101 with the button of the state: ready or not.
    void replaceButton(bool ready);

    eng::RefPtr<eng::Node> wheelNode;
    eng::Label* label_ = nullptr;  // child of wheelNode
};
