// A process killed with SIGKILL while it commits frame after frame: every
// frame it reported as committed is there after reopening (written off the
// frame, every one but the last), and the store holds exactly one whole
// frame, never part of one.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/store/sqlite_store.h"
#include "store/store_test_util.h"

#ifndef store_kill_driver_PATH
#error "the build passes the driver's path as store_kill_driver_PATH"
#endif

namespace hm {
namespace {

using test::FileExists;
using test::TempFolder;

// Must match store_kill_driver.cpp.
constexpr int kKeysPerFrame = 32;
constexpr int kLabelBytes = 1000;
// How long to wait for the driver's next line before calling it hung, in
// milliseconds. A guard against a stuck test, not a speed check.
constexpr int kHangGuardMs = 120000;

struct DriverRun {
    int lastReported = 0;  // 0: none
    int reported = 0;
    bool killedBySignal = false;
    std::string problem;
};

// Starts the driver on path, reads frame numbers until `frames` came, waits
// pauseUs microseconds, kills it, and reads whatever it printed before dying.
// With frames 0 the kill comes pauseUs after the start, wherever it is.
DriverRun RunAndKill(const std::string& path, int frames, int pauseUs, bool offFrame = false) {
    DriverRun run;
    int fds[2];
    if (pipe(fds) != 0) {
        run.problem = "pipe failed";
        return run;
    }
    pid_t pid = fork();
    if (pid < 0) {
        run.problem = "fork failed";
        return run;
    }
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        if (offFrame)
            execl(store_kill_driver_PATH, store_kill_driver_PATH, path.c_str(), "--off-frame", static_cast<char*>(nullptr));
        else
            execl(store_kill_driver_PATH, store_kill_driver_PATH, path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string pending;
    bool killed = false;
    if (frames == 0) {
        usleep(static_cast<useconds_t>(pauseUs));
        kill(pid, SIGKILL);
        killed = true;
    }
    char buf[4096];
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, kHangGuardMs) <= 0) {
            run.problem = "the driver printed nothing for a long time";
            break;
        }
        ssize_t got = read(fds[0], buf, sizeof buf);
        if (got <= 0) break;  // the driver is gone
        pending.append(buf, static_cast<size_t>(got));
        for (size_t nl; (nl = pending.find('\n')) != std::string::npos; pending.erase(0, nl + 1)) {
            int n = std::atoi(pending.substr(0, nl).c_str());
            if (run.lastReported != 0 && n != run.lastReported + 1 && run.problem.empty())
                run.problem = "frame " + std::to_string(n) + " came after " + std::to_string(run.lastReported);
            run.lastReported = n;
            ++run.reported;
        }
        if (!killed && run.reported >= frames) {
            // Reading a line tends to wake this process right after the
            // driver's write, between two frames; a pause lets the driver
            // get into its next commits so the kill lands anywhere.
            usleep(static_cast<useconds_t>(pauseUs));
            kill(pid, SIGKILL);
            killed = true;
        }
    }
    if (!killed) kill(pid, SIGKILL);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    run.killedBySignal = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    return run;
}

// With the store written in the frame, every reported frame is there; with
// it written off the frame (as the game does), the last reported one may
// still have been in flight: at most one frame is lost.
class StoreKillEachWay : public ::testing::TestWithParam<bool> {};

TEST_P(StoreKillEachWay, EveryReportedFrameSurvivesAndNoFrameIsHalfThere) {
    const bool offFrame = GetParam();
    TempFolder dir;
    const std::string path = dir.File("save.sqlite3");
    // Each round continues the store the last one was killed on; the rounds
    // stop after different amounts of work so the kills land in different
    // places (inside a commit, a wipe frame, a checkpoint).
    struct Round {
        int frames;
        int pauseUs;
    };
    const Round rounds[] = {{300, 0},    {457, 700},  {211, 1300}, {640, 2900},
                            {333, 4100}, {250, 5300}, {512, 1900}, {404, 3700}};
    int saved = 0;
    for (const Round& round : rounds) {
        SCOPED_TRACE("round killed " + std::to_string(round.pauseUs) + " us after " +
                     std::to_string(round.frames) + " frames");
        DriverRun run = RunAndKill(path, round.frames, round.pauseUs, offFrame);
        EXPECT_EQ(run.problem, "");
        ASSERT_TRUE(run.killedBySignal) << "the driver ended on its own";
        ASSERT_GE(run.reported, round.frames);
        EXPECT_GT(run.lastReported, saved);

        std::string message;
        auto store = SqliteStore::Open(path, message);
        ASSERT_TRUE(store) << message;
        EXPECT_EQ(message, "") << "the killed store was not accepted as valid";
        std::map<std::string, PrefValue> keys;
        std::string error;
        ASSERT_TRUE(store->Load(keys, error)) << error;
        ASSERT_EQ(keys.count("frame"), 1u) << "the store lost its frame key";
        const int frame = keys["frame"].i;
        // The kill may come after a commit returned but before its number
        // was printed: one frame more than reported is fine; one less only
        // while the last reported frame was still being written off the frame.
        EXPECT_GE(frame, run.lastReported - (offFrame ? 1 : 0));
        EXPECT_LE(frame, run.lastReported + 1);

        std::map<std::string, PrefValue> want = {
            {"frame", PrefValue::Int(frame)},
            {"half", PrefValue::Float(static_cast<float>(frame) / 2.0f)},
        };
        for (int k = 0; k < kKeysPerFrame; ++k) {
            want["frame" + std::to_string(k)] = PrefValue::Int(frame);
            want["label" + std::to_string(k)] =
                PrefValue::String(std::to_string(frame) + std::string(kLabelBytes, '.'));
        }
        test::ExpectSameKeys(want, keys);
        saved = frame;
    }
}

INSTANTIATE_TEST_SUITE_P(InFrameAndOffFrame, StoreKillEachWay, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "OffFrame" : "InFrame"; });

// Kills landing while a new store is made, or in its first frames: each
// leaves either no store or a valid one holding a whole frame, never one to
// set aside, and no leftovers once the next game has started.
TEST(StoreKill, AKillWhileANewStoreIsMadeLeavesNoStoreOrAValidOne) {
    TempFolder dir;
    const std::string path = dir.File("save.sqlite3");
    uint32_t random = 20240611;  // fixed, so a failure repeats
    int valid = 0, none = 0;
    for (int round = 0; round < 36; ++round) {
        random = random * 1103515245u + 12345u;
        // 1 to 25 ms: from before the file exists to a few frames in.
        const int pauseUs = 1000 + static_cast<int>((random >> 8) % 24000);
        SCOPED_TRACE("round " + std::to_string(round) + ", killed " + std::to_string(pauseUs) + " us after the start");
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(path + suffix);
        DriverRun run = RunAndKill(path, 0, pauseUs);
        EXPECT_EQ(run.problem, "");
        if (!run.killedBySignal) continue;  // ended before the kill: nothing to check
        const bool existed = FileExists(path);
        std::string message;
        auto store = SqliteStore::Open(path, message);
        ASSERT_TRUE(store) << message;
        EXPECT_EQ(message, "") << "the killed store was set aside";
        EXPECT_FALSE(FileExists(path + ".broken-1"));
        std::map<std::string, PrefValue> keys;
        std::string error;
        ASSERT_TRUE(store->Load(keys, error)) << error;
        if (keys.count("frame")) {
            EXPECT_GE(keys["frame"].i, run.lastReported);
            EXPECT_LE(keys["frame"].i, run.lastReported + 1) << "more than one frame past the last reported";
            EXPECT_EQ(keys.size(), 2u + 2u * kKeysPerFrame) << "a half frame";
        } else {
            EXPECT_EQ(run.lastReported, 0) << "a reported frame was lost";
            EXPECT_TRUE(keys.empty()) << "a half frame";
        }
        ++(existed ? valid : none);
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
            EXPECT_EQ(entry.path().filename().string().find(".new-"), std::string::npos)
                << "left behind: " << entry.path();
    }
    // Not a timing check: the spread of pauses makes both outcomes likely,
    // and either is correct.
    std::printf("kills during creation: %d left a store, %d left none\n", valid, none);
}

}  // namespace
}  // namespace hm
