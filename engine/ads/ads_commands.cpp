// Console commands for the ads service: close the full-screen ad, switch the
// test service's mode inside a script.
#include "engine/ads/ads_service.h"
#include "engine/console/commands.h"
#include "engine/console/console.h"
#include "engine/core/world.h"

namespace hm {

void RegisterAdsCommands(Console& console) {
    using Args = Console::Args;
    // Both handlers keep this reference, so the world must outlive the commands. The service is
    // fetched anew at every run because it may be null.
    World& world = console.world();
    console.AddCommand("ad close", "presses the close button of the full-screen ad on screen",
                       [&world](const Args&, std::string& error) {
                           if (!world.ads() || !world.ads()->Close()) {
                               error = "no full-screen ad is on screen";
                               return false;
                           }
                           return true;
                       });
    // The bars have no spaces around them, so AddCommand reads "fill|fail|slow" as one required
    // argument and not as three forms. Execute therefore guarantees that a[1] exists, but its
    // value is checked only by ParseAdsMode.
    console.AddCommand("ads fill|fail|slow", "how the test ads answer loads from now on (as --ads)",
                       [&world](const Args& a, std::string& error) {
                           AdsMode mode = AdsMode::Fill;
                           if (!ParseAdsMode(a[1], mode)) {
                               error = "ads " + a[1] + ": expected fill, fail or slow";
                               return false;
                           }
                           // Reached only with a valid mode, so a mistyped word is reported as
                           // such even when no service is present.
                           if (!world.ads() || !world.ads()->SetMode(mode)) {
                               error = "the ads service has no test modes";
                               return false;
                           }
                           return true;
                       });
}

}  // namespace hm
