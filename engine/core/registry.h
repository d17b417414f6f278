#pragma once
// Component classes known by name, so scene files and the console can name
// them. Each folder registers its classes in one function (see
// RegisterEngineClasses and the game folders' own).
#include <string>
#include <vector>

#include "engine/core/object.h"

namespace hm {

void RegisterClass(const ClassInfo& cls);
const ClassInfo* FindClass(const std::string& name);
std::vector<std::string> RegisteredClassNames();
template <class T> void Register() { RegisterClass(ClassOf<T>()); }

// The engine's own components: widgets, colliders, cameras and the like.
void RegisterEngineClasses();

}  // namespace hm
