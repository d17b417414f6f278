// A full shop, headless, frame by frame: 32 customers walking between the
// shelves (each a NavAgent with a capsule collider and an Animator), 24
// shelves of 20 items each, 60 loose boxes on the floor, and about 100 saved
// keys written a frame, the player standing in the middle. The services are the real ones, each wrapped in a
// stopwatch so the frame reads apart: crowd, physics, store commit, and the
// rest (behaviours, the scene's own work). The same content then runs on a
// bare dtCrowd and a bare Bullet world, so the engine's share shows beside
// the libraries' own. Further: a shelf placed and taken away in play (the
// navmesh update on the main thread) and the store's commit latency tail.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <sys/resource.h>
#include <unistd.h>

#include "DetourCrowd.h"
#include "DetourNavMesh.h"
#include "DetourNavMeshQuery.h"
#include "engine/core/registry.h"
#include "engine/scene/engine_classes.h"
#include "engine/core/world.h"
#include "engine/navigation/agents.h"
#include "engine/navigation/navigation_sync.h"
#include "engine/physics/colliders.h"
#include "engine/view/animation.h"
#include "engine/view/render.h"
#include "platform/navigation/detour_navigation.h"
#include "platform/physics/bullet_physics.h"
#include "platform/store/sqlite_store.h"
#include "bench/full_shop.h"
#include "bench/timed_services.h"

namespace hm {
namespace {

using bench::TimedNavigation;
using bench::TimedPhysics;
using bench::Watch;
using bench::BoxCentre;
using bench::CustomerStart;
using bench::kBoxes;
using bench::kCustomers;
using bench::kHalfShop;
using bench::kItemsPerShelf;
using bench::kShelves;
using bench::ShelfBox;
using bench::Shopper;

using Clock = std::chrono::steady_clock;
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kWarmFrames = 120;
constexpr int kFrames = 1800;  // 30 s of play
// Keeps the fraction: 1500 ns become 1.5.
double Us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// Written off the frame, Commit runs on the store's thread: the total is atomic.
class TimedStore final : public PrefsBackend {
public:
    // Only a reference is kept, so the wrapped store must outlive this object. Shop's destructor
    // releases them in that order.
    explicit TimedStore(PrefsBackend& b) : b_(b) {}
    std::atomic<int64_t> ns{0};
    std::atomic<int64_t> worstNs{0};  // the longest single commit
    // A commit is added when it returns, so one still running at the time of the call is missing
    // here and shows in a later reading.
    Clock::duration Total() const { return std::chrono::nanoseconds(ns.load()); }
    bool Load(std::map<std::string, PrefValue>& out, std::string& e) override { return b_.Load(out, e); }
    bool Commit(const std::vector<PrefChange>& c, std::string& e) override {
        const auto t0 = Clock::now();
        // A failed commit is timed like any other, and its result and error text go back to the
        // caller unchanged.
        const bool ok = b_.Commit(c, e);
        const int64_t took = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count();
        ns += took;
        if (took > worstNs.load()) worstNs = took;  // one writer at a time
        return ok;
    }

private:
    PrefsBackend& b_;
};

struct Shop {
    std::string folder;
    std::unique_ptr<PhysicsWorld> bullet = CreateBulletPhysics();
    std::unique_ptr<Navigation> detour = CreateDetourNavigation();
    std::unique_ptr<SqliteStore> sqlite;
    // The wrappers refer to the services above them. Members are built in the order of
    // declaration, so bullet and detour must stay before physics and navigation.
    TimedPhysics physics{*bullet, true};
    TimedNavigation navigation{*detour, true};
    std::unique_ptr<TimedStore> store;
    std::unique_ptr<World> world;
    std::vector<GameObject*> shelves;

    explicit Shop(Prefs::Writes writes = Prefs::Writes::OffFrame) {
        RegisterEngineClasses();
        Register<Shopper>();
        char pattern[] = "/tmp/hemline_bench_shop_XXXXXX";
        folder = mkdtemp(pattern) ? pattern : "/tmp";
        std::string message;
        sqlite = SqliteStore::Open(folder + "/save.sqlite3", message);
        store = std::make_unique<TimedStore>(*sqlite);
        // The world is given the wrappers, so its calls pass the stopwatches. Code that needs
        // Detour itself goes through the detour member instead.
        world = std::make_unique<World>(Services{&physics, &navigation, nullptr, {}});
        std::string error;
        world->prefs().Attach(store.get(), error, writes);

        GameObject* floor = world->CreateObject("Floor");
        // The floor is 1 m thick with its centre at -0.5, which puts its top at y = 0.
        floor->transform().SetPosition(Vec3(0, -0.5f, 0));
        floor->AddComponent<BoxCollider>()->size = Vec3(2 * kHalfShop, 1, 2 * kHalfShop);
        floor->AddComponent<NavSurface>();
        for (int s = 0; s < kShelves; ++s) {
            const NavBuildInput::Box b = ShelfBox(s);
            GameObject* shelf = world->CreateObject("Shelf" + std::to_string(s));
            shelf->transform().SetPosition(b.center);
            // The collider takes full sizes while the shelf box holds half extents, hence the
            // doubling. RunRaw passes the half extents straight on, because btBoxShape expects
            // those.
            shelf->AddComponent<BoxCollider>()->size = b.halfExtents * 2.0f;
            shelf->AddComponent<NavSurface>()->walkable = false;
            for (int i = 0; i < kItemsPerShelf; ++i) {
                GameObject* item = world->CreateObject("Item", shelf);
                // Items stand ten to a row, 0.2 m apart, in two rows. Item 13, for example, gets x
                // = -1.0 + 0.2 * 3 = -0.4 from the shelf's centre and lies in the second row, at z
                // = 0.2.
                item->transform().SetPosition(b.center + Vec3(-1.0f + 0.2f * float(i % 10), 1.1f, i < 10 ? -0.2f : 0.2f));
                item->AddComponent<BoxCollider>()->size = Vec3(0.15f);
            }
            shelves.push_back(shelf);
        }
        for (int i = 0; i < kBoxes; ++i) {
            GameObject* box = world->CreateObject("Box" + std::to_string(i));
            box->transform().SetPosition(BoxCentre(i));
            box->AddComponent<BoxCollider>()->size = Vec3(0.4f);
            box->AddComponent<Rigidbody>()->mass = 2.0f;
        }
        for (int c = 0; c < kCustomers; ++c) {
            GameObject* who = world->CreateObject("Customer" + std::to_string(c));
            who->transform().SetPosition(CustomerStart(c));
            who->AddComponent<NavAgent>();
            auto* capsule = who->AddComponent<CapsuleCollider>();
            capsule->radius = 0.3f;
            capsule->height = 1.8f;
            // Half of the 1.8 m height, so the capsule's lower end is at the object's own origin,
            // its feet.
            capsule->center = Vec3(0, 0.9f, 0);
            who->AddComponent<Animator>()->states = {"Idle", "Walk"};
            who->AddComponent<Shopper>()->index = c;
        }
        // The player standing in the middle of the shop: customers within
        // 8 m of it avoid each other at full quality.
        GameObject* player = world->CreateObject("Player");
        player->transform().SetPosition(Vec3(0.0f, 1.7f, 0.0f));
        player->AddComponent<Camera>();
        // The shop is built in code and not loaded from a scene file, so the navigation sync is
        // told by hand. This comes last, when the floor, shelves and customers all exist.
        world->System<NavigationSync>()->OnSceneLoaded(*world);
    }
    ~Shop() {
        // The world goes first, since it still uses the store and the services. Then the timing
        // wrapper goes, and only then the database it refers to.
        world.reset();
        store.reset();
        sqlite.reset();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

// The four lists get one entry for each measured frame, in microseconds. With the store written
// off the frame, an entry in store is the commit time that was completed during that frame, which
// may belong to an earlier frame's changes.
struct Frames {
    std::vector<double> total, crowd, physics, store;
    double storeWorstUs = 0;  // the longest single commit
};

// The list is taken by value, so sorting it leaves the caller's samples in frame order. An empty
// list adds no counters at all.
void Percentiles(benchmark::State& state, const std::string& name, std::vector<double> v) {
    if (v.empty()) return;
    std::sort(v.begin(), v.end());
    double sum = 0;
    for (double x : v) sum += x;
    state.counters[name + "_mean_us"] = sum / double(v.size());
    // The rank is rounded down. Of 1800 frames p99 is index 1782 and p99.9 is index 1798, the
    // second largest, so p99.9 rests on very few frames while worst is the single largest.
    state.counters[name + "_p99_us"] = v[std::min(v.size() - 1, v.size() * 99 / 100)];
    state.counters[name + "_p99.9_us"] = v[std::min(v.size() - 1, v.size() * 999 / 1000)];
    state.counters[name + "_worst_us"] = v.back();
}

double Mean(const std::vector<double>& v) {
    double s = 0;
    for (double x : v) s += x;
    return v.empty() ? 0.0 : s / double(v.size());
}

Frames RunShop(Prefs::Writes writes) {
    Shop shop(writes);
    for (int i = 0; i < kWarmFrames; ++i) shop.world->Frame(kFrame);
    shop.store->worstNs = 0;  // the first frames insert every key
    Frames f;
    for (int i = 0; i < kFrames; ++i) {
        // The stopwatches only add up, so each part's share of a frame is its total after the
        // frame less its total before. The clock for the whole frame starts after these readings,
        // which keeps them out of it.
        const auto n0 = shop.navigation.watch.total, p0 = shop.physics.watch.total, s0 = shop.store->Total();
        const auto t0 = Clock::now();
        shop.world->Frame(kFrame);
        f.total.push_back(Us(Clock::now() - t0));
        f.crowd.push_back(Us(shop.navigation.watch.total - n0));
        f.physics.push_back(Us(shop.physics.watch.total - p0));
        f.store.push_back(Us(shop.store->Total() - s0));
    }
    // Nanoseconds to microseconds: 1,250,000 becomes 1250.
    f.storeWorstUs = double(shop.store->worstNs.load()) / 1000.0;
    return f;
}

// The same content on the libraries alone: the crowd with the service's
// agents on its navmesh, and Bullet with the shop's bodies.
struct Raw {
    // Both figures are means over a 60 Hz frame and not over a library step, so they can be set
    // against the crowd and physics means of the full shop.
    double crowdUs = 0;
    double physicsUs = 0;
};

Raw RunRaw() {
    Raw raw;
    {
        // This shop is there to supply a navmesh and a crowd already under way. It gets no more
        // frames once the copy is made, and the block ends it before the Bullet part begins.
        Shop shop;
        for (int i = 0; i < kWarmFrames; ++i) shop.world->Frame(kFrame);
        auto& nav = static_cast<DetourNavigation&>(*shop.detour);
        dtCrowd* source = nav.Crowd();
        dtCrowd* crowd = dtAllocCrowd();
        dtNavMeshQuery* query = dtAllocNavMeshQuery();
        // getAgentCount is the crowd's capacity and not the number of agents in use, so the copy
        // has as many slots as the source. The navmesh is shared and belongs to the shop, so crowd
        // and query are freed before the shop goes.
        crowd->init(source->getAgentCount(), 0.3f, nav.NavMesh());
        query->init(nav.NavMesh(), 2048);
        crowd->setObstacleAvoidanceParams(0, source->getObstacleAvoidanceParams(0));
        std::vector<int> slots;
        for (int i = 0; i < source->getAgentCount(); ++i) {
            const dtCrowdAgent* ag = source->getAgent(i);
            // Unused slots are skipped, so an agent's slot in the copy can differ from the one it
            // had. If source slot 1 is empty, slot 2 becomes slot 1 here; that is why the new
            // numbers are collected in slots.
            if (!ag->active) continue;
            dtCrowdAgentParams p = ag->params;
            // Only avoidance settings 0 were copied above, so every agent is pointed at them, with
            // avoidance and path shortening switched on whatever the source agent had.
            p.obstacleAvoidanceType = 0;
            p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_OPTIMIZE_VIS;
            slots.push_back(crowd->addAgent(ag->npos, &p));
            if (ag->targetState == DT_CROWDAGENT_TARGET_VALID)
                crowd->requestMoveTarget(slots.back(), ag->targetRef, ag->targetPos);
        }
        Random random;
        const float ext[3] = {1.0f, 1.8f, 1.0f};
        const auto t0 = Clock::now();
        for (int f = 0; f < kFrames; ++f) {
            for (int s : slots) {
                const dtCrowdAgent* ag = crowd->getAgent(s);
                const float dx = ag->npos[0] - ag->targetPos[0], dz = ag->npos[2] - ag->targetPos[2];
                // Squared distance on the floor plane, so 0.01 means within 0.1 m, and height is
                // left out. With dx = 0.06 and dz = 0.07 the sum is 0.0085, and the agent counts
                // as arrived and gets a new target.
                if (dx * dx + dz * dz > 0.01f) continue;
                const float p[3] = {random.RangeF(-kHalfShop + 1.5f, kHalfShop - 1.5f), 0.0f,
                                    random.RangeF(-kHalfShop + 1.5f, kHalfShop - 1.5f)};
                float nearest[3];
                dtPolyRef ref = 0;
                // A random point may lie inside a shelf, so it is moved to the nearest polygon
                // within ext. If none is found ref stays 0, Detour refuses the request, and the
                // agent tries another point on the next frame.
                query->findNearestPoly(p, ext, crowd->getFilter(0), &ref, nearest);
                crowd->requestMoveTarget(s, ref, nearest);
            }
            crowd->update(kFrame, nullptr);
        }
        // The time includes choosing the new targets as well as the crowd's update.
        raw.crowdUs = Us(Clock::now() - t0) / kFrames;
        dtFreeCrowd(crowd);
        dtFreeNavMeshQuery(query);
    }
    {
        btDefaultCollisionConfiguration config;
        btCollisionDispatcher dispatcher(&config);
        btDbvtBroadphase broadphase;
        btSequentialImpulseConstraintSolver solver;
        btDiscreteDynamicsWorld bw(&dispatcher, &broadphase, &solver, &config);
        bw.setGravity(btVector3(0, -9.81f, 0));
        std::vector<std::unique_ptr<btCollisionShape>> shapes;
        std::vector<std::unique_ptr<btRigidBody>> bodies;
        std::vector<std::unique_ptr<btDefaultMotionState>> states;
        // Takes ownership of the shape and keeps shape, motion state and body in the lists, since
        // Bullet itself stores plain pointers. The returned pointer stays good as the lists grow,
        // because only the unique_ptrs move. Mass 0 makes a body static, and it then needs no
        // inertia.
        auto add = [&](btCollisionShape* shape, const btVector3& at, float mass, bool kinematic) {
            shapes.emplace_back(shape);
            btVector3 inertia(0, 0, 0);
            if (mass > 0) shape->calculateLocalInertia(mass, inertia);
            states.emplace_back(new btDefaultMotionState(btTransform(btQuaternion::getIdentity(), at)));
            bodies.emplace_back(new btRigidBody(mass, states.back().get(), shape, inertia));
            if (kinematic) {
                // Bullet reads a kinematic body's position from its motion state at each step, but
                // not while the body sleeps. Without DISABLE_DEACTIVATION a walker could fall
                // asleep and stop following the positions set below.
                bodies.back()->setCollisionFlags(bodies.back()->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
                bodies.back()->setActivationState(DISABLE_DEACTIVATION);
            }
            bw.addRigidBody(bodies.back().get());
            return bodies.back().get();
        };
        add(new btBoxShape(btVector3(kHalfShop, 0.5f, kHalfShop)), btVector3(0, -0.5f, 0), 0, false);
        for (int s = 0; s < kShelves; ++s) {
            const NavBuildInput::Box b = ShelfBox(s);
            add(new btBoxShape(btVector3(b.halfExtents.x, b.halfExtents.y, b.halfExtents.z)),
                btVector3(b.center.x, b.center.y, b.center.z), 0, false);
            for (int i = 0; i < kItemsPerShelf; ++i)
                add(new btBoxShape(btVector3(0.075f, 0.075f, 0.075f)),
                    btVector3(b.center.x - 1.0f + 0.2f * float(i % 10), b.center.y + 1.1f, b.center.z), 0, false);
        }
        for (int i = 0; i < kBoxes; ++i)
            add(new btBoxShape(btVector3(0.2f, 0.2f, 0.2f)),
                btVector3(BoxCentre(i).x, BoxCentre(i).y, BoxCentre(i).z), 2.0f, false);
        std::vector<btRigidBody*> walkers;
        // Bullet's capsule height leaves out the two round ends: 1.2 + 2 * 0.3 = 1.8 m, the same
        // capsule as the customers have.
        for (int c = 0; c < kCustomers; ++c)
            walkers.push_back(add(new btCapsuleShape(0.3f, 1.2f), btVector3(-13.0f + 0.9f * float(c % 16), 0.9f, -13.0f), 0, true));
        // With 0 as the most substeps Bullet makes one step of exactly the time given. These two
        // seconds let the loose boxes come to rest before the clock starts.
        for (int i = 0; i < kWarmFrames; ++i) bw.stepSimulation(kFrame, 0);
        // The game steps physics at 50 Hz inside 60 Hz frames; the same steps here.
        double simTime = 0, stepped = 0;
        const auto t0 = Clock::now();
        for (int f = 0; f < kFrames; ++f) {
            simTime += kFrame;
            // Steps are taken only when a full 0.02 s has built up. The first frame reaches 0.0167
            // and makes none, the second reaches 0.0333 and makes one; over time that is five
            // steps in six frames, or about 1500 in the whole run.
            while (stepped + 0.02 <= simTime) {
                stepped += 0.02;
                for (size_t c = 0; c < walkers.size(); ++c) {
                    // Walkers circle at a radius of 8 m and 0.5 radians a second, which is 4 m/s,
                    // each one radian ahead of the one before. The position is set before the step
                    // so that this step already sees it.
                    const float a = float(stepped) * 0.5f + float(c);
                    walkers[c]->getMotionState()->setWorldTransform(
                        btTransform(btQuaternion::getIdentity(), btVector3(8 * std::cos(a), 0.9f, 8 * std::sin(a))));
                }
                bw.stepSimulation(0.02f, 0, 0.02f);
            }
        }
        raw.physicsUs = Us(Clock::now() - t0) / kFrames;
        // The bodies are declared after the world and so are destroyed before it. They are taken
        // out first, or the world would be left holding pointers to deleted bodies.
        for (auto& b : bodies) bw.removeRigidBody(b.get());
    }
    return raw;
}

// Arg 1: the store written off the frame, as the game does; arg 0: in the
// frame, as before. store_mean_us is SQLite's time either way (off the
// frame on the store's thread, where it overlaps the next frame).
void BM_FullShopFrame(benchmark::State& state) {
    const bool offFrame = state.range(0) == 1;
    Frames f;
    Raw raw;
    for (auto _ : state) {
        f = RunShop(offFrame ? Prefs::Writes::OffFrame : Prefs::Writes::InFrame);
        raw = RunRaw();
    }
    Percentiles(state, "frame", f.total);
    state.counters["crowd_mean_us"] = Mean(f.crowd);
    state.counters["physics_mean_us"] = Mean(f.physics);
    state.counters["store_mean_us"] = Mean(f.store);
    state.counters["store_worst_us"] = f.storeWorstUs;
    // What is left of the frame after the timed services. The store is subtracted only when it ran
    // inside the frame: with means of 900 total, 200 crowd, 150 physics and 100 store, the rest is
    // 450 in the frame but 550 off it.
    state.counters["behaviours_mean_us"] =
        Mean(f.total) - Mean(f.crowd) - Mean(f.physics) - (offFrame ? 0.0 : Mean(f.store));
    state.counters["raw_crowd_us"] = raw.crowdUs;
    state.counters["raw_physics_us"] = raw.physicsUs;
    // Crowd and physics only: 1.0 would mean that the services cost the same as the bare
    // libraries.
    state.counters["engine_over_raw"] = (Mean(f.crowd) + Mean(f.physics)) / (raw.crowdUs + raw.physicsUs);
}

// A shelf switched on and off in play: over the frames until the navmesh has
// it, the worst navigation update (tile rebuilds and the crowd) and the worst
// whole frame (with the scene's walk for changed surfaces).
void BM_PlaceShelf(benchmark::State& state) {
    Shop shop;
    for (int i = 0; i < kWarmFrames; ++i) shop.world->Frame(kFrame);
    auto& nav = static_cast<DetourNavigation&>(*shop.detour);
    std::vector<double> worst, frameWorsts, settle;
    for (auto _ : state) {
        for (int round = 0; round < 20; ++round) {
            NavSurface* surface = shop.shelves[round % kShelves]->GetComponent<NavSurface>();
            // Flips the current state, so this line serves both for taking a shelf away and for
            // putting it back.
            surface->SetEnabled(!surface->Enabled());
            double navWorst = 0, frameWorst = 0;
            int frames = 0;
            // At least one frame must run before the test, because the navigation learns of the
            // switch during a frame and could still report itself settled from before. The limit
            // of 60 frames, one second of play, ends a round that does not settle; it is then
            // recorded as 60.
            do {
                const auto n0 = shop.navigation.watch.total;
                const auto t0 = Clock::now();
                shop.world->Frame(kFrame);
                frameWorst = std::max(frameWorst, Us(Clock::now() - t0));
                navWorst = std::max(navWorst, Us(shop.navigation.watch.total - n0));
                ++frames;
            } while (!nav.ObstaclesSettled() && frames < 60);
            worst.push_back(navWorst);
            frameWorsts.push_back(frameWorst);
            settle.push_back(frames);
            // Unmeasured frames between rounds, so that work left from one switch is less likely
            // to be counted with the next.
            for (int i = 0; i < 10; ++i) shop.world->Frame(kFrame);
        }
    }
    std::sort(worst.begin(), worst.end());
    state.counters["nav_frame_worst_us"] = worst.back();
    // For an even count this is the upper of the two middle values: index 10 of 20 rounds.
    state.counters["nav_frame_median_us"] = worst[worst.size() / 2];
    std::sort(frameWorsts.begin(), frameWorsts.end());
    state.counters["whole_frame_worst_us"] = frameWorsts.back();
    state.counters["frames_to_land_max"] = *std::max_element(settle.begin(), settle.end());
}

// About 100 keys a frame, at a frame's pace, for 6000 frames.
void BM_StoreCommit(benchmark::State& state) {
    char pattern[] = "/tmp/hemline_bench_store_XXXXXX";
    const std::string folder = mkdtemp(pattern) ? pattern : "/tmp";
    std::vector<double> us;
    int slow = 0, slowWaited = 0, slowPreempted = 0;
    for (auto _ : state) {
        std::string message;
        auto store = SqliteStore::Open(folder + "/save.sqlite3", message);
        std::vector<PrefChange> changes;
        for (int f = 0; f < 6000; ++f) {
            changes.clear();
            // The same 100 keys come each time, so after the first commit rows are replaced and
            // the table stops growing. The value f + k differs from the last one written for that
            // key: key5 gets 5, then 6.
            for (int k = 0; k < 100; ++k)
                changes.push_back({false, "key" + std::to_string(k), PrefValue::Float(float(f) + float(k))});
            std::string error;
            rusage r0{}, r1{};
            // RUSAGE_THREAD counts this thread alone, and Commit is called directly on it, so the
            // switches counted are the commit's own. Both readings are taken outside the timed
            // span.
            getrusage(RUSAGE_THREAD, &r0);
            const auto t0 = Clock::now();
            store->Commit(changes, error);
            us.push_back(Us(Clock::now() - t0));
            getrusage(RUSAGE_THREAD, &r1);
            // A slow commit that gave up the CPU itself waited (a lock, the
            // disk); one taken off it was preempted (the machine).
            if (us.back() > 500.0) {
                ++slow;
                // A slow commit can have waited and been preempted too, or neither, so the two
                // counts need not add up to slow.
                if (r1.ru_nvcsw > r0.ru_nvcsw) ++slowWaited;
                if (r1.ru_nivcsw > r0.ru_nivcsw) ++slowPreempted;
            }
            // The pause is not part of the measured time, but with 6000 commits it makes the run
            // last at least 12 seconds.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    Percentiles(state, "commit", us);
    state.counters["commits_over_500us"] = slow;
    state.counters["of_them_waited"] = slowWaited;
    state.counters["of_them_preempted"] = slowPreempted;
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

// One iteration is enough, since each benchmark loops over many frames or commits itself and
// reports through counters. The time printed beside them is that of the whole run.
BENCHMARK(BM_FullShopFrame)->ArgName("off_frame")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlaceShelf)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreCommit)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hm

BENCHMARK_MAIN();
