/*
 * Maps class names to ClassInfo records. Only the address is stored, so a registered record must
 * outlive the lookups; registering a name again replaces the earlier entry, and the names are
 * listed in sorted order.
 */
#include "engine/core/registry.h"

#include <map>

namespace hm {
namespace {
std::map<std::string, const ClassInfo*>& Classes() {
    static std::map<std::string, const ClassInfo*> classes;
    return classes;
}
}  // namespace

void RegisterClass(const ClassInfo& cls) { Classes()[cls.name] = &cls; }

const ClassInfo* FindClass(const std::string& name) {
    auto it = Classes().find(name);
    return it == Classes().end() ? nullptr : it->second;
}

std::vector<std::string> RegisteredClassNames() {
    std::vector<std::string> out;
    for (auto& [name, cls] : Classes()) out.push_back(name);
    return out;
}

}  // namespace hm
