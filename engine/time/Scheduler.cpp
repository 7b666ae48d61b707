#include "engine/time/Scheduler.h"

#include <algorithm>

namespace eng {

namespace {
// Frame times are sums of float steps; forgive the rounding so that 60 steps of 1/60 s
// count as one second.
constexpr double kTimeEpsilon = 1e-5;
// A stalled frame must not spin a short interval thousands of times.
constexpr int kMaxCallsPerFrame = 64;
}  // namespace

void Scheduler::update(float dt) {
    ++frame_;
    time_ += dt;
    updating_ = true;

    if (needsSort_) {
        std::stable_sort(updates_.begin(), updates_.end(),
                         [](const UpdateEntry& a, const UpdateEntry& b) {
                             if (a.priority != b.priority) return a.priority < b.priority;
                             return a.order < b.order;
                         });
        needsSort_ = false;
    }

    // Index loops: callbacks may schedule (append) or unschedule (mark) while we walk.
    for (size_t i = 0; i < updates_.size(); ++i) {
        if (updates_[i].removed || updates_[i].fresh) continue;
        if (paused_.count(updates_[i].target)) continue;
        Callback step = updates_[i].step;  // the entry may be replaced during the call
        step(dt);
    }

    for (size_t i = 0; i < timers_.size(); ++i) {
        if (timers_[i].removed || timers_[i].fresh) continue;
        if (paused_.count(timers_[i].target)) continue;
        timers_[i].elapsed += dt;
        for (int calls = 0; calls < kMaxCallsPerFrame; ++calls) {
            Timer& t = timers_[i];
            if (t.removed) break;
            double due = t.inDelay ? t.delay : t.interval;
            bool everyFrame = !t.inDelay && t.interval <= 0;
            if (!everyFrame && t.elapsed + kTimeEpsilon < due) break;
            float callDt = everyFrame ? static_cast<float>(t.elapsed) : static_cast<float>(due);
            t.elapsed = everyFrame ? 0 : t.elapsed - due;
            t.inDelay = false;
            bool last = !t.forever && t.repeatsLeft == 0;
            if (!t.forever && t.repeatsLeft > 0) --t.repeatsLeft;
            if (last) t.removed = true, needsCompact_ = true;
            Callback callback = t.callback;  // `t` may move if the callback schedules
            const void* target = t.target;
            callback(callDt);
            if (last || everyFrame || paused_.count(target)) break;
        }
    }

    updating_ = false;
    for (UpdateEntry& u : updates_) u.fresh = false;
    for (Timer& t : timers_) t.fresh = false;
    if (needsCompact_) compact();
    runPendingMainThreadWork();
}

void Scheduler::compact() {
    std::erase_if(updates_, [](const UpdateEntry& u) { return u.removed; });
    std::erase_if(timers_, [](const Timer& t) { return t.removed; });
    needsCompact_ = false;
}

void Scheduler::scheduleUpdate(const void* target, int priority, Callback step) {
    for (UpdateEntry& u : updates_) {
        if (u.target == target && !u.removed) {
            u.step = std::move(step);
            if (u.priority != priority) {
                u.priority = priority;
                needsSort_ = true;
            }
            return;
        }
    }
    updates_.push_back({target, priority, order_++, std::move(step), false, updating_});
    needsSort_ = true;
}

void Scheduler::unscheduleUpdate(const void* target) {
    for (UpdateEntry& u : updates_) {
        if (u.target == target && !u.removed) {
            u.removed = true;
            u.step = nullptr;
            needsCompact_ = true;
        }
    }
    if (!updating_ && needsCompact_) compact();
}

bool Scheduler::hasUpdate(const void* target) const {
    return std::any_of(updates_.begin(), updates_.end(),
                       [&](const UpdateEntry& u) { return u.target == target && !u.removed; });
}

Scheduler::Timer* Scheduler::findTimer(const std::string& key, const void* target) {
    for (Timer& t : timers_)
        if (!t.removed && t.target == target && t.key == key) return &t;
    return nullptr;
}

const Scheduler::Timer* Scheduler::findTimer(const std::string& key, const void* target) const {
    for (const Timer& t : timers_)
        if (!t.removed && t.target == target && t.key == key) return &t;
    return nullptr;
}

void Scheduler::schedule(const std::string& key, const void* target, float interval,
                         unsigned repeat, float delay, Callback callback) {
    if (Timer* old = findTimer(key, target)) {
        old->removed = true;
        old->callback = nullptr;
        needsCompact_ = true;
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
    t.fresh = updating_;
    timers_.push_back(std::move(t));
}

void Scheduler::unschedule(const std::string& key, const void* target) {
    if (Timer* t = findTimer(key, target)) {
        t->removed = true;
        t->callback = nullptr;
        needsCompact_ = true;
        if (!updating_) compact();
    }
}

bool Scheduler::isScheduled(const std::string& key, const void* target) const {
    return findTimer(key, target) != nullptr;
}

void Scheduler::unscheduleAllFor(const void* target) {
    unscheduleUpdate(target);
    for (Timer& t : timers_) {
        if (t.target == target && !t.removed) {
            t.removed = true;
            t.callback = nullptr;
            needsCompact_ = true;
        }
    }
    paused_.erase(target);
    if (!updating_ && needsCompact_) compact();
}

void Scheduler::unscheduleAll() {
    for (UpdateEntry& u : updates_) u.removed = true, u.step = nullptr;
    for (Timer& t : timers_) t.removed = true, t.callback = nullptr;
    paused_.clear();
    needsCompact_ = true;
    if (!updating_) compact();
}

void Scheduler::pauseTarget(const void* target) { paused_.insert(target); }
void Scheduler::resumeTarget(const void* target) { paused_.erase(target); }
bool Scheduler::isTargetPaused(const void* target) const { return paused_.count(target) != 0; }

void Scheduler::runOnMainThread(std::function<void()> work) {
    std::lock_guard lock(mainThreadMutex_);
    mainThreadWork_.push_back(std::move(work));
}

void Scheduler::runPendingMainThreadWork() {
    std::vector<std::function<void()>> work;
    {
        std::lock_guard lock(mainThreadMutex_);
        work.swap(mainThreadWork_);
    }
    for (auto& w : work) w();
}

}  // namespace eng
