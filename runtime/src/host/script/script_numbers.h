// How the automation script reads the numbers in its steps' arguments.
// Decimal and hexadecimal values are unsigned 32-bit with an optional leading
// "+" (hexadecimal digits in either case, no "0x"); signed decimal values
// have an optional sign; seconds and percentages are 64-bit floating point in
// the usual decimal notation. Nothing else is taken: no white space, no
// second sign, nothing after the number.
#pragma once

#include <optional>
#include <string_view>
#include <utility>

#include "cpu/types.h"

namespace recomp {

// None when empty, malformed or overflowing.
std::optional<u32> read_script_decimal(std::string_view text);
std::optional<u64> read_script_decimal64(std::string_view text);
std::optional<u32> read_script_hex(std::string_view text);
std::optional<i32> read_script_signed(std::string_view text);
// Also "inf" and "nan" in their forms; the caller decides about them.
std::optional<double> read_script_seconds(std::string_view text);
std::optional<float> read_script_float(std::string_view text);

// The same with 0 for a value that can't be read.
inline u32 parse_script_decimal(std::string_view text) { return read_script_decimal(text).value_or(0); }
inline u32 parse_script_hex(std::string_view text) { return read_script_hex(text).value_or(0); }

// Two decimal values separated by the first ","; a missing second value is 0.
std::pair<u32, u32> parse_script_point(std::string_view text);

// The lParam of a pointer message at a point: x | y << 16.
inline u32 point_l_param(std::pair<u32, u32> point) { return point.first | point.second << 16; }

// The text before the first "," and the text after it (empty without one).
std::pair<std::string_view, std::string_view> split_at_comma(std::string_view text);

}  // namespace recomp
