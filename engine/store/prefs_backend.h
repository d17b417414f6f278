#pragma once
// Where saved keys persist. The engine's Prefs keeps every key in memory and
// hands the backend all writes of one frame at once; the backend makes them
// durable in one transaction. Implemented on SQLite in platform/store/.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace hm {

struct PrefValue {
    enum class Type { Int, Float, String };
    Type type = Type::Int;
    int32_t i = 0;
    float f = 0.0f;
    std::string s;

    static PrefValue Int(int32_t v) { PrefValue p; p.type = Type::Int; p.i = v; return p; }
    static PrefValue Float(float v) { PrefValue p; p.type = Type::Float; p.f = v; return p; }
    static PrefValue String(std::string v) { PrefValue p; p.type = Type::String; p.s = std::move(v); return p; }
    bool operator==(const PrefValue&) const = default;
};

// One write of a frame, in the order the game made them. A delete-all
// change removes every key written before it.
struct PrefChange {
    bool deleteAll = false;
    std::string key;
    PrefValue value;
};

class PrefsBackend {
public:
    virtual ~PrefsBackend() = default;
    // Reads every saved key. False with a message when the store cannot be read.
    virtual bool Load(std::map<std::string, PrefValue>& out, std::string& error) = 0;
    // Applies the changes atomically: after a crash either all or none are there.
    virtual bool Commit(const std::vector<PrefChange>& changes, std::string& error) = 0;
};

}  // namespace hm
