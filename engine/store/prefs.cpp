#include "engine/store/prefs.h"

namespace hm {

bool Prefs::Attach(PrefsBackend* backend, std::string& error) {
    backend_ = backend;
    values_.clear();
    pending_.clear();
    pendingIndex_.clear();
    if (!backend_) return true;
    std::map<std::string, PrefValue> loaded;
    if (!backend_->Load(loaded, error)) return false;
    values_.merge(loaded);  // moves the loaded nodes over, copying no key
    return true;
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
    auto it = values_.find(key);
    if (it != values_.end()) {
        if (it->second == value) return;  // nothing changes on disk either
        it->second = value;
    } else {
        values_.emplace(std::string(key), value);
    }
    // Keep one pending write per key: a key set every frame costs one row, not many.
    if (auto at = pendingIndex_.find(key); at != pendingIndex_.end()) {
        pending_[at->second].value = std::move(value);
        return;
    }
    pendingIndex_.emplace(std::string(key), pending_.size());
    pending_.push_back({false, std::string(key), std::move(value)});
}

void Prefs::DeleteAll() {
    values_.clear();
    pending_.clear();
    pendingIndex_.clear();
    pending_.push_back({true, {}, {}});
}

const PrefValue* Prefs::Find(std::string_view key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

bool Prefs::Commit(std::string& error) {
    if (pending_.empty()) return true;
    if (backend_ && !backend_->Commit(pending_, error)) return false;  // kept for the next try
    pending_.clear();
    pendingIndex_.clear();
    ++commits_;
    return true;
}

}  // namespace hm
