#pragma once
// Numbers from text: the one set of parsers for the console, the command line
// and reflected values. Each takes the whole text (a number and nothing else,
// no blanks around it) and answers false, leaving out unchanged, for anything
// that is not a number of its kind or does not fit it.
#include <cstdint>
#include <string_view>

namespace hm {

bool ParseInt64(std::string_view text, int64_t& out);    // decimal
bool ParseInt(std::string_view text, int32_t& out);      // decimal, 32 bits
bool ParseUint32(std::string_view text, uint32_t& out);  // decimal, 0 to 4294967295
bool ParseDouble(std::string_view text, double& out);    // finite
bool ParseFloat(std::string_view text, float& out);      // finite as a float

}  // namespace hm
