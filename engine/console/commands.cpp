/*
 * Fills a console with the engine's commands by calling six folder-level registration functions in
 * turn.
 */
#include "engine/console/commands.h"

namespace hm {

void RegisterEngineCommands(Console& console) {
    RegisterScriptCommands(console);
    RegisterUiCommands(console);
    RegisterStoreCommands(console);
    RegisterPlayerCommands(console);
    RegisterAdsCommands(console);
    RegisterViewCommands(console);
}

}  // namespace hm
