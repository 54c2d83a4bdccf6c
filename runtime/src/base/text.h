// Text rules shared across the runtime: ASCII case folding, white space,
// UTF-8 checks and repair, whole numbers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cpu/types.h"

namespace recomp {

bool equals_ignore_ascii_case(std::string_view a, std::string_view b);
std::string_view trim_white_space(std::string_view text);
bool is_valid_utf8(std::string_view text);
// The text with every ill-formed UTF-8 sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view text);
// The text in double quotes, with a backslash before quotes and backslashes
// and control characters escaped: \n, \r, \t, \0, others as \u{1b}.
std::string quote_text(std::string_view text);
// An unsigned 32-bit decimal number: an optional "+", digits, no overflow.
std::optional<u32> parse_whole_number(std::string_view text);
// The same up to 64 bits.
std::optional<u64> parse_whole_number_64(std::string_view text);

}  // namespace recomp
