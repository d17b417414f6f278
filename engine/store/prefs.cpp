#include "engine/store/prefs.h"

namespace hm {

Prefs::~Prefs() { Detach(); }

void Prefs::Detach() {
    if (writer_.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        writer_.join();  // after the write in flight, if any
    }
    stop_ = false;
    writing_ = false;
    handed_.clear();
    handedFailed_ = false;
    handedError_.clear();
    lastOk_ = true;
    lastError_.clear();
    backend_ = nullptr;
}

bool Prefs::Attach(PrefsBackend* backend, std::string& error, Writes writes) {
    Detach();
    backend_ = backend;
    values_.clear();
    ClearPending();
    pendingIndex_.clear();
    if (!backend_) return true;
    std::map<std::string, PrefValue> loaded;
    if (!backend_->Load(loaded, error)) return false;
    values_.merge(loaded);  // moves the loaded nodes over, copying no key
    if (writes == Writes::OffFrame) writer_ = std::thread([this] { WriterLoop(); });
    return true;
}

void Prefs::WriterLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return writing_ || stop_; });
        if (!writing_) return;  // stopped with nothing to write
        // While writing_ and started_, the frame's side leaves handed_ alone.
        started_ = true;
        lock.unlock();
        std::string error;
        const bool ok = backend_->Commit(handed_, error);
        lock.lock();
        handedFailed_ = !ok;
        if (ok) {
            KeepKeys(handed_, spentKeys_);
            handed_.clear();  // the rest of the keys' memory goes back here, not in the frame
        } else {
            handedError_ = std::move(error);
        }
        writing_ = false;
        started_ = false;
        done_.notify_all();
    }
}

void Prefs::WriteHandedHere() {
    std::string error;
    const bool ok = backend_->Commit(handed_, error);
    handedFailed_ = !ok;
    if (ok) {
        KeepKeys(handed_, spentKeys_);
        handed_.clear();
    } else {
        handedError_ = std::move(error);
    }
    writing_ = false;
}

// Appends `more` to `list`, keeping one entry per key (its newest value) and
// dropping what comes before a delete-all. Runs only while saving fails.
void Prefs::Coalesce(std::vector<PrefChange>& list, std::vector<PrefChange>& more) {
    std::vector<PrefChange> out;
    out.reserve(list.size() + more.size());
    std::map<std::string, size_t, std::less<>> at;
    auto add = [&](PrefChange& change) {
        if (change.deleteAll) {
            out.clear();
            at.clear();
            out.push_back(std::move(change));
            return;
        }
        if (auto it = at.find(change.key); it != at.end()) {
            out[it->second].value = std::move(change.value);
            return;
        }
        at.emplace(change.key, out.size());
        out.push_back(std::move(change));
    };
    for (PrefChange& change : list) add(change);
    for (PrefChange& change : more) add(change);
    list.swap(out);
}

void Prefs::KeepKeys(std::vector<PrefChange>& written, std::vector<std::string>& into) {
    std::string empty;
    for (PrefChange& change : written) {
        if (into.size() >= kSpareKeys) return;
        if (change.key.capacity() > empty.capacity()) into.push_back(std::move(change.key));
    }
}

std::string Prefs::TakeKey(std::string_view key) {
    if (key.size() <= std::string().capacity() || spareKeys_.empty()) return std::string(key);
    std::string k = std::move(spareKeys_.back());
    spareKeys_.pop_back();
    k.assign(key);  // in place when the kept buffer is long enough
    return k;
}

void Prefs::ClearPending() {
    pending_.clear();
    ++round_;  // every index entry is stale at once
}

// A key holding another type reads as the fallback, as if it were absent.
int32_t Prefs::GetInt(std::string_view key, int32_t fallback) const {
    auto it = values_.find(key);
    return it != values_.end() && it->second.type == PrefValue::Type::Int ? it->second.i : fallback;
}

float Prefs::GetFloat(std::string_view key, float fallback) const {
    auto it = values_.find(key);
    return it != values_.end() && it->second.type == PrefValue::Type::Float ? it->second.f : fallback;
}

std::string Prefs::GetString(std::string_view key, const std::string& fallback) const {
    auto it = values_.find(key);
    return it != values_.end() && it->second.type == PrefValue::Type::String ? it->second.s : fallback;
}

void Prefs::SetInt(std::string_view key, int32_t value) { Set(key, PrefValue::Int(value)); }
void Prefs::SetFloat(std::string_view key, float value) { Set(key, PrefValue::Float(value)); }
void Prefs::SetString(std::string_view key, const std::string& value) { Set(key, PrefValue::String(value)); }

void Prefs::Set(std::string_view key, PrefValue value) {
    auto at = pendingIndex_.find(key);
    Values::iterator it;
    if (at != pendingIndex_.end()) {
        it = at->second.value;
        if (it->second == value) return;  // nothing changes on disk either
        it->second = value;
    } else {
        it = values_.find(key);
        if (it != values_.end()) {
            if (it->second == value) return;
            it->second = value;
        } else {
            it = values_.emplace(std::string(key), value).first;
        }
        at = pendingIndex_.emplace(std::string(key), Slot{it, 0, 0}).first;
    }
    // Keep one pending write per key: a key set every frame costs one row, not many.
    if (at->second.round == round_) {
        pending_[at->second.at].value = std::move(value);
        return;
    }
    at->second.at = pending_.size();
    at->second.round = round_;
    pending_.push_back({false, TakeKey(key), std::move(value)});
}

void Prefs::DeleteAll() {
    values_.clear();
    ClearPending();
    pendingIndex_.clear();
    pending_.push_back({true, {}, {}});
}

const PrefValue* Prefs::Find(std::string_view key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

bool Prefs::Commit(std::string& error, bool finish) {
    if (!writer_.joinable()) {
        if (pending_.empty()) return true;
        if (backend_ && !backend_->Commit(pending_, error)) return false;  // kept for the next try
        KeepKeys(pending_, spareKeys_);
        ClearPending();
        ++commits_;
        return true;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    // Nothing new while a write is in flight: the frame does not wait for it.
    if (writing_ && pending_.empty() && !finish) {
        if (!lastOk_) error = lastError_;
        return lastOk_;
    }
    // The writer not yet under way with the last frame's writes means the
    // machine has not given its thread a turn since (a busy machine can take
    // milliseconds to): the frame writes them itself, a commit's time, rather
    // than waiting for the scheduler. The writer, when it runs, finds nothing.
    if (writing_ && !started_) WriteHandedHere();
    done_.wait(lock, [this] { return !writing_; });
    if (spareKeys_.empty()) spareKeys_.swap(spentKeys_);  // the writer's kept keys, for the next frame
    if (!pending_.empty()) ++commits_;
    if (handedFailed_) {
        // The last write did not get saved: it goes again with this frame's
        // writes, one entry per key, so a store that stays unwritable (a full
        // disk) keeps the game's keys, not a list that grows every frame.
        lastOk_ = false;
        lastError_ = handedError_;
        Coalesce(handed_, pending_);
        ClearPending();
    } else {
        lastOk_ = true;
        if (pending_.empty()) return true;
        handed_.swap(pending_);  // handed_ was empty: written
        ClearPending();
    }
    writing_ = true;
    wake_.notify_one();
    if (finish) {
        done_.wait(lock, [this] { return !writing_; });
        lastOk_ = !handedFailed_;
        if (handedFailed_) lastError_ = handedError_;
    }
    if (!lastOk_) error = lastError_;
    return lastOk_;
}

}  // namespace hm
