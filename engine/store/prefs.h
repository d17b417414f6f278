#pragma once
// The saved-state store as the game sees it: ints, floats and strings by key
// with defaults, and delete-all. Reads come from memory; every write counts
// as saved at once and all writes of a frame reach the backend in one commit
// at the end of that frame (and at scene change and quit).
//
// Attached with Writes::OffFrame, the backend's commit runs on a thread of
// the Prefs' own: the frame hands its writes over and goes on, and the next
// frame's commit first waits for that one (at 60 frames a second it is long
// done). So a kill loses at most the frame being written and the writes
// since; a write that fails is kept and tried again, before newer ones, at
// every later commit. Commit(error, true) returns once everything is written
// (at quit). The backend is used by one thread at a time: that thread, or the
// frame when the thread has not yet started on the last frame's writes by the
// next commit (a busy machine), which then writes them itself instead of
// waiting for the thread to be scheduled.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/store/prefs_backend.h"

namespace hm {

class Prefs {
public:
    // Keys in order; std::less<> looks a key up by string_view without making a string.
    using Values = std::map<std::string, PrefValue, std::less<>>;

    enum class Writes { InFrame, OffFrame };
    Prefs() = default;
    ~Prefs();  // finishes a write in flight; pending writes are the owner's to commit first
    Prefs(const Prefs&) = delete;
    Prefs& operator=(const Prefs&) = delete;

    // Loads every key from the backend; with none, keys live in memory only.
    // A backend attached before is finished with first.
    bool Attach(PrefsBackend* backend, std::string& error, Writes writes = Writes::InFrame);

    // Reads allocate nothing (GetString copies the value it returns).
    int32_t GetInt(std::string_view key, int32_t fallback = 0) const;
    float GetFloat(std::string_view key, float fallback = 0.0f) const;
    std::string GetString(std::string_view key, const std::string& fallback = "") const;
    void SetInt(std::string_view key, int32_t value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, const std::string& value);
    void DeleteAll();

    // For the console and tests; the game never asks whether a key exists.
    const PrefValue* Find(std::string_view key) const;
    const Values& All() const { return values_; }

    // Writes this frame's changes; true when there was nothing to write.
    // Off the frame: hands them over, false (with the error) while the last
    // write handed over failed; with finish, returns once all are written.
    bool Commit(std::string& error, bool finish = false);
    bool HasPending() const { return !pending_.empty(); }
    uint64_t CommitCount() const { return commits_; }

private:
    void Set(std::string_view key, PrefValue value);
    static void Coalesce(std::vector<PrefChange>& list, std::vector<PrefChange>& more);
    void ClearPending();
    void Detach();
    void WriterLoop();
    Values values_;
    std::vector<PrefChange> pending_;
    // Where each key's pending write sits in pending_, so a frame that writes
    // many keys finds each one at once instead of scanning the frame's writes,
    // and its entry in values_, so a key written again skips the ordered
    // map's walk. Entries of earlier frames stay (their round is old), so a
    // key written every frame costs no allocation here; values_ loses entries
    // only when this is cleared too (DeleteAll, Attach).
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view k) const { return std::hash<std::string_view>{}(k); }
    };
    struct Slot {
        Values::iterator value;  // the key's entry in values_
        size_t at = 0;       // index in pending_
        uint64_t round = 0;  // valid while equal to round_
    };
    std::unordered_map<std::string, Slot, KeyHash, std::equal_to<>> pendingIndex_;
    uint64_t round_ = 1;
    // Key strings too long for std::string's inline buffer (over 15
    // characters), kept from writes already committed and reused for new
    // pending writes, so a frame that writes such keys allocates none.
    // Frame side; at most kSpareKeys are kept.
    static constexpr size_t kSpareKeys = 1024;
    std::vector<std::string> spareKeys_;
    std::string TakeKey(std::string_view key);
    // Moves the long keys of written changes into `into` (up to kSpareKeys).
    static void KeepKeys(std::vector<PrefChange>& written, std::vector<std::string>& into);
    PrefsBackend* backend_ = nullptr;
    uint64_t commits_ = 0;

    // The off-frame writer; idle unless writing_.
    std::thread writer_;
    std::mutex mutex_;
    std::condition_variable wake_;   // the writer waits for work or stop_
    std::condition_variable done_;   // Commit waits for the write in flight
    std::vector<PrefChange> handed_; // the write in flight, or the failed one kept for a retry; under mutex_
    std::vector<std::string> spentKeys_;  // long keys of written changes, for spareKeys_; under mutex_
    bool writing_ = false;           // under mutex_: handed_ is to be written
    bool started_ = false;           // under mutex_: the writer is writing handed_
    // Writes handed_ on the frame's thread, under mutex_, when the writer has
    // not started on it.
    void WriteHandedHere();
    bool stop_ = false;              // under mutex_
    bool handedFailed_ = false;      // under mutex_: handed_ did not get written
    std::string handedError_;        // under mutex_: why
    bool lastOk_ = true;             // what Commit said last (while a write is in flight)
    std::string lastError_;
};

}  // namespace hm
