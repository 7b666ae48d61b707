#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace eng {

class Ref;

// Signals between parts of the game that should not know each other, by name.
//
// Main thread only, like everything else that touches the game. Observers are keyed by
// (target, name); the target is a plain address, usually the object that registered, and it
// must remove its observers before it dies (a destructor calling removeAllObservers(this)).
//
// Delivery is safe against handlers that change the observer list: an observer removed during
// a post is not called afterwards, one added during a post waits for the next post, and a
// handler may post again from inside a post.
class NotificationCenter {
public:
    using Handler = std::function<void(Ref* object)>;

    static NotificationCenter& getInstance();

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // Observers of one name are called in the order they were added. Adding again for the same
    // target and name replaces the earlier handler and moves it to the end of the order.
    void addObserver(const void* target, const std::string& name, Handler handler);
    void removeObserver(const void* target, const std::string& name);
    void removeAllObservers(const void* target);

    // Calls every observer of `name`. The object is kept alive until the last handler returns,
    // even if a handler drops the poster's reference.
    void post(const std::string& name, Ref* object = nullptr);

    bool hasObserver(const void* target, const std::string& name) const;
    size_t observerCount(const std::string& name) const;

    // Forgets every observer; tests start from a clean centre.
    void removeEverythingForTests();

private:
    struct Observer {
        const void* target;
        Handler handler;
        bool removed = false;
    };
    using ObserverList = std::vector<std::shared_ptr<Observer>>;

    std::unordered_map<std::string, ObserverList> observersByName_;
};

}  // namespace eng
