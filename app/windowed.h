#pragma once
#include <chrono>
// The windowed presenter: an SDL2 window, OpenGL drawing, ImGui widgets,
// audio and real input around the same Runtime the headless presenter uses.
#include "app/options.h"

namespace hm {

class Runtime;
// Runs until the window closes or the game quits; the exit status.
int RunWindowed(Runtime& runtime, const Options& options, std::chrono::steady_clock::time_point launched);

class Console;
class WindowRuntime;
// The presenter's console commands, in one place: screenshot FILE and the
// render: expression. Headless (window null) screenshot is a clear error that
// names --headless.
void RegisterPresenterCommands(Console& console, WindowRuntime* window);

}  // namespace hm
