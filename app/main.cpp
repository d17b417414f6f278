// hemline: the game. Parses the command line and runs the headless or the
// windowed presenter.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/autoplay.h"
#include "app/options.h"
#include "app/runtime.h"
#include "app/windowed.h"
#include "engine/core/log.h"

#ifndef HEMLINE_VERSION
#define HEMLINE_VERSION "dev"
#endif

int main(int argc, char** argv) {
    // Taken before anything else, so the start point that RunWindowed passes on to the window's
    // config also covers option parsing and Runtime::Init.
    const auto launched = std::chrono::steady_clock::now();
    // Timings and libraries' chatter are debug lines, kept but not printed unless asked for.
    if (const char* debug = std::getenv("HEMLINE_DEBUG"); debug && *debug && *debug != '0') hm::Log::SetDebugEcho(true);
    std::vector<std::string> args(argv + 1, argv + argc);
    hm::Options options;
    std::string error;
    if (!hm::ParseOptions(args, options, error)) {
        std::fprintf(stderr, "hemline: %s\n", error.c_str());
        return 2;
    }
    // Parsing has already gone through the whole line here, so a bad flag ends with status 2 even
    // beside --help. Given both --help and --version, help wins.
    if (options.help) {
        std::fputs(hm::Usage().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("hemline %s\n", HEMLINE_VERSION);
        return 0;
    }
    hm::Runtime runtime;
    if (!runtime.Init(options, error)) {
        std::fprintf(stderr, "hemline: %s\n", error.c_str());
        return 2;
    }
    int status = 0;
    if (options.headless) {
        hm::RegisterPresenterCommands(runtime.console(), nullptr);
        status = options.autoplay ? hm::RunAutoplayHeadless(runtime, options) : runtime.RunHeadless();
    } else {
        status = hm::RunWindowed(runtime, options, launched);
    }
    // Runs whatever status the presenter returned, and a failed last save replaces that status: a
    // script that returned 1 exits with 3 if its progress could not be stored.
    if (!runtime.Finish(error)) {
        std::fprintf(stderr, "hemline: %s\n", error.c_str());
        return 3;
    }
    return status;
}
