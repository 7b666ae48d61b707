/*
 * Keeps a list of shared observer records for each name and calls their handlers when that name is
 * posted. A post walks a copy of the list, while removal takes the record out of the live list and
 * also sets its flag, which the post checks just before each call. Nothing here takes a lock, so
 * all calls must come from one thread.
 */
#include "engine/notify/NotificationCenter.h"

#include <algorithm>

#include "engine/base/Ref.h"

namespace eng {

NotificationCenter& NotificationCenter::getInstance() {
    static NotificationCenter center;
    return center;
}

void NotificationCenter::addObserver(const void* target, const std::string& name, Handler handler) {
    // Removing first flags the old record, so a handler replaced during a post is skipped if its
    // turn has not come, and the new one waits for the next post.
    removeObserver(target, name);
    observersByName_[name].push_back(
        std::make_shared<Observer>(Observer{target, std::move(handler)}));
}

void NotificationCenter::removeObserver(const void* target, const std::string& name) {
    auto found = observersByName_.find(name);
    if (found == observersByName_.end()) return;
    ObserverList& list = found->second;
    std::erase_if(list, [target](const std::shared_ptr<Observer>& observer) {
        if (observer->target != target) return false;
        observer->removed = true;  // a post in progress holds it and must skip it
        return true;
    });
    if (list.empty()) observersByName_.erase(found);
}

void NotificationCenter::removeAllObservers(const void* target) {
    for (auto entry = observersByName_.begin(); entry != observersByName_.end();) {
        std::erase_if(entry->second, [target](const std::shared_ptr<Observer>& observer) {
            if (observer->target != target) return false;
            observer->removed = true;
            return true;
        });
        // erase() returns the entry after the removed one, so the loop advances exactly once
        // either way.
        entry = entry->second.empty() ? observersByName_.erase(entry) : std::next(entry);
    }
}

void NotificationCenter::post(const std::string& name, Ref* object) {
    auto found = observersByName_.find(name);
    if (found == observersByName_.end()) return;
    // Deliver from a copy: handlers may add or remove observers, and the copy's shared
    // pointers keep each handler alive while it runs even if it removes itself.
    const ObserverList snapshot = found->second;
    const RefPtr<Ref> keepAlive(object);
    for (const std::shared_ptr<Observer>& observer : snapshot) {
        if (!observer->removed) observer->handler(object);
    }
}

bool NotificationCenter::hasObserver(const void* target, const std::string& name) const {
    auto found = observersByName_.find(name);
    if (found == observersByName_.end()) return false;
    return std::any_of(found->second.begin(), found->second.end(),
                       [target](const auto& observer) { return observer->target == target; });
}

size_t NotificationCenter::observerCount(const std::string& name) const {
    auto found = observersByName_.find(name);
    return found == observersByName_.end() ? 0 : found->second.size();
}

void NotificationCenter::removeEverythingForTests() {
    for (auto& entry : observersByName_) {
        // A post in progress may still hold these records in its copy; clearing the map alone
        // would not stop it calling them.
        for (auto& observer : entry.second)
            observer->removed = true;
    }
    observersByName_.clear();
}

}  // namespace eng
