#include "platform/store/wal_checkpointer.h"

#include <sqlite3.h>

namespace hm {

std::unique_ptr<WalCheckpointer> WalCheckpointer::Start(const std::string& path, std::string& error) {
    std::unique_ptr<WalCheckpointer> c(new WalCheckpointer());
    const int rc = sqlite3_open_v2(path.c_str(), &c->db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        error = c->db_ ? sqlite3_errmsg(c->db_) : sqlite3_errstr(rc);
        sqlite3_close_v2(c->db_);
        c->db_ = nullptr;
        return nullptr;
    }
    // The writing connection closes last and does the final checkpoint.
    sqlite3_db_config(c->db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // A connection learns the file is in WAL mode on its first read; until
    // then a checkpoint through it does nothing.
    if (sqlite3_exec(c->db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(c->db_);
        sqlite3_close_v2(c->db_);
        c->db_ = nullptr;
        return nullptr;
    }
    c->thread_ = std::thread([p = c.get()] { p->Run(); });
    return c;
}

WalCheckpointer::~WalCheckpointer() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
    sqlite3_close_v2(db_);
}

void WalCheckpointer::Watch(sqlite3* writer) { sqlite3_wal_hook(writer, &WalCheckpointer::OnCommit, this); }

int WalCheckpointer::OnCommit(void* self, sqlite3* db, const char* name, int pages) {
    auto* c = static_cast<WalCheckpointer*>(self);
    if (pages >= kInlinePages) {
        // Far behind: do it here rather than let the log grow without bound.
        sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        return SQLITE_OK;
    }
    if (pages < kWakePages || c->busy_.exchange(true, std::memory_order_acq_rel)) return SQLITE_OK;
    {
        std::lock_guard<std::mutex> lock(c->mutex_);
        c->wanted_ = true;
    }
    c->wake_.notify_one();
    return SQLITE_OK;
}

void WalCheckpointer::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return wanted_ || stop_; });
        if (stop_) return;
        wanted_ = false;
        lock.unlock();
        // Frames committed while a pass copies are left for the next pass,
        // each shorter than the last; the log starts over only once a pass
        // has taken in all of it. A failure (the file busy with another
        // process's checkpoint) is tried again at the next wake.
        for (int pass = 0; pass < kMaxPasses; ++pass) {
            int log = 0;
            int copied = 0;
            if (sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &log, &copied) != SQLITE_OK) break;
            if (copied >= log) {
                done_.fetch_add(1, std::memory_order_relaxed);
                break;
            }
        }
        busy_.store(false, std::memory_order_release);
        lock.lock();
    }
}

}  // namespace hm
