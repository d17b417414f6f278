/*
 * Turns a whole string into a number through the C library's strto* calls and writes the result
 * only after the checks have passed. The text is first copied into a std::string because a
 * string_view need not end in a null. The narrower integer parsers go through ParseInt64 and then
 * test the range, so 4294967296 parses there but ParseUint32 refuses it.
 */
#include "engine/core/parse.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

namespace hm {
namespace {

// strto* skip leading blanks; the whole text must be the number.
bool Plain(std::string_view text) { return !text.empty() && !std::isspace(static_cast<unsigned char>(text[0])); }

}  // namespace

bool ParseInt64(std::string_view text, int64_t& out) {
    if (!Plain(text)) return false;
    const std::string s(text);
    char* end = nullptr;
    // strtoll sets errno on overflow but never clears it, so an ERANGE left from earlier would
    // refuse a good number.
    errno = 0;
    const long long v = std::strtoll(s.c_str(), &end, 10);
    if (errno == ERANGE || end != s.c_str() + s.size()) return false;
    out = v;
    return true;
}

bool ParseInt(std::string_view text, int32_t& out) {
    int64_t v = 0;
    if (!ParseInt64(text, v) || v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int32_t>(v);
    return true;
}

bool ParseUint32(std::string_view text, uint32_t& out) {
    int64_t v = 0;
    if (!ParseInt64(text, v) || v < 0 || v > UINT32_MAX) return false;
    out = static_cast<uint32_t>(v);
    return true;
}

bool ParseDouble(std::string_view text, double& out) {
    if (!Plain(text)) return false;
    const std::string s(text);
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    // A number too large comes back as infinity, so the finite check refuses it along with "inf"
    // and "nan".
    if (end != s.c_str() + s.size() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

bool ParseFloat(std::string_view text, float& out) {
    if (!Plain(text)) return false;
    const std::string s(text);
    char* end = nullptr;
    const float v = std::strtof(s.c_str(), &end);
    if (end != s.c_str() + s.size() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

}  // namespace hm
