#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

namespace eng {

// Intrusive reference count. A new object starts with one reference owned by whoever
// called `new`; `autorelease` hands that reference to the frame's pool, which drops it when
// the frame ends. Parents retain their children, so a node that was added somewhere survives.
class Ref {
public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    void retain();
    void release();
    Ref* autorelease();
    uint32_t referenceCount() const { return refs_; }

    // Live objects in the whole process; tests use it to catch leaks and double frees.
    static int64_t liveObjects();

protected:
    Ref();
    virtual ~Ref();

private:
    uint32_t refs_ = 1;
};

// The pool of objects waiting for their autorelease. The director drains it once per frame;
// tests and tools without a director may drain it themselves.
class AutoreleasePool {
public:
    static void add(Ref* object);
    static void drain();
    static size_t pending();
};

// Owning handle for members and locals: retains what it holds, releases on reset or destruction.
template <class T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(T* object) : ptr_(object) {  // NOLINT: implicit on purpose, reads like a pointer
        if (ptr_) ptr_->retain();
    }
    RefPtr(const RefPtr& other) : RefPtr(other.ptr_) {}
    RefPtr(RefPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
    ~RefPtr() { reset(); }

    RefPtr& operator=(T* object) {
        if (object) object->retain();
        T* old = std::exchange(ptr_, object);
        if (old) old->release();
        return *this;
    }
    RefPtr& operator=(const RefPtr& other) { return *this = other.ptr_; }
    RefPtr& operator=(RefPtr&& other) noexcept {
        if (this != &other) {
            reset();
            ptr_ = std::exchange(other.ptr_, nullptr);
        }
        return *this;
    }

    void reset() {
        if (T* old = std::exchange(ptr_, nullptr)) old->release();
    }
    T* get() const { return ptr_; }
    T* operator->() const { return ptr_; }
    T& operator*() const { return *ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }
    operator T*() const { return ptr_; }  // NOLINT: passes straight into engine calls

private:
    T* ptr_ = nullptr;
};

// The usual body of a `create` factory: construct, run `init(args...)`, autorelease.
// Returns null (and frees the object) when `init` says no.
template <class T, class... Args>
T* createInited(T* object, Args&&... args) {
    if (object && object->init(std::forward<Args>(args)...)) {
        object->autorelease();
        return object;
    }
    if (object) object->release();  // last reference: frees it
    return nullptr;
}

// For types whose constructor does all the work.
template <class T>
T* autoreleased(T* object) {
    if (object) object->autorelease();
    return object;
}

}  // namespace eng
