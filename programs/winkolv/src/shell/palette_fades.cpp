// The brightness table with its power curve, and the palette fade engine:
// every colour kept as a level times 128 with a per-step increment.
#include "shell/shell.h"

namespace kolv {
namespace {

using L = Win;
using recomp::i16;
using recomp::rd16;
using recomp::rd8;
using recomp::return_point;
using recomp::stack_argument;
using recomp::wr16;
using recomp::wr8;

// A record holds three 16-bit levels at offsets 0, 2 and 4, then their three steps at 6, 8 and 10.
constexpr u32 record_size = 12, colours = 256;
constexpr u32 step_offset = 6;

u32 record(u32 colour) { return L::palette_fade_table + record_size * colour; }

// A mode-1 step: the 16-bit difference to the target taken as signed and
// divided by the step count as a signed 16-bit division.
u32 step_towards(CpuState& c, u32 target_level, u32 current, u32 steps) {
  // From level 0 to 63 in 16 steps the difference is 8064 and the step 504; the way back gives
  // 0xE080, which is -8064, and a step of -504. The division drops the remainder, so a fade can
  // end slightly short of its target. The step count must not be 0.
  const u32 difference = ((target_level << 7) - current) & 0xFFFF;
  c.eax = difference;
  c.edx = (difference & 0x8000) ? 0xFFFF : 0;
  recomp::divide_i16(c, steps & 0xFFFF);
  return c.eax & 0xFFFF;
}

void add_steps(CpuState& c) {
  for (u32 j = 0; j < colours; ++j)
    for (u32 k = 0; k < 3; ++k) {
      const u32 at = record(j) + 2 * k;
      // The sum wraps at 16 bits, which is how a negative step subtracts: 8064 plus 0xFE08 gives
      // 7560.
      wr16(c, at, rd16(c, at) + rd16(c, at + step_offset));
    }
}

// Keeps colour 0 still during a flash, whatever step it had before.
void clear_first_steps(CpuState& c) {
  for (u32 k = 0; k < 3; ++k) wr16(c, record(0) + step_offset + 2 * k, 0);
}

}  // namespace

void build_brightness_table(CpuState& c) {
  constexpr recomp::Routine self = L::build_brightness_table;
  recomp::function_entry(c, self);
  static constexpr double exponents[5] = {1.5, 1.25, 1.0, 0.75, 0.5};
  const recomp::i32 level = static_cast<recomp::i32>(stack_argument(c, 1));
  // Levels outside 0 to 4 take the nearest end: -3 uses 1.5 and 9 uses 0.5.
  const double exponent = exponents[level < 0 ? 0 : level > 4 ? 4 : level];
  const double factor = recomp::load_guest_double(c, L::brightness_index_factor);
  const double lower = recomp::load_guest_float(c, L::brightness_lower_bound);
  const double upper = recomp::load_guest_float(c, L::brightness_upper_bound);
  const double scale = recomp::load_guest_float(c, L::brightness_scale);
  for (u32 i = 0; i < 64; ++i) {
    // The base goes on the FPU stack before the exponent, and pow leaves its result there for the
    // pop.
    recomp::fpu_push(c, static_cast<double>(i) * factor);
    recomp::fpu_push(c, exponent);
    GUEST_CALL(c, L::pow, return_point(self, 1));
    double v = recomp::fpu_pop(c);
    // Written as a negation so that a NaN also becomes the lower bound.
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
  // The count is in colours of three bytes, so 256 makes 768 bytes; a zero or negative total
  // copies nothing.
  const recomp::i32 bytes = static_cast<recomp::i32>(stack_argument(c, 3) * 3);
  const u64 room = std::min(recomp::guest_room(source), recomp::guest_room(destination));
  for (u64 k = 0; bytes > 0 && k < static_cast<u64>(bytes) && k < room; ++k) {
    const u32 level = static_cast<u32>(static_cast<recomp::i32>(static_cast<recomp::i8>(rd8(c, source + k))));
    wr8(c, static_cast<u32>(destination + k), rd8(c, L::brightness_table + level));
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

void clear_palette_fade(CpuState& c) {
  recomp::function_entry(c, L::clear_palette_fade);
  put(c, L::fade_steps_left, 0);
  for (u32 i = 0; i < record_size * colours; i += 4) recomp::wr32(c, L::palette_fade_table + i, 0);
  recomp::guest_return(c);
}

// Shows a palette at once: each level is stored times 128 with a step of 0, and a running fade is
// stopped.
void set_fade_palette(CpuState& c) {
  recomp::function_entry(c, L::set_fade_palette);
  const u32 palette = stack_argument(c, 1);
  put(c, L::fade_steps_left, 0);
  for (u32 j = 0; j < colours; ++j)
    for (u32 k = 0; k < 3; ++k) {
      wr16(c, record(j) + 2 * k, u32{rd8(c, palette + 3 * j + k)} << 7);
      wr16(c, record(j) + step_offset + 2 * k, 0);
    }
  recomp::guest_return(c);
}

void start_palette_fade(CpuState& c) {
  recomp::function_entry(c, L::start_palette_fade);
  const u32 steps = stack_argument(c, 1) & 0xFFFF, target = stack_argument(c, 2);
  const i16 mode = static_cast<i16>(stack_argument(c, 3));
  // The first two calls of step_palette_fade only count this down and change no colour.
  put(c, L::fade_hold_count, 2);
  // Only the address is kept, and a flash reads it again for its second half, so the palette must
  // stay in place until then.
  put(c, L::fade_target, target);
  if (mode == 1 || mode == 3) {
    const bool flash = mode == 3;
    if (flash) {
      put(c, L::fade_total_steps, steps);
      // A negative count marks the outward half of a flash and rises towards 0, while ordinary
      // fades count down.
      put(c, L::fade_steps_left, 0u - steps);
      clear_first_steps(c);
    } else {
      put(c, L::fade_steps_left, steps);
    }
    for (u32 j = flash ? 1 : 0; j < colours; ++j)
      for (u32 k = 0; k < 3; ++k) {
        // A flash takes the first colour of the target palette for every record; mode 1 gives each
        // record its own colour.
        const u32 level = rd8(c, target + (flash ? k : 3 * j + k));
        wr16(c, record(j) + step_offset + 2 * k, step_towards(c, level, rd16(c, record(j) + 2 * k), steps));
      }
  } else if (mode == 2) {
    put(c, L::fade_steps_left, steps);
    for (u32 j = 0; j < colours; ++j)
      for (u32 k = 0; k < 3; ++k) {
        // Mode 2 fades to black and reads no target. The quotient is rounded down, so levels can't
        // fall below 0: 100 in 16 steps loses 6 a step and ends at 4.
        c.eax = rd16(c, record(j) + 2 * k);
        c.edx = 0;
        recomp::divide_u16(c, steps);
        wr16(c, record(j) + step_offset + 2 * k, 0u - (c.eax & 0xFFFF));
      }
  }
  recomp::guest_return(c);
}

// Moves the fade on by one step and gives AX 1 while one runs. The call that makes the last step
// still gives 1; the next gives 0.
void step_palette_fade(CpuState& c) {
  recomp::function_entry(c, L::step_palette_fade);
  const i16 left = get(c, L::fade_steps_left);
  if (left == 0) {
    recomp::set_ax(c, 0);
    return recomp::guest_return(c);
  }
  recomp::set_ax(c, 1);
  if (const i16 hold = get(c, L::fade_hold_count); hold > 0) {
    put(c, L::fade_hold_count, hold - 1);
    return recomp::guest_return(c);
  }
  if (left > 0) {
    put(c, L::fade_steps_left, left - 1);
    add_steps(c);
    return recomp::guest_return(c);
  }
  put(c, L::fade_steps_left, left + 1);
  // The call that reaches 0 adds no step but starts the fade back to the full palette. A flash of
  // 16 steps thus moves outward 15 times, and the new fade brings its own hold of two calls.
  if (left + 1 == 0) {
    GUEST_CALL_CDECL(c, L::start_palette_fade, return_point(L::step_palette_fade, 1),
                     static_cast<u32>(get(c, L::fade_total_steps)), get(c, L::fade_target), 1);
    // This must follow the restart, since mode 1 gives colour 0 a step as well.
    clear_first_steps(c);
  } else {
    add_steps(c);
  }
  // The restart's divisions leave their results in EAX, so AX is set again.
  recomp::set_ax(c, 1);
  recomp::guest_return(c);
}

}  // namespace kolv
