// All drawing goes through the active table of 40 drawing functions. Two
// complete source tables lie behind it, one for the standard (low
// resolution) display and one for the alternate (high resolution) display;
// making one of them active copies it and lets the new driver initialise
// itself through its slot 24, then runs the display set-up that belongs to
// it.
#include "player_control/render_drivers.h"

#include "cpu/instructions.h"

namespace kolv {

using recomp::get;
using recomp::put;
using recomp::rd32;
using recomp::return_point;
using recomp::wr32;

namespace {

constexpr u32 driver_slots = 40;
constexpr u32 initialise_slot = 24 * 4;
constexpr u32 limit_step = 500;

}  // namespace

template <class L>
void install_render_driver_table(CpuState& c) {
  constexpr recomp::Routine self = L::install_render_driver_table;
  recomp::function_entry(c, self);
  c.edi = L::render_driver_table;
  for (c.ecx = driver_slots; c.ecx != 0; --c.ecx, c.esi += 4, c.edi += 4) wr32(c, c.edi, rd32(c, c.esi));
  GUEST_CALL_INDIRECT(c, rd32(c, L::render_driver_table + initialise_slot), return_point(self, 1));
  recomp::guest_return(c);
}

template <class L>
void use_standard_render_drivers(CpuState& c) {
  constexpr recomp::Routine self = L::use_standard_render_drivers;
  recomp::function_entry(c, self);
  c.esi = L::standard_driver_table;
  GUEST_CALL(c, L::install_render_driver_table, return_point(self, 1));
  GUEST_CALL(c, L::convert_images_for_standard_drivers, return_point(self, 2));
  put(c, L::standard_drivers_active, u8{1});
  recomp::guest_return(c);
}

template <class L>
void use_alternate_render_drivers(CpuState& c) {
  constexpr recomp::Routine self = L::use_alternate_render_drivers;
  recomp::function_entry(c, self);
  if (get(c, L::high_resolution_flag) == 0) return recomp::guest_return(c);
  if constexpr (L::is_dos) {
    GUEST_CALL(c, L::init_svga_mode, return_point(self, 1));
  } else {
    GUEST_CALL(c, L::set_screen_height_480, return_point(self, 1));
  }
  c.esi = L::alternate_driver_table;
  GUEST_CALL(c, L::install_render_driver_table, return_point(self, 2));
  GUEST_CALL(c, L::convert_images_for_alternate_drivers, return_point(self, 3));
  put(c, L::standard_drivers_active, u8{0});
  recomp::guest_return(c);
}

template <class L>
void limit_from_setting_byte(CpuState& c) {
  recomp::function_entry(c, L::limit_from_setting_byte);
  // The setting plus 1 in 8 bits: 255 gives 0.
  c.ebx = static_cast<u8>(get(c, L::effects_detail_level) + 1);
  const u32 product = limit_step * c.ebx;
  c.eax = product & 0xFFFF;
  recomp::set_dx(c, product >> 16);
  c.cf = c.of = (product >> 16) != 0;
  put(c, L::effect_update_count, c.eax);
  recomp::guest_return(c);
}

void set_chat_font_from_language(CpuState& c) {
  using L = Win;
  recomp::function_entry(c, L::set_chat_font_from_language);
  put(c, L::chat_font_index, get(c, L::language_number));
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(install_render_driver_table)
KOLV_FOR_BOTH_RELEASES(use_standard_render_drivers)
KOLV_FOR_BOTH_RELEASES(use_alternate_render_drivers)
KOLV_FOR_BOTH_RELEASES(limit_from_setting_byte)

}  // namespace kolv
