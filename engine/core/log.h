#pragma once
// The engine's log: plain lines at debug, info, warning or error level. Lines
// go to standard error (unless muted; debug lines only when asked for) and are
// kept in memory so tests and the console's log: expressions can count them.
#include <string>
#include <string_view>
#include <deque>

namespace hm {

enum class LogLevel { Debug, Info, Warning, Error };

class Log {
public:
    // Libraries' chatter and timings: kept, printed only with SetDebugEcho(true).
    static void Debug(std::string_view line) { Write(LogLevel::Debug, line); }
    static void Info(std::string_view line) { Write(LogLevel::Info, line); }
    static void Warning(std::string_view line) { Write(LogLevel::Warning, line); }
    static void Error(std::string_view line) { Write(LogLevel::Error, line); }
    static void Write(LogLevel level, std::string_view line);

    // Lines kept since start or the last Clear(): the newest kKeptLines, so a
    // long session that logs every frame does not grow without bound.
    static constexpr size_t kKeptLines = 100000;
    static const std::deque<std::string>& Lines();
    static int CountContaining(std::string_view text);
    static void Clear();
    // Muted: nothing goes to standard error (lines are still kept).
    static void SetEcho(bool echo);
    // Debug lines on standard error too (off by default; HEMLINE_DEBUG=1 turns it on).
    static void SetDebugEcho(bool echo);
};

}  // namespace hm
