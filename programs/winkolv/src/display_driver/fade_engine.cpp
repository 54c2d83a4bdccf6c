// The palette fade engine: every colour kept as a level times 128 with a
// per-step increment. The DOS copies take their inputs in registers, the
// Windows copies on the stack (cdecl); the Windows engine also flashes toward
// one colour and back (mode 3).
#include "display_driver/palette.h"

namespace kolv {

using recomp::rd16;
using recomp::rd8;
using recomp::stack_argument;
using recomp::wr16;

namespace {

constexpr u32 record_size = 12, colours = 256;
constexpr u32 step_offset = 6;

template <class L>
u32 record(u32 colour) {
  return L::palette_fade_table + record_size * colour;
}

// A step toward a level: the 16-bit difference taken as signed and divided
// by the step count, the quotient truncated toward zero. EAX and EDX are
// the division's scratch.
u32 step_towards(CpuState& c, u32 target_level, u32 current, u32 steps) {
  const u32 difference = ((target_level << 7) - current) & 0xFFFF;
  c.eax = difference;
  c.edx = (difference & 0x8000) ? 0xFFFF : 0;
  recomp::divide_i16(c, steps & 0xFFFF);
  return c.eax & 0xFFFF;
}

template <class L>
void add_steps(CpuState& c) {
  for (u32 j = 0; j < colours; ++j)
    for (u32 k = 0; k < 3; ++k) {
      const u32 at = record<L>(j) + 2 * k;
      wr16(c, at, rd16(c, at) + rd16(c, at + step_offset));
    }
}

template <class L>
void clear_first_steps(CpuState& c) {
  for (u32 k = 0; k < 3; ++k) wr16(c, record<L>(0) + step_offset + 2 * k, 0);
}

// Steps toward the 256 colours at `target` (a flash: toward its first
// colour for every entry from `first` on).
template <class L>
void set_steps_towards(CpuState& c, u32 target, u32 steps, u32 first, bool flash) {
  for (u32 j = first; j < colours; ++j)
    for (u32 k = 0; k < 3; ++k) {
      const u32 level = rd8(c, target + (flash ? k : 3 * j + k));
      wr16(c, record<L>(j) + step_offset + 2 * k, step_towards(c, level, rd16(c, record<L>(j) + 2 * k), steps));
    }
}

}  // namespace

template <class L>
void clear_palette_fade(CpuState& c) {
  recomp::function_entry(c, L::clear_palette_fade);
  put(c, L::fade_steps_left, 0);
  for (u32 i = 0; i < record_size * colours; i += 4) recomp::wr32(c, L::palette_fade_table + i, 0);
  recomp::guest_return(c);
}

template <class L>
void set_fade_palette(CpuState& c) {
  recomp::function_entry(c, L::set_fade_palette);
  const u32 palette = L::is_dos ? c.esi : stack_argument(c, 1);
  put(c, L::fade_steps_left, 0);
  for (u32 j = 0; j < colours; ++j)
    for (u32 k = 0; k < 3; ++k) {
      wr16(c, record<L>(j) + 2 * k, u32{rd8(c, palette + 3 * j + k)} << 7);
      wr16(c, record<L>(j) + step_offset + 2 * k, 0);
    }
  recomp::guest_return(c);
}

// DOS: EAX = step count, EBX = mode, ESI = target; ECX, EDX, EDI and EBP
// kept. Windows: the stack arguments steps, target and mode.
template <class L>
void start_palette_fade(CpuState& c) {
  recomp::function_entry(c, L::start_palette_fade);
  const u32 steps = (L::is_dos ? c.eax : stack_argument(c, 1)) & 0xFFFF;
  const u32 target = L::is_dos ? c.esi : stack_argument(c, 2);
  const i16 mode = static_cast<i16>(L::is_dos ? c.ebx : stack_argument(c, 3));
  const u32 kept_edx = c.edx;
  put(c, L::fade_hold_count, 2);
  if constexpr (!L::is_dos) put(c, L::fade_target, target);
  if (mode == 1) {
    put(c, L::fade_steps_left, steps);
    set_steps_towards<L>(c, target, steps, 0, false);
  } else if (mode == 2) {
    put(c, L::fade_steps_left, steps);
    for (u32 j = 0; j < colours; ++j)
      for (u32 k = 0; k < 3; ++k) {
        c.eax = rd16(c, record<L>(j) + 2 * k);
        c.edx = 0;
        recomp::divide_u16(c, steps);
        wr16(c, record<L>(j) + step_offset + 2 * k, 0u - (c.eax & 0xFFFF));
      }
  } else if (mode == 3 && !L::is_dos) {
    put(c, L::fade_total_steps, steps);
    put(c, L::fade_steps_left, 0u - steps);
    clear_first_steps<L>(c);
    set_steps_towards<L>(c, target, steps, 1, true);
  }
  if constexpr (L::is_dos) c.edx = kept_edx;
  recomp::guest_return(c);
}

// The result: DOS in EAX (other registers kept), Windows in AX.
template <class L>
void step_palette_fade(CpuState& c) {
  constexpr recomp::Routine self = L::step_palette_fade;
  recomp::function_entry(c, self);
  const auto answer = [&c](u32 value) {
    if constexpr (L::is_dos)
      c.eax = value;
    else
      recomp::set_ax(c, value);
  };
  const i16 left = get(c, L::fade_steps_left);
  if (left == 0) {
    answer(0);
    return recomp::guest_return(c);
  }
  answer(1);
  if (const i16 hold = get(c, L::fade_hold_count); hold > 0) {
    put(c, L::fade_hold_count, hold - 1);
    return recomp::guest_return(c);
  }
  if (left > 0 || L::is_dos) {
    put(c, L::fade_steps_left, left - 1);
    add_steps<L>(c);
    return recomp::guest_return(c);
  }
  // The flash's first half ends: the fade turns toward the palette.
  put(c, L::fade_steps_left, left + 1);
  if (left + 1 == 0) {
    if constexpr (!L::is_dos)
      GUEST_CALL_CDECL(c, L::start_palette_fade, recomp::return_point(self, 1),
                       static_cast<u32>(get(c, L::fade_total_steps)), get(c, L::fade_target), 1);
    clear_first_steps<L>(c);
  } else {
    add_steps<L>(c);
  }
  answer(1);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(clear_palette_fade)
KOLV_FOR_BOTH_RELEASES(set_fade_palette)
KOLV_FOR_BOTH_RELEASES(start_palette_fade)
KOLV_FOR_BOTH_RELEASES(step_palette_fade)

}  // namespace kolv
