#pragma once
// The scene's objects. A GameObject has a name, a tag, an active flag, a
// transform, a parent and children, and components. Components are created by
// their class's registered factory, so scenes and templates can make them by
// name; every component class starts with HM_COMPONENT(Name) and a static
// Reflect() listing its public fields and operations.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"

namespace hm {

class World;
class GameObject;
class Collider;
struct Routine;

#define HM_COMPONENT(Name)                                                        \
public:                                                                           \
    using Self = Name;                                                            \
    static constexpr const char* kClassName = #Name;                              \
    const ::hm::ClassInfo& Class() const override { return ::hm::ClassOf<Name>(); } \
                                                                                  \
private:

#define HM_RECORD(Name) \
    using Self = Name;  \
    static constexpr const char* kRecordName = #Name;

// The reflection table of a class sits in its header, under the fields it
// lists, each name written once:
//   static void Reflect(Reflector<Self>& r) {
//       HM_FIELD(r, Capacity);
//       HM_FIELD(r, Slots).MinLength(4);
//       HM_OP(r, FillButton);              // void() or void(int)
//   }
// A field whose scene name differs from the member keeps the explicit form,
// r.Field("SceneName", &Self::member).
#define HM_FIELD(r, name) (r).Field(#name, &Self::name)
#define HM_OP(r, name) (r).Op(#name, &Self::name)
// A static reference the console reads as static:Class.name: HM_STATIC(r, GM).
#define HM_STATIC(r, name) (r).Static(#name, &Self::name)

class Component : public Object {
public:
    static constexpr const char* kClassName = "Component";
    ~Component() override;
    virtual const ClassInfo& Class() const = 0;

    GameObject* gameObject() const { return owner_; }
    class Transform& transform() const;
    World& world() const;

    // Lifecycle, called by the World in this order: Awake once, when the object
    // is first active in the hierarchy; OnEnable each time it becomes active and
    // enabled; Start once before its first Update; FixedUpdate per physics step;
    // OnTrigger* after each physics step; Update per frame; OnDisable when
    // switched off or before destruction; OnDestroy last (only after Awake).
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerStay(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // A template copy's fields have just been copied (references remapped).
    virtual void OnCopied() {}
    // After a scene file set the fields: false with a reason when they do not
    // fit together (a button bound to an operation its target lacks, say).
    virtual bool Validate(std::string& /*error*/) const { return true; }

    // Who moves this component's object; colliders ask when they make their
    // body, so physics need not know the component. Code: it sets the pose
    // itself every frame (a navigation agent, the vehicle), so the body is
    // kinematic and trigger volumes notice it; a Rigidbody's own setting
    // still wins. OwnBody: it keeps a physics body of its own (the walker's
    // character), so colliders make none and only name the object in
    // trigger reports. Physics (the default): nothing of this component's.
    enum class Mover { Physics, Code, OwnBody };
    virtual Mover MovesItsObject() const { return Mover::Physics; }

    bool IsActiveAndEnabled() const;  // inline, under GameObject
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // The free SetEnabled(ref, on) below, also here so a component can call it
    // unqualified: its own SetEnabled(bool) would hide the free one.
    template <class T>
    static void SetEnabled(const Ref<T>& component, bool enabled);

    // Timer: run one of this class's public operations by name after a delay
    // in scaled seconds, once or repeating; cancelled by name or all at once.
    void Invoke(const std::string& op, float delay);
    void InvokeRepeating(const std::string& op, float delay, float interval);
    void CancelInvoke(const std::string& op);
    void CancelInvoke();
    bool IsInvoking(const std::string& op) const;
    // A resumable routine; it stops when this component is switched off or destroyed.
    void StartRoutine(Routine routine);
    void StopAllRoutines();

private:
    friend class World;
    friend class GameObject;
    friend class TemplateCopier;
    friend class Timer;
    friend struct SceneBuilder;
    GameObject* owner_ = nullptr;
    uint32_t invokes_ = 0;  // the timer's calls waiting on this component
    // Where the World lists it once awoken (see ComponentList); -1: not listed.
    int32_t liveAt_ = -1;
    int32_t updateAt_ = -1;
    int32_t fixedUpdateAt_ = -1;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enableCalled_ = false;  // OnEnable ran and OnDisable has not yet
    bool destroyPending_ = false;
};

// Base of the game's behaviours; a name the game code reads naturally.
class Behaviour : public Component {
public:
    static constexpr const char* kClassName = "Behaviour";
};

// Pose relative to the parent, and the world pose it makes. The world pose is
// cached and goes stale, with the whole subtree's, when this transform or an
// ancestor moves; so every change goes through the setters (or, after a
// write through reflection, LocalChanged). A watched transform tells its
// World when it may have moved (physics keeps bodies in step that way).
class Transform final : public Component {
    HM_COMPONENT(Transform)
public:
    // The local pose is read here and set through the setters, so the cached
    // world pose knows when it moved. Scene files and the console name the
    // fields "localPosition" and "localScale" (the rotation comes as Euler
    // "rotation" in a scene).
    static void Reflect(Reflector<Self>& r) {
        r.Field("localPosition", &Self::localPosition_);
        r.Field("localScale", &Self::localScale_);
    }

    const Vec3& localPosition() const { return localPosition_; }
    const Quat& localRotation() const { return localRotation_; }
    const Vec3& localScale() const { return localScale_; }
    void SetLocalPosition(const Vec3& p);
    void SetLocalRotation(const Quat& r);
    void SetLocalScale(const Vec3& s);
    // The local fields were written in place (the console's set, a scene file).
    void LocalChanged() { MarkMoved(); }

    Transform* parent() const;
    // worldPositionStays keeps the world pose, otherwise the local one.
    void SetParent(Transform* parent, bool worldPositionStays = true);

    Vec3 position() const;
    Quat rotation() const;
    Vec3 lossyScale() const;
    void SetPosition(const Vec3& world);
    void SetRotation(const Quat& world);
    void SetPositionAndRotation(const Vec3& p, const Quat& r) { SetPosition(p); SetRotation(r); }
    Vec3 forward() const { return rotation() * kForward; }
    Vec3 up() const { return rotation() * kUp; }
    Vec3 right() const { return rotation() * kRight; }
    glm::mat4 LocalToWorld() const;
    Vec3 TransformPoint(const Vec3& local) const;
    void Rotate(const Vec3& axis, float degrees);  // about a world axis

    // While watched (a count: each watcher once), a move of this transform or
    // an ancestor puts it on the World's list of moved transforms.
    void Watch();
    void Unwatch() { if (watchers_ > 0) --watchers_; }

private:
    friend class World;
    void MarkMoved();      // this one and its subtree: caches stale, watched ones noted
    void Refresh() const;  // the cached world pose, from the parent's

    Vec3 localPosition_{0.0f};                     // m from the parent (or the world's origin)
    Quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};   // from the parent; default none
    Vec3 localScale_{1.0f};                        // times the parent's, per local axis
    mutable Vec3 position_{0.0f};                  // cached world pose, valid unless poseStale_
    mutable Quat rotation_{1.0f, 0.0f, 0.0f, 0.0f};
    mutable Vec3 scale_{1.0f};
    mutable glm::mat4 matrix_{1.0f};               // cached LocalToWorld, valid unless matrixStale_
    // A stale one's whole subtree is stale too, so marking stops where it finds one.
    mutable bool poseStale_ = true;
    mutable bool matrixStale_ = true;
    bool inMovedList_ = false;  // on the World's list of moved transforms
    uint16_t watchers_ = 0;
};

class GameObject final : public Object {
public:
    GameObject(World& world, std::string name);
    ~GameObject() override;

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    std::string tag;
    bool CompareTag(const std::string& t) const { return tag == t; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    Transform& transform() { return *transform_; }
    const Transform& transform() const { return *transform_; }
    World& world() const { return world_; }
    GameObject* parent() const { return parent_; }
    const std::vector<GameObject*>& children() const { return children_; }
    GameObject* FindChild(const std::string& name) const;
    std::string Path() const;  // "/Root/Child"
    bool IsDescendantOf(const GameObject* ancestor) const;

    template <class T> T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    // This object first, then its children depth first; inactive ones too
    // when includeInactive.
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (auto* child : children_)
            if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T> T* AddComponent() {
        return static_cast<T*>(AddComponent(ClassOf<T>()));
    }
    Component* AddComponent(const ClassInfo& cls);
    // The one lookup by class name (console, button bindings, references in
    // scene files): a component of exactly that class first, else one of a
    // class derived from it (see IsOfClass).
    Component* GetComponent(const std::string& className) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    bool destroyed() const { return destroyPending_; }

private:
    friend class World;
    friend class Transform;
    friend class TemplateCopier;
    friend struct SceneBuilder;
    void UpdateActiveInHierarchy(bool parentActive, std::vector<GameObject*>* changed);

    World& world_;
    std::string name_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;  // false until the World attaches it to a live scene
    bool live_ = false;               // in a scene (not a template, not a load in progress)
    bool destroyPending_ = false;
    bool survivesLoad_ = false;
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;
    Transform* transform_ = nullptr;
    std::string templateName_;  // for copies: the template they came from
    int32_t ownedAt_ = -1;      // index in the World's owned objects; -1: not owned there
};

inline bool Component::IsActiveAndEnabled() const {
    return enabled_ && owner_ && owner_->activeInHierarchy() && !destroyPending_;
}

// True when c is of the registered class named className or derives from it.
bool IsOfClass(const Component& c, const std::string& className);

// Calling a public operation by name, the one way for the console, buttons
// and the timer. An operation that takes no int ignores arg. Without such an
// operation: nullptr / false, and why (when given) says "Class has no public
// operation \"op\"".
const OpInfo* FindOperation(const Component& c, std::string_view op, std::string* why = nullptr);
bool CallOperation(Component& c, std::string_view op, int arg, std::string* why = nullptr);

// Shows or hides the object a reference names; nothing when it is empty.
inline void SetShown(const Ref<GameObject>& object, bool shown) {
    if (GameObject* o = object.Get()) o->SetActive(shown);
}

// Switches the component a reference names on or off; nothing when it is empty.
template <class T>
void SetEnabled(const Ref<T>& component, bool enabled) {
    if (T* c = component.Get()) c->SetEnabled(enabled);
}

template <class T>
void Component::SetEnabled(const Ref<T>& component, bool enabled) {
    hm::SetEnabled(component, enabled);
}

template <class T>
const ClassInfo& ClassOf() {
    static const ClassInfo info = [] {
        ClassInfo c;
        c.name = T::kClassName;
        if constexpr (!std::is_abstract_v<T>) {
            Reflector<T> r;
            T::Reflect(r);
            c.fields = std::move(r.fields);
            c.ops = std::move(r.ops);
            c.statics = std::move(r.statics);
            c.create = [] { return std::unique_ptr<Component>(new T()); };
        }
        // &T::Update names Component's own unless T or a base between overrides it
        // (an override must be public for this to compile).
        c.updates = !std::is_same_v<decltype(&T::Update), void (Component::*)()>;
        c.fixedUpdates = !std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>;
        c.cast = [](Component* comp) -> void* { return static_cast<T*>(comp); };
        c.isInstance = [](const Component* comp) { return dynamic_cast<const T*>(comp) != nullptr; };
        return c;
    }();
    return info;
}

}  // namespace hm
