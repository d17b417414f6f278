#pragma once
// Moves the store's write-ahead log into the database file off the frame.
//
// SQLite's automatic checkpoint runs inside whichever commit crosses its page
// threshold, and with synchronous=NORMAL that checkpoint is the one place a
// commit syncs to disk: a 16 to 26 ms frame every few thousand. The store
// switches it off (wal_autocheckpoint=0) and hands the work to this thread,
// which holds its own connection to the same file and runs PASSIVE
// checkpoints: they copy what no reader still needs and never take a lock a
// writer waits on, so commits carry on meanwhile. Once a checkpoint has taken
// in the whole log, the next commit starts writing it from the beginning
// again, which keeps the log at about kWakePages pages.
//
// Durability is as before: a commit is whole once its frames are in the log
// file, with or without a checkpoint after it. If the thread falls far behind
// (another process holding an old snapshot, a stalled disk), the commit that
// finds the log past kInlinePages checkpoints itself, as SQLite would have.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

struct sqlite3;

namespace hm {

class WalCheckpointer {
public:
    // Log pages (4 KB each) that wake the thread: SQLite's own default.
    static constexpr int kWakePages = 1000;
    // Log pages past which a commit checkpoints in place.
    static constexpr int kInlinePages = 16 * kWakePages;
    // Passes per wake while commits keep adding to the log.
    static constexpr int kMaxPasses = 8;

    // Opens the second connection to path and starts the thread; null when
    // the connection cannot be opened (the caller then keeps SQLite's
    // automatic checkpoints).
    static std::unique_ptr<WalCheckpointer> Start(const std::string& path, std::string& error);
    // Stops and joins the thread, then closes its connection.
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

    // Installs the commit hook on the writing connection: it counts the log's
    // pages after each commit and wakes the thread past kWakePages.
    void Watch(sqlite3* writer);
    // Checkpoints finished by the thread (for tests and benchmarks).
    long Done() const { return done_.load(std::memory_order_relaxed); }

private:
    WalCheckpointer() = default;
    static int OnCommit(void* self, sqlite3* db, const char* name, int pages);
    void Run();

    sqlite3* db_ = nullptr;  // the thread's own connection
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool wanted_ = false;  // under mutex_
    bool stop_ = false;    // under mutex_
    std::atomic<bool> busy_{false};  // a checkpoint is running or asked for
    std::atomic<long> done_{0};
};

}  // namespace hm
