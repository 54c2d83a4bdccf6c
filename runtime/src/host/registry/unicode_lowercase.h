// Full Unicode lowercasing of UTF-8 text, for names that must compare without
// regard to case in any script (registry paths).
#pragma once

#include <string>
#include <string_view>

namespace recomp {

// Every character mapped to its lower-case form by the Unicode data (14.0),
// including the one unconditional mapping to two characters (U+0130 gives
// "i" and U+0307). Context-dependent mappings (the final sigma) are not
// applied. Bytes that aren't valid UTF-8 pass through unchanged. Applying it
// twice gives the same text as once.
std::string unicode_lowercase(std::string_view text);

}  // namespace recomp
