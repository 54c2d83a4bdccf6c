// glide2x.dll: its entry points by their decorated stdcall names
// ("_grDrawTriangle@12"). Names without a handler of their own bind to a stub
// that removes the arguments that the name's byte count gives and returns 0.
#pragma once

#include <span>
#include <string_view>

#include "cpu/function_table.h"

namespace recomp {

// The handler of a decorated name (the linear-frame-buffer entry points
// `_grLfbLock@24` and `_grLfbUnlock@8` among them); nullptr for a name that
// binds to nothing (no "@", a byte count that is not a multiple of 4, above
// 64 or not a number).
HostFunction match_glide_name(std::string_view name);

// The names with handlers of their own, in table order.
std::span<const std::string_view> glide_function_names();

}  // namespace recomp
