/*
 * Puts a level prefix on each line, echoes it to standard error unless muted, and appends it to
 * one process-wide list that the reading, counting and clearing calls share.
 */
#include "engine/log.h"

#include <cstdio>

namespace hm {
namespace {
std::vector<std::string> g_lines;
bool g_echo = true;
const char* Prefix(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info: ";
        case LogLevel::Warning: return "warning: ";
        case LogLevel::Error: return "error: ";
    }
    return "";
}
}  // namespace

void Log::Write(LogLevel level, std::string_view line) {
    std::string full = Prefix(level);
    full += line;
    if (g_echo) std::fprintf(stderr, "%s\n", full.c_str());
    // Comes after the echo because the move gives up the text.
    g_lines.push_back(std::move(full));
}

const std::vector<std::string>& Log::Lines() { return g_lines; }

int Log::CountContaining(std::string_view text) {
    int n = 0;
    // A line counts once however often it holds the text, prefix included.
    for (const auto& l : g_lines)
        if (l.find(text) != std::string::npos) ++n;
    return n;
}

void Log::Clear() { g_lines.clear(); }
void Log::SetEcho(bool echo) { g_echo = echo; }

}  // namespace hm
