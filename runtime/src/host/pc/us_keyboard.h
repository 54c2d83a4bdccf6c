// The US keyboard's keys that type a character, by their scan codes (set 1):
// what the DOS console reads from a key and what Windows answers for a
// character.
#pragma once

#include <optional>

#include "cpu/types.h"

namespace recomp {

// The character a pressed key types, with or without shift; none for keys
// that type nothing (shift, the function and cursor keys).
std::optional<u8> us_key_character(u8 scan_code, bool shifted);

// The scan code of the key that types `character` without shift; none when
// no key does.
std::optional<u8> us_key_of_character(u8 character);

}  // namespace recomp
