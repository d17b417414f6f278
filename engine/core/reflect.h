#pragma once
// Reflection of public fields and operations. Each behaviour and each plain
// record lists them once, in a static Reflect(Reflector<Self>&) in its header
// under the fields it lists (HM_FIELD and HM_OP in engine/core/object.h); the
// scene loader, button bindings, the timer and the console all work from that
// one table.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace hm {

class Component;
class GameObject;
struct ClassInfo;

enum class TypeKind { Int, Float, Bool, String, Vec2, Vec3, Vec4, ObjectRef, ComponentRef, Array, Record };

struct FieldInfo;

struct TypeInfo {
    TypeKind kind = TypeKind::Int;
    std::string name;
    // ComponentRef: the referenced class, and a check that a component is one.
    const ClassInfo* (*componentClass)() = nullptr;
    // ComponentRef and ObjectRef: read and write through the Ref without knowing T.
    Object* (*getRef)(const void* ref) = nullptr;
    bool (*setRef)(void* ref, Object* target) = nullptr;  // false: wrong type
    // Array
    const TypeInfo* element = nullptr;
    size_t (*size)(const void* array) = nullptr;
    void* (*at)(void* array, size_t index) = nullptr;
    void (*resize)(void* array, size_t n) = nullptr;
    // Record
    std::vector<FieldInfo> fields;
    const FieldInfo* FindField(std::string_view name) const;
};

struct FieldInfo {
    std::string name;
    const TypeInfo* type = nullptr;
    std::function<void*(void*)> access;  // owner (as its own class) -> field
    size_t minLength = 0;               // arrays: the scene must give at least this many
};

struct OpInfo {
    std::string name;
    bool takesInt = false;
    std::function<void(void*, int)> call;  // owner (as its own class), argument
};

// A class's static reference (GameManager::GM), read by the console as
// static:Class.name.
struct StaticInfo {
    std::string name;
    const TypeInfo* type = nullptr;
    void* ptr = nullptr;
};

struct ClassInfo {
    std::string name;
    std::vector<FieldInfo> fields;
    std::vector<OpInfo> ops;
    std::vector<StaticInfo> statics;
    std::function<std::unique_ptr<Component>()> create;
    void* (*cast)(Component*) = nullptr;        // component -> owner pointer the accessors take
    bool (*isInstance)(const Component*) = nullptr;
    // Whether the class (or a base below Component) overrides Update or
    // FixedUpdate: the World walks only those components each frame and step.
    bool updates = false;
    bool fixedUpdates = false;
    const FieldInfo* FindField(std::string_view n) const;
    const OpInfo* FindOp(std::string_view n) const;
    const StaticInfo* FindStatic(std::string_view n) const;
};

template <class T> const TypeInfo& TypeOf();
template <class T> const ClassInfo& ClassOf();

template <class C>
class Reflector {
public:
    class FieldHandle {
    public:
        explicit FieldHandle(FieldInfo& f) : f_(f) {}
        FieldHandle& MinLength(size_t n) { f_.minLength = n; return *this; }
    private:
        FieldInfo& f_;
    };

    template <class M, class B>
    FieldHandle Field(std::string name, M B::*member) {
        static_assert(std::is_base_of_v<B, C>);
        FieldInfo f;
        f.name = std::move(name);
        f.type = &TypeOf<M>();
        f.access = [member](void* owner) -> void* { return &(static_cast<C*>(owner)->*member); };
        fields.push_back(std::move(f));
        return FieldHandle(fields.back());
    }

    template <class B>
    void Op(std::string name, void (B::*fn)()) {
        static_assert(std::is_base_of_v<B, C>);
        ops.push_back({std::move(name), false, [fn](void* owner, int) { (static_cast<C*>(owner)->*fn)(); }});
    }
    template <class B>
    void Op(std::string name, void (B::*fn)(int)) {
        static_assert(std::is_base_of_v<B, C>);
        ops.push_back({std::move(name), true, [fn](void* owner, int a) { (static_cast<C*>(owner)->*fn)(a); }});
    }

    template <class M>
    void Static(std::string name, M* value) {
        statics.push_back({std::move(name), &TypeOf<M>(), value});
    }

    std::vector<FieldInfo> fields;
    std::vector<OpInfo> ops;
    std::vector<StaticInfo> statics;
};

namespace detail {
template <class T> struct IsVector : std::false_type {};
template <class E> struct IsVector<std::vector<E>> : std::true_type { using Element = E; };
template <class T> struct IsRef : std::false_type {};
template <class E> struct IsRef<Ref<E>> : std::true_type { using Target = E; };
}  // namespace detail

template <class T>
const TypeInfo& TypeOf() {
    static const TypeInfo info = [] {
        TypeInfo t;
        if constexpr (std::is_same_v<T, int>) {
            t.kind = TypeKind::Int; t.name = "int";
        } else if constexpr (std::is_same_v<T, float>) {
            t.kind = TypeKind::Float; t.name = "float";
        } else if constexpr (std::is_same_v<T, bool>) {
            t.kind = TypeKind::Bool; t.name = "bool";
        } else if constexpr (std::is_same_v<T, std::string>) {
            t.kind = TypeKind::String; t.name = "string";
        } else if constexpr (std::is_same_v<T, Vec2>) {
            t.kind = TypeKind::Vec2; t.name = "vec2";
        } else if constexpr (std::is_same_v<T, Vec3>) {
            t.kind = TypeKind::Vec3; t.name = "vec3";
        } else if constexpr (std::is_same_v<T, Vec4>) {
            t.kind = TypeKind::Vec4; t.name = "vec4";
        } else if constexpr (detail::IsRef<T>::value) {
            using Target = typename detail::IsRef<T>::Target;
            t.getRef = [](const void* r) -> Object* { return static_cast<const T*>(r)->Get(); };
            if constexpr (std::is_same_v<Target, GameObject>) {
                t.kind = TypeKind::ObjectRef; t.name = "object";
                t.setRef = [](void* r, Object* o) {
                    auto* go = dynamic_cast<Target*>(o);  // Target, not GameObject: dependent, so clang waits for the complete type
                    if (o && !go) return false;
                    *static_cast<T*>(r) = T(go);
                    return true;
                };
            } else {
                t.kind = TypeKind::ComponentRef;
                t.componentClass = [] { return &ClassOf<Target>(); };
                t.name = Target::kClassName;
                t.setRef = [](void* r, Object* o) {
                    auto* c = dynamic_cast<Target*>(o);
                    if (o && !c) return false;
                    *static_cast<T*>(r) = T(c);
                    return true;
                };
            }
        } else if constexpr (detail::IsVector<T>::value) {
            using E = typename detail::IsVector<T>::Element;
            static_assert(!std::is_same_v<E, bool>, "std::vector<bool> has no addressable elements: use int");
            t.kind = TypeKind::Array;
            t.element = &TypeOf<E>();
            t.name = t.element->name + "[]";
            t.size = [](const void* a) { return static_cast<const T*>(a)->size(); };
            t.at = [](void* a, size_t i) -> void* { return &(*static_cast<T*>(a))[i]; };
            t.resize = [](void* a, size_t n) { static_cast<T*>(a)->resize(n); };
        } else {
            Reflector<T> r;
            T::Reflect(r);
            t.kind = TypeKind::Record;
            t.name = T::kRecordName;
            t.fields = std::move(r.fields);
        }
        return t;
    }();
    return info;
}

}  // namespace hm
