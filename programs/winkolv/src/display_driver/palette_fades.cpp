// The palette module's fades: to a palette through the brightness table, to
// black, started and stepped by the caller's frame loop, and the upload of
// the fade engine's colours. Every fade takes 15 steps (3 for the quick one),
// whatever speed the caller puts in AH.
#include "display_driver/driver.h"
#include "display_driver/palette.h"

namespace kolv {

using recomp::return_point;

namespace {

constexpr u32 fade_steps = 15, quick_fade_steps = 3;
enum : u32 { fade_to_target = 1, fade_to_black = 2 };

// The palette at ESI through the brightness table into `fade_target_palette`.
template <class L>
[[nodiscard]] bool copy_through_brightness(CpuState& c, u32 return_address) {
  if constexpr (L::is_dos) {
    c.eax = c.esi;
    c.edx = L::fade_target_palette;
    c.ebx = 256;
    return recomp::call_guest(c, L::apply_brightness_table, return_address);
  } else {
    return recomp::call_guest_cdecl(c, L::apply_brightness_table, {c.esi, L::fade_target_palette, 256},
                                    return_address);
  }
}

template <class L>
[[nodiscard]] bool start_fade(CpuState& c, u32 steps, u32 kind, u32 target, u32 return_address) {
  if constexpr (L::is_dos) {
    c.eax = steps;
    c.ebx = kind;
    c.esi = target;
    return recomp::call_guest(c, L::start_palette_fade, return_address);
  } else {
    return recomp::call_guest_cdecl(c, L::start_palette_fade, {steps, target, kind}, return_address);
  }
}

// Steps the fade to its end: a frame wait and an upload after every step
// that answered 1, none after the one that answered 0.
template <class L>
[[nodiscard]] bool run_fade_to_end(CpuState& c, recomp::Routine self, u32 first_site) {
  for (;; recomp::service_check(c)) {
    GUEST_CALL_OR(c, L::step_palette_fade, return_point(self, first_site), false);
    if (recomp::ax(c) == 0) return true;
    GUEST_GO_ON_OR(call_slot<L>(c, slot::wait_frame, return_point(self, first_site + 1)), false);
    GUEST_CALL_OR(c, L::upload_fade_colours, return_point(self, first_site + 2), false);
  }
}

template <class L>
void fade_to_palette(CpuState& c, recomp::Routine self, u32 steps) {
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  if (!copy_through_brightness<L>(c, return_point(self, 1))) return;
  if (!start_fade<L>(c, steps, fade_to_target, L::fade_target_palette, return_point(self, 2))) return;
  if (!run_fade_to_end<L>(c, self, 3)) return;
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void fade_to_palette_and_wait(CpuState& c) {
  fade_to_palette<L>(c, L::fade_to_palette_and_wait, fade_steps);
}

void quick_fade_to_palette(CpuState& c) { fade_to_palette<Dos>(c, Dos::quick_fade_to_palette, quick_fade_steps); }

template <class L>
void fade_in_palette(CpuState& c) {
  constexpr recomp::Routine self = L::fade_in_palette;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  if (!copy_through_brightness<L>(c, return_point(self, 1))) return;
  if (!start_fade<L>(c, fade_steps, fade_to_target, L::fade_target_palette, return_point(self, 2))) return;
  put(c, L::palette_fade_running, 1);
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

template <class L>
void fade_out_to_black(CpuState& c) {
  constexpr recomp::Routine self = L::fade_out_to_black;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  if (!start_fade<L>(c, fade_steps, fade_to_black, 0, return_point(self, 1))) return;
  if (!run_fade_to_end<L>(c, self, 2)) return;
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

template <class L>
void run_palette_fade_step(CpuState& c) {
  constexpr recomp::Routine self = L::run_palette_fade_step;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  GUEST_CALL(c, L::step_palette_fade, return_point(self, 1));
  put(c, L::palette_fade_running, recomp::al(c));
  if (recomp::ax(c) != 0) GUEST_CALL(c, L::upload_fade_colours, return_point(self, 2));
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// DOS: each colour's values shifted right by 7 to the DAC, waiting for a
// blanking before every entry; EAX, ECX, EDX and ESI changed. Windows: the
// fade records to the platform palette, all registers kept.
template <class L>
void upload_fade_colours(CpuState& c) {
  constexpr recomp::Routine self = L::upload_fade_colours;
  recomp::function_entry(c, self);
  CALL_SLOT(L, c, slot::wait_frame, return_point(self, 1));
  if constexpr (L::is_dos) {
    vga::out8(c, vga::dac_write_index, 0);
    c.esi = L::palette_fade_table;
    for (u32 entry = 0; entry < 256; ++entry) {
      while ((vga::in8(c, vga::input_status) & vga::display_disabled) == 0) recomp::service_check(c);
      for (u32 k = 0; k < 3; ++k) {
        c.eax = recomp::rd16(c, c.esi + 2 * k);
        vga::out8(c, vga::dac_data, (c.eax & 0xFFFF) >> 7);
      }
      c.esi += 12;
    }
    c.edx = vga::dac_data;
    recomp::set_cx(c, 0);
  } else {
    recomp::push_all_registers(c);
    GUEST_CALL_CDECL(c, L::set_platform_palette_from_fade_colours, return_point(self, 2), L::palette_fade_table);
    recomp::pop_all_registers(c);
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(fade_to_palette_and_wait)
KOLV_FOR_BOTH_RELEASES(fade_in_palette)
KOLV_FOR_BOTH_RELEASES(fade_out_to_black)
KOLV_FOR_BOTH_RELEASES(run_palette_fade_step)
KOLV_FOR_BOTH_RELEASES(upload_fade_colours)

}  // namespace kolv
