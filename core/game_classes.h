#pragma once
// Registers every behaviour class of the game folders by name, so scene
// files can use them. One line per class, grouped by folder.
namespace hm {
void RegisterGameClasses();
}
