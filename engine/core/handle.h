#pragma once

#include <memory>
#include <utility>

namespace qv {

// A weak handle to an engine-owned thing (an object or a component). It reads empty once its
// target is destroyed, so a static `instance` or a scene reference can outlive what it names
// without dangling. A call through an empty handle does nothing.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(const std::shared_ptr<T>& p) : ptr_(p) {}
    template <class U>
    Ref(const Ref<U>& other) : ptr_(other.weak()) {}

    T* get() const {
        // The shared owner lives in the scene; a lock() here would extend the life of a
        // destroyed target only for the duration of this expression, which is harmless.
        auto locked = ptr_.lock();
        return locked.get();
    }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool empty() const { return get() == nullptr; }
    void reset() { ptr_.reset(); }
    const std::weak_ptr<T>& weak() const { return ptr_; }

    // Runs fn(target) when the target is alive; otherwise does nothing.
    template <class F>
    void with(F&& fn) const {
        if (auto locked = ptr_.lock()) fn(*locked);
    }

    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

private:
    std::weak_ptr<T> ptr_;
};

}  // namespace qv
