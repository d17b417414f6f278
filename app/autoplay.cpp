#include "app/autoplay.h"

#include <sys/resource.h>

#include <cmath>
#include <filesystem>
#include <cstdio>
#include <random>
#include <sstream>

#include <nlohmann/json.hpp>

#include "ads/ads_bridge.h"
#include "ads/universal_ads.h"
#include "app/runtime.h"
#include "bot/autoplay.h"
#include "bot/invariants.h"
#include "core/game_manager.h"
#include "core/saved_keys.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/scene/scene.h"
#include "platform/platform.h"
#include "stock/store_inventory.h"

namespace hm {

namespace {

double PeakRssMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;  // Linux gives kilobytes
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// Two states alike, boxes' places within 3 cm (a box restored from its saved
// place settles again in the fresh scene's physics).
bool SameState(const std::string& live, const std::string& fresh, std::string& why) {
    const auto a = Lines(live), b = Lines(fresh);
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const std::string x = i < a.size() ? a[i] : "(nothing)", y = i < b.size() ? b[i] : "(nothing)";
        if (x == y) continue;
        const size_t ax = x.find(" at "), ay = y.find(" at ");
        if (ax != std::string::npos && ay != std::string::npos && x.compare(0, ax, y, 0, ay) == 0) {
            float p[3], q[3];
            if (std::sscanf(x.c_str() + ax, " at %f %f %f", &p[0], &p[1], &p[2]) == 3 &&
                std::sscanf(y.c_str() + ay, " at %f %f %f", &q[0], &q[1], &q[2]) == 3 &&
                std::abs(p[0] - q[0]) <= 0.03f && std::abs(p[1] - q[1]) <= 0.03f && std::abs(p[2] - q[2]) <= 0.03f)
                continue;
        }
        why = "the live scene has \"" + x + "\", the reloaded one \"" + y + "\"";
        return false;
    }
    return true;
}

}  // namespace

// The reload check's navigation, kept from one check to the next: the fresh
// scene's floors are the same every minute (the same scene file, furniture
// cut out as obstacles), and building their navmesh again was most of the
// check's cost. A Build with the floors of the last one keeps that navmesh
// and only lands the obstacle changes queued since (as a Build would, before
// anyone walks); other floors are built as usual. When a fresh scene ends,
// its agents are taken off; its obstacles stay in the tile cache until the
// next scene's Build, and those the next scene adds again (the same box, to
// the bit) are handed back instead of cut out once more, while the rest
// leave before that Build lands the changes. So the navmesh the next scene
// walks on has its obstacles and no others, as a new navigation would, but
// an unchanged shop redoes no tile (taking every obstacle off and putting it
// back redid their tiles at every check).
class ReloadNavigation final : public Navigation {
public:
    bool Build(const NavBuildInput& input, std::string& error) override {
        sceneBuilt_ = true;
        for (const Kept& k : kept_)
            if (!k.claimed) inner_.RemoveObstacle(k.id);
        kept_.clear();
        if (built_ && Same(input, last_)) {
            for (int i = 0; i < kMostSettleUpdates && !inner_.ObstaclesSettled(); ++i) inner_.Update(kSettleStep);
            return true;
        }
        built_ = inner_.Build(input, error);
        if (built_) last_ = input;
        return built_;
    }
    // The fresh scene is over: its agents leave, its obstacles wait for the next one.
    void EndScene() {
        for (AgentId id : agents_) inner_.RemoveAgent(id);
        agents_.clear();
        for (const Kept& k : kept_)
            if (!k.claimed) inner_.RemoveObstacle(k.id);  // a scene that never built
        kept_.clear();
        for (const auto& [id, box] : obstacles_) kept_.push_back({id, box, false});
        obstacles_.clear();
        sceneBuilt_ = false;
    }
    AgentId AddAgent(const AgentDesc& desc) override {
        const AgentId id = inner_.AddAgent(desc);
        if (id) agents_.push_back(id);
        return id;
    }
    void RemoveAgent(AgentId id) override {
        std::erase(agents_, id);
        inner_.RemoveAgent(id);
    }
    bool SetDestination(AgentId id, const glm::vec3& d) override { return inner_.SetDestination(id, d); }
    void SetStopped(AgentId id, bool stopped) override { inner_.SetStopped(id, stopped); }
    void SetEnabled(AgentId id, bool enabled) override { inner_.SetEnabled(id, enabled); }
    void SetSpeed(AgentId id, float speed) override { inner_.SetSpeed(id, speed); }
    void Warp(AgentId id, const glm::vec3& position) override { inner_.Warp(id, position); }
    void Update(float dt) override { inner_.Update(dt); }
    glm::vec3 Position(AgentId id) const override { return inner_.Position(id); }
    glm::vec3 Velocity(AgentId id) const override { return inner_.Velocity(id); }
    float RemainingDistance(AgentId id) const override { return inner_.RemainingDistance(id); }
    ObstacleId AddObstacle(const NavBuildInput::Box& box) override {
        ObstacleId id = 0;
        if (!sceneBuilt_)
            for (Kept& k : kept_)
                if (!k.claimed && SameBox(k.box, box)) {
                    k.claimed = true;
                    id = k.id;
                    break;
                }
        if (!id) id = inner_.AddObstacle(box);
        if (id) obstacles_.emplace_back(id, box);
        return id;
    }
    void RemoveObstacle(ObstacleId id) override {
        std::erase_if(obstacles_, [id](const auto& o) { return o.first == id; });
        inner_.RemoveObstacle(id);
    }
    void SetViewer(const glm::vec3& position) override { inner_.SetViewer(position); }
    bool FindPath(const glm::vec3& from, const glm::vec3& to, std::vector<glm::vec3>& corners) override {
        return inner_.FindPath(from, to, corners);
    }

private:
    // Updates of a moment (s) with no agent on the navmesh yet: each lands a
    // batch of obstacles; far more than the scene's furniture needs.
    static constexpr float kSettleStep = 1e-3f;
    static constexpr int kMostSettleUpdates = 10000;
    static bool SameBox(const NavBuildInput::Box& a, const NavBuildInput::Box& b) {
        return a.center == b.center && a.halfExtents == b.halfExtents && a.yaw == b.yaw;
    }
    static bool Same(const NavBuildInput& a, const NavBuildInput& b) {
        if (a.vertices != b.vertices || a.indices != b.indices || a.agentRadius != b.agentRadius ||
            a.agentHeight != b.agentHeight || a.cellSize != b.cellSize || a.obstacles.size() != b.obstacles.size())
            return false;
        for (size_t i = 0; i < a.obstacles.size(); ++i)
            if (!SameBox(a.obstacles[i], b.obstacles[i])) return false;
        return true;
    }
    // An obstacle the last scene left in the tile cache; claimed when this one adds it again.
    struct Kept {
        ObstacleId id = 0;
        NavBuildInput::Box box;
        bool claimed = false;
    };
    DetourNavigation inner_;
    bool built_ = false;
    bool sceneBuilt_ = false;  // this scene has built: new obstacles go straight in
    NavBuildInput last_;
    std::vector<AgentId> agents_;
    std::vector<std::pair<ObstacleId, NavBuildInput::Box>> obstacles_;  // this scene's
    std::vector<Kept> kept_;
};

// The reload check's scenes: the live game's library, but a scene read once
// is built again from what was read while its file and its templates' files
// keep their size and time of change (reading and parsing the shop's file
// was a third of the fresh load). Another scene, or a file changed, is read anew.
class ReloadScenes final : public SceneSource {
public:
    explicit ReloadScenes(const SceneSource* live) : live_(live), library_(dynamic_cast<const SceneLibrary*>(live)) {}
    std::string Locate(const std::string& name, std::string& error) const override { return live_->Locate(name, error); }
    bool Build(World& world, const std::string& name, LoadedScene& out, std::string& error) const override {
        if (!library_) return live_->Build(world, name, out, error);
        const std::string file = library_->Locate(name, error);
        if (file.empty()) return false;
        if (!read_ || name != name_ || file != file_ || Stamps() != stamps_) {
            read_ = false;
            if (!library_->Parse(name, doc_, file_, templateFiles_, error)) return false;
            name_ = name;
            stamps_ = Stamps();
            read_ = true;
        }
        return BuildScene(world, doc_, file_, out, error, &templateFiles_);
    }

private:
    // Size and time of change of the scene's file and each template's; -1 for one gone.
    std::vector<std::pair<int64_t, int64_t>> Stamps() const {
        std::vector<std::pair<int64_t, int64_t>> out;
        auto stamp = [&out](const std::string& path) {
            std::error_code ec;
            const auto size = std::filesystem::file_size(path, ec);
            const auto when = std::filesystem::last_write_time(path, ec);
            out.emplace_back(ec ? -1 : static_cast<int64_t>(size), ec ? -1 : static_cast<int64_t>(when.time_since_epoch().count()));
        };
        stamp(file_);
        for (const auto& [ref, path] : templateFiles_) stamp(path);
        return out;
    }
    const SceneSource* live_;
    const SceneLibrary* library_;
    mutable bool read_ = false;
    mutable std::string name_, file_;
    mutable nlohmann::json doc_;
    mutable std::map<std::string, std::string> templateFiles_;
    mutable std::vector<std::pair<int64_t, int64_t>> stamps_;
};

AutoplayRun::AutoplayRun(Runtime& runtime, const Options& options)
    : runtime_(runtime),
      options_(options),
      bot_(std::make_unique<bot::Autoplay>(runtime.world(), options.seed ? *options.seed : std::random_device{}())),
      invariants_(std::make_unique<bot::Invariants>()),
      reloadNavigation_(std::make_unique<ReloadNavigation>()),
      began_(std::chrono::steady_clock::now()) {}

AutoplayRun::~AutoplayRun() = default;

void AutoplayRun::Frame(float seconds) {
    if (stopped_) return;
    const auto t0 = std::chrono::steady_clock::now();
    World& world = runtime_.world();
    const double before = world.time().time;
    bot_->Tick(seconds * world.time().timeScale);
    runtime_.Frame(seconds);
    simulated_ += world.time().time - before;
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    minuteReal_ += took;
    ++minuteFrames_;
    worstFrame_ = std::max(worstFrame_, took);
    if (static_cast<int>(simulated_ / 60.0) > static_cast<int>((simulated_ - (world.time().time - before)) / 60.0)) {
        if (minuteReal_ > busiestReal_) {
            busiestReal_ = minuteReal_;
            busiestFrames_ = minuteFrames_;
            busiestMinute_ = static_cast<int>(simulated_ / 60.0);
        }
        minuteReal_ = 0.0;
        minuteFrames_ = 0;
    }
    Check();
    if (simulated_ >= 3600.0 * nextHour_) {
        std::printf("autoplay: hour %d: peak RSS %.1f MB\n", nextHour_, PeakRssMb());
        std::fflush(stdout);
        ++nextHour_;
    }
    if (world.QuitRequested() || (options_.seconds && simulated_ >= *options_.seconds - 1e-6)) stopped_ = true;
}

void AutoplayRun::Check() {
    World& world = runtime_.world();
    if (simulated_ < nextCheck_) return;
    nextCheck_ = std::floor(simulated_) + 1.0;
    ++checks_;
    std::string why;
    if (!invariants_->CheckNow(world, &bot_->ledger(), why)) {
        broken_ = why;
        stopped_ = true;
        return;
    }
    // The saved keys into a fresh scene, at a quiet moment of a named shop.
    if (simulated_ < nextReload_ || !bot_->Quiet() || world.prefs().GetInt(keys::FisrtInstall) != 1) return;
    nextReload_ = simulated_ + kReloadEvery;
    ++reloads_;
    if (!ReloadMatches(why)) {
        broken_ = "invariant \"saved keys reload to the same state\" broken: " + why;
        stopped_ = true;
    }
}

bool AutoplayRun::ReloadMatches(std::string& why) {
    World& live = runtime_.world();
    // The game's single instances point at the live scene; the fresh one
    // needs its own while it runs, and the live ones come back after.
    const Ref<GameManager> gm = GameManager::GM;
    const Ref<StoreInventory> inventory = StoreInventory::inventory;
    const Ref<AdsBridge> bridge = AdsBridge::Instance;
    const Ref<UniversalAds> ads = UniversalAds::Instance;
    GameManager::GM = Ref<GameManager>();
    StoreInventory::inventory = Ref<StoreInventory>();
    AdsBridge::Instance = Ref<AdsBridge>();
    UniversalAds::Instance = Ref<UniversalAds>();
    bool same = false;
    {
        auto physics = CreateBulletPhysics();
        Services services;
        services.physics = physics.get();
        services.navigation = reloadNavigation_.get();
        World fresh(services);
        for (const auto& [key, v] : live.prefs().All()) {
            if (v.type == PrefValue::Type::Int) fresh.prefs().SetInt(key, v.i);
            else if (v.type == PrefValue::Type::Float) fresh.prefs().SetFloat(key, v.f);
            else fresh.prefs().SetString(key, v.s);
        }
        if (live.sceneLibrary() && (!reloadScenes_ || reloadScenesOf_ != live.sceneLibrary())) {
            reloadScenes_ = std::make_unique<ReloadScenes>(live.sceneLibrary());
            reloadScenesOf_ = live.sceneLibrary();
        }
        fresh.SetSceneLibrary(live.sceneLibrary() ? reloadScenes_.get() : nullptr);
        fresh.random().Seed(1);
        std::string error;
        if (!fresh.LoadSceneNow(live.SceneName(), error)) {
            why = "the scene " + live.SceneName() + " does not load again: " + error;
        } else {
            // Past the loading screen, and a little for the boxes to settle.
            for (int i = 0; i < static_cast<int>((GameManager::kLoadingSeconds + 1.0f) / kHeadlessFrame); ++i)
                fresh.Frame(kHeadlessFrame);
            same = SameState(bot::StateOf(live), bot::StateOf(fresh), why);
        }
        fresh.Shutdown();
        reloadNavigation_->EndScene();
    }
    GameManager::GM = gm;
    StoreInventory::inventory = inventory;
    AdsBridge::Instance = bridge;
    UniversalAds::Instance = ads;
    return same;
}

int AutoplayRun::Finish() {
    World& world = runtime_.world();
    realSeconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - began_).count();
    if (minuteReal_ > busiestReal_) {
        busiestReal_ = minuteReal_;
        busiestFrames_ = minuteFrames_;
    }
    const bot::Stats& s = bot_->stats();
    const GameManager* gm = GameManager::GM.Get();
    char hash[20];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(bot::StateHash(world)));
    std::printf(
        "autoplay: %.0f simulated s in %.2f real s (%.0fx); cash %d; items made %d, stocked %d, sold %d; "
        "customers %d; contracts %d; orders %d; decorations %d; goals done %d, dropped %d; began with %s; checks %lld, reloads %lld; peak RSS %.1f MB; "
        "busiest minute %.3f ms a frame (%lld frames), worst frame %.3f ms; hash %s\n",
        simulated_, realSeconds_, realSeconds_ > 0 ? simulated_ / realSeconds_ : 0.0, gm ? gm->YourCash : 0,
        s.itemsMade, s.itemsStocked, s.itemsSold, s.customersServed, s.contracts, s.orders, s.decorations, s.goalsDone, s.goalsDropped,
        s.menu.empty() ? "no menu" : s.menu.c_str(),
        static_cast<long long>(checks_), static_cast<long long>(reloads_), PeakRssMb(),
        busiestFrames_ ? 1000.0 * busiestReal_ / static_cast<double>(busiestFrames_) : 0.0,
        static_cast<long long>(busiestFrames_), 1000.0 * worstFrame_, hash);
    std::fflush(stdout);
    if (broken_.empty()) return 0;
    std::fprintf(stderr, "hemline: autoplay at %.1f simulated s: %s\n", simulated_, broken_.c_str());
    return kBroken;
}

int RunAutoplayHeadless(Runtime& runtime, const Options& options) {
    AutoplayRun run(runtime, options);
    while (!run.Stopped()) run.Frame(AutoplayRun::kHeadlessFrame);
    return run.Finish();
}

}  // namespace hm
