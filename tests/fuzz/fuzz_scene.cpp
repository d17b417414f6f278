// The scene loader on any bytes: a file is read, parsed, checked and built
// exactly as the game loads one. It must never crash, and a refused file
// must be reported with its name in a message of bounded length.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/game_classes.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/scene/engine_classes.h"
#include "engine/core/world.h"
#include "engine/scene/scene.h"

namespace {
std::string gFolder;
hm::SceneLibrary gLibrary;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    hm::Log::SetEcho(false);
    hm::RegisterEngineClasses();
    hm::RegisterGameClasses();
    gFolder = std::filesystem::temp_directory_path().string() + "/hemline_fuzz_scene_" + std::to_string(getpid());
    std::filesystem::create_directories(gFolder);
    gLibrary.AddFolder(gFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file = gFolder + "/Fuzz.json";
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                   static_cast<std::streamsize>(size));
    hm::World world;
    hm::LoadedScene loaded;
    std::string error;
    if (!gLibrary.Build(world, "Fuzz", loaded, error)) {
        if (error.rfind(file + ": ", 0) != 0 || error.size() > 4000 || !loaded.objects.empty()) {
            std::fprintf(stderr, "bad refusal: %.500s\n", error.c_str());
            __builtin_trap();
        }
    }
    hm::Log::Clear();
    return 0;
}
