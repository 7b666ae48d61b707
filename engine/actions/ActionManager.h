#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

#include "engine/actions/Action.h"

namespace eng {

class Node;

// Steps every running action once per frame. Owns (retains) its actions and, while it has
// actions for them, their targets. Actions added while the manager is stepping start on the
// next frame (see the timing rule in Action.h).
class ActionManager {
public:
    ActionManager() = default;
    ~ActionManager();
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    void addAction(Action* action, Node* target, bool paused);
    void removeAction(Action* action);
    void removeAllActionsFromTarget(Node* target);
    void removeActionByTag(int tag, Node* target);       // the first one with the tag
    void removeAllActionsByTag(int tag, Node* target);
    void removeAllActions();

    Action* getActionByTag(int tag, const Node* target) const;
    size_t getNumberOfRunningActions(const Node* target) const;
    size_t getTotalActions() const;

    void pauseTarget(Node* target);
    void resumeTarget(Node* target);

    void update(float dt);

private:
    struct Entry {
        Action* action;  // retained; null once removed
        bool fresh;
    };
    struct TargetActions {
        Node* target;  // retained until the record dies; null once released
        std::vector<Entry> actions;
        bool paused = false;
        bool dead = false;
    };

    TargetActions* find(const Node* target) const;
    // True when that was the record's last action: the record may be gone afterwards.
    bool removeEntry(TargetActions& record, size_t index);
    void dropTarget(TargetActions* record);
    void purgeDead();

    std::vector<TargetActions*> targets_;  // in order of first action, for a stable step order
    std::unordered_map<const Node*, TargetActions*> byTarget_;
    bool updating_ = false;
    bool hasDead_ = false;      // dead records whose targets wait for release
    size_t deadRecords_ = 0;    // dead records still in targets_
};

}  // namespace eng
