// The World's lifecycle: objects joining and leaving the scene, the order of
// Awake, OnEnable, Start, the updates and OnDisable/OnDestroy, the frame, and
// scene loads. What it delegates lives beside it in engine/core/:
//   timer.*         Invoke / InvokeRepeating / CancelInvoke by name
//   routine.*       resumable routines and their runner
//   templates.*     Instantiate's deep copy and "TEMPLATE#N" naming
//   web_address.*   which addresses OpenUrl opens
//   store_status.*  committing the store each frame and reporting failures
//
// Index
//   construction and shutdown
//   objects         create, adopt and wake, activation, instantiate, destroy, find
//   timer and routines
//   frame           starts, fixed steps, updates, end of frame
//   scenes          load, unload, swap
#include "engine/core/world.h"

#include <algorithm>
#include <atomic>

#include "engine/core/log.h"
#include "engine/core/web_address.h"
#include "engine/core/scene_source.h"

namespace hm {

// ---------------------------------------------------------------- construction and shutdown

namespace {
// The list is built on first use, so a static initialiser in another source file can register a
// system before main runs.
std::vector<WorldSystemMaker>& SystemMakers() {
    static std::vector<WorldSystemMaker> makers;
    return makers;
}
}  // namespace

void RegisterWorldSystem(WorldSystemMaker make) {
    auto& makers = SystemMakers();
    // Registering the same maker twice has no further effect. Worlds read the list in their
    // constructor, so a maker added later reaches only worlds built after it.
    if (std::find(makers.begin(), makers.end(), make) == makers.end()) makers.push_back(make);
}

World::World(Services services) : services_(std::move(services)) {
    // The counter is shared by all worlds and is atomic, so worlds made on different threads still
    // get different serials. The first gets 1, which leaves 0 unused.
    static std::atomic<uint64_t> worlds{0};
    serial_ = ++worlds;
    // A maker may return null to stay out of this world. Systems keep their registration order,
    // which is also the order of their calls within each phase of a frame.
    for (WorldSystemMaker make : SystemMakers())
        if (auto system = make(*this)) systems_.push_back(std::move(system));
}

World::~World() { Shutdown(); }

void World::Shutdown() {
    if (shutDown_) return;
    // Set before anything is torn down, so a second call, whether from a callback or the
    // destructor, returns at once. Frame also does nothing from here on.
    shutDown_ = true;
    // Walks a copy, because DestroyNow erases each root from roots_.
    for (auto* root : std::vector<GameObject*>(roots_)) DestroyNow(root);
    routines_.Clear();
    timer_.Clear();
    templates_.clear();
    owned_.clear();
    // Saved last, so that whatever the objects wrote to the preferences in OnDisable or OnDestroy
    // is included.
    store_.Commit(prefs_, " at quit", "the store", true);
    settingsStore_.Commit(settings_, " at quit", "the settings", true);
}

// ---------------------------------------------------------------- objects

std::unique_ptr<GameObject> World::NewDetached(const std::string& name) {
    return std::make_unique<GameObject>(*this, name);
}

void World::Own(std::unique_ptr<GameObject> object) {
    // Each object remembers its slot in owned_, which lets DestroyNow remove it without a search.
    // Code that moves entries of owned_ must update this index too.
    object->ownedAt_ = static_cast<int32_t>(owned_.size());
    owned_.push_back(std::move(object));
}

GameObject* World::CreateObject(const std::string& name, GameObject* parent) {
    auto obj = NewDetached(name);
    GameObject* raw = obj.get();
    Own(std::move(obj));
    // The link to the parent is made before Adopt, which reads the parent's active state and wakes
    // the object. Adopt itself adds only roots to a list.
    if (parent) {
        raw->parent_ = parent;
        parent->children_.push_back(raw);
    }
    Adopt(raw, parent == nullptr);
    return raw;
}

// Brings a finished tree into the scene. The tree must already be owned and linked to its parent,
// because behaviours run before this returns and may search for any object in it.
void World::Adopt(GameObject* root, bool asRoot) {
    ++structureVersion_;
    if (asRoot) roots_.push_back(root);
    // Mark the whole tree live, then work out who is active.
    MarkLive(root);
    // A root counts as having an active parent, so its own switch alone decides.
    const bool parentActive = root->parent_ ? root->parent_->activeInHierarchy_ : true;
    root->UpdateActiveInHierarchy(parentActive, nullptr);
    WakeTree(root);
    ++structureVersion_;  // again once woken (see StructureVersion)
}

void World::MarkLive(GameObject* root) {
    std::vector<GameObject*> stack{root};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        o->live_ = true;
        for (auto* c : o->children_) stack.push_back(c);
    }
}

void World::AwakeOnce(Component* c) {
    if (c->awoken_) return;
    // Set before Awake runs, so that if Awake toggles the component or its object, the nested call
    // finds it done and does not wake it twice.
    c->awoken_ = true;
    live_.Add(c);
    const ClassInfo& cls = c->Class();
    // Only classes that declare an update join these lists, so the others cost nothing per frame.
    // Joining early is harmless, since RunUpdates skips a component until it has started.
    if (cls.updates) updaters_.Add(c);
    if (cls.fixedUpdates) fixedUpdaters_.Add(c);
    c->Awake();
}

void World::WakeTree(GameObject* object) {
    // A switched-off object stops the walk for its whole subtree. Its components are woken later,
    // when ActivationChanged calls this again.
    if (!object->activeInHierarchy_) return;
    // Awake may add components and so move the vector's storage; an index survives that where an
    // iterator would not. Components added meanwhile are reached too.
    for (size_t i = 0; i < object->components_.size(); ++i) {
        Component* c = object->components_[i].get();
        if (c->destroyPending_) continue;
        // A disabled component on an active object is woken as well. Being enabled matters only
        // for OnEnable below.
        AwakeOnce(c);
        // Awake may have switched it or its object off.
        if (c->enabled_ && !c->enableCalled_ && object->activeInHierarchy_) EnableComponent(c);
    }
    // Children may change while behaviours wake; walk by index.
    for (size_t i = 0; i < object->children_.size(); ++i) WakeTree(object->children_[i]);
}

void World::EnableComponent(Component* c) {
    // Set before the callback, so a component that switches itself off inside OnEnable still gets
    // its OnDisable.
    c->enableCalled_ = true;
    c->OnEnable();
    // Start waits for RunStarts. A component switched off and on again before then is queued
    // twice, and the started_ test there lets only one through.
    if (!c->started_) toStart_.push_back(c);
}

void World::DisableComponent(Component* c) {
    // OnDisable is paired with an earlier OnEnable; a component that was never enabled hears
    // nothing.
    if (!c->enableCalled_) return;
    c->enableCalled_ = false;
    // Being switched off ends a component's routines for good, as nothing here restarts them. Its
    // pending invokes are not touched; they are cancelled when it is destroyed.
    routines_.Stop(c);
    c->OnDisable();
}

void World::OnComponentEnabledChanged(Component* c) {
    GameObject* o = c->owner_;
    // Objects outside the scene, such as templates, keep the new setting but get no callbacks
    // until they are adopted.
    if (!o->live_) return;
    ++structureVersion_;
    // A component enabled on an inactive object matches neither branch. It stays waiting until the
    // object becomes active and WakeTree reaches it.
    if (c->enabled_ && o->activeInHierarchy_) {
        AwakeOnce(c);
        if (c->enabled_ && !c->enableCalled_) EnableComponent(c);  // Awake may have switched it off
    } else if (!c->enabled_) {
        DisableComponent(c);
    }
    ++structureVersion_;
}

void World::ActivationChanged(GameObject* object) {
    if (!object->live_) return;
    ++structureVersion_;
    std::vector<GameObject*> changed;
    const bool parentActive = object->parent_ ? object->parent_->activeInHierarchy_ : true;
    // Collects every object whose effective state flipped. A child that was switched off in its
    // own right does not flip with its parent.
    object->UpdateActiveInHierarchy(parentActive, &changed);
    // All the switching off happens before any waking, and each object's state is read afresh,
    // since callbacks may change it again.
    for (GameObject* o : changed) {
        if (o->activeInHierarchy_) continue;
        for (auto& c : o->components_) DisableComponent(c.get());
    }
    // If A and its child B both came on, only A starts a walk, because WakeTree(A) reaches B by
    // itself.
    for (GameObject* o : changed) {
        if (!o->activeInHierarchy_) continue;
        // WakeTree recurses; only start from the top-most changed objects.
        if (o->parent_ && std::find(changed.begin(), changed.end(), o->parent_) != changed.end()) continue;
        WakeTree(o);
    }
    ++structureVersion_;
}

// Keeps just the list of roots in step. A move from one parent to another changes neither end of
// it, and the children lists are not touched here.
void World::ReparentRoot(GameObject* object, GameObject* oldParent, GameObject* newParent) {
    if (!object->live_) return;
    ++structureVersion_;
    if (!oldParent) roots_.erase(std::remove(roots_.begin(), roots_.end(), object), roots_.end());
    if (!newParent) roots_.push_back(object);
}

GameObject* World::Instantiate(GameObject* original, Transform* parent) {
    if (!original) return nullptr;
    // The copy takes the original's own position and rotation.
    return Instantiate(original, original->transform().position(), original->transform().rotation(), parent);
}

GameObject* World::Instantiate(GameObject* original, const Vec3& position, const Quat& rotation,
                               Transform* parent) {
    if (!original) {
        Log::Warning("Instantiate: the template is empty");
        return nullptr;
    }
    if (parent && !parent->gameObject()->live_) {
        // Templates are not part of the scene; a copy hung under one would outlive it.
        Log::Warning("Instantiate: " + parent->gameObject()->Path() + " is a template, not a scene object; the copy of " +
                     original->name() + " goes to the scene root");
        parent = nullptr;
    }
    TemplateCopier::Copy copy = copier_.Make(*this, original);
    GameObject* root = copy.root;
    // The copies are owned by the world before any callback runs, so destroying one from a
    // callback works as for any other object.
    for (auto& o : copy.objects) Own(std::move(o));
    if (parent) {
        root->parent_ = parent->gameObject();
        parent->gameObject()->children_.push_back(root);
    }
    // Placement comes after the link to the parent and before Adopt, so Awake and OnEnable already
    // see the copy where it belongs.
    root->transform_->SetPosition(position);
    root->transform_->SetRotation(rotation);
    // Every component of the copy hears OnCopied before the first Awake in the tree.
    for (Component* c : copy.components) c->OnCopied();
    Adopt(root, parent == nullptr);
    return root;
}

void World::Destroy(GameObject* object) {
    // Only queues the object; it stays alive and usable until EndOfFrame. The flag is set when
    // destruction really begins, so an object can be queued twice, and EndOfFrame skips the second
    // entry.
    if (!object || object->destroyPending_) return;
    toDestroy_.push_back(object);
}

void World::Destroy(Component* component) {
    // The transform cannot be removed on its own, because other code uses an object's transform_
    // without checking for null.
    if (!component || component->destroyPending_ || component == component->owner_->transform_) return;
    componentsToDestroy_.push_back(component);
}

void World::DontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    // UnloadScene looks at roots alone, so the mark goes on the top of the tree. Keeping one child
    // therefore keeps the whole tree.
    GameObject* root = object;
    while (root->parent_) root = root->parent_;
    root->survivesLoad_ = true;
}

void World::DestroyNow(GameObject* object) {
    ++structureVersion_;
    // Switch the whole tree off first (OnDisable), then OnDestroy, then free.
    std::vector<GameObject*> tree{object};
    // The list grows while it is walked, which puts each parent ahead of its children. The freeing
    // below depends on that order.
    for (size_t i = 0; i < tree.size(); ++i)
        for (auto* c : tree[i]->children_) tree.push_back(c);
    // Flags are set before each object's callbacks, so IsActiveAndEnabled and searches made from
    // OnDisable no longer treat it as part of the running scene.
    for (auto* o : tree) {
        o->destroyPending_ = true;
        o->activeInHierarchy_ = false;
        for (auto& c : o->components_) DisableComponent(c.get());
    }
    for (auto* o : tree)
        for (auto& c : o->components_) {
            // A null name cancels all of the component's invokes. This must happen before the
            // component is freed, or the timer would keep a target that is gone.
            timer_.Cancel(c.get(), nullptr);
            // A component that never woke, say on an object that was never active, gets no
            // OnDestroy either.
            if (c->awoken_) c->OnDestroy();
            c->destroyPending_ = true;
        }
    // Unlinks only the top object. The links inside the tree can stay, since everything in it is
    // freed together.
    if (GameObject* p = object->parent_) {
        auto& s = p->children_;
        s.erase(std::remove(s.begin(), s.end(), object), s.end());
        object->parent_ = nullptr;
    } else {
        roots_.erase(std::remove(roots_.begin(), roots_.end(), object), roots_.end());
    }
    // Free children before parents (they are later in `tree`); the last
    // owned object takes the freed one's place.
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
        GameObject* o = *it;
        if (o->ownedAt_ < 0) continue;
        const auto at = static_cast<size_t>(o->ownedAt_);
        o->ownedAt_ = -1;
        // Removal without shifting: to free slot 1 of 5, slots 1 and 4 swap, the moved object is
        // told it now sits at 1, and the last slot is popped. When the object is already last, the
        // swap changes nothing. The order of owned_ is therefore not the order of creation.
        std::swap(owned_[at], owned_.back());
        owned_[at]->ownedAt_ = static_cast<int32_t>(at);
        owned_.pop_back();
    }
    ++structureVersion_;
}

// The same sequence as DestroyNow for a single component: disable, cancel, OnDestroy, and lastly
// the erase, which frees it. The pointer is dead afterwards.
void World::DestroyComponentNow(Component* c) {
    ++structureVersion_;
    DisableComponent(c);
    timer_.Cancel(c, nullptr);
    if (c->awoken_) c->OnDestroy();
    c->destroyPending_ = true;
    auto& comps = c->owner_->components_;
    comps.erase(std::remove_if(comps.begin(), comps.end(), [c](const auto& u) { return u.get() == c; }), comps.end());
    ++structureVersion_;
}

GameObject* World::FindTemplate(const std::string& name) const {
    // The list holds the children of templates as well, so only those without a parent can match.
    for (auto& t : templates_)
        if (!t->parent_ && t->name() == name) return t.get();
    return nullptr;
}

GameObject* World::FindPath(const std::string& path) const {
    std::string rest;
    GameObject* cur = nullptr;
    // Cuts one name off the front: "A/B/C" yields "A" and leaves "B/C". The last name leaves an
    // empty rest, which ends the walk, so "/A/" finds the same object as "/A".
    auto nextPart = [&rest]() {
        const size_t slash = rest.find('/');
        std::string part = rest.substr(0, slash);
        rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
        return part;
    };
    if (path.rfind("template:", 0) == 0) {
        rest = path.substr(9);
        cur = FindTemplate(nextPart());
    } else {
        if (path.empty() || path[0] != '/') return nullptr;
        rest = path.substr(1);
        const std::string first = nextPart();
        // Among roots with the same name the first in the list wins, and one being destroyed is
        // passed over so that its replacement can be found.
        for (auto* r : roots_)
            if (r->name() == first && !r->destroyPending_) { cur = r; break; }
    }
    while (cur && !rest.empty()) cur = cur->FindChild(nextPart());
    return cur;
}

std::vector<GameObject*> World::FindWithTag(const std::string& tag) const {
    std::vector<GameObject*> out;
    // Results follow the order of owned_, which changes as objects are destroyed, so callers
    // should not depend on it.
    for (auto& o : owned_)
        if (o->live_ && o->activeInHierarchy_ && o->tag == tag) out.push_back(o.get());
    return out;
}

int World::CountNamed(const std::string& name) const {
    int n = 0;
    for (auto& o : owned_) {
        if (!o->live_ || o->destroyPending_) continue;
        // Counting "Foe" takes objects of exactly that name plus copies such as "Foe#3". The
        // template name must match too, so an unrelated object that happens to be called "Foe#3"
        // is left out. Inactive objects count.
        if (o->name() == name || (o->templateName_ == name && o->name().rfind(name + "#", 0) == 0)) ++n;
    }
    return n;
}


void World::OpenUrl(const std::string& url) {
    // A refused address shows no notice to the player; OpenWebAddress has logged a warning.
    switch (OpenWebAddress(url, services_.openUrl)) {
    case WebOpen::Refused: break;
    case WebOpen::Logged: Notify("Opened " + url); break;
    case WebOpen::Opened: Notify("Opened " + url + " in your browser"); break;
    case WebOpen::Failed: Notify("Could not open " + url); break;
    }
}

void World::Notify(const std::string& text) {
    notice_ = text;
    // Frame ages the notice in real seconds, so it grows old even while the game is paused.
    noticeAge_ = 0.0f;
    Log::Info("notice: " + text);
}

// ---------------------------------------------------------------- timer and routines

void World::ScheduleInvoke(Component* target, const std::string& op, float delay, float interval) {
    // The due time is absolute and in scaled time: at time 10 a delay of 2 falls due at 12, and a
    // time scale of 0 holds it back. A negative delay counts as 0.
    timer_.Schedule(target, op, time_.time + std::max(delay, 0.0f), interval);
}
void World::CancelInvoke(const Component* target, const std::string* op) { timer_.Cancel(target, op); }
bool World::IsInvoking(const Component* target, const std::string& op) const { return timer_.IsInvoking(target, op); }
void World::StartRoutine(Component* owner, Routine routine) { routines_.Start(owner, std::move(routine), time_); }
void World::StopRoutines(const Component* owner) { routines_.Stop(owner); }

// ---------------------------------------------------------------- frame

void World::RunStarts() {
    // Starts may enable more components; they start in the same pass.
    for (size_t i = 0; i < toStart_.size(); ++i) {
        // The queue holds references that give null once the component is freed, so destroying
        // something that waits to start is harmless.
        Component* c = toStart_[i].Get();
        if (!c || c->started_ || !c->IsActiveAndEnabled()) continue;
        // Set before the call, so a repeated entry, or a pass started from inside Start, does not
        // start it again.
        c->started_ = true;
        c->Start();
    }
    // Components not started because they were switched off stay waiting.
    std::erase_if(toStart_, [](const Ref<Component>& r) {
        Component* c = r.Get();
        return !c || c->started_;
    });
}

void World::RunFixedSteps() {
    // Time left over carries into the next frame. With a step of 0.02, a frame of 0.05 runs two
    // steps and keeps 0.01.
    accumulator_ += time_.deltaTime;
    const float step = time_.fixedDeltaTime;
    const float frameDelta = time_.deltaTime;
    // The small tolerance runs a step that is due but that rounding left a hair short, instead of
    // putting it off by a whole frame.
    for (int steps = 0; accumulator_ >= step - 1e-7; ++steps) {
        if (steps == Time::kMaxFixedSteps) {
            // A time scale the machine cannot keep up with: drop the rest, so
            // the game runs slower than asked instead of never ending a frame.
            accumulator_ = 0.0;
            break;
        }
        accumulator_ -= step;
        time_.inFixedStep = true;
        // While a step runs, deltaTime is the fixed step, so code that reads it from FixedUpdate
        // gets the right length. The frame's own value is put back after each step.
        time_.deltaTime = step;
        RunUpdates(fixedUpdaters_, &Component::FixedUpdate);
        MarkFramePart(FramePart::Behaviours);
        // Every system finishes one phase before any begins the next, so they can exchange data
        // around the physics without relying on registration order.
        for (auto& s : systems_) s->BeforePhysicsStep(*this, step);
        MarkFramePart(FramePart::Sync);
        for (auto& s : systems_) s->PhysicsStep(*this, step);
        MarkFramePart(FramePart::Physics);
        for (auto& s : systems_) s->AfterPhysicsStep(*this, step);
        MarkFramePart(FramePart::Sync);
        time_.inFixedStep = false;
        time_.deltaTime = frameDelta;
    }
}

void World::RunUpdates(ComponentList& list, void (Component::*update)()) {
    // Those joining during the walk (woken by an update) wait for the next one.
    ++walking_;
    // The length is fixed up front, and entries can be null because removed components leave gaps
    // until CompactLists. Compacting during the walk would shift the indices, which is what
    // walking_ prevents.
    for (size_t i = 0, n = list.size(); i < n; ++i) {
        Component* c = list[i];
        if (c && c->started_ && c->IsActiveAndEnabled()) (c->*update)();
    }
    --walking_;
}

// Removes from all three lists without asking which ones the component joined, so none is left
// holding its pointer.
void World::ForgetComponent(Component* c) {
    live_.Remove(c);
    updaters_.Remove(c);
    fixedUpdaters_.Remove(c);
}

void World::NoteMoved(Transform* t) {
    // The flag keeps a transform in the list once, however often it moves before the list is
    // taken.
    if (t->inMovedList_) return;
    t->inMovedList_ = true;
    moved_.push_back(t);
}

void World::TakeMovedTransforms(std::vector<Ref<Transform>>& out) {
    out.clear();
    // Swapping hands over the whole list and gives the caller's old storage back for reuse.
    // Entries freed since they moved stay in the result as empty references, so callers must test
    // each one.
    out.swap(moved_);
    for (const auto& r : out)
        if (Transform* t = r.Get()) t->inMovedList_ = false;
}

void World::CompactLists() {
    // A count rather than a flag, so that nested walks are covered: lists may shrink only when the
    // outermost has ended.
    if (walking_ > 0) return;  // a scene loaded from inside an update: the end of the frame does it
    live_.Compact();
    updaters_.Compact();
    fixedUpdaters_.Compact();
}

void World::Frame(float realSeconds) {
    if (shutDown_) return;
    // A negative time becomes 0, and a long stall is cut to the maximum, so that one slow frame
    // does not make the game leap ahead.
    const float real = std::clamp(realSeconds, 0.0f, Time::kMaxFrame);
    time_.unscaledDeltaTime = real;
    time_.deltaTime = real * std::max(time_.timeScale, 0.0f);
    // Each frame moves the smoothed value a fifth of the way: 0.02 followed by a frame of 0.04
    // gives 0.024. The first frame has nothing to blend with, so the counter must go up after this
    // line.
    time_.smoothDeltaTime = time_.frameCount == 0 ? time_.deltaTime
                                                  : time_.smoothDeltaTime * 0.8f + time_.deltaTime * 0.2f;
    time_.time += time_.deltaTime;
    time_.unscaledTime += real;
    ++time_.frameCount;
    noticeAge_ += real;

    RunStarts();
    MarkFramePart(FramePart::Behaviours);
    RunFixedSteps();
    // Components enabled during the fixed steps start now, so they get their first Update in this
    // same frame.
    RunStarts();
    RunUpdates(updaters_, &Component::Update);
    MarkFramePart(FramePart::Behaviours);
    // Invokes run after all updates and against the time already advanced above, so one scheduled
    // in Update with no delay can fall due in this frame.
    timer_.Run(time_.time);
    MarkFramePart(FramePart::Timer);
    routines_.Run(time_);
    MarkFramePart(FramePart::Behaviours);
    for (auto& s : systems_) s->AfterUpdate(*this, time_.deltaTime);
    MarkFramePart(FramePart::Sync);
    input_.EndFrame();
    EndOfFrame();
    MarkFramePart(FramePart::EndOfFrame);
}

void World::EndOfFrame() {
    // Destruction asked for during destruction waits for the next round.
    while (!componentsToDestroy_.empty() || !toDestroy_.empty()) {
        // The queue is taken over and emptied before the loop, so a Destroy called from a callback
        // adds to a fresh queue instead of the one being walked.
        auto comps = std::move(componentsToDestroy_);
        componentsToDestroy_.clear();
        for (auto& r : comps)
            if (Component* c = r.Get(); c && !c->destroyPending_) DestroyComponentNow(c);
        auto objs = std::move(toDestroy_);
        toDestroy_.clear();
        // An object already freed with its parent's tree gives null here and is skipped.
        for (auto& r : objs)
            if (GameObject* o = r.Get(); o && !o->destroyPending_) DestroyNow(o);
    }
    CompactLists();

    // Loading waits until nothing is being updated or destroyed, which is why LoadScene only
    // stores the name.
    if (!pendingScene_.empty()) {
        const std::string name = std::move(pendingScene_);
        // Cleared before the swap, so a LoadScene called from an Awake in the new scene is kept
        // and handled at the end of the next frame.
        pendingScene_.clear();
        std::string error;
        if (!SwapInScene(name, error)) {
            lastLoadError_ = error;
            Log::Error(error);
        }
    }
    // Runs after destruction and loading, so preferences written by their callbacks are saved in
    // the same frame.
    store_.Commit(prefs_, "");
    settingsStore_.Commit(settings_, "", "the settings");
}

// ---------------------------------------------------------------- scenes

void World::LoadScene(const std::string& name) { pendingScene_ = name; }

bool World::LoadSceneNow(const std::string& name, std::string& error) {
    // An immediate load replaces any that was waiting, which would otherwise swap the scene again
    // at the end of the frame.
    pendingScene_.clear();
    if (!SwapInScene(name, error)) {
        lastLoadError_ = error;
        return false;
    }
    return true;
}

void World::UnloadScene() {
    // Walks a copy, as DestroyNow edits roots_. Objects are destroyed before the templates are
    // cleared, so OnDestroy can still find a template.
    for (auto* root : std::vector<GameObject*>(roots_))
        if (!root->survivesLoad_) DestroyNow(root);
    toDestroy_.clear();
    componentsToDestroy_.clear();
    CompactLists();
    templates_.clear();
    copier_.ResetNames();
}

bool World::SwapInScene(const std::string& name, std::string& error) {
    if (!scenes_) {
        error = "cannot load scene \"" + name + "\": no scene folders are set";
        return false;
    }
    // Build and validate everything off-scene first: a bad file changes nothing.
    LoadedScene loaded;
    if (!scenes_->Build(*this, name, loaded, error)) return false;
    UnloadScene();
    ++structureVersion_;
    // Committed after the old scene is gone, so what its objects wrote in OnDestroy is included.
    store_.Commit(prefs_, " at scene change");
    settingsStore_.Commit(settings_, " at scene change", "the settings");
    sceneName_ = name;
    lastLoadError_.clear();
    // Stored only now, because UnloadScene has just emptied the list.
    for (auto& t : loaded.templates) templates_.push_back(std::move(t));
    std::vector<GameObject*> roots;
    for (auto& o : loaded.objects) {
        // The plain pointer is noted before ownership moves to the world; the object itself stays
        // at the same address.
        if (!o->parent_) roots.push_back(o.get());
        Own(std::move(o));
    }
    // Everything is live before anything wakes, so Awake can find any object.
    for (auto* r : roots) {
        roots_.push_back(r);
        MarkLive(r);
        r->UpdateActiveInHierarchy(true, nullptr);
    }
    // Systems hear of the scene when all of it can be found but none of it has woken, so they are
    // ready for calls made from Awake.
    for (auto& s : systems_) s->OnSceneLoaded(*this);
    // Walks just the new roots. Objects that survived the change are already awake and are left
    // alone.
    for (auto* r : roots) WakeTree(r);
    ++structureVersion_;
    return true;
}

}  // namespace hm
