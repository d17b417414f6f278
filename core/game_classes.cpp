#include "core/game_classes.h"

#include "core/game_manager.h"
#include "core/main_menu.h"
#include "engine/core/registry.h"

namespace hm {

void RegisterGameClasses() {
    // core/
    Register<GameManager>();
    Register<ZelvoMenu>();
    Register<GameSettings>();
}

}  // namespace hm
