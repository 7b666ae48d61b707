#pragma once

// Times the request to rate the game. Every entry into the main menu is an event; a prompt
// comes after 17 of them, then after 18, 20, 23, 27 more (the gap grows by 1, 2, 3, ...), but
// never for a version that was rated, nor within seven days of a refusal. The prompt itself is
// a hook: the desktop has no store to rate in, so it only logs.
class TevroRate {
public:
    static constexpr const char* kRatedVersion = "UD_RatedVersion";
    static constexpr const char* kDeclineDate = "UD_RateDeclineDate";
    static constexpr const char* kInterval = "UD_Rate_Interval";
    static constexpr int kDefaultInterval = 15;
    static constexpr const char* kPromptTotal = "UD_RatePromptTolCount";
    static constexpr long kQuietSeconds = 604799;  // after a refusal: seven days
    static constexpr int kUrgentAfter = 200;       // prompts over all runs
    static constexpr int kFirstThreshold = 2;

    static TevroRate* getInstance();
    // Tests and the program's exit: the next getInstance starts a new run's counts.
    static void destroyInstance();

    // One entry into the main menu.
    void addEvent();
    // Where a prompt would be shown; urgent after more than 200 prompts over all runs.
    void promptForRating(bool urgent);

    int eventCount = 0;  // since the last prompt
    int threshold = kFirstThreshold;
    int promptsThisRun = 0;

private:
    TevroRate() = default;
};
