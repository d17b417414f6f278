#include "app/runtime.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>

#include "bot/invariants.h"
#include "core/game_classes.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/console/commands.h"
#include "engine/scene/engine_classes.h"
#include "platform/platform.h"
#include "platform/window/window_runtime.h"

#ifndef HEMLINE_SCENES_DIR
#define HEMLINE_SCENES_DIR "scenes"
#endif

namespace hm {

namespace {

// Saves from before the settings had their own store kept them among the
// game's keys: carry them over once (the old copies go with the next new game).
void MoveOldSettings(World& world) {
    for (const char* key : {"Settings.MasterVolume", "Settings.LookSensitivity"}) {
        const PrefValue* old = world.prefs().Find(key);
        if (old && old->type == PrefValue::Type::Float && !world.settings().Find(key))
            world.settings().SetFloat(key, old->f);
    }
}

}  // namespace

std::string Runtime::SettingsPathFor(const std::string& savePath) {
    const std::filesystem::path save(savePath);
    return (save.parent_path() / (save.stem().string() + ".settings.sqlite3")).string();
}

Runtime::Runtime() = default;
Runtime::~Runtime() {
    // Behaviours see OnDisable/OnDestroy and the last writes are committed
    // while the store and the services are still there.
    if (world_) world_->Shutdown();
    world_.reset();
}

bool Runtime::Init(const Options& options, std::string& error) {
    options_ = options;
    RegisterEngineClasses();
    RegisterGameClasses();

    // The store first: without it nothing the player does would be kept.
    const std::string savePath = options.savePath.empty() ? DefaultSavePath() : options.savePath;
    std::string message;
    auto store = SqliteStore::Open(savePath, message);
    if (!store) {
        error = "cannot open the saved game " + savePath + ": " + message;
        return false;
    }
    if (!message.empty()) Log::Warning(message);
    store_ = std::move(store);

    // The settings beside the save, in a store of their own: a new game wipes
    // the game's keys, not these, and a damaged settings file is set aside on
    // its own (the game's save is not touched) with the defaults used.
    const std::string settingsPath = SettingsPathFor(savePath);
    auto settings = SqliteStore::Open(settingsPath, message);
    if (!settings) Log::Warning("the settings " + settingsPath + " cannot be opened (" + message +
                                "); the defaults are used and changes last until quit");
    else if (!message.empty()) Log::Warning(message);
    settingsStore_ = std::move(settings);

    AdsMode adsMode = AdsMode::Fill;
    ParseAdsMode(options.ads, adsMode);
    physics_ = CreateBulletPhysics();
    navigation_ = CreateDetourNavigation();
    ads_ = CreateLocalAds(adsMode, options.headless);

    Services services;
    services.physics = physics_.get();
    services.navigation = navigation_.get();
    services.ads = ads_.get();
    if (!options.headless) services.openUrl = &WindowRuntime::OpenUrl;  // headless, addresses are only logged
    world_ = std::make_unique<World>(services);
    // SQLite's part of each frame's commit runs on the store's own thread.
    if (!world_->prefs().Attach(store_.get(), error, Prefs::Writes::OffFrame)) {
        error = "cannot read the saved game " + savePath + ": " + error;
        return false;
    }
    if (std::string why; !world_->settings().Attach(settingsStore_.get(), why, Prefs::Writes::OffFrame)) {
        Log::Warning("cannot read the settings " + settingsPath + " (" + why + "); the defaults are used");
        world_->settings().Attach(nullptr, why);
    }
    MoveOldSettings(*world_);
    // The game never reads the clock; only an unseeded run takes its seed from it.
    world_->random().Seed(options.seed ? *options.seed : std::random_device{}());

    scenes_.AddFolder(HEMLINE_SCENES_DIR);
    for (const auto& dir : options.sceneDirs) scenes_.AddFolder(dir);
    world_->SetSceneLibrary(&scenes_);

    frameDriver_ = [this] { Frame(console_->frameSeconds()); };
    console_ = std::make_unique<Console>(*world_, [this] { frameDriver_(); });
    RegisterEngineCommands(*console_);
    bot::RegisterBotCommands(*console_);

    std::string first = options.scene;
    if (first.empty() && options.script.empty()) first = "Home";
    if (!first.empty() && !world_->LoadSceneNow(first, error)) return false;
    (void)error;
    return true;
}

void Runtime::Frame(float realSeconds) {
    // The ads service runs in real time: an ad's countdown goes on behind a pause.
    ads_->Update(realSeconds);
    world_->Frame(realSeconds);
}

bool Runtime::Finish(std::string& error) {
    if (!world_) return true;
    world_->Shutdown();
    if (!world_->StoreFailing()) return true;
    error = "your progress was NOT saved: " + world_->StoreError() +
            " (the saved game keeps what was saved before this failed)";
    return false;
}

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
