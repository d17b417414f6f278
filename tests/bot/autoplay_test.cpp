// The autoplay: a bot playing the whole road from a new game headless with
// the invariants checked every simulated second; the same seed giving the
// same state; a run killed at a random moment continued from a copy of its
// store; the invariants catching each kind of fault (a customer that never
// leaves among them); the navmesh routes the bot walks.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>

#include "app/options.h"
#include "app/runtime.h"
#include "bot/invariants.h"
#include "core/game_manager.h"
#include "navigation/nav_scene.h"
#include "platform/platform.h"
#include "stock/store_inventory.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int kLongRun = 300;  // simulated seconds: the sanitizers run the game several times slower
#else
constexpr int kLongRun = 600;
#endif

struct GameRun {
    int status = -1;
    std::string out;
};

std::string Dir() {
    const std::string dir = ::testing::TempDir() + "/hm_bot";
    std::filesystem::create_directories(dir);
    return dir;
}

void RemoveStore(const std::string& path) {
    for (const char* end : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(path + end);
    const std::string settings = hm::Runtime::SettingsPathFor(path);
    for (const char* end : {"", "-wal", "-shm"}) std::filesystem::remove(settings + end);
}

// A headless shop scene on a new store at `save`, seed 1, for checks run by hand.
bool StartShop(hm::Runtime& rt, const std::string& save, std::string& error) {
    RemoveStore(save);
    hm::Options o;
    o.headless = true;
    o.scene = "GamePlay";
    o.savePath = save;
    o.seed = 1;
    return rt.Init(o, error);
}

GameRun Autoplay(const std::string& save, int seconds, int seed) {
    const std::string cmd = std::string(HEMLINE_BIN) + " --headless --autoplay --seconds " + std::to_string(seconds) +
                            " --seed " + std::to_string(seed) + " --save '" + save + "' 2>&1";
    GameRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 1024> buf;
    while (fgets(buf.data(), buf.size(), p)) r.out += buf.data();
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// A number from the summary line: "... NAME VALUE ..." (the word before it names it).
long Figure(const std::string& out, const std::string& name) {
    const size_t line = out.rfind("autoplay: ");
    const size_t at = line == std::string::npos ? line : out.find(name + " ", line);
    return at == std::string::npos ? -1 : std::strtol(out.c_str() + at + name.size() + 1, nullptr, 10);
}

std::string Hash(const std::string& out) {
    const size_t at = out.rfind("hash ");
    return at == std::string::npos ? "" : out.substr(at + 5, 16);
}

TEST(Autoplay, PlaysTenSimulatedMinutesFromANewGameWithEveryInvariantHolding) {
    const std::string save = Dir() + "/long.sqlite3";
    RemoveStore(save);
    const GameRun r = Autoplay(save, kLongRun, 3);
    ASSERT_EQ(r.status, 0) << r.out.substr(r.out.size() > 4000 ? r.out.size() - 4000 : 0);
    // The whole road was played: ordered, made, stocked, sold at the counter,
    // a contract delivered by truck, and the reload check ran.
    const std::string summary = r.out.substr(r.out.rfind("autoplay: "));
    EXPECT_GE(Figure(r.out, "orders"), 2) << summary;
    EXPECT_GE(Figure(r.out, "made"), 10) << summary;
    EXPECT_GE(Figure(r.out, "stocked"), 10) << summary;
    EXPECT_GT(Figure(r.out, "sold"), 0) << summary;
    EXPECT_GT(Figure(r.out, "customers"), 0) << summary;
    if (kLongRun >= 600) {
        EXPECT_GT(Figure(r.out, "contracts"), 0) << summary;
    }
    EXPECT_GE(Figure(r.out, "reloads"), 2) << summary;
    EXPECT_EQ(Figure(r.out, "dropped"), 0) << "a goal was dropped as stuck";
    EXPECT_NE(summary.find("began with New Game;"), std::string::npos) << summary;
}

TEST(Autoplay, TwoRunsOfTheSameSeedEndInTheSameState) {
    // Long enough for customers to come and pay, so their walks and picks are in it.
    std::string hashes[2];
    for (int i = 0; i < 2; ++i) {
        const std::string save = Dir() + "/same" + std::to_string(i) + ".sqlite3";
        RemoveStore(save);
        const GameRun r = Autoplay(save, 300, 11);
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_GT(Figure(r.out, "sold"), 0) << r.out.substr(r.out.rfind("autoplay: "));
        hashes[i] = Hash(r.out);
    }
    EXPECT_EQ(hashes[0].size(), 16u);
    EXPECT_EQ(hashes[0], hashes[1]);
}

TEST(Autoplay, ARunKilledAtARandomMomentGoesOnFromACopyOfItsStore) {
    const std::string save = Dir() + "/killed.sqlite3", copy = Dir() + "/copy.sqlite3";
    RemoveStore(save);
    RemoveStore(copy);
    // Far enough into the game that the shop is bought and named; the moment is seeded.
    std::mt19937 rng(20240617u);
    const auto moment = std::chrono::milliseconds(std::uniform_int_distribution<int>(900, 2500)(rng));
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        execl(HEMLINE_BIN, HEMLINE_BIN, "--headless", "--autoplay", "--seconds", "100000", "--seed", "5", "--save",
              save.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    std::this_thread::sleep_for(moment);
    // Stopped first, so the copy is of one moment, then killed.
    kill(pid, SIGSTOP);
    for (const char* end : {"", "-wal", "-shm"})
        if (std::filesystem::exists(save + end))
            std::filesystem::copy_file(save + end, copy + end, std::filesystem::copy_options::overwrite_existing);
    kill(pid, SIGKILL);
    int st = 0;
    waitpid(pid, &st, 0);
    ASSERT_TRUE(WIFSIGNALED(st));
    const GameRun r = Autoplay(copy, 120, 6);
    ASSERT_EQ(r.status, 0) << r.out.substr(r.out.size() > 4000 ? r.out.size() - 4000 : 0);
    EXPECT_GE(Figure(r.out, "checks"), 100);
    // It went on with the saved game: Continue, not a New Game over it.
    const std::string summary = r.out.substr(r.out.rfind("autoplay: "));
    EXPECT_NE(summary.find("began with Continue;"), std::string::npos) << summary;
}

// ---- the invariants catch what they are for

struct Fault {
    const char* name;
    std::function<void(hm::World&)> spoil;
    const char* invariant;
};

class Invariants : public ::testing::TestWithParam<Fault> {};

TEST_P(Invariants, NameTheFaultAndItsValues) {
    const std::string save = Dir() + "/inv.sqlite3";
    hm::Runtime rt;
    std::string error;
    ASSERT_TRUE(StartShop(rt, save, error)) << error;
    for (int i = 0; i < 6 * 60; ++i) rt.Frame(1.0f / 60.0f);
    const hm::bot::Invariants checks;
    ASSERT_TRUE(checks.CheckNow(rt.world(), nullptr, error)) << error;
    GetParam().spoil(rt.world());
    EXPECT_FALSE(checks.CheckNow(rt.world(), nullptr, error));
    EXPECT_NE(error.find(GetParam().invariant), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, Invariants,
    ::testing::Values(
        Fault{"RegisterCountsABoxThatIsNot", [](hm::World&) { hm::StoreInventory::inventory->boxObject.Count += 1; },
              "box register"},
        Fault{"FlagWithoutABox", [](hm::World&) { hm::StoreInventory::inventory->boxObject.IsBoxActive[3] = 1; },
              "box register"},
        Fault{"CashChangedPastTheBook", [](hm::World&) { hm::GameManager::GM->YourCash += 5; }, "cash"},
        Fault{"SavedCashDiffers", [](hm::World& w) { w.prefs().SetInt("Yourcash", 1); }, "cash"},
        Fault{"RawStockBelowZero", [](hm::World& w) { w.prefs().SetInt("RawMaterial2", -1); }, "ranges"},
        Fault{"ComputerTabOutOfRange", [](hm::World&) { hm::GameManager::GM->CurShopPanel = 9; }, "ranges"},
        Fault{"CartCounterPastItsRows", [](hm::World&) { hm::StoreInventory::inventory->cart.Counter = 99; }, "ranges"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Invariants, NameACustomerOnAVisitOfMoreThanTwoMinutes) {
    const std::string save = Dir() + "/visit.sqlite3";
    hm::Runtime rt;
    std::string error;
    ASSERT_TRUE(StartShop(rt, save, error)) << error;
    for (int i = 0; i < 6 * 10; ++i) rt.Frame(0.1f);
    const hm::bot::Invariants checks;
    ASSERT_TRUE(checks.CheckNow(rt.world(), nullptr, error)) << error;
    // A pool customer shown at the spawn point with nowhere to go: it never leaves.
    hm::GameObject* who = rt.world().FindPath("/Customers/CustomerSlim#1");
    ASSERT_NE(who, nullptr);
    who->SetActive(true);
    for (int second = 0; second < 120; ++second) {
        ASSERT_TRUE(checks.CheckNow(rt.world(), nullptr, error)) << "at " << second << " s: " << error;
        for (int i = 0; i < 10; ++i) rt.Frame(0.1f);
    }
    for (int i = 0; i < 10; ++i) rt.Frame(0.1f);
    EXPECT_FALSE(checks.CheckNow(rt.world(), nullptr, error));
    EXPECT_NE(error.find("every customer leaves within 120 s"), std::string::npos) << error;
    EXPECT_NE(error.find("/Customers/CustomerSlim#1"), std::string::npos) << error;
    // Back in the pool, the visit is over.
    who->SetActive(false);
    EXPECT_TRUE(checks.CheckNow(rt.world(), nullptr, error)) << error;
}

// ---- the routes the bot walks

TEST(FindPath, GoesRoundAnObstacleAndRefusesAnEndOffTheNavmesh) {
    auto nav = hm::CreateDetourNavigation();
    hm::NavBuildInput in = navtest::Floor(5.0f);
    in.obstacles.push_back(navtest::BoxOnFloor(0.0f, 0.0f, 3.0f, 0.5f));  // a wall across the middle, open at both ends
    std::string error;
    ASSERT_TRUE(nav->Build(in, error)) << error;
    std::vector<glm::vec3> corners;
    ASSERT_TRUE(nav->FindPath({0, 0, -3}, {0, 0, 3}, corners));
    ASSERT_GE(corners.size(), 3u) << "a straight line would cross the wall";
    EXPECT_NEAR(corners.back().z, 3.0f, 0.2f);
    for (const glm::vec3& c : corners) EXPECT_FALSE(std::abs(c.x) < 3.0f && std::abs(c.z) < 0.5f) << c.x << " " << c.z;
    EXPECT_FALSE(nav->FindPath({0, 0, -3}, {40, 0, 40}, corners));
    EXPECT_TRUE(corners.empty());
}

}  // namespace
