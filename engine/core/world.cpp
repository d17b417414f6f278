#include "engine/core/world.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/navigation/navigation_sync.h"
#include "engine/physics/physics_sync.h"
#include "engine/scene/scene.h"
#include "engine/core/values.h"

namespace hm {

World::World(Services services) : services_(std::move(services)) {
    if (services_.physics) {
        physicsSync_ = std::make_unique<PhysicsSync>(*services_.physics);
        AddSystem(physicsSync_.get());
    }
    if (services_.navigation) {
        navigationSync_ = std::make_unique<NavigationSync>(*services_.navigation);
        AddSystem(navigationSync_.get());
    }
}

World::~World() { Shutdown(); }

void World::Shutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    for (auto* root : std::vector<GameObject*>(roots_)) DestroyNow(root);
    routines_.clear();
    invocations_.clear();
    templates_.clear();
    owned_.clear();
    CommitStore(" at quit");
}

// ---------------------------------------------------------------- objects

std::unique_ptr<GameObject> World::NewDetached(const std::string& name) {
    return std::make_unique<GameObject>(*this, name);
}

GameObject* World::CreateObject(const std::string& name, GameObject* parent) {
    auto obj = NewDetached(name);
    GameObject* raw = obj.get();
    owned_.push_back(std::move(obj));
    if (parent) {
        raw->parent_ = parent;
        parent->children_.push_back(raw);
    }
    Adopt(raw, parent == nullptr);
    return raw;
}

void World::Adopt(GameObject* root, bool asRoot) {
    if (asRoot) roots_.push_back(root);
    // Mark the whole tree live, then work out who is active.
    std::vector<GameObject*> stack{root};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        o->live_ = true;
        for (auto* c : o->children_) stack.push_back(c);
    }
    const bool parentActive = root->parent_ ? root->parent_->activeInHierarchy_ : true;
    root->UpdateActiveInHierarchy(parentActive, nullptr);
    WakeTree(root);
}

void World::WakeTree(GameObject* object) {
    if (!object->activeInHierarchy_) return;
    for (size_t i = 0; i < object->components_.size(); ++i) {
        Component* c = object->components_[i].get();
        if (c->destroyPending_) continue;
        if (!c->awoken_) {
            c->awoken_ = true;
            live_.push_back(c);
            c->Awake();
        }
        if (c->enabled_ && !c->enableCalled_ && object->activeInHierarchy_) EnableComponent(c);
    }
    // Children may change while behaviours wake; walk by index.
    for (size_t i = 0; i < object->children_.size(); ++i) WakeTree(object->children_[i]);
}

void World::EnableComponent(Component* c) {
    c->enableCalled_ = true;
    c->OnEnable();
    if (!c->started_) toStart_.push_back(c);
}

void World::DisableComponent(Component* c) {
    if (!c->enableCalled_) return;
    c->enableCalled_ = false;
    StopRoutines(c);
    c->OnDisable();
}

void World::OnComponentEnabledChanged(Component* c) {
    GameObject* o = c->owner_;
    if (!o->live_) return;
    if (c->enabled_ && o->activeInHierarchy_) {
        if (!c->awoken_) {
            c->awoken_ = true;
            live_.push_back(c);
            c->Awake();
        }
        if (c->enabled_ && !c->enableCalled_) EnableComponent(c);
    } else if (!c->enabled_) {
        DisableComponent(c);
    } else if (o->activeInHierarchy_ && !c->awoken_) {
        c->awoken_ = true;
        live_.push_back(c);
        c->Awake();
    }
}

void World::ActivationChanged(GameObject* object) {
    if (!object->live_) return;
    std::vector<GameObject*> changed;
    const bool parentActive = object->parent_ ? object->parent_->activeInHierarchy_ : true;
    object->UpdateActiveInHierarchy(parentActive, &changed);
    for (GameObject* o : changed) {
        if (o->activeInHierarchy_) continue;
        for (auto& c : o->components_) DisableComponent(c.get());
    }
    for (GameObject* o : changed) {
        if (!o->activeInHierarchy_) continue;
        // WakeTree recurses; only start from the top-most changed objects.
        if (o->parent_ && std::find(changed.begin(), changed.end(), o->parent_) != changed.end()) continue;
        WakeTree(o);
    }
}

void World::ReparentRoot(GameObject* object, GameObject* oldParent, GameObject* newParent) {
    if (!object->live_) return;
    if (!oldParent) roots_.erase(std::remove(roots_.begin(), roots_.end(), object), roots_.end());
    if (!newParent) roots_.push_back(object);
}

GameObject* World::Instantiate(GameObject* original, Transform* parent) {
    if (!original) return nullptr;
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
    // First the objects and their components, then the fields, so that
    // references anywhere in the tree can be pointed at the copies.
    std::map<const Object*, Object*> remap;
    std::vector<std::pair<Component*, Component*>> pairs;
    std::vector<std::unique_ptr<GameObject>> batch;
    std::function<GameObject*(GameObject*, GameObject*)> copyTree = [&](GameObject* src, GameObject* dstParent) {
        auto dst = NewDetached(src->name());
        GameObject* d = dst.get();
        batch.push_back(std::move(dst));
        d->tag = src->tag;
        d->activeSelf_ = src->activeSelf_;
        d->transform_->localPosition = src->transform_->localPosition;
        d->transform_->localRotation = src->transform_->localRotation;
        d->transform_->localScale = src->transform_->localScale;
        remap[src] = d;
        remap[src->transform_] = d->transform_;
        for (auto& c : src->components_) {
            if (c.get() == src->transform_ || c->destroyPending_) continue;
            const ClassInfo& cls = c->Class();
            if (!cls.create) continue;
            auto copy = cls.create();
            copy->owner_ = d;
            copy->enabled_ = c->enabled_;
            remap[c.get()] = copy.get();
            pairs.emplace_back(c.get(), copy.get());
            d->components_.push_back(std::move(copy));
        }
        if (dstParent) {
            d->parent_ = dstParent;
            dstParent->children_.push_back(d);
        }
        for (auto* child : src->children_)
            if (!child->destroyPending_) copyTree(child, d);
        return d;
    };
    GameObject* root = copyTree(original, nullptr);
    auto mapRef = [&](Object* o) -> Object* {
        auto it = remap.find(o);
        return it == remap.end() ? o : it->second;
    };
    for (auto& [src, dst] : pairs) {
        const ClassInfo& cls = src->Class();
        void* s = cls.cast(src);
        void* d = cls.cast(dst);
        for (const auto& f : cls.fields) CopyValue(*f.type, f.access(d), f.access(s), mapRef);
    }
    const std::string base = original->templateName_.empty() ? original->name() : original->templateName_;
    root->templateName_ = base;
    root->SetName(base + "#" + std::to_string(++copyCounters_[base]));

    for (auto& o : batch) owned_.push_back(std::move(o));
    if (parent) {
        root->parent_ = parent->gameObject();
        parent->gameObject()->children_.push_back(root);
    }
    root->transform_->SetPosition(position);
    root->transform_->SetRotation(rotation);
    for (auto& [src, dst] : pairs) dst->OnCopied();
    Adopt(root, parent == nullptr);
    return root;
}

void World::Destroy(GameObject* object) {
    if (!object || object->destroyPending_) return;
    toDestroy_.push_back(object);
}

void World::Destroy(Component* component) {
    if (!component || component->destroyPending_ || component == component->owner_->transform_) return;
    componentsToDestroy_.push_back(component);
}

void World::DontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    GameObject* root = object;
    while (root->parent_) root = root->parent_;
    root->survivesLoad_ = true;
}

void World::DestroyNow(GameObject* object) {
    // Switch the whole tree off first (OnDisable), then OnDestroy, then free.
    std::vector<GameObject*> tree{object};
    for (size_t i = 0; i < tree.size(); ++i)
        for (auto* c : tree[i]->children_) tree.push_back(c);
    for (auto* o : tree) {
        o->destroyPending_ = true;
        o->activeInHierarchy_ = false;
        for (auto& c : o->components_) DisableComponent(c.get());
    }
    for (auto* o : tree)
        for (auto& c : o->components_) {
            CancelInvoke(c.get(), nullptr);
            if (c->awoken_) c->OnDestroy();
            c->destroyPending_ = true;
        }
    if (GameObject* p = object->parent_) {
        auto& s = p->children_;
        s.erase(std::remove(s.begin(), s.end(), object), s.end());
        object->parent_ = nullptr;
    } else {
        roots_.erase(std::remove(roots_.begin(), roots_.end(), object), roots_.end());
    }
    // Free children before parents (they are later in `tree`).
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
        GameObject* o = *it;
        auto own = std::find_if(owned_.begin(), owned_.end(), [o](const auto& u) { return u.get() == o; });
        if (own != owned_.end()) {
            std::swap(*own, owned_.back());
            owned_.pop_back();
        }
    }
}

void World::DestroyComponentNow(Component* c) {
    DisableComponent(c);
    CancelInvoke(c, nullptr);
    if (c->awoken_) c->OnDestroy();
    c->destroyPending_ = true;
    auto& comps = c->owner_->components_;
    comps.erase(std::remove_if(comps.begin(), comps.end(), [c](const auto& u) { return u.get() == c; }), comps.end());
}

GameObject* World::FindTemplate(const std::string& name) const {
    for (auto& t : templates_)
        if (!t->parent_ && t->name() == name) return t.get();
    return nullptr;
}

GameObject* World::FindPath(const std::string& path) const {
    std::string rest;
    GameObject* cur = nullptr;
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
        for (auto* r : roots_)
            if (r->name() == first && !r->destroyPending_) { cur = r; break; }
    }
    while (cur && !rest.empty()) cur = cur->FindChild(nextPart());
    return cur;
}

std::vector<GameObject*> World::FindWithTag(const std::string& tag) const {
    std::vector<GameObject*> out;
    for (auto& o : owned_)
        if (o->live_ && o->activeInHierarchy_ && o->tag == tag) out.push_back(o.get());
    return out;
}

int World::CountNamed(const std::string& name) const {
    int n = 0;
    for (auto& o : owned_) {
        if (!o->live_ || o->destroyPending_) continue;
        if (o->name() == name || (o->templateName_ == name && o->name().rfind(name + "#", 0) == 0)) ++n;
    }
    return n;
}


void World::OpenUrl(const std::string& url) {
    // Only web pages: an address from a scene file must not start other
    // programs through file: or custom schemes.
    const bool web = url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
    if (!web || url.find_first_of(" \t\r\n\"'`") != std::string::npos) {
        Log::Warning("not opening \"" + url + "\": only http:// and https:// addresses without spaces or quotes are opened");
        return;
    }
    if (!services_.openUrl) {
        Log::Info("open address: " + url);
        Notify("Opened " + url);
        return;
    }
    std::string why;
    if (services_.openUrl(url, why)) {
        Notify("Opened " + url + " in your browser");
    } else {
        Log::Warning("could not open " + url + (why.empty() ? "" : ": " + why));
        Notify("Could not open " + url);
    }
}

void World::Notify(const std::string& text) {
    notice_ = text;
    noticeAge_ = 0.0f;
    Log::Info("notice: " + text);
}

// ---------------------------------------------------------------- timer and routines

void World::ScheduleInvoke(Component* target, const std::string& op, float delay, float interval) {
    if (!target->Class().FindOp(op)) {
        Log::Warning("Trying to invoke " + std::string(target->Class().name) + "." + op +
                     ", which is not a public operation (on " + target->gameObject()->Path() + ")");
        return;
    }
    invocations_.push_back({target, op, time_.time + std::max(delay, 0.0f), interval, ++invocationOrder_});
}

void World::CancelInvoke(const Component* target, const std::string* op) {
    std::erase_if(invocations_, [&](const Invocation& inv) {
        Component* t = inv.target.Get();
        return (!t || t == target) && (!op || inv.op == *op);
    });
}

bool World::IsInvoking(const Component* target, const std::string& op) const {
    for (auto& inv : invocations_)
        if (inv.target.Get() == target && inv.op == op) return true;
    return false;
}

void World::RunTimer() {
    // Earliest due first; each call may schedule or cancel others, so look
    // again after every call rather than walking a stale list.
    for (;;) {
        size_t best = invocations_.size();
        for (size_t i = 0; i < invocations_.size(); ++i) {
            const Invocation& inv = invocations_[i];
            if (inv.due > time_.time) continue;
            if (best == invocations_.size() || inv.due < invocations_[best].due ||
                (inv.due == invocations_[best].due && inv.order < invocations_[best].order))
                best = i;
        }
        if (best == invocations_.size()) return;
        Invocation& inv = invocations_[best];
        Component* target = inv.target.Get();
        const std::string op = inv.op;
        if (!target) {
            invocations_.erase(invocations_.begin() + static_cast<long>(best));
            continue;
        }
        if (inv.interval < 0.0f) {
            invocations_.erase(invocations_.begin() + static_cast<long>(best));
        } else {
            // A zero interval runs once per frame at most.
            inv.due = inv.interval > 0.0f ? inv.due + inv.interval : std::nextafter(time_.time, 1e300);
        }
        const ClassInfo& cls = target->Class();
        if (const OpInfo* info = cls.FindOp(op)) {
            info->call(cls.cast(target), 0);
        }
    }
}

void World::StartRoutine(Component* owner, Routine routine) {
    if (!routine.handle) return;
    if (!owner->IsActiveAndEnabled()) {
        Log::Warning("a routine cannot start on " + owner->gameObject()->Path() + ": it is switched off");
        return;
    }
    auto h = routine.handle;
    h.resume();
    if (h.done()) return;
    routines_.push_back({owner, std::move(routine), time_.time + h.promise().waitSeconds, time_.frameCount + 1});
}

void World::StopRoutines(const Component* owner) {
    for (auto& r : routines_)
        if (r.owner.Get() == owner) r.owner.Reset();  // freed after it stops running
}

void World::RunRoutines() {
    for (size_t i = 0; i < routines_.size(); ++i) {
        Component* owner = routines_[i].owner.Get();
        if (!owner || !owner->IsActiveAndEnabled()) continue;
        if (time_.frameCount < routines_[i].notBeforeFrame || time_.time < routines_[i].resumeAt) continue;
        auto h = routines_[i].routine.handle;
        h.resume();  // may start routines (push_back), so no references into routines_ across it
        if (h.done()) {
            routines_[i].owner.Reset();
        } else {
            routines_[i].resumeAt = time_.time + h.promise().waitSeconds;
            routines_[i].notBeforeFrame = time_.frameCount + 1;
        }
    }
    std::erase_if(routines_, [](const RunningRoutine& r) {
        Component* o = r.owner.Get();
        return !o || !o->IsActiveAndEnabled();
    });
}

// ---------------------------------------------------------------- frame


void World::RunStarts() {
    // Starts may enable more components; they start in the same pass.
    for (size_t i = 0; i < toStart_.size(); ++i) {
        Component* c = toStart_[i].Get();
        if (!c || c->started_ || !c->IsActiveAndEnabled()) continue;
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
    accumulator_ += time_.deltaTime;
    const float step = time_.fixedDeltaTime;
    const float frameDelta = time_.deltaTime;
    while (accumulator_ >= step - 1e-7) {
        accumulator_ -= step;
        time_.inFixedStep = true;
        time_.deltaTime = step;
        for (size_t i = 0, n = live_.size(); i < n; ++i) {
            Component* c = live_[i].Get();
            if (c && c->started_ && c->IsActiveAndEnabled()) c->FixedUpdate();
        }
        for (auto* s : systems_) s->BeforePhysicsStep(*this, step);
        for (auto* s : systems_) s->PhysicsStep(*this, step);
        for (auto* s : systems_) s->AfterPhysicsStep(*this, step);
        time_.inFixedStep = false;
        time_.deltaTime = frameDelta;
    }
}

void World::Frame(float realSeconds) {
    if (shutDown_) return;
    const float real = std::clamp(realSeconds, 0.0f, Time::kMaxFrame);
    time_.unscaledDeltaTime = real;
    time_.deltaTime = real * std::max(time_.timeScale, 0.0f);
    time_.smoothDeltaTime = time_.frameCount == 0 ? time_.deltaTime
                                                  : time_.smoothDeltaTime * 0.8f + time_.deltaTime * 0.2f;
    time_.time += time_.deltaTime;
    time_.unscaledTime += real;
    ++time_.frameCount;
    noticeAge_ += real;

    RunStarts();
    RunFixedSteps();
    RunStarts();
    for (size_t i = 0, n = live_.size(); i < n; ++i) {
        Component* c = live_[i].Get();
        if (c && c->started_ && c->IsActiveAndEnabled()) c->Update();
    }
    RunTimer();
    RunRoutines();
    for (auto* s : systems_) s->AfterUpdate(*this, time_.deltaTime);
    input_.EndFrame();
    EndOfFrame();
}

void World::EndOfFrame() {
    // Destruction asked for during destruction waits for the next round.
    while (!componentsToDestroy_.empty() || !toDestroy_.empty()) {
        auto comps = std::move(componentsToDestroy_);
        componentsToDestroy_.clear();
        for (auto& r : comps)
            if (Component* c = r.Get(); c && !c->destroyPending_) DestroyComponentNow(c);
        auto objs = std::move(toDestroy_);
        toDestroy_.clear();
        for (auto& r : objs)
            if (GameObject* o = r.Get(); o && !o->destroyPending_) DestroyNow(o);
    }
    std::erase_if(live_, [](const Ref<Component>& r) { return !r.Get(); });

    if (!pendingScene_.empty()) {
        const std::string name = std::move(pendingScene_);
        pendingScene_.clear();
        std::string error;
        if (!SwapInScene(name, error)) {
            lastLoadError_ = error;
            Log::Error(error);
        }
    }
    CommitStore("");
}

void World::CommitStore(const char* when) {
    // The writes stay pending and are tried again every frame; say so once
    // when saving starts failing and once when it works again, not 60 times a second.
    std::string error;
    const bool ok = prefs_.Commit(error);
    if (!ok && !storeFailing_)
        Log::Error(std::string("saving the store failed") + when + ": " + error + " (trying again every frame)");
    else if (ok && storeFailing_)
        Log::Info("saving the store works again");
    storeFailing_ = !ok;
    // The settings keep their own store and their own complaint.
    const bool settingsOk = settings_.Commit(error);
    if (!settingsOk && !settingsFailing_)
        Log::Error(std::string("saving the settings failed") + when + ": " + error + " (trying again every frame)");
    else if (settingsOk && settingsFailing_)
        Log::Info("saving the settings works again");
    settingsFailing_ = !settingsOk;
}

// ---------------------------------------------------------------- scenes

void World::LoadScene(const std::string& name) { pendingScene_ = name; }

bool World::LoadSceneNow(const std::string& name, std::string& error) {
    pendingScene_.clear();
    if (!SwapInScene(name, error)) {
        lastLoadError_ = error;
        return false;
    }
    return true;
}

void World::UnloadScene() {
    for (auto* root : std::vector<GameObject*>(roots_))
        if (!root->survivesLoad_) DestroyNow(root);
    toDestroy_.clear();
    componentsToDestroy_.clear();
    std::erase_if(live_, [](const Ref<Component>& r) { return !r.Get(); });
    templates_.clear();
    copyCounters_.clear();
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
    CommitStore(" at scene change");
    sceneName_ = name;
    lastLoadError_.clear();
    for (auto& t : loaded.templates) templates_.push_back(std::move(t));
    std::vector<GameObject*> roots;
    for (auto& o : loaded.objects) {
        if (!o->parent_) roots.push_back(o.get());
        owned_.push_back(std::move(o));
    }
    // Everything is live before anything wakes, so Awake can find any object.
    for (auto* r : roots) {
        roots_.push_back(r);
        std::vector<GameObject*> stack{r};
        while (!stack.empty()) {
            GameObject* o = stack.back();
            stack.pop_back();
            o->live_ = true;
            for (auto* c : o->children_) stack.push_back(c);
        }
        r->UpdateActiveInHierarchy(true, nullptr);
    }
    for (auto* s : systems_) s->OnSceneLoaded(*this);
    for (auto* r : roots) WakeTree(r);
    return true;
}

}  // namespace hm
