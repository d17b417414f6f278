#pragma once
// The World runs one scene at a time: it owns every GameObject, calls the
// lifecycle, steps time, the timer and routines, applies destruction and
// scene loads at the end of the frame, and holds the services the
// behaviours use (store, random, physics, navigation, ads...).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/input.h"
#include "engine/core/object.h"
#include "engine/store/prefs.h"
#include "engine/core/random.h"
#include "engine/core/routine.h"
#include "engine/core/store_status.h"
#include "engine/core/templates.h"
#include "engine/core/time.h"
#include "engine/core/timer.h"

namespace hm {

class PhysicsWorld;
class Navigation;
class AdsService;
class SceneSource;

// The platform's services. Any may be absent (a test without physics, say);
// the engine components that need one then stay inert.
struct Services {
    PhysicsWorld* physics = nullptr;
    Navigation* navigation = nullptr;
    AdsService* ads = nullptr;
    // Opening a web address: false with a reason when it could not be
    // opened. Absent (headless) the World logs the address.
    std::function<bool(const std::string& url, std::string& why)> openUrl;
};

// Engine parts that follow the scene (physics sync, navigation sync) hook
// into the frame here rather than the World knowing each of them. Each
// registers a maker; every World made afterwards calls the makers in
// registration order, and a maker gives null when the service its system
// needs is absent. RegisterEngineClasses registers the engine's own.
class WorldSystem {
public:
    virtual ~WorldSystem() = default;
    virtual void OnSceneLoaded(World&) {}
    virtual void BeforePhysicsStep(World&, float) {}
    virtual void PhysicsStep(World&, float) {}
    virtual void AfterPhysicsStep(World&, float) {}
    virtual void AfterUpdate(World&, float) {}
};
using WorldSystemMaker = std::unique_ptr<WorldSystem> (*)(World& world);

// The parts of a frame, for a bench to time apart: each Mark says the named
// part has just run, so the time since the last mark belongs to it.
enum class FramePart {
    Behaviours,      // starts, fixed updates, updates, routines
    Sync,            // the systems: poses into and out of physics, navigation (with the crowd)
    Physics,         // the physics steps
    TriggerReports,  // OnTriggerEnter/Stay/Exit handed out after each step
    Timer,           // the Invoke calls due
    EndOfFrame,      // destruction, a scene load, the store commits
};
class FrameProbe {
public:
    virtual ~FrameProbe() = default;
    virtual void Mark(FramePart done) = 0;
};
void RegisterWorldSystem(WorldSystemMaker make);  // once per maker; again does nothing

// Components in the order they joined a list, as the World walks them each
// frame. One that leaves (freed) leaves a hole, so a walk by index stays
// valid while components join (at the end) and leave; Compact closes the
// holes between walks. Each component keeps its own index (the member `at`).
class ComponentList {
public:
    explicit ComponentList(int32_t Component::*at) : at_(at) {}
    void Add(Component* c) {
        c->*at_ = static_cast<int32_t>(items_.size());
        items_.push_back(c);
    }
    void Remove(Component* c) {
        if (c->*at_ < 0) return;
        items_[static_cast<size_t>(c->*at_)] = nullptr;
        c->*at_ = -1;
        ++holes_;
    }
    void Compact() {
        if (holes_ == 0) return;
        size_t n = 0;
        for (Component* c : items_)
            if (c) {
                c->*at_ = static_cast<int32_t>(n);
                items_[n++] = c;
            }
        items_.resize(n);
        holes_ = 0;
    }
    size_t size() const { return items_.size(); }
    Component* operator[](size_t i) const { return items_[i]; }  // null: a hole

private:
    int32_t Component::*at_;
    std::vector<Component*> items_;
    size_t holes_ = 0;
};

class World {
public:
    explicit World(Services services = {});
    ~World();
    World(const World&) = delete;

    // ---- objects
    GameObject* CreateObject(const std::string& name, GameObject* parent = nullptr);
    // Deep copy of a template or any object tree, references inside the tree
    // pointing into the copy. Named "<template>#<n>", n counting from 1 per
    // template and scene.
    GameObject* Instantiate(GameObject* original, const Vec3& position, const Quat& rotation,
                            Transform* parent = nullptr);
    GameObject* Instantiate(GameObject* original, Transform* parent = nullptr);
    void Destroy(GameObject* object);     // at the end of the frame
    void Destroy(Component* component);   // at the end of the frame
    void DontDestroyOnLoad(GameObject* object);
    const std::vector<GameObject*>& Roots() const { return roots_; }
    GameObject* FindPath(const std::string& path) const;  // "/A/B"; templates: "template:Name/B"
    GameObject* FindTemplate(const std::string& name) const;
    std::vector<GameObject*> FindWithTag(const std::string& tag) const;
    int CountNamed(const std::string& name) const;  // name, or copies "<name>#<n>"
    // Counts changes to what the scene holds: objects joining or leaving it,
    // switched on or off or moved to another parent, components added,
    // removed, enabled or disabled, scene loads. Field values and poses do
    // not count. The presenter rebuilds what it keeps per scene when it moves.
    // It moves before a change and again once it is done (the woken
    // components' Awake and OnEnable, the freed ones' OnDestroy run between),
    // so what a handler cached meanwhile is not taken for the end state.
    uint64_t StructureVersion() const { return structureVersion_; }
    // Distinct for every World the process makes, so a cache kept by
    // (Serial, StructureVersion) never mistakes a new World at the same
    // address for the old one.
    uint64_t Serial() const { return serial_; }
    template <class T> T* FindComponent() const {
        for (auto* root : roots_)
            if (auto* t = root->GetComponentInChildren<T>(true)) return t;
        return nullptr;
    }

    // ---- scenes
    void SetSceneLibrary(const SceneSource* library) { scenes_ = library; }
    const SceneSource* sceneLibrary() const { return scenes_; }
    // Takes effect at the end of the frame. A scene that fails to load leaves
    // the current one running and logs why.
    void LoadScene(const std::string& name);
    // Loads now (outside a frame): for start-up, the console and tests.
    bool LoadSceneNow(const std::string& name, std::string& error);
    const std::string& SceneName() const { return sceneName_; }
    bool LoadPending() const { return !pendingScene_.empty(); }
    std::string LastLoadError() const { return lastLoadError_; }

    // ---- frames
    // One frame of realSeconds: start calls, physics steps, updates, timer,
    // routines, end-of-frame destruction, scene load and store commit.
    void Frame(float realSeconds);
    Time& time() { return time_; }
    const Time& time() const { return time_; }

    // A bench's stopwatch at the frame's seams; none by default (a test of a
    // null pointer at each). Systems mark their own parts (trigger reports).
    void SetFrameProbe(FrameProbe* probe) { probe_ = probe; }
    void MarkFramePart(FramePart done) {
        if (probe_) probe_->Mark(done);
    }

    // ---- services
    Prefs& prefs() { return prefs_; }
    // True while the store refuses the writes (they stay pending and are
    // tried again every frame); StoreError says why. Shown to the player.
    bool StoreFailing() const { return store_.failing(); }
    const std::string& StoreError() const { return store_.error(); }
    // The player's settings (volume, look sensitivity): a store of their own
    // beside the game's, so a new game's wipe of the game keeps them.
    Prefs& settings() { return settings_; }
    // The player's input for this frame (the presenter writes it before Frame).
    Input& input() { return input_; }
    Random& random() { return random_; }
    const Services& services() const { return services_; }
    PhysicsWorld* physics() const { return services_.physics; }
    Navigation* navigation() const { return services_.navigation; }
    AdsService* ads() const { return services_.ads; }
    // The World's system of type T (the scene's side of physics or
    // navigation, say); null when it has none, as without the service.
    template <class T> T* System() const {
        for (const auto& s : systems_)
            if (auto* t = dynamic_cast<T*>(s.get())) return t;
        return nullptr;
    }
    // Opens the address and tells the player on screen whether it worked.
    void OpenUrl(const std::string& url);
    // A short line for the player, shown for a few seconds (real time) by the
    // presenter, also logged; the newest replaces the one on screen.
    void Notify(const std::string& text);
    const std::string& Notice() const { return notice_; }
    float NoticeAge() const { return noticeAge_; }  // real seconds since Notify
    static constexpr float kNoticeSeconds = 3.0f;
    void Quit() { quitRequested_ = true; }
    bool QuitRequested() const { return quitRequested_; }
    // Called when the World ends: every live component gets OnDisable/OnDestroy.
    void Shutdown();

    // ---- used by components and the scene loader
    void ScheduleInvoke(Component* target, const std::string& op, float delay, float interval);
    void CancelInvoke(const Component* target, const std::string* op);
    bool IsInvoking(const Component* target, const std::string& op) const;
    void StartRoutine(Component* owner, Routine routine);
    void StopRoutines(const Component* owner);
    void OnComponentEnabledChanged(Component* c);
    // Adopts a tree built off-scene (scene load, instantiate) and runs Awake/OnEnable.
    void Adopt(GameObject* root, bool asRoot);
    void ActivationChanged(GameObject* object);
    void ReparentRoot(GameObject* object, GameObject* oldParent, GameObject* newParent);
    std::unique_ptr<GameObject> NewDetached(const std::string& name);
    // Every awoken component in wake order, without copying the list.
    template <class F> void ForEachComponent(F&& f) const {
        for (size_t i = 0; i < live_.size(); ++i)
            if (Component* c = live_[i]) f(c);
    }
    // A component being freed leaves the World's lists (Component's destructor).
    void ForgetComponent(Component* c);
    // Watched transforms that may have moved (Transform::Watch): noted once
    // each until taken; out gets them, in the order noted, and the World's
    // list starts again empty (the two swap, so neither allocates anew).
    void NoteMoved(Transform* t);
    void TakeMovedTransforms(std::vector<Ref<Transform>>& out);

private:
    void MarkLive(GameObject* root);             // the whole tree is part of the scene now
    void AwakeOnce(Component* c);                // Awake, the first time only, and into live_
    void WakeTree(GameObject* object);           // Awake + OnEnable for what just became live
    void EnableComponent(Component* c);
    void DisableComponent(Component* c);
    void RunStarts();
    void RunFixedSteps();
    void RunUpdates(ComponentList& list, void (Component::*update)());
    void CompactLists();
    void Own(std::unique_ptr<GameObject> object);
    void EndOfFrame();
    void DestroyNow(GameObject* object);
    void DestroyComponentNow(Component* c);
    void UnloadScene();
    bool SwapInScene(const std::string& name, std::string& error);

    Services services_;
    const SceneSource* scenes_ = nullptr;
    Time time_;
    Prefs prefs_;
    Prefs settings_;
    std::string notice_;
    float noticeAge_ = 0.0f;
    Random random_;
    Input input_;
    std::vector<std::unique_ptr<WorldSystem>> systems_;  // from the registered makers, in their order

    // Awoken components in wake order; of those, the ones whose class has an
    // Update or a FixedUpdate, so the frame walks only what has work. Before
    // owned_: freeing the objects takes their components off these lists.
    ComponentList live_{&Component::liveAt_};
    ComponentList updaters_{&Component::updateAt_};
    ComponentList fixedUpdaters_{&Component::fixedUpdateAt_};
    int walking_ = 0;  // walks of the lists under way; no compaction meanwhile

    std::vector<std::unique_ptr<GameObject>> owned_;  // every object of the world, templates aside
    std::vector<GameObject*> roots_;
    std::vector<std::unique_ptr<GameObject>> templates_;
    std::vector<Ref<Component>> toStart_;
    std::vector<Ref<Transform>> moved_;  // see NoteMoved
    std::vector<Ref<GameObject>> toDestroy_;
    std::vector<Ref<Component>> componentsToDestroy_;
    Timer timer_;
    RoutineRunner routines_;
    TemplateCopier copier_;
    StoreStatus store_;
    StoreStatus settingsStore_;
    std::string sceneName_;
    std::string pendingScene_;
    std::string lastLoadError_;
    double accumulator_ = 0.0;
    uint64_t structureVersion_ = 0;
    uint64_t serial_ = 0;
    FrameProbe* probe_ = nullptr;
    bool quitRequested_ = false;
    bool shutDown_ = false;
};

}  // namespace hm
