/*
 * Turns the command line into an Options record and supplies the help text. Parsing is one pass
 * from left to right that stops at the first bad argument, with a message for the caller to show;
 * nothing is printed or started here. Values are checked as they are read, against the file system
 * where they name an existing script or scene folder. A rule that concerns two options together
 * waits until the pass is over. A new option needs both a branch in the parser and a line in the
 * help text, since neither is derived from the other.
 */
#include "app/options.h"

#include <cstdio>
#include <filesystem>

#include "engine/core/parse.h"

namespace hm {

// Figures here are typed by hand: the 0.1 simulated s is AutoplayRun::kHeadlessFrame and exit
// status 4 is AutoplayRun::kBroken, so a change there needs one here.
std::string Usage() {
    return "usage: hemline [options]\n"
           "\n"
           "Hemline, a first-person clothing-shop game. Without options it opens a window on the main menu.\n"
           "\n"
           "  --headless          no window: 60 simulated frames a second, as fast as the machine runs\n"
           "  --seconds N         stop after N seconds of simulated time\n"
           "  --autoplay          a bot plays from the main menu as a player would (buy, name, order, place,\n"
           "                      make, stock, open, serve at the counter, reorder, wholesale by truck,\n"
           "                      decorate), the game's invariants checked every simulated second; headless\n"
           "                      in frames of 0.1 simulated s as fast as the machine runs, in the window at\n"
           "                      normal speed; with --seconds N it stops then and prints a summary (cash,\n"
           "                      items made and sold, contracts, the state's hash)\n"
           "  --script FILE       run a console script; exit 0 when every line ran and every expect held\n"
           "  --scene NAME        the first scene (default Home; with --script, none until the script loads one)\n"
           "  --scenes DIR        also look for scene files in DIR (may repeat; searched first)\n"
           "  --save PATH         the saved-game store (default $XDG_DATA_HOME/hemline/save.sqlite3)\n"
           "  --seed N            seed for the game's random numbers, for repeatable runs\n"
           "  --ads fill|fail|slow  how the local test ads load: at once, never, or after a delay\n"
           "  --window WxH        window size in pixels (default 1280x720)\n"
           "  --fullscreen        start in full screen (F11 toggles)\n"
           "  --fps               show frame time on screen\n"
           "  --msaa 0|2|4|8      anti-aliasing samples of the 3D view (default 4 on a graphics card, 0 on a\n"
           "                      software renderer, which cannot afford it)\n"
           "  --help              this text\n"
           "  --version           the version\n"
           "\n"
           "Exit status: 0 done, 1 a script failed, 2 a bad command line, no display or a saved game that\n"
           "cannot be opened or written, 3 progress could not be saved at quit, 4 an autoplay invariant broke.\n";
}

// Expects the arguments without the program's name, which would be refused as an unknown option.
// On false, `error` is set and `o` keeps whatever earlier arguments wrote. A repeated option
// overwrites its earlier value, except --scenes, which adds to a list.
bool ParseOptions(const std::vector<std::string>& args, Options& o, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument and moves i past it, so the loop doesn't read it as an option.
        // One that begins with "--" is not taken: "--script --fps" reports that --script needs a
        // value. A single dash passes, so "--seconds -5" gets as far as the range check.
        auto value = [&](std::string& v) {
            if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
                error = a + " needs a value";
                return false;
            }
            v = args[++i];
            return true;
        };
        std::string v;
        if (a == "--headless") o.headless = true;
        else if (a == "--autoplay") o.autoplay = true;
        else if (a == "--fullscreen") o.fullscreen = true;
        else if (a == "--fps") o.showFps = true;
        else if (a == "--help" || a == "-h") o.help = true;
        else if (a == "--version") o.version = true;
        else if (a == "--seconds") {
            double d = 0;
            if (!value(v)) return false;
            // Zero is accepted; an autoplay run then stops after its first frame.
            if (!ParseDouble(v, d) || d < 0) {
                error = "--seconds " + v + ": expected a number of seconds, 0 or more";
                return false;
            }
            o.seconds = d;
        } else if (a == "--scenes") {
            if (!value(v)) return false;
            // With an error code the test does not throw: a path that can't be examined counts as
            // no folder.
            std::error_code ec;
            if (!std::filesystem::is_directory(v, ec)) {
                error = "--scenes " + v + ": no such folder";
                return false;
            }
            o.sceneDirs.push_back(v);
        } else if (a == "--scene") {
            if (!value(v)) return false;
            o.scene = v;
        } else if (a == "--script") {
            if (!value(v)) return false;
            std::error_code ec;
            if (!std::filesystem::is_regular_file(v, ec)) {
                error = "--script " + v + ": no such file";
                return false;
            }
            o.script = v;
        } else if (a == "--save") {
            if (!value(v)) return false;
            // An empty argument gets through value(), which refuses only a missing one or a
            // leading "--".
            if (v.empty()) {
                error = "--save needs a file path, not an empty one";
                return false;
            }
            o.savePath = v;
        } else if (a == "--seed") {
            if (!value(v)) return false;
            uint32_t n = 0;
            if (!ParseUint32(v, n)) {
                error = "--seed " + v + ": expected a whole number from 0 to 4294967295";
                return false;
            }
            // A seed of 0 still counts as given: autoplay draws a random one only when none was
            // set.
            o.seed = n;
        } else if (a == "--ads") {
            if (!value(v)) return false;
            if (v != "fill" && v != "fail" && v != "slow") {
                error = "--ads " + v + ": expected fill, fail or slow";
                return false;
            }
            o.ads = v;
        } else if (a == "--msaa") {
            if (!value(v)) return false;
            if (v != "0" && v != "2" && v != "4" && v != "8") {
                error = "--msaa " + v + ": expected 0, 2, 4 or 8 samples";
                return false;
            }
            // The check above leaves a single digit, so '4' - '0' gives 4.
            o.msaa = v[0] - '0';
        } else if (a == "--window") {
            if (!value(v)) return false;
            int w = 0, h = 0;
            char x = 0, extra = 0;
            // The fourth conversion catches trailing text: "1280x720" fills three, "1280x720p"
            // four and "1280x" two, and only three passes.
            if (std::sscanf(v.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X') || w < 160 ||
                h < 120 || w > 16384 || h > 16384) {
                error = "--window " + v + ": expected WIDTHxHEIGHT, for example 1280x720 (at least 160x120)";
                return false;
            }
            o.windowWidth = w;
            o.windowHeight = h;
        } else {
            error = "unknown option " + a + " (--help lists them)";
            return false;
        }
    }
    // Tested after the loop so that the order of the two options doesn't matter.
    if (o.autoplay && !o.script.empty()) {
        error = "--autoplay and --script both drive the game; give one of them";
        return false;
    }
    return true;
}

}  // namespace hm
