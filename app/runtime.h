#pragma once
// One runtime for both presenters: it builds the services on the real
// libraries, the World, the scene folders and the console, and runs frames.
#include <functional>
#include <memory>
#include <string>

#include "app/options.h"
#include "engine/ads/ads_service.h"
#include "engine/console/console.h"
#include "engine/navigation/navigation_service.h"
#include "engine/physics/physics_service.h"
#include "engine/store/prefs_backend.h"
#include "engine/scene/scene.h"
#include "engine/core/world.h"

namespace hm {

class Runtime {
public:
    Runtime();
    ~Runtime();
    // False with a message for the player when start-up cannot go on.
    bool Init(const Options& options, std::string& error);
    // The fixed frame of the headless presenter, seconds.
    static constexpr float kHeadlessFrame = 1.0f / 60.0f;
    // The settings store beside a save: "save.sqlite3" -> "save.settings.sqlite3"
    // in the same folder (one per save, so two saves never share settings).
    static std::string SettingsPathFor(const std::string& savePath);
    void Frame(float realSeconds);
    int RunHeadless();
    // Ends the game: last writes committed, behaviours see OnDisable/OnDestroy.
    // False with a message for the player when the store did not save them.
    bool Finish(std::string& error);
    // What one console "frame" does: by default a headless frame of the
    // console's frame length (1/60 s unless a script sets the frame rate); the
    // windowed presenter sets one that also draws and presents in real time.
    void SetFrameDriver(std::function<void()> driver) { frameDriver_ = std::move(driver); }
    const Options& options() const { return options_; }

    World& world() { return *world_; }
    AdsService* ads() { return ads_.get(); }
    Console& console() { return *console_; }

private:
    Options options_;
    std::unique_ptr<PrefsBackend> store_;
    std::unique_ptr<PrefsBackend> settingsStore_;  // may be absent: settings in memory only
    std::unique_ptr<PhysicsWorld> physics_;
    std::unique_ptr<Navigation> navigation_;
    std::unique_ptr<AdsService> ads_;
    std::unique_ptr<World> world_;
    SceneLibrary scenes_;
    std::unique_ptr<Console> console_;
    std::function<void()> frameDriver_;
};

}  // namespace hm
