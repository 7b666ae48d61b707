/*
 * Drives per-frame steps and timers from two flat lists, with byTarget_ mapping each target to the
 * slots of its live entries. Slots must not move while update() walks the lists, so removal during
 * a frame only marks an entry, additions go to the end as fresh, and sorting and compaction happen
 * outside the walk. Whatever moves slots must also renew byTarget_. Callbacks taken out of entries
 * pass through retired_, because destroying one can re-enter the scheduler. Work from other
 * threads waits in its own mutex-guarded list until the frame is done.
 */
#include "engine/time/Scheduler.h"

#include <algorithm>
#include <utility>

namespace eng {

namespace {
// Frame times are sums of float steps; forgive the rounding so that 60 steps of 1/60 s
// count as one second.
constexpr double kTimeEpsilon = 1e-5;
// A stalled frame must not spin a short interval thousands of times.
constexpr int kMaxCallsPerFrame = 64;
}  // namespace

// Releases the callbacks while all members are still alive, since destroying one may call back
// into this object.
Scheduler::~Scheduler() {
    unscheduleAll();
}

// --- the frame ----------------------------------------------------------------------------------

void Scheduler::update(float dt) {
    ++frame_;
    time_ += dt;
    updating_ = true;
    if (needsSort_) sortSteps();

    // Index loops: callbacks may schedule (append) or unschedule (mark) while we walk.
    for (size_t i = 0; i < updates_.size(); ++i) {
        const UpdateEntry& u = updates_[i];
        if (u.removed || u.fresh || u.paused) continue;
        Callback step = u.step;  // the entry may be replaced during the call
        step(dt);
    }
    for (size_t i = 0; i < timers_.size(); ++i) {
        Timer& t = timers_[i];
        // The skip comes before time is added, so a paused timer gains no elapsed time and resumes
        // where it stopped.
        if (t.removed || t.fresh || t.paused) continue;
        t.elapsed += dt;
        runDueCalls(i);
    }

    // Must be cleared before the steps below: compaction refuses to run while it is set, and work
    // run at the end of the frame would otherwise schedule entries as fresh after the flags were
    // cleared.
    updating_ = false;
    if (hasFresh_) {
        for (UpdateEntry& u : updates_)
            u.fresh = false;
        for (Timer& t : timers_)
            t.fresh = false;
        hasFresh_ = false;
    }
    compactIfWorthIt();
    releaseRetiredCallbacks();
    runPendingMainThreadWork();
}

void Scheduler::sortSteps() {
    std::stable_sort(updates_.begin(), updates_.end(),
                     [](const UpdateEntry& a, const UpdateEntry& b) {
                         // Compares instead of subtracting, because a difference with
                         // kSystemPriority, the lowest int, could overflow.
                         if (a.priority != b.priority) return a.priority < b.priority;
                         return a.order < b.order;
                     });
    // Sorting moved the slots, so the index is renewed. Removed entries are skipped because their
    // target may already have a newer live entry, whose slot they would overwrite.
    for (size_t i = 0; i < updates_.size(); ++i)
        if (!updates_[i].removed) byTarget_[updates_[i].target].update = i;
    needsSort_ = false;
}

// Calls timer i as often as its elapsed time covers. Refetches the timer after every call:
// the callback may append timers (moving the list), pause its target or unschedule it.
void Scheduler::runDueCalls(size_t i) {
    // The cap bounds the catch-up: with an interval of 0.01 s and a stall of 1 s, 100 calls are
    // due, 64 run and the rest are dropped below.
    for (int calls = 0; calls < kMaxCallsPerFrame; ++calls) {
        Timer& t = timers_[i];
        if (t.removed || t.paused) return;
        double due = t.inDelay ? t.delay : t.interval;
        bool everyFrame = !t.inDelay && t.interval <= 0;
        if (!everyFrame && t.elapsed + kTimeEpsilon < due) return;
        float callDt = everyFrame ? static_cast<float>(t.elapsed) : static_cast<float>(due);
        // The surplus is carried over, so calls do not drift. With interval 0.5 and elapsed 1.2,
        // two calls run, each given 0.5, and 0.2 remains. A call let through by the epsilon leaves
        // a tiny negative rest that the next frame makes up.
        t.elapsed = everyFrame ? 0 : t.elapsed - due;
        t.inDelay = false;
        // repeatsLeft counts the calls after this one: a repeat of 2 goes 2, 1, 0 and gives three
        // calls in total.
        bool last = !t.forever && t.repeatsLeft == 0;
        if (!t.forever && t.repeatsLeft > 0) --t.repeatsLeft;
        // An every-frame callback runs once per frame, also on the frame its delay ends.
        bool oncePerFrame = t.interval <= 0;
        Callback callback = t.callback;
        // The last call retires its timer first, so inside the callback the key is already free
        // and can be scheduled again. The local copy of the callback keeps it alive during the
        // call.
        if (last) {
            const void* target = t.target;
            retireTimer(i);
            forgetTimer(target, i);
        }
        callback(callDt);
        if (last || oncePerFrame) return;
    }
    // A stalled frame must not leave a backlog that keeps the callback spinning afterwards.
    timers_[i].elapsed = 0;
}

// --- per-frame steps ----------------------------------------------------------------------------

void Scheduler::scheduleUpdate(const void* target, int priority, Callback step) {
    TargetEntries& record = byTarget_[target];
    if (record.update != kNone) {
        UpdateEntry& u = updates_[record.update];
        // The replaced step is parked instead of destroyed here, since its destructor could change
        // the lists while u and record are still in use.
        retired_.push_back(std::exchange(u.step, std::move(step)));
        if (u.priority != priority) {
            u.priority = priority;
            needsSort_ = true;
        }
    } else {
        record.update = updates_.size();
        updates_.push_back({target, priority, order_++, std::move(step), isTargetPaused(target),
                            false, updating_});
        hasFresh_ = hasFresh_ || updating_;
        needsSort_ = true;
    }
    releaseRetiredCallbacks();
}

void Scheduler::unscheduleUpdate(const void* target) {
    auto it = byTarget_.find(target);
    if (it == byTarget_.end() || it->second.update == kNone) return;
    retireUpdate(it->second.update);
    it->second.update = kNone;
    if (it->second.empty()) byTarget_.erase(it);
    releaseRetiredCallbacks();
}

bool Scheduler::hasUpdate(const void* target) const {
    auto it = byTarget_.find(target);
    return it != byTarget_.end() && it->second.update != kNone;
}

// --- timed callbacks ----------------------------------------------------------------------------

size_t Scheduler::findTimer(const std::string& key, const void* target) const {
    auto it = byTarget_.find(target);
    if (it == byTarget_.end()) return kNone;
    for (size_t index : it->second.timers)
        if (timers_[index].key == key) return index;
    return kNone;
}

// A replaced timer is not reused: the new one goes to the end of the list, so it runs after timers
// scheduled earlier. Negative intervals and delays are treated as 0.
void Scheduler::schedule(const std::string& key, const void* target, float interval,
                         unsigned repeat, float delay, Callback callback) {
    if (size_t old = findTimer(key, target); old != kNone) {
        retireTimer(old);
        forgetTimer(target, old);
    }
    Timer t;
    t.key = key;
    t.target = target;
    t.interval = std::max(0.0f, interval);
    t.delay = std::max(0.0f, delay);
    t.forever = repeat == kRepeatForever;
    t.repeatsLeft = t.forever ? 0 : repeat;
    t.inDelay = delay > 0;
    t.callback = std::move(callback);
    t.paused = isTargetPaused(target);
    t.fresh = updating_;
    hasFresh_ = hasFresh_ || updating_;
    byTarget_[target].timers.push_back(timers_.size());
    timers_.push_back(std::move(t));
    releaseRetiredCallbacks();
}

void Scheduler::unschedule(const std::string& key, const void* target) {
    size_t index = findTimer(key, target);
    if (index == kNone) return;
    retireTimer(index);
    forgetTimer(target, index);
    releaseRetiredCallbacks();
}

bool Scheduler::isScheduled(const std::string& key, const void* target) const {
    return findTimer(key, target) != kNone;
}

void Scheduler::forgetTimer(const void* target, size_t index) {
    auto it = byTarget_.find(target);
    if (it == byTarget_.end()) return;
    // This erases by value: it drops the entry equal to the slot number, not the one at that
    // position.
    std::erase(it->second.timers, index);
    if (it->second.empty()) byTarget_.erase(it);
}

// --- whole targets ------------------------------------------------------------------------------

void Scheduler::unscheduleAllFor(const void* target) {
    // The pause mark goes too, even when nothing is scheduled; otherwise a new object at the same
    // address would start out paused.
    paused_.erase(target);
    auto it = byTarget_.find(target);
    if (it == byTarget_.end()) return;
    if (it->second.update != kNone) retireUpdate(it->second.update);
    for (size_t index : it->second.timers)
        retireTimer(index);
    byTarget_.erase(it);
    releaseRetiredCallbacks();
}

void Scheduler::unscheduleAll() {
    // Slots already marked are passed over, or removedCount_ would count them twice.
    for (size_t i = 0; i < updates_.size(); ++i)
        if (!updates_[i].removed) retireUpdate(i);
    for (size_t i = 0; i < timers_.size(); ++i)
        if (!timers_[i].removed) retireTimer(i);
    byTarget_.clear();
    paused_.clear();
    if (!updating_) compact();
    releaseRetiredCallbacks();
}

void Scheduler::pauseTarget(const void* target) {
    // The set remembers the pause for entries scheduled later; the flags on existing entries spare
    // update() a lookup for each one.
    paused_.insert(target);
    setEntriesPaused(target, true);
}

void Scheduler::resumeTarget(const void* target) {
    paused_.erase(target);
    setEntriesPaused(target, false);
}

bool Scheduler::isTargetPaused(const void* target) const {
    return paused_.count(target) != 0;
}

void Scheduler::setEntriesPaused(const void* target, bool paused) {
    auto it = byTarget_.find(target);
    if (it == byTarget_.end()) return;
    if (it->second.update != kNone) updates_[it->second.update].paused = paused;
    for (size_t index : it->second.timers)
        timers_[index].paused = paused;
}

// --- bookkeeping --------------------------------------------------------------------------------

void Scheduler::retireUpdate(size_t index) {
    UpdateEntry& u = updates_[index];
    u.removed = true;
    ++removedCount_;
    retired_.push_back(std::exchange(u.step, nullptr));
}

void Scheduler::retireTimer(size_t index) {
    Timer& t = timers_[index];
    t.removed = true;
    ++removedCount_;
    retired_.push_back(std::exchange(t.callback, nullptr));
}

// Removed entries cost a skipped slot per frame; sweep them out once they are a good part
// of the lists, so that a scene full of nodes going away costs one pass, not one per node.
void Scheduler::compactIfWorthIt() {
    if (updating_ || removedCount_ == 0) return;
    // Sweeps once a quarter of the slots are dead: with 40 slots, 9 removed entries wait and 10
    // trigger it.
    if (removedCount_ * 4 >= updates_.size() + timers_.size()) compact();
}

void Scheduler::compact() {
    std::erase_if(updates_, [](const UpdateEntry& u) { return u.removed; });
    std::erase_if(timers_, [](const Timer& t) { return t.removed; });
    removedCount_ = 0;
    rebuildIndex();
}

// Does not look at the removed flags, so it may only run once the dead entries are erased.
void Scheduler::rebuildIndex() {
    byTarget_.clear();
    for (size_t i = 0; i < updates_.size(); ++i)
        byTarget_[updates_[i].target].update = i;
    for (size_t i = 0; i < timers_.size(); ++i)
        byTarget_[timers_[i].target].timers.push_back(i);
}

// Swapping into a local batch lets a destructor retire more callbacks without touching the vector
// being cleared; the loop then picks those up.
void Scheduler::releaseRetiredCallbacks() {
    while (!retired_.empty()) {
        std::vector<Callback> batch;
        batch.swap(retired_);
        batch.clear();  // may call back into us; later retirements land in retired_ again
    }
}

// --- other threads ------------------------------------------------------------------------------

void Scheduler::runOnMainThread(std::function<void()> work) {
    std::lock_guard lock(mainThreadMutex_);
    mainThreadWork_.push_back(std::move(work));
}

void Scheduler::runPendingMainThreadWork() {
    std::vector<std::function<void()>> work;
    {
        std::lock_guard lock(mainThreadMutex_);
        // The lock is released before the work runs, so a work item may call runOnMainThread()
        // without deadlock; what it adds waits for the next call.
        work.swap(mainThreadWork_);
    }
    for (auto& w : work)
        w();
}

}  // namespace eng
