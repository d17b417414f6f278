/*
 * Puts every message through Write, which prefixes its level, echoes it to standard error if the
 * flags allow, and appends it to one bounded queue shared by the whole program.
 */
#include "engine/core/log.h"

#include <cstdio>

namespace hm {
namespace {
std::deque<std::string> g_lines;
bool g_echo = true;
bool g_debugEcho = false;
const char* Prefix(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return "debug: ";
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
    if (g_echo && (level != LogLevel::Debug || g_debugEcho)) std::fprintf(stderr, "%s\n", full.c_str());
    // Dropping the oldest line before adding keeps the queue at kKeptLines at most.
    if (g_lines.size() >= kKeptLines) g_lines.pop_front();
    g_lines.push_back(std::move(full));
}

const std::deque<std::string>& Log::Lines() { return g_lines; }

// Counts lines, not occurrences; the prefix is searched too, so "error: " also finds lines logged
// as errors.
int Log::CountContaining(std::string_view text) {
    int n = 0;
    for (const auto& l : g_lines)
        if (l.find(text) != std::string::npos) ++n;
    return n;
}

void Log::Clear() { g_lines.clear(); }
void Log::SetEcho(bool echo) { g_echo = echo; }
void Log::SetDebugEcho(bool echo) { g_debugEcho = echo; }

}  // namespace hm
