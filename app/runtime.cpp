#include "app/runtime.h"

#include <cmath>
#include <cstdio>
#include <random>

#include "core/game_classes.h"
#include "engine/log.h"
#include "engine/registry.h"

#ifndef HEMLINE_SCENES_DIR
#define HEMLINE_SCENES_DIR "scenes"
#endif

namespace hm {

Runtime::Runtime() = default;
Runtime::~Runtime() {
    // Behaviours see OnDisable/OnDestroy and the last writes are committed
    // while the store is still open.
    if (world_) world_->Shutdown();
}

bool Runtime::Init(const Options& options, std::string& error) {
    options_ = options;
    RegisterEngineClasses();
    RegisterGameClasses();

    Services services;
    world_ = std::make_unique<World>(services);
    // The game never reads the clock; only an unseeded run takes its seed from it.
    world_->random().Seed(options.seed ? *options.seed : std::random_device{}());

    scenes_.AddFolder(HEMLINE_SCENES_DIR);
    for (const auto& dir : options.sceneDirs) scenes_.AddFolder(dir);
    world_->SetSceneLibrary(&scenes_);

    frameDriver_ = [this] { Frame(kHeadlessFrame); };
    console_ = std::make_unique<Console>(*world_, [this] { frameDriver_(); });

    std::string first = options.scene;
    if (first.empty() && options.script.empty()) first = "Home";
    if (!first.empty() && !world_->LoadSceneNow(first, error)) return false;
    (void)error;
    return true;
}

void Runtime::Frame(float realSeconds) { world_->Frame(realSeconds); }

int Runtime::RunHeadless() {
    if (!options_.script.empty()) {
        const int status = RunScript(*console_, options_.script,
                                     [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
        return status;
    }
    const long frames = options_.seconds ? std::lround(*options_.seconds / kHeadlessFrame) : -1;
    for (long i = 0; frames < 0 || i < frames; ++i) {
        Frame(kHeadlessFrame);
        if (world_->QuitRequested()) break;
    }
    return 0;
}

}  // namespace hm
