/*
 * Implements name lookups in the reflection tables, components that hand timers, routines and
 * enabled changes to their World, and the object tree with its cached poses. Setters write the
 * local pose and mark the subtree stale; the world pose and matrix are worked out on the next
 * read, parents first. Changes of parent or active flag are passed to World::ActivationChanged,
 * which must see the tree already updated. Operations called by name are resolved through
 * FindOperation.
 */
#include "engine/core/object.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace hm {

const FieldInfo* TypeInfo::FindField(std::string_view n) const {
    for (const auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const FieldInfo* ClassInfo::FindField(std::string_view n) const {
    for (const auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const OpInfo* ClassInfo::FindOp(std::string_view n) const {
    for (const auto& o : ops)
        if (o.name == n) return &o;
    return nullptr;
}

const StaticInfo* ClassInfo::FindStatic(std::string_view n) const {
    for (const auto& s : statics)
        if (s.name == n) return &s;
    return nullptr;
}

// ---------------------------------------------------------------- Component

Transform& Component::transform() const { return owner_->transform(); }
World& Component::world() const { return owner_->world(); }

Component::~Component() {
    // However it goes (destroyed, unloaded, its object freed), the World's lists lose it now.
    if (owner_ && liveAt_ >= 0) owner_->world().ForgetComponent(this);
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (owner_) owner_->world().OnComponentEnabledChanged(this);
}

void Component::Invoke(const std::string& op, float delay) { world().ScheduleInvoke(this, op, delay, -1.0f); }
void Component::InvokeRepeating(const std::string& op, float delay, float interval) {
    // Invoke passes -1 as the interval of a single call, so a negative interval is raised to 0 to
    // remain a repeating one.
    world().ScheduleInvoke(this, op, delay, std::max(interval, 0.0f));
}
void Component::CancelInvoke(const std::string& op) { world().CancelInvoke(this, &op); }
void Component::CancelInvoke() { world().CancelInvoke(this, nullptr); }
bool Component::IsInvoking(const std::string& op) const { return world().IsInvoking(this, op); }
void Component::StartRoutine(Routine routine) { world().StartRoutine(this, std::move(routine)); }
void Component::StopAllRoutines() { world().StopRoutines(this); }

// ---------------------------------------------------------------- Transform

Transform* Transform::parent() const {
    GameObject* p = gameObject()->parent();
    return p ? &p->transform() : nullptr;
}

void Transform::SetLocalPosition(const Vec3& p) {
    localPosition_ = p;
    MarkMoved();
}

void Transform::SetLocalRotation(const Quat& r) {
    localRotation_ = r;
    MarkMoved();
}

void Transform::SetLocalScale(const Vec3& s) {
    localScale_ = s;
    MarkMoved();
}

void Transform::MarkMoved() {
    // Noted before the early return, so a watched transform that is set again while still stale is
    // noted all the same.
    if (watchers_ > 0) gameObject()->world().NoteMoved(this);
    // Both flags must be stale to stop here. After position() alone, the pose is fresh but the
    // matrix still stale, and descendants may have fresh poses too, so marking has to go on down.
    if (poseStale_ && matrixStale_) return;  // and so is every descendant, already noted
    poseStale_ = true;
    matrixStale_ = true;
    for (GameObject* child : gameObject()->children()) child->transform().MarkMoved();
}

void Transform::Watch() {
    ++watchers_;
    // Refreshing also freshens every ancestor's pose, so the next move of any of them is passed
    // down as far as this transform instead of stopping at a stale one above it.
    Refresh();  // a stale transform is not noted again, so start fresh
}

// The same arithmetic, in the same order, as composing through the parents
// on every call: a cached pose reads exactly as a computed one would.
void Transform::Refresh() const {
    // A fresh pose implies fresh ancestors, so the climb can end here. Otherwise the parent is
    // refreshed first: with an unrotated parent at x = 10 and scale 2, local x = 1 becomes 10 + 2
    // * 1 = 12.
    if (!poseStale_) return;
    if (const Transform* p = parent()) {
        p->Refresh();
        position_ = p->position_ + p->rotation_ * (p->scale_ * localPosition_);
        rotation_ = p->rotation_ * localRotation_;
        // Multiplied per axis, whereas LocalToWorld multiplies whole matrices; the two can differ
        // when a rotated child sits under a non-uniform scale.
        scale_ = p->scale_ * localScale_;
    } else {
        position_ = localPosition_;
        rotation_ = localRotation_;
        scale_ = localScale_;
    }
    poseStale_ = false;
}

glm::mat4 Transform::LocalToWorld() const {
    if (matrixStale_) {
        // Applied right to left: scale, then rotation, then translation, as in Refresh.
        const glm::mat4 m = glm::translate(glm::mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                            glm::scale(glm::mat4(1.0f), localScale_);
        const Transform* p = parent();
        matrix_ = p ? p->LocalToWorld() * m : m;
        matrixStale_ = false;
    }
    return matrix_;
}

Vec3 Transform::position() const {
    Refresh();
    return position_;
}

Quat Transform::rotation() const {
    Refresh();
    return rotation_;
}

Vec3 Transform::lossyScale() const {
    Refresh();
    return scale_;
}

Vec3 Transform::TransformPoint(const Vec3& local) const {
    Refresh();
    return position_ + rotation_ * (scale_ * local);
}

void Transform::SetPosition(const Vec3& world) {
    if (const Transform* p = parent()) {
        const Vec3 s = p->lossyScale();
        // A zero scale axis is divided by 1 instead, which keeps infinities and NaN out of the
        // local position. Normally this undoes Refresh: world x = 12 under a parent at 10 with
        // scale 2 gives (12 - 10) / 2 = 1.
        const Vec3 safe{s.x == 0 ? 1 : s.x, s.y == 0 ? 1 : s.y, s.z == 0 ? 1 : s.z};
        localPosition_ = (glm::inverse(p->rotation()) * (world - p->position())) / safe;
    } else {
        localPosition_ = world;
    }
    MarkMoved();
}

void Transform::SetRotation(const Quat& world) {
    if (const Transform* p = parent())
        localRotation_ = glm::normalize(glm::inverse(p->rotation()) * world);
    else
        localRotation_ = glm::normalize(world);
    MarkMoved();
}

// The new turn multiplies from the left, which makes the axis a world axis; from the right it
// would be a local one.
void Transform::Rotate(const Vec3& axis, float degrees) { SetRotation(AngleAxisDegrees(degrees, axis) * rotation()); }

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    GameObject* self = gameObject();
    GameObject* np = newParent ? newParent->gameObject() : nullptr;
    GameObject* op = self->parent_;
    if (np == op) return;
    // A cycle would leave the recursive walks over parents and children without an end.
    // IsDescendantOf does not count the object itself, hence the separate test.
    if (np && (np == self || np->IsDescendantOf(self))) {
        Log::Warning("SetParent: " + self->Path() + " cannot become a child of its own descendant " + np->Path());
        return;
    }
    // The world pose must be read before the links change, since afterwards it would be composed
    // with the new parent.
    const Vec3 p = position();
    const Quat r = rotation();
    const Vec3 s = lossyScale();
    if (op) {
        auto& siblings = op->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), self), siblings.end());
    }
    self->parent_ = np;
    if (np) np->children_.push_back(self);
    self->world().ReparentRoot(self, op, np);
    MarkMoved();  // the pose now composes with another parent's
    if (worldPositionStays) {
        SetPosition(p);
        SetRotation(r);
        const Vec3 ps = np ? np->transform().lossyScale() : Vec3(1.0f);
        // World scale 2 under a parent of scale 4 becomes local 0.5; on an axis where the parent's
        // scale is 0, the world scale is taken as the local one.
        SetLocalScale(Vec3(ps.x ? s.x / ps.x : s.x, ps.y ? s.y / ps.y : s.y, ps.z ? s.z / ps.z : s.z));
    }
    // The new parent may be active where the old one was not, or the reverse, so the state in the
    // hierarchy can change although activeSelf_ did not.
    self->world().ActivationChanged(self);
}

// ---------------------------------------------------------------- GameObject

GameObject::GameObject(World& world, std::string name) : world_(world), name_(std::move(name)) {
    auto t = std::make_unique<Transform>();
    t->owner_ = this;
    // components_ owns the transform, always as its first entry; this plain pointer just saves the
    // lookup.
    transform_ = t.get();
    components_.push_back(std::move(t));
}

GameObject::~GameObject() {
    // Components go first so that their handles die while the owner still exists.
    components_.clear();
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    world_.ActivationChanged(this);
}

void GameObject::UpdateActiveInHierarchy(bool parentActive, std::vector<GameObject*>* changed) {
    const bool now = live_ && parentActive && activeSelf_ && !destroyPending_;
    if (now != activeInHierarchy_) {
        activeInHierarchy_ = now;
        if (changed) changed->push_back(this);
    }
    // Visits the children even if this object's state stayed the same, because one below may have
    // changed its own flag. Parents enter the list before their children.
    for (auto* c : children_) c->UpdateActiveInHierarchy(now, changed);
}

GameObject* GameObject::FindChild(const std::string& n) const {
    for (auto* c : children_)
        if (c->name_ == n) return c;
    return nullptr;
}

std::string GameObject::Path() const {
    // A live child gives "/Root/Child", one in a template "template:Root/Child"; only the topmost
    // object adds the leading part.
    std::string p = parent_ ? parent_->Path() : (live_ ? "" : "template:");
    if (!parent_ && live_) p += "/";
    else if (parent_) p += "/";
    return p + name_;
}

bool GameObject::IsDescendantOf(const GameObject* ancestor) const {
    for (const GameObject* p = parent_; p; p = p->parent_)
        if (p == ancestor) return true;
    return false;
}

Component* GameObject::AddComponent(const ClassInfo& cls) {
    // Abstract classes have no factory, so they give nullptr.
    if (!cls.create) return nullptr;
    auto c = cls.create();
    c->owner_ = this;
    Component* raw = c.get();
    components_.push_back(std::move(c));
    if (live_) world_.OnComponentEnabledChanged(raw);  // wakes it when the object is active
    return raw;
}

// The exact name is tried on all components first, so an exact match wins even over a derived
// component that comes earlier in the list.
Component* GameObject::GetComponent(const std::string& className) const {
    for (auto& c : components_)
        if (c->Class().name == className) return c.get();
    for (auto& c : components_)
        if (IsOfClass(*c, className)) return c.get();
    return nullptr;
}

bool IsOfClass(const Component& c, const std::string& className) {
    if (c.Class().name == className) return true;
    const ClassInfo* cls = FindClass(className);
    return cls && cls->isInstance && cls->isInstance(&c);
}

const OpInfo* FindOperation(const Component& c, std::string_view op, std::string* why) {
    const OpInfo* info = c.Class().FindOp(op);
    if (!info && why) *why = c.Class().name + " has no public operation \"" + std::string(op) + "\"";
    return info;
}

bool CallOperation(Component& c, std::string_view op, int arg, std::string* why) {
    const OpInfo* info = FindOperation(c, op, why);
    // The class's own cast yields the void pointer, so it points at the concrete type the
    // operation was registered for. The result says only that the operation was found and called.
    if (info) info->call(c.Class().cast(&c), arg);
    return info != nullptr;
}

}  // namespace hm
