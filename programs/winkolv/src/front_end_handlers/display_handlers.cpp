// The display settings of the options screens. A slider has four knob
// positions 13 pixels apart from x 121 of the panel; its handler is called
// every frame while the button is held over it, so the knob follows a drag.
// The brightness takes effect at once: the level goes into the brightness
// table, the reference palette is mapped through it into the displayed
// palette and that is sent to the display. The detail knob only moves; the
// screen takes it over on OK. Each display mode of the DOS release keeps a
// detail level of its own, so choosing a resolution loads its level into
// the detail knob.
#include "front_end_handlers/display_handlers.h"

#include "cpu/instructions.h"

namespace kolv {
namespace {

using recomp::return_point;
using recomp::Routine;

constexpr u32 slider_left = 121;
constexpr u32 knob_spacing = 13;
constexpr u32 last_knob = 3;
// The largest distance whose knob number still fits the byte the division
// gives.
constexpr u32 widest_distance = knob_spacing * 256 - 1;
constexpr u32 palette_colours = 256;
constexpr u32 palette_dwords = 3 * palette_colours / 4;
constexpr u32 fade_in_steps = 0x200;  // AH = 2

// The knob under the pointer, into AX: the distance from the slider's left
// end (16 bits, then the menu origin off all of EAX) divided by the knob
// spacing in BL, the remainder dropped, at most the last knob. A pointer
// left of the slider wraps the distance to a number whose quotient doesn't
// fit a byte; it gives knob 0 with EAX cleared, so the slider stays usable
// and no stray level is stored.
template <class L>
void knob_under_pointer(CpuState& c) {
  recomp::set_ax(c, static_cast<u16>(get(c, L::mouse_x) - slider_left));
  const u32 origin = get(c, L::menu_origin_x);
  recomp::set_compare_flags(c, c.eax, origin, 4);
  c.eax -= origin;
  c.ebx = knob_spacing;
  if (recomp::ax(c) <= widest_distance) {
    recomp::divide_u8(c, c.ebx);
  } else {
    c.eax = 0;
  }
  recomp::set_ah(c, 0);
  recomp::set_compare_flags(c, recomp::ax(c), last_knob, 2);
  if (recomp::ax(c) > last_knob) recomp::set_ax(c, last_knob);
}

void resolution_handler(CpuState& c, Routine self, u8 on_button, u8 off_button, recomp::Global<u8> detail) {
  using L = Dos;
  recomp::function_entry(c, self);
  const u8 available = get(c, L::high_resolution_available);
  recomp::set_compare_flags(c, available, 0, 1);
  if (available != 0) {
    recomp::wr8(c, L::high_resolution_buttons, on_button);
    recomp::wr8(c, L::high_resolution_buttons + 1, off_button);
    c.eax = 0;
    recomp::set_logic_flags(c, 0, 4);
    recomp::set_al(c, get(c, detail));
    put(c, L::detail_slider_value, recomp::ax(c));
  }
  recomp::guest_return(c);
}

constexpr u8 press_start = 5;

}  // namespace

// The palette file read again and kept as the reference palette (copied
// before the black palette clears the buffer), the screen black, and a fade
// to the reference palette started; the caller's loop steps it.
template <class L>
void reload_palette_and_fade_in(CpuState& c) {
  constexpr Routine self = L::reload_palette_and_fade_in;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::load_palette_file, return_point(self, 1));
  c.esi = L::palette_buffer;
  c.edi = L::reference_palette;
  for (c.ecx = palette_dwords; c.ecx != 0; --c.ecx, c.esi += 4, c.edi += 4)
    recomp::wr32(c, c.edi, recomp::rd32(c, c.esi));
  GUEST_CALL(c, L::set_black_palette, return_point(self, 2));
  c.esi = L::reference_palette;
  c.eax = fade_in_steps;
  GUEST_CALL(c, L::fade_in_palette, return_point(self, 3));
  recomp::guest_return(c);
}

template <class L>
void brightness_slider_handler(CpuState& c) {
  constexpr Routine self = L::brightness_slider_handler;
  recomp::function_entry(c, self);
  knob_under_pointer<L>(c);
  put(c, L::brightness_slider_value, recomp::ax(c));
  put(c, L::pointer_hold_flag, 0);
  put(c, L::brightness_level, c.eax);
  if constexpr (L::is_dos) {
    GUEST_CALL(c, L::build_brightness_table, return_point(self, 1));
    recomp::push_all_registers(c);
    c.eax = L::reference_palette;
    c.edx = L::palette_buffer;
    c.ebx = palette_colours;
    GUEST_CALL(c, L::copy_palette, return_point(self, 2));
    recomp::pop_all_registers(c);
  } else {
    recomp::push_all_registers(c);
    GUEST_CALL_CDECL(c, L::build_brightness_table, return_point(self, 1), c.eax);
    recomp::pop_all_registers(c);
    recomp::push_all_registers(c);
    GUEST_CALL_CDECL(c, L::apply_brightness_table, return_point(self, 2), L::reference_palette, L::palette_buffer,
                     palette_colours);
    recomp::pop_all_registers(c);
  }
  GUEST_CALL(c, L::upload_palette, return_point(self, 3));
  recomp::guest_return(c);
}

// Not in a DOS link game; in the Windows release only while the local
// side's byte is set.
template <class L>
void detail_slider_handler(CpuState& c) {
  recomp::function_entry(c, L::detail_slider_handler);
  u8 allowed = 0;
  if constexpr (L::is_dos) {
    allowed = get(c, L::game_mode) == 0;
    recomp::set_compare_flags(c, get(c, L::game_mode), 0, 1);
  } else {
    c.eax = get(c, L::local_player_side);
    const u8 side_byte = recomp::rd8(c, L::per_side_flag_table + c.eax);
    recomp::set_compare_flags(c, side_byte, 0, 1);
    allowed = side_byte != 0;
  }
  if (allowed) {
    knob_under_pointer<L>(c);
    put(c, L::detail_slider_value, recomp::ax(c));
    put(c, L::pointer_hold_flag, 0);
  }
  recomp::guest_return(c);
}

void high_resolution_on_handler(CpuState& c) {
  resolution_handler(c, Dos::high_resolution_on_handler, press_start, 0, Dos::detail_level_high_res);
}

void high_resolution_off_handler(CpuState& c) {
  resolution_handler(c, Dos::high_resolution_off_handler, 0, press_start, Dos::detail_level_low_res);
}

KOLV_FOR_BOTH_RELEASES(reload_palette_and_fade_in)
KOLV_FOR_BOTH_RELEASES(brightness_slider_handler)
KOLV_FOR_BOTH_RELEASES(detail_slider_handler)

}  // namespace kolv
