#pragma once
// Component classes known by name, so scene files and the console can name
// them. Each folder registers its classes in one function (see
// RegisterEngineClasses in engine/scene/engine_classes.h and the game
// folders' own).
//
// engine/ module folders include one another one way only (no cycles):
//   store, ads   include no other module
//   core       -> store
//   view, audio -> core
//   ui         -> core, view, ads (a full-screen ad takes Esc first)
//   physics    -> core, view (procedural meshes for mesh colliders)
//   navigation -> core, physics, view (the navmesh from colliders and meshes)
//   player     -> core, physics, view, ui (the walker's character, the vehicle's ray and camera; modal panels stop them)
//   scene      -> core and every component module (it registers their classes)
//   console    -> everything above it
// Physics knows no component that moves its object by code: the component
// says so (Component::MovesItsObject). The World knows no system: physics
// and navigation sync register makers (RegisterWorldSystem).
#include <string>
#include <vector>

#include "engine/core/object.h"

namespace hm {

void RegisterClass(const ClassInfo& cls);
const ClassInfo* FindClass(const std::string& name);
std::vector<std::string> RegisteredClassNames();
template <class T> void Register() { RegisterClass(ClassOf<T>()); }

}  // namespace hm
