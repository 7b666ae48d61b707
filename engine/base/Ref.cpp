/*
 * Counts references and holds the pool, where each entry stands for one release still owed.
 * autorelease() leaves the count alone; drain() drops those references later, which may delete the
 * objects.
 */
#include "engine/base/Ref.h"

#include <atomic>
#include <cassert>
#include <vector>

#include "engine/base/Log.h"

namespace eng {

namespace {
std::atomic<int64_t> g_live{0};
std::vector<Ref*>& pool() {
    static std::vector<Ref*> objects;
    return objects;
}
}  // namespace

Ref::Ref() { ++g_live; }
Ref::~Ref() { --g_live; }

void Ref::retain() {
    assert(refs_ > 0 && "retain on a dead object");
    ++refs_;
}

void Ref::release() {
    assert(refs_ > 0 && "release on a dead object");
    if (--refs_ == 0) delete this;
}

Ref* Ref::autorelease() {
    AutoreleasePool::add(this);
    return this;
}

int64_t Ref::liveObjects() { return g_live.load(); }

void AutoreleasePool::add(Ref* object) { pool().push_back(object); }

void AutoreleasePool::drain() {
    // Releasing may destroy objects whose destructors autorelease others; loop until quiet.
    while (!pool().empty()) {
        // Swapped out first: a destructor that calls add() would otherwise grow the vector being
        // walked and invalidate its iterators.
        std::vector<Ref*> batch;
        batch.swap(pool());
        for (Ref* object : batch) object->release();
    }
}

size_t AutoreleasePool::pending() { return pool().size(); }

}  // namespace eng
