#pragma once
// The engine's own component classes (widgets, colliders, agents, cameras,
// the player's controllers and the like) registered by name for scene files
// and the console, and the systems that keep physics and navigation in step
// with the scene (RegisterWorldSystem). Call it once before making a World;
// calling it again does nothing new.
namespace hm {

void RegisterEngineClasses();

}  // namespace hm
