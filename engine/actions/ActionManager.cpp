#include "engine/actions/ActionManager.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/scene/Node.h"

namespace eng {

ActionManager::~ActionManager() { removeAllActions(); purgeDead(); }

ActionManager::TargetActions* ActionManager::find(const Node* target) const {
    auto it = byTarget_.find(target);
    return it == byTarget_.end() ? nullptr : it->second;
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) return;
    // One action object keeps one timeline: started a second time (on this node or another)
    // it would be stepped twice a frame and leave its first target half-way.
    if (action->getTarget()) {
        logLine("actions: an action that is running already cannot run again; run a clone");
        return;
    }
    TargetActions* record = find(target);
    if (!record) {
        record = new TargetActions{target, {}, paused};
        target->retain();
        targets_.push_back(record);
        byTarget_[target] = record;
    }
    action->retain();
    record->actions.push_back({action, updating_});
    action->startWithTarget(target);
}

bool ActionManager::removeEntry(TargetActions& record, size_t index) {
    Action* action = record.actions[index].action;
    if (!action) return false;
    record.actions[index].action = nullptr;
    if (!updating_) {
        record.actions.erase(record.actions.begin() + static_cast<std::ptrdiff_t>(index));
    }
    if (action->getTarget()) action->stop();
    action->release();
    bool empty = std::none_of(record.actions.begin(), record.actions.end(),
                              [](const Entry& e) { return e.action != nullptr; });
    if (!empty) return false;
    dropTarget(&record);
    return true;
}

void ActionManager::dropTarget(TargetActions* record) {
    // The record leaves the look-up at once; its slot in the step order is swept later, so
    // removing many nodes (a whole scene) costs each one O(1).
    record->dead = true;
    byTarget_.erase(record->target);
    ++deadRecords_;
    if (updating_) {
        hasDead_ = true;  // released after the frame's steps
        return;
    }
    Node* target = record->target;
    record->target = nullptr;
    if (deadRecords_ * 4 > targets_.size()) purgeDead();
    target->release();  // may destroy the node, which may call back into us
}

void ActionManager::purgeDead() {
    std::vector<Node*> toRelease;
    std::erase_if(targets_, [&](TargetActions* record) {
        if (!record->dead) return false;
        if (record->target) toRelease.push_back(record->target);
        delete record;
        return true;
    });
    deadRecords_ = 0;
    hasDead_ = false;
    // Releasing may destroy nodes, whose clean-up calls back into us; do it last.
    for (Node* node : toRelease) node->release();
}

void ActionManager::removeAction(Action* action) {
    if (!action) return;
    TargetActions* record = find(action->getOriginalTarget());
    if (!record) return;
    for (size_t i = 0; i < record->actions.size(); ++i) {
        if (record->actions[i].action == action) {
            removeEntry(*record, i);
            return;
        }
    }
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    TargetActions* record = find(target);
    if (!record || record->dead) return;
    for (size_t i = record->actions.size(); i-- > 0;) {
        if (i >= record->actions.size()) continue;
        if (removeEntry(*record, i)) return;  // the record is gone
    }
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    if (tag == Action::kInvalidTag) return;
    TargetActions* record = find(target);
    if (!record) return;
    for (size_t i = 0; i < record->actions.size(); ++i) {
        Action* a = record->actions[i].action;
        if (a && a->getTag() == tag) {
            removeEntry(*record, i);
            return;
        }
    }
}

void ActionManager::removeAllActionsByTag(int tag, Node* target) {
    if (tag == Action::kInvalidTag) return;
    TargetActions* record = find(target);
    if (!record) return;
    for (size_t i = record->actions.size(); i-- > 0;) {
        if (i >= record->actions.size()) continue;
        Action* a = record->actions[i].action;
        if (a && a->getTag() == tag && removeEntry(*record, i)) return;
    }
}

void ActionManager::removeAllActions() {
    std::vector<RefPtr<Node>> nodes;
    for (TargetActions* record : targets_)
        if (!record->dead) nodes.emplace_back(record->target);
    for (Node* node : nodes) removeAllActionsFromTarget(node);
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    if (tag == Action::kInvalidTag) return nullptr;
    TargetActions* record = find(target);
    if (!record) return nullptr;
    for (const Entry& e : record->actions)
        if (e.action && e.action->getTag() == tag) return e.action;
    return nullptr;
}

size_t ActionManager::getNumberOfRunningActions(const Node* target) const {
    TargetActions* record = find(target);
    if (!record) return 0;
    return static_cast<size_t>(std::count_if(record->actions.begin(), record->actions.end(),
                                             [](const Entry& e) { return e.action != nullptr; }));
}

size_t ActionManager::getTotalActions() const {
    size_t total = 0;
    for (TargetActions* record : targets_)
        if (!record->dead) total += getNumberOfRunningActions(record->target);
    return total;
}

void ActionManager::pauseTarget(Node* target) {
    if (TargetActions* record = find(target)) record->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    if (TargetActions* record = find(target)) record->paused = false;
}

void ActionManager::update(float dt) {
    updating_ = true;
    // Records added during the loop are appended; index loops see them, the fresh flag
    // keeps their actions still until the next frame.
    for (size_t t = 0; t < targets_.size(); ++t) {
        TargetActions* record = targets_[t];
        if (record->paused || record->dead) continue;
        for (size_t i = 0; i < record->actions.size(); ++i) {
            Entry entry = record->actions[i];
            if (!entry.action || entry.fresh) continue;
            Action* action = entry.action;
            action->retain();
            action->step(dt);
            // The step may have removed the action (or everything on the target).
            if (record->actions[i].action == action && action->isDone()) {
                removeEntry(*record, i);
            }
            action->release();
            if (record->dead || record->paused) break;
        }
    }
    updating_ = false;
    for (TargetActions* record : targets_) {
        std::erase_if(record->actions, [](const Entry& e) { return e.action == nullptr; });
        for (Entry& e : record->actions) e.fresh = false;
    }
    if (hasDead_ || deadRecords_ > 0) purgeDead();
}

}  // namespace eng
