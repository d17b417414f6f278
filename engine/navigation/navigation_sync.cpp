/*
 * Turns the scene's walkable surfaces and obstacles into input for the navigation service and
 * carries the walking agents' results back to their objects. Surfaces and agents gather in two
 * lists, filled by the walk in OnSceneLoaded or one at a time through Add and AddSurface. Rebuild
 * reads those lists, compares the result with what it sent last time and passes on just the
 * difference. AfterUpdate runs a pending rebuild first, then steps the crowd, then writes
 * positions and headings to the transforms, so agents move on the current navmesh.
 */
#include "engine/navigation/navigation_sync.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/view/meshes.h"
#include "engine/view/render.h"
#include "engine/navigation/agents.h"
#include "engine/physics/colliders.h"

namespace hm {

std::unique_ptr<WorldSystem> NavigationSync::Make(World& world) {
    if (!world.navigation()) return nullptr;
    return std::make_unique<NavigationSync>(*world.navigation());
}
namespace {
// The comparison is exact: a surface that has not moved yields the same numbers again, while the
// smallest move counts as a new box.
bool SameBox(const NavBuildInput::Box& a, const NavBuildInput::Box& b) {
    return a.center == b.center && a.halfExtents == b.halfExtents && a.yaw == b.yaw;
}
}  // namespace

bool NavigationSync::Rebuild(World&) {
    dirty_ = false;
    NavBuildInput in;
    std::vector<std::pair<NavSurface*, NavBuildInput::Box>> obstacles;
    float agentRadius = 0.0f;
    // Dead references go first, because the loops below use Get() without a null check.
    std::erase_if(agents_, [](const Ref<NavAgent>& r) { return !r.Get(); });
    for (const auto& ref : agents_)
        if (const NavAgent* a = ref.Get(); a->gameObject()->activeInHierarchy()) agentRadius = std::max(agentRadius, a->radius);
    std::erase_if(surfaces_, [](const Ref<NavSurface>& r) { return !r.Get(); });
    for (const auto& ref : surfaces_) {
        NavSurface* surface = ref.Get();
        GameObject* o = surface->gameObject();
        if (!o->activeInHierarchy() || !surface->Enabled()) continue;
        const Transform& t = o->transform();
        if (auto* box = o->GetComponent<BoxCollider>()) {
            const Vec3 half = box->size * 0.5f * t.lossyScale();
            const Vec3 center = t.TransformPoint(box->center);
            const Vec3 f = t.forward();
            // Only the heading is kept, since an obstacle box has no other rotation: forward (0,
            // 0, 1) gives 0 and forward (1, 0, 0) gives about 1.57 radians.
            const float yaw = std::atan2(f.x, f.z);
            if (surface->walkable) {
                // The top face of the box.
                const Quat r = t.rotation();
                // Indices count from the vertices already gathered: if one box came before, base
                // is 4 and this box uses 4 to 7.
                const auto base = static_cast<uint32_t>(in.vertices.size());
                const Vec2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
                // With half extents (2, 0.1, 3) the first corner lies at (-2, 0.1, -3) from the
                // centre, before rotation.
                for (const Vec2& k : corners)
                    in.vertices.push_back(center + r * Vec3(half.x * k.x, half.y, half.z * k.y));
                // Both triangles, 0-2-1 and 0-3-2, are wound so that their normals point along the
                // box's local up axis; another order would turn the floor face down.
                in.indices.insert(in.indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
            } else {
                // Only collected here; whether the service already has this box is settled below.
                obstacles.push_back({surface, {center, half, yaw}});
            }
        } else if (auto* mesh = o->GetComponent<MeshCollider>(); mesh && surface->walkable) {
            if (const MeshData* m = FindMesh(mesh->mesh)) {
                const auto base = static_cast<uint32_t>(in.vertices.size());
                for (const auto& v : m->vertices) in.vertices.push_back(t.TransformPoint(v.position));
                for (uint32_t i : m->indices) in.indices.push_back(base + i);
            }
        } else {
            Log::Warning("NavSurface on " + o->Path() + " needs a BoxCollider (or a MeshCollider to walk on)");
        }
    }

    // Obstacles first: those gone or moved leave, new ones come. The service
    // keeps them across a floor rebuild.
    std::erase_if(obstacles_, [&](const PlacedObstacle& placed) {
        // A placed obstacle stays if its surface lives and still wants the same box. The match is
        // then taken off the wanted list, so what remains there afterwards is exactly what must be
        // added. A moved box fails the match, is removed here and comes back as a new one.
        NavSurface* s = placed.surface.Get();
        const auto it = std::find_if(obstacles.begin(), obstacles.end(), [&](const auto& o) {
            return o.first == s && SameBox(o.second, placed.box);
        });
        if (s && it != obstacles.end()) {
            obstacles.erase(it);
            return false;
        }
        navigation_.RemoveObstacle(placed.id);
        return true;
    });
    // A box the service refuses (id 0) is not recorded, so the next Rebuild offers it again.
    for (const auto& [surface, box] : obstacles)
        if (const ObstacleId id = navigation_.AddObstacle(box)) obstacles_.push_back({surface, box, id});

    // Agents of radius 0.3 and 0.5 give 0.5, so the widest fits wherever the mesh leads; with no
    // active agent the default stands.
    if (agentRadius > 0.0f) in.agentRadius = agentRadius;
    if (built_ && in.vertices == floors_.vertices && in.indices == floors_.indices &&
        in.agentRadius == floors_.agentRadius)
        return true;  // the floors are as they were: the obstacles were all that changed
    // Stored before the build; should that fail, built_ is false and the shortcut above is not
    // taken next time.
    floors_ = in;
    if (in.vertices.empty()) {
        built_ = false;
        return false;  // a scene without floors to walk: nothing to build
    }
    std::string error;
    built_ = navigation_.Build(in, error);
    if (!built_) Log::Error("navigation: " + error);
    return built_;
}

void NavigationSync::Add(NavAgent* agent) {
    if (std::none_of(agents_.begin(), agents_.end(), [agent](const Ref<NavAgent>& r) { return r.Get() == agent; }))
        agents_.push_back(agent);
}

// A surface already known keeps its place, so the floors read in the same
// order and an unchanged floor is seen as unchanged.
void NavigationSync::AddSurface(NavSurface* surface) {
    if (std::none_of(surfaces_.begin(), surfaces_.end(), [surface](const Ref<NavSurface>& r) { return r.Get() == surface; }))
        surfaces_.push_back(surface);
}

void NavigationSync::RemoveSurface(NavSurface* surface) {
    std::erase_if(surfaces_, [surface](const Ref<NavSurface>& r) { return r.Get() == surface || !r.Get(); });
}

void NavigationSync::OnSceneLoaded(World& world) {
    // The scene's objects wake after this: its surfaces and agents are found
    // by the one walk of the scene a load makes.
    for (auto* root : world.Roots()) {
        // An explicit stack replaces recursion. Children are pushed before the active test, so
        // each object is judged by its own state.
        std::vector<GameObject*> stack{root};
        while (!stack.empty()) {
            GameObject* o = stack.back();
            stack.pop_back();
            for (auto* c : o->children()) stack.push_back(c);
            if (!o->activeInHierarchy()) continue;
            if (auto* a = o->GetComponent<NavAgent>()) Add(a);
            if (auto* s = o->GetComponent<NavSurface>(); s && s->Enabled()) AddSurface(s);
        }
    }
    std::erase_if(agents_, [](const Ref<NavAgent>& r) { return !r.Get(); });
    built_ = false;  // a new scene's floors are built even when they match the last one's
    Rebuild(world);
    viewer_ = ActiveCamera(world);
    // Until the next AfterUpdate, MarkDirty is ignored: Rebuild has just read these surfaces, and
    // their waking would otherwise trigger a second pass.
    loading_ = true;
}

void NavigationSync::AfterUpdate(World& world, float dt) {
    loading_ = false;
    // However many surfaces changed since the last frame, they cost one rebuild. It comes before
    // the dt test, so it also happens while time stands still.
    if (dirty_) Rebuild(world);
    if (dt <= 0.0f) return;
    if (const Camera* camera = viewer_.Get(); camera && camera->IsActiveAndEnabled())
        navigation_.SetViewer(camera->transform().position());
    navigation_.Update(dt);
    std::erase_if(agents_, [](const Ref<NavAgent>& r) { return !r.Get(); });
    for (auto& ref : agents_) {
        NavAgent* a = ref.Get();
        if (!a->IsActiveAndEnabled() || !a->agent_) continue;
        Transform& t = a->transform();
        const Vec3 p = navigation_.Position(a->agent_);
        const Vec3 v = navigation_.Velocity(a->agent_);
        // The position is written every frame, the heading only above 0.1 m/s (0.01 is the squared
        // speed). A slower agent keeps its facing, and LookRotation never gets a zero vector.
        t.SetPosition(p);
        // Face where it walks.
        if (v.x * v.x + v.z * v.z > 0.01f) t.SetRotation(LookRotation(Vec3(v.x, 0.0f, v.z)));
    }
}

}  // namespace hm
