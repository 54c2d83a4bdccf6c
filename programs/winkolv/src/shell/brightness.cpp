// The brightness table with its power curve and the mapping of palettes
// through it.
#include "shell/shell.h"

namespace kolv {
namespace {

using L = Win;
using recomp::rd8;
using recomp::return_point;
using recomp::stack_argument;
using recomp::wr8;

}  // namespace

void build_brightness_table(CpuState& c) {
  constexpr recomp::Routine self = L::build_brightness_table;
  recomp::function_entry(c, self);
  static constexpr double exponents[5] = {1.5, 1.25, 1.0, 0.75, 0.5};
  const recomp::i32 level = static_cast<recomp::i32>(stack_argument(c, 1));
  const double exponent = exponents[level < 0 ? 0 : level > 4 ? 4 : level];
  const double factor = recomp::load_guest_double(c, L::brightness_index_factor);
  const double lower = recomp::load_guest_float(c, L::brightness_lower_bound);
  const double upper = recomp::load_guest_float(c, L::brightness_upper_bound);
  const double scale = recomp::load_guest_float(c, L::brightness_scale);
  for (u32 i = 0; i < 64; ++i) {
    recomp::fpu_push(c, static_cast<double>(i) * factor);
    recomp::fpu_push(c, exponent);
    GUEST_CALL(c, L::pow, return_point(self, 1));
    double v = recomp::fpu_pop(c);
    if (!(v >= lower)) v = lower;
    if (v > upper) v = upper;
    recomp::fpu_push(c, v * scale);
    GUEST_CALL(c, L::_ftol, return_point(self, 2));
    wr8(c, L::brightness_table + i, c.eax);
  }
  recomp::guest_return(c);
}

// Palette levels are 0-63; a source byte from 0x80 up reads before the table,
// as the game's code does. The transfer ends where the guest space ends.
void apply_brightness_table(CpuState& c) {
  recomp::function_entry(c, L::apply_brightness_table);
  const u32 source = stack_argument(c, 1), destination = stack_argument(c, 2);
  const recomp::i32 bytes = static_cast<recomp::i32>(stack_argument(c, 3) * 3);
  const u64 room = std::min(recomp::guest_room(source), recomp::guest_room(destination));
  for (u64 k = 0; bytes > 0 && k < static_cast<u64>(bytes) && k < room; ++k) {
    const u32 level = static_cast<u32>(static_cast<recomp::i32>(static_cast<recomp::i8>(rd8(c, source + k))));
    wr8(c, static_cast<u32>(destination + k), rd8(c, L::brightness_table + level));
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

}  // namespace kolv
