#pragma once
// Reading, writing, copying and printing reflected values without knowing
// their C++ types: the scene loader, templates and the console share these.
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/reflect.h"

namespace hm {

class World;

using RefRemap = std::function<Object*(Object*)>;
// Deep copy; every reference passes through remap (templates point theirs into the copy).
void CopyValue(const TypeInfo& type, void* dst, const void* src, const RefRemap& remap);

// Finds the target of a reference written as text: "/A/B" for an object,
// "/A/B" or "/A/B:Class" for a component; "" or "none" is empty.
using RefLookup = std::function<GameObject*(const std::string& path)>;
// Sets a reference field from its text; false with a reason when the target is missing or of the wrong kind.
bool SetRefFromText(const TypeInfo& type, void* ref, const std::string& text, const RefLookup& lookup,
                    std::string& error);

// A short excerpt of a JSON value for messages: at most about maxChars
// characters, nested parts past a few levels shown as [...] or {...}.
std::string JsonExcerpt(const nlohmann::json& json, size_t maxChars = 60);
// How deeply a value nests (a number is 0, [1] is 1), counted no further
// than limit + 1 and without recursion, so any depth is safe to measure.
size_t JsonDepth(const nlohmann::json& json, size_t limit);

// From a scene file's JSON; `where` prefixes messages (file, object path, field).
bool ReadJson(const TypeInfo& type, void* value, const nlohmann::json& json, const RefLookup& lookup,
              const std::string& where, size_t minLength, std::string& error);

// Console text: numbers, true/false, "x y z", paths for references, none.
bool ParseText(const TypeInfo& type, void* value, const std::string& text, const RefLookup& lookup,
               std::string& error);
std::string FormatValue(const TypeInfo& type, const void* value);
std::string FormatFloat(double v);
std::string RefText(const Object* target);  // a path, or "none"

// Walks ".field" and "[i]" accessors from a value; x/y/z/w pick vector parts.
struct ValueAt {
    const TypeInfo* type = nullptr;
    void* ptr = nullptr;
    int vectorPart = -1;  // >= 0: one float of a Vec2/3/4
};
bool Navigate(ValueAt& at, std::string_view accessors, std::string& error);

}  // namespace hm
