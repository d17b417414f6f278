#pragma once
// The engine's log: plain lines at info, warning or error level. Lines go to
// standard error (unless muted) and are kept in memory so tests and the
// console's log: expressions can count them.
#include <string>
#include <string_view>
#include <vector>

namespace hm {

enum class LogLevel { Info, Warning, Error };

class Log {
public:
    static void Info(std::string_view line) { Write(LogLevel::Info, line); }
    static void Warning(std::string_view line) { Write(LogLevel::Warning, line); }
    static void Error(std::string_view line) { Write(LogLevel::Error, line); }
    static void Write(LogLevel level, std::string_view line);

    // Lines kept since start or the last Clear().
    static const std::vector<std::string>& Lines();
    static int CountContaining(std::string_view text);
    static void Clear();
    // Muted: nothing goes to standard error (lines are still kept).
    static void SetEcho(bool echo);
};

}  // namespace hm
