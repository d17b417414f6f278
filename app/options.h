#pragma once
// The command line. Every flag is listed once in Usage(), which --help prints.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hm {

struct Options {
    bool headless = false;
    bool autoplay = false;               // the bot plays (bot/), the invariants checked
    std::optional<double> seconds;       // simulated seconds, then stop
    std::vector<std::string> sceneDirs;  // searched before the shipped scenes
    std::string scene;                   // first scene; "" = Home (none when a script is given)
    std::string script;
    std::string savePath;                // "" = the default under $XDG_DATA_HOME/hemline/
    std::optional<uint32_t> seed;
    std::string ads = "fill";
    int windowWidth = 1280, windowHeight = 720;
    bool fullscreen = false;
    bool showFps = false;
    int msaa = -1;                       // --msaa: samples of the 3D view's anti-aliasing; -1: as the renderer affords
    bool help = false;
    bool version = false;
};

// False with a message naming the flag when a value is missing or bad.
bool ParseOptions(const std::vector<std::string>& args, Options& out, std::string& error);
std::string Usage();

}  // namespace hm
