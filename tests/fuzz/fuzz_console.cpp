// The console's line parser on any text: each line is tokenized, compared
// and executed against a World with the console fixture loaded. It must
// never crash. Frames are not run (the frame driver does nothing), so no
// count, however large, can stall a run.
#include <cstdint>
#include <string>

#include "core/game_classes.h"
#include "engine/console/console.h"
#include "engine/console/commands.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/scene/engine_classes.h"
#include "engine/scene/scene.h"

namespace {
hm::SceneLibrary gLibrary;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    hm::Log::SetEcho(false);
    hm::RegisterEngineClasses();
    hm::RegisterGameClasses();
    gLibrary.AddFolder(HEMLINE_FIXTURES_DIR);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    hm::World world;
    world.SetSceneLibrary(&gLibrary);
    std::string error;
    if (!world.LoadSceneNow("ConsoleFixture", error)) __builtin_trap();
    hm::Console console(world, [] {});
    console.print = [](const std::string&) {};
    hm::RegisterEngineCommands(console);
    size_t start = 0;
    for (int lines = 0; start <= text.size() && lines < 64; ++lines) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        hm::Console::Args args;
        if (hm::Console::Tokenize(line, args, error) && args.size() >= 3) {
            bool holds = false;
            hm::Console::Compare(args[0], args[1], args[2], holds, error);
        }
        if (!args.empty() && args[0] == "quit") continue;
        console.Execute(line, error);
    }
    hm::Log::Clear();
    return 0;
}
