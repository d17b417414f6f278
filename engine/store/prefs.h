#pragma once
// The saved-state store as the game sees it: ints, floats and strings by key
// with defaults, and delete-all. Reads come from memory; every write counts
// as saved at once and all writes of a frame reach the backend in one commit
// at the end of that frame (and at scene change and quit).
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/store/prefs_backend.h"

namespace hm {

class Prefs {
public:
    // Keys in order; std::less<> looks a key up by string_view without making a string.
    using Values = std::map<std::string, PrefValue, std::less<>>;

    // Loads every key from the backend; with none, keys live in memory only.
    bool Attach(PrefsBackend* backend, std::string& error);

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
    bool Commit(std::string& error);
    bool HasPending() const { return !pending_.empty(); }
    uint64_t CommitCount() const { return commits_; }

private:
    void Set(std::string_view key, PrefValue value);
    Values values_;
    std::vector<PrefChange> pending_;
    // Where each key's pending write sits in pending_, so a frame that writes
    // many keys finds each one at once instead of scanning the frame's writes.
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view k) const { return std::hash<std::string_view>{}(k); }
    };
    std::unordered_map<std::string, size_t, KeyHash, std::equal_to<>> pendingIndex_;
    PrefsBackend* backend_ = nullptr;
    uint64_t commits_ = 0;
};

}  // namespace hm
