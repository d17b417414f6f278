/*
 * Converts values described at run time by a TypeInfo: copies them, fills them from JSON or
 * console text, prints them, and walks accessor text down to one part. Each conversion is a switch
 * on the type's kind that works through an untyped pointer, and arrays and records recurse into
 * their elements and fields. The pointer must therefore really point at a value of the given type,
 * since nothing here can check it. References go through callbacks: the caller's lookup turns a
 * path into an object, and its remap swaps the target during a copy. Readers return false and put
 * the reason in the error string.
 */
#include "engine/core/values.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/object.h"
#include "engine/core/parse.h"

namespace hm {
namespace {

// Any kind other than Vec2 and Vec3 gives 4, so callers ask only once they know the kind is a
// vector.
int VecSize(TypeKind k) { return k == TypeKind::Vec2 ? 2 : k == TypeKind::Vec3 ? 3 : 4; }
float* VecData(void* v) { return static_cast<float*>(v); }  // glm vectors are plain float arrays

// "/A:Class" names the class (subclasses count, as everywhere a class is
// named); without it, the first component the reference can hold.
Component* FindComponentOf(GameObject* obj, const ClassInfo* want, const std::string& className) {
    // The wanted class is not tested on this route. SetRefFromText relies on setRef to turn down a
    // named component of the wrong type.
    if (!className.empty()) return obj->GetComponent(className);
    // With no class name the order of the components decides: the first one that passes isInstance
    // wins. A missing class or a missing test accepts the very first component.
    for (auto& c : obj->components())
        if (!want || !want->isInstance || want->isInstance(c.get())) return c.get();
    return nullptr;
}

}  // namespace

std::string FormatFloat(double v) {
    // Comparing with 0.0 is true for negative zero as well, which printf would show as "-0".
    if (v == 0.0) return "0";  // also -0
    char buf[32];
    // Six significant digits keep the text short but not exact: 0.1f prints as 0.1 although the
    // stored float is slightly off, and 1234567 prints as 1.23457e+06.
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

std::string RefText(const Object* target) {
    if (!target) return "none";
    if (auto* go = dynamic_cast<const GameObject*>(target)) return go->Path();
    // A component prints as its object's path, a colon and its class, such as "/A/B:Door", which
    // is the form SetRefFromText splits again.
    if (auto* c = dynamic_cast<const Component*>(target)) return c->gameObject()->Path() + ":" + c->Class().name;
    return "none";
}

void CopyValue(const TypeInfo& type, void* dst, const void* src, const RefRemap& remap) {
    switch (type.kind) {
        case TypeKind::Int: *static_cast<int*>(dst) = *static_cast<const int*>(src); break;
        case TypeKind::Float: *static_cast<float*>(dst) = *static_cast<const float*>(src); break;
        case TypeKind::Bool: *static_cast<bool*>(dst) = *static_cast<const bool*>(src); break;
        case TypeKind::String: *static_cast<std::string*>(dst) = *static_cast<const std::string*>(src); break;
        case TypeKind::Vec2: *static_cast<Vec2*>(dst) = *static_cast<const Vec2*>(src); break;
        case TypeKind::Vec3: *static_cast<Vec3*>(dst) = *static_cast<const Vec3*>(src); break;
        case TypeKind::Vec4: *static_cast<Vec4*>(dst) = *static_cast<const Vec4*>(src); break;
        case TypeKind::ObjectRef:
        // There is no null check before the call, so remap has to cope with an empty reference
        // too.
        case TypeKind::ComponentRef: type.setRef(dst, remap(type.getRef(src))); break;
        case TypeKind::Array: {
            // The destination takes the source's length before any element is copied, because
            // at(dst, i) needs the element to exist. A destination of 5 entries copied from one of
            // 3 ends with 3.
            const size_t n = type.size(src);
            type.resize(dst, n);
            for (size_t i = 0; i < n; ++i)
                CopyValue(*type.element, type.at(dst, i), type.at(const_cast<void*>(src), i), remap);
            break;
        }
        case TypeKind::Record:
            // The accessors take a non-const pointer, hence the const_cast; the source is only
            // read.
            for (const auto& f : type.fields)
                CopyValue(*f.type, f.access(dst), f.access(const_cast<void*>(src)), remap);
            break;
    }
}

// Both ReadJson and ParseText send references through here, so a scene file and the console accept
// the same spelling. The field is not touched when the path or the component cannot be found.
bool SetRefFromText(const TypeInfo& type, void* ref, const std::string& text, const RefLookup& lookup,
                    std::string& error) {
    if (text.empty() || text == "none") {
        type.setRef(ref, nullptr);
        return true;
    }
    std::string path = text;
    std::string className;
    // "/A/B:Class" names the component explicitly; the colon of "template:" is a prefix.
    const size_t colon = text.rfind(':');
    // "template:Foe" has its last colon at 8, so it names no class and stays whole. In
    // "template:Foe:Door" the last colon is at 12, so the text splits into "template:Foe" and
    // "Door".
    const bool templatePrefix = colon == 8 && text.compare(0, 9, "template:") == 0;
    if (colon != std::string::npos && !templatePrefix) {
        path = text.substr(0, colon);
        className = text.substr(colon + 1);
    }
    GameObject* obj = lookup(path);
    if (!obj) {
        error = "unknown reference \"" + text + "\": no object at that path";
        return false;
    }
    if (type.kind == TypeKind::ObjectRef) {
        type.setRef(ref, obj);
        return true;
    }
    // componentClass is a function that may be unset; without it any component on the object will
    // do unless the text names a class.
    const ClassInfo* want = type.componentClass ? type.componentClass() : nullptr;
    Component* c = FindComponentOf(obj, want, className);
    if (!c) {
        error = "reference \"" + text + "\" has no " + (className.empty() ? type.name : className) + " component";
        return false;
    }
    // setRef has the last word on the type. It can refuse here when the text named a class that
    // exists on the object but does not fit the field.
    if (!type.setRef(ref, c)) {
        error = "reference \"" + text + "\" is not a " + type.name;
        return false;
    }
    return true;
}

static std::string JsonKind(const nlohmann::json& j) {
    return j.type_name();
}

namespace {
// Levels of arrays and objects an excerpt opens before it shows [...] or {...}.
constexpr int kExcerptLevels = 2;

// Appends to one shared string, so the budget covers the whole excerpt and not each nested part.
// It is checked before each piece rather than after, and brackets, dots and escapes are added on
// top, so the result can run somewhat over.
void Excerpt(const nlohmann::json& j, int level, size_t budget, std::string& out) {
    using nlohmann::json;
    if (out.size() >= budget) return;
    if (j.is_array() || j.is_object()) {
        const bool array = j.is_array();
        // Empty containers print in full at any level, since "[]" is no longer than a placeholder.
        // With two levels, [[[1]]] prints as [[[...]]].
        if (j.empty() || level >= kExcerptLevels) {
            out += array ? (j.empty() ? "[]" : "[...]") : (j.empty() ? "{}" : "{...}");
            return;
        }
        out += array ? '[' : '{';
        bool first = true;
        for (auto it = j.begin(); it != j.end(); ++it) {
            // Stopping here still falls through to the closing bracket, so a shortened list stays
            // balanced, as in [1, 2, ...].
            if (out.size() >= budget) {
                out += first ? "..." : ", ...";
                break;
            }
            if (!first) out += ", ";
            first = false;
            if (!array) {
                // The key is wrapped as a JSON string to get the same quoting, escaping and
                // shortening as a string value. It is cut to the budget first so that a huge key
                // is not copied whole.
                Excerpt(json(it.key().substr(0, budget)), kExcerptLevels, budget, out);
                out += ": ";
            }
            Excerpt(it.value(), level + 1, budget, out);
        }
        out += array ? ']' : '}';
        return;
    }
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        // This cannot wrap below zero, because the function has already returned if the output
        // reached the budget.
        const size_t room = budget - out.size();
        // A cut inside a UTF-8 sequence prints as a replacement character.
        out += json(s.substr(0, room)).dump(-1, ' ', false, json::error_handler_t::replace);
        // The dots go in just before the closing quote: with room for 3 characters, "abcdef"
        // prints as "abc...".
        if (s.size() > room) out.insert(out.size() - 1, "...");
        return;
    }
    out += j.dump();
}
}  // namespace

std::string JsonExcerpt(const nlohmann::json& json, size_t maxChars) {
    std::string out;
    Excerpt(json, 0, maxChars, out);
    return out;
}

// Keeps its own stack on the heap, so a deeply nested value cannot exhaust the call stack. The
// stack holds pointers into the caller's JSON, which must stay unchanged meanwhile.
size_t JsonDepth(const nlohmann::json& json, size_t limit) {
    struct Level {
        const nlohmann::json* value;
        size_t depth;
    };
    std::vector<Level> stack{{&json, 0}};
    size_t deepest = 0;
    while (!stack.empty()) {
        const Level at = stack.back();
        stack.pop_back();
        if (!at.value->is_array() && !at.value->is_object()) continue;
        // Depth counts the containers around a value, so a container at depth 0 already makes the
        // answer 1. For [[1], 2] the outer array gives 1, the inner one gives 2, and the numbers
        // add nothing.
        deepest = std::max(deepest, at.depth + 1);
        // One level past the limit settles the question, so the rest of the value is not visited.
        if (deepest > limit) return deepest;
        for (const auto& child : *at.value) stack.push_back({&child, at.depth + 1});
    }
    return deepest;
}

// Fills the value in place and stops at the first problem, so after false an array or record may
// be partly changed. The path in the messages grows with each recursion, for example from "door"
// to "door.points[2]".
bool ReadJson(const TypeInfo& type, void* value, const nlohmann::json& j, const RefLookup& lookup,
              const std::string& where, size_t minLength, std::string& error) {
    // Returns false itself, so each check can report and leave in one statement. It describes the
    // whole of j, even when just one number inside a vector is at fault.
    auto wrong = [&](const char* expected) {
        error = where + ": expected " + expected + ", found " + JsonKind(j) + " " + JsonExcerpt(j);
        return false;
    };
    switch (type.kind) {
        case TypeKind::Int: {
            // A number written with a fraction or exponent is stored as floating point, so 3.0 is
            // refused here although its value is whole.
            if (!j.is_number_integer()) return wrong("an integer");
            // Read as signed, a number past 2^63 would wrap to a negative one.
            if (j.is_number_unsigned() && j.get<uint64_t>() > static_cast<uint64_t>(INT32_MAX))
                return wrong("a 32-bit integer");
            const auto v = j.get<int64_t>();
            // Non-negative numbers from parsed text were already checked as unsigned, so this
            // mostly catches the low end, such as -3000000000.
            if (v < INT32_MIN || v > INT32_MAX) return wrong("a 32-bit integer");
            *static_cast<int*>(value) = static_cast<int>(v);
            return true;
        }
        case TypeKind::Float:
            if (!j.is_number()) return wrong("a number");
            // The test is made on the converted float, not the stored double: 1e39 is a fine
            // double but becomes infinity as a float.
            if (!std::isfinite(j.get<float>())) return wrong("a number within float range");
            *static_cast<float*>(value) = j.get<float>();
            return true;
        case TypeKind::Bool:
            if (!j.is_boolean()) return wrong("true or false");
            *static_cast<bool*>(value) = j.get<bool>();
            return true;
        case TypeKind::String:
            if (!j.is_string()) return wrong("a string");
            *static_cast<std::string*>(value) = j.get<std::string>();
            return true;
        case TypeKind::Vec2:
        case TypeKind::Vec3:
        case TypeKind::Vec4: {
            const int n = VecSize(type.kind);
            if (!j.is_array() || static_cast<int>(j.size()) != n) {
                // Indexed by the number of parts. The first two entries are fillers, because the
                // size is 2, 3 or 4.
                static const char* names[] = {"", "", "an array of 2 numbers", "an array of 3 numbers", "an array of 4 numbers"};
                return wrong(names[n]);
            }
            // Each part is stored as soon as it passes, so a bad second number leaves the first
            // one already changed.
            for (int i = 0; i < n; ++i) {
                if (!j[i].is_number()) return wrong("numbers");
                if (!std::isfinite(j[i].get<float>())) return wrong("numbers within float range");
                VecData(value)[i] = j[i].get<float>();
            }
            return true;
        }
        case TypeKind::ObjectRef:
        case TypeKind::ComponentRef: {
            if (j.is_null()) {
                type.setRef(value, nullptr);
                return true;
            }
            if (!j.is_string()) return wrong("a reference path (string) or null");
            std::string why;
            if (!SetRefFromText(type, value, j.get<std::string>(), lookup, why)) {
                error = where + ": " + why;
                return false;
            }
            return true;
        }
        case TypeKind::Array: {
            if (!j.is_array()) return wrong("an array");
            // Checked before the resize, so an array that is too short leaves the old contents
            // alone.
            if (j.size() < minLength) {
                error = where + ": the array has " + std::to_string(j.size()) + " entries, at least " +
                        std::to_string(minLength) + " are needed";
                return false;
            }
            // Sizing comes first so that every element has a place to be read into. Elements are
            // passed a minimum of 0, since the limit belongs to the field and not to arrays nested
            // inside it.
            type.resize(value, j.size());
            for (size_t i = 0; i < j.size(); ++i)
                if (!ReadJson(*type.element, type.at(value, i), j[i], lookup, where + "[" + std::to_string(i) + "]", 0,
                              error))
                    return false;
            return true;
        }
        case TypeKind::Record: {
            if (!j.is_object()) return wrong(("a " + type.name + " record (object)").c_str());
            // The walk follows the JSON's keys, not the type's fields, so a field left out keeps
            // the value it had, while a misspelt one is reported.
            for (auto it = j.begin(); it != j.end(); ++it) {
                const FieldInfo* f = type.FindField(it.key());
                if (!f) {
                    error = where + ": unknown field \"" + it.key() + "\" of " + type.name;
                    return false;
                }
                if (!ReadJson(*f->type, f->access(value), it.value(), lookup, where + "." + f->name, f->minLength,
                              error))
                    return false;
            }
            // A field missing from the JSON never reached the length check in the array case, so
            // the lengths are tested again on the finished record. A field needing 2 entries whose
            // default is empty fails here with "has 0 entries". A minimum may be set on array
            // fields alone, because size is called on them.
            for (const auto& f : type.fields) {
                if (f.minLength == 0) continue;
                if (f.type->size(f.access(value)) < f.minLength) {
                    error = where + "." + f.name + ": the array has " + std::to_string(f.type->size(f.access(value))) +
                            " entries, at least " + std::to_string(f.minLength) + " are needed";
                    return false;
                }
            }
            return true;
        }
    }
    // Every kind returns inside the switch; this covers a value outside the enum.
    return false;
}

bool ParseText(const TypeInfo& type, void* value, const std::string& text, const RefLookup& lookup,
               std::string& error) {
    switch (type.kind) {
        case TypeKind::Int:
            if (!ParseInt(text, *static_cast<int*>(value))) {
                error = "\"" + text + "\" is not an integer";
                return false;
            }
            return true;
        case TypeKind::Float:
            if (!ParseFloat(text, *static_cast<float*>(value))) {
                error = "\"" + text + "\" is not a number";
                return false;
            }
            return true;
        case TypeKind::Bool:
            // The match is exact, so "True" or " true" is an error.
            if (text == "true" || text == "1") *static_cast<bool*>(value) = true;
            else if (text == "false" || text == "0") *static_cast<bool*>(value) = false;
            else {
                error = "\"" + text + "\" is not true, false, 1 or 0";
                return false;
            }
            return true;
        case TypeKind::String: *static_cast<std::string*>(value) = text; return true;
        case TypeKind::Vec2:
        case TypeKind::Vec3:
        case TypeKind::Vec4: {
            std::istringstream in(text);
            const int n = VecSize(type.kind);
            // Parts collect here first, so a bad one leaves the target vector as it was.
            float tmp[4];
            std::string part;
            int i = 0;
            while (in >> part) {
                // The count is tested before tmp[i] is written, which keeps a long line from
                // running past the buffer. -1 can equal no size, so it marks both an extra part
                // and a bad number: for a Vec3, "1 2" ends with 2 and "1 2 3 4" with -1, and both
                // fail.
                if (i >= n || !ParseFloat(part, tmp[i])) { i = -1; break; }
                ++i;
            }
            if (i != n) {
                error = "\"" + text + "\" is not " + std::to_string(n) + " numbers separated by spaces";
                return false;
            }
            for (int k = 0; k < n; ++k) VecData(value)[k] = tmp[k];
            return true;
        }
        case TypeKind::ObjectRef:
        case TypeKind::ComponentRef: return SetRefFromText(type, value, text, lookup, error);
        case TypeKind::Array:
        case TypeKind::Record:
            error = "a whole " + type.name + " cannot be set at once; set its parts";
            return false;
    }
    return false;
}

// Scalars, vectors and references come out in the form ParseText reads. Arrays and records are for
// display, as ParseText refuses them.
std::string FormatValue(const TypeInfo& type, const void* value) {
    switch (type.kind) {
        case TypeKind::Int: return std::to_string(*static_cast<const int*>(value));
        case TypeKind::Float: return FormatFloat(*static_cast<const float*>(value));
        case TypeKind::Bool: return *static_cast<const bool*>(value) ? "true" : "false";
        case TypeKind::String: return *static_cast<const std::string*>(value);
        case TypeKind::Vec2:
        case TypeKind::Vec3:
        case TypeKind::Vec4: {
            std::string s;
            const float* f = static_cast<const float*>(value);
            // Separators go before every part but the first, giving "1 0 2.5" with no trailing
            // space.
            for (int i = 0; i < VecSize(type.kind); ++i) s += (i ? " " : "") + FormatFloat(f[i]);
            return s;
        }
        case TypeKind::ObjectRef:
        case TypeKind::ComponentRef: return RefText(type.getRef(value));
        case TypeKind::Array: {
            std::string s = "[";
            const size_t n = type.size(value);
            for (size_t i = 0; i < n; ++i)
                s += (i ? ", " : "") + FormatValue(*type.element, type.at(const_cast<void*>(value), i));
            return s + "]";
        }
        case TypeKind::Record: {
            std::string s = "{";
            bool first = true;
            for (const auto& f : type.fields) {
                s += (first ? "" : ", ") + f.name + ": " + FormatValue(*f.type, f.access(const_cast<void*>(value)));
                first = false;
            }
            return s + "}";
        }
    }
    return {};
}

// Moves the given position forward one accessor at a time, so after an error it may stand partway
// along. For ".points[2].x" it steps to the field, then to its third element, then marks part 0 of
// that vector. Empty accessor text succeeds and leaves the position where it was.
bool Navigate(ValueAt& at, std::string_view acc, std::string& error) {
    size_t i = 0;
    while (i < acc.size()) {
        // Once a single float is picked, anything that follows it, as in ".x.y", has nothing to
        // step into.
        if (at.vectorPart >= 0) {
            error = "a number has no parts";
            return false;
        }
        if (acc[i] == '.') {
            size_t j = i + 1;
            while (j < acc.size() && acc[j] != '.' && acc[j] != '[') ++j;
            const std::string name(acc.substr(i + 1, j - i - 1));
            if (at.type->kind == TypeKind::Record) {
                const FieldInfo* f = at.type->FindField(name);
                if (!f) {
                    error = "unknown field \"" + name + "\" of " + at.type->name;
                    return false;
                }
                at.ptr = f->access(at.ptr);
                at.type = f->type;
            } else if (at.type->kind == TypeKind::Vec2 || at.type->kind == TypeKind::Vec3 ||
                       at.type->kind == TypeKind::Vec4) {
                static const std::string parts = "xyzw";
                // The letter's place in "xyzw" is the part's index. "z" gives 2, which a Vec3 has
                // and a Vec2 refuses; a longer name such as "xy" is no part at all.
                const size_t p = name.size() == 1 ? parts.find(name[0]) : std::string::npos;
                if (p == std::string::npos || static_cast<int>(p) >= VecSize(at.type->kind)) {
                    error = "unknown part \"" + name + "\" of " + at.type->name;
                    return false;
                }
                // The pointer and type stay on the whole vector. Callers must look at vectorPart
                // before they read or write through them.
                at.vectorPart = static_cast<int>(p);
            } else {
                error = "\"" + name + "\": a " + at.type->name + " has no fields";
                return false;
            }
            i = j;
        } else if (acc[i] == '[') {
            const size_t close = acc.find(']', i);
            if (close == std::string_view::npos) {
                error = "missing ] in \"" + std::string(acc) + "\"";
                return false;
            }
            int index = 0;
            // Takes the text between the brackets: in "[12]" the closing one is at 3, so two
            // characters are read from position 1.
            const std::string digits(acc.substr(i + 1, close - i - 1));
            if (!ParseInt(digits, index)) {
                error = "\"" + digits + "\" is not an index";
                return false;
            }
            if (at.type->kind != TypeKind::Array) {
                error = "a " + at.type->name + " is not an array";
                return false;
            }
            const size_t n = at.type->size(at.ptr);
            // The sign is tested before the cast to an unsigned size. An empty array refuses every
            // index, 0 included.
            if (index < 0 || static_cast<size_t>(index) >= n) {
                error = "index " + digits + " is out of range (the array has " + std::to_string(n) + " entries)";
                return false;
            }
            at.ptr = at.type->at(at.ptr, static_cast<size_t>(index));
            at.type = at.type->element;
            i = close + 1;
        } else {
            error = "unexpected \"" + std::string(acc.substr(i)) + "\"";
            return false;
        }
    }
    return true;
}

}  // namespace hm
