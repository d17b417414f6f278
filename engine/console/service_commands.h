#pragma once
// Console commands that act on the player and the services: look, goto,
// teleport, hit and ad close.
namespace hm {
class Console;
class World;
void AddWorldCommands(Console& console, World& world);
}  // namespace hm
