#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace eng {

// Runs per-frame steps and timed callbacks, all on the main thread.
//
// Timing rule shared with the action manager: whatever is scheduled while a frame is being
// processed starts counting on the next frame, so a callback scheduled at time t with delay d
// fires on the first frame whose time reaches t + d.
//
// Targets are plain addresses (usually a node); the scheduler does not own them. A target
// must unschedule itself before it dies (nodes do this in their clean-up and destructor).
class Scheduler {
public:
    using Callback = std::function<void(float dt)>;
    static constexpr unsigned kRepeatForever = std::numeric_limits<unsigned>::max();
    // Priority of the engine's own steps (actions); they run before everything else.
    static constexpr int kSystemPriority = std::numeric_limits<int>::min();

    Scheduler() = default;
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Advances time by dt: per-frame steps in priority order (lower first, equal priorities
    // in the order they were scheduled), then timed callbacks in the order they were
    // scheduled, then work handed over from other threads.
    void update(float dt);

    uint64_t frameIndex() const { return frame_; }
    double elapsedTime() const { return time_; }

    // Per-frame step of a target; one per target (scheduling again changes the callback).
    void scheduleUpdate(const void* target, int priority, Callback step);
    void unscheduleUpdate(const void* target);
    bool hasUpdate(const void* target) const;

    // Calls `callback` every `interval` seconds (0 = every frame). The first call comes
    // `delay` seconds after scheduling when delay > 0, otherwise one interval after; then
    // `repeat` more calls follow (kRepeatForever: until unscheduled). Scheduling an existing
    // key of the same target replaces it.
    void schedule(const std::string& key, const void* target, float interval, unsigned repeat,
                  float delay, Callback callback);
    void schedule(const std::string& key, const void* target, float interval, Callback callback) {
        schedule(key, target, interval, kRepeatForever, 0, std::move(callback));
    }
    void scheduleOnce(const std::string& key, const void* target, float delay, Callback callback) {
        schedule(key, target, 0, 0, delay, std::move(callback));
    }
    void unschedule(const std::string& key, const void* target);
    bool isScheduled(const std::string& key, const void* target) const;

    // Removes the per-frame step and every timed callback of the target.
    void unscheduleAllFor(const void* target);
    void unscheduleAll();

    // A paused target keeps its callbacks but none of them runs until it is resumed.
    // Pausing a target that has nothing scheduled yet also holds back what it schedules later.
    void pauseTarget(const void* target);
    void resumeTarget(const void* target);
    bool isTargetPaused(const void* target) const;

    // Thread-safe: `work` runs on the main thread at the end of the next update (also while
    // the director is paused, see Director::step).
    void runOnMainThread(std::function<void()> work);
    void runPendingMainThreadWork();

private:
    static constexpr size_t kNone = std::numeric_limits<size_t>::max();

    struct UpdateEntry {
        const void* target;
        int priority;
        uint64_t order;
        Callback step;
        bool paused = false;
        bool removed = false;
        bool fresh = false;
    };
    struct Timer {
        std::string key;
        const void* target;
        double interval;
        double delay;
        unsigned repeatsLeft;  // calls after the next one
        bool forever;
        bool inDelay;
        double elapsed = 0;
        Callback callback;
        bool paused = false;
        bool removed = false;
        bool fresh = false;
    };
    // Where a target's live entries sit in the lists, so that per-target calls (a node's
    // clean-up, its destructor) cost that target's entries and not the whole list.
    struct TargetEntries {
        size_t update = kNone;
        std::vector<size_t> timers;
        bool empty() const { return update == kNone && timers.empty(); }
    };

    void sortSteps();
    void runDueCalls(size_t timerIndex);
    void retireUpdate(size_t index);
    void retireTimer(size_t index);
    void forgetTimer(const void* target, size_t index);
    size_t findTimer(const std::string& key, const void* target) const;
    void setEntriesPaused(const void* target, bool paused);
    void compactIfWorthIt();
    void compact();
    void rebuildIndex();
    void releaseRetiredCallbacks();

    std::vector<UpdateEntry> updates_;
    std::vector<Timer> timers_;
    std::unordered_map<const void*, TargetEntries> byTarget_;
    std::unordered_set<const void*> paused_;
    // Callbacks of removed entries, let go of only once our lists are consistent: they often
    // hold the last reference to a node whose destructor calls back into us.
    std::vector<Callback> retired_;
    size_t removedCount_ = 0;
    uint64_t frame_ = 0;
    uint64_t order_ = 0;
    double time_ = 0;
    bool updating_ = false;
    bool hasFresh_ = false;
    bool needsSort_ = false;

    std::mutex mainThreadMutex_;
    std::vector<std::function<void()>> mainThreadWork_;
};

}  // namespace eng
