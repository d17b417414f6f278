#include "core/game_classes.h"

#include "engine/registry.h"

namespace hm {

void RegisterGameClasses() {}

}  // namespace hm
