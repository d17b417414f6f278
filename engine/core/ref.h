#pragma once
// Weak references. Every GameObject and component is an Object with a slot in
// one handle table; a Ref holds the slot and its generation, so a reference to
// something destroyed reads as empty instead of dangling.
#include <cstdint>
#include <type_traits>

namespace hm {

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    uint32_t Slot() const { return slot_; }
    uint32_t Generation() const { return generation_; }
    static Object* Resolve(uint32_t slot, uint32_t generation);
    // Live objects in the handle table (for tests and leak checks).
    static uint32_t LiveCount();

private:
    uint32_t slot_ = 0;
    uint32_t generation_ = 0;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) { Set(object); }
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Ref(const Ref<U>& other) { Set(other.Get()); }

    T* Get() const {
        if (generation_ == 0) return nullptr;
        return static_cast<T*>(Object::Resolve(slot_, generation_));
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& o) const { return Get() == o.Get(); }
    bool operator==(const T* o) const { return Get() == o; }
    void Reset() { slot_ = 0; generation_ = 0; }

private:
    void Set(T* object) {
        if (object) {
            slot_ = object->Slot();
            generation_ = object->Generation();
        } else {
            Reset();
        }
    }
    uint32_t slot_ = 0;
    uint32_t generation_ = 0;  // 0: empty
};

}  // namespace hm
