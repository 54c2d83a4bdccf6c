// The high-resolution display: the DOS release's SVGA start-up, which picks
// a 640-wide mode of 480 or 400 lines for the chosen chipset or falls back to
// the VESA driver, and the alternate drivers' initialisation (slot 24), which
// lays out the 544-wide view, the pointer's range and the hot spots.
#include "display_driver/display_modes.h"
#include "display_driver/driver.h"

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd32;
using recomp::return_point;
using recomp::wr32;
using recomp::wr8;

namespace {

using D = Dos;
constexpr u32 vesa_chipset = 27;
constexpr u32 high_resolution_pointer_values[4] = {104, 292, 86, 548};

// screen_window: u8 lines400, then dwords from +1.
namespace window {
constexpr u32 lines400 = 0, width = 9, height = 13, width_tiles = 17;
}

u16 mode_entry(CpuState& c, u32 table, u32 chipset) { return rd16(c, table + 2 * chipset); }

void enable_chipset(CpuState& c, u32 chipset, u8 enabled) {
  wr8(c, D::svga_chipset_enabled + chipset, enabled);
  if (!enabled) return;
  put(c, D::svga_video_memory_kb, 1024);
  put(c, D::svga_crtc_port, 0x3D4);
}

// One VESA attempt with the mode table's entry 27; whether it succeeded.
[[nodiscard]] bool try_vesa_mode(CpuState& c, u32 table, bool& succeeded, u32 return_address) {
  c.ebx = table;
  recomp::set_ax(c, mode_entry(c, table, vesa_chipset));
  GUEST_CALL_OR(c, D::set_vesa_mode, return_address, false);
  succeeded = recomp::al(c) != 0;
  return true;
}

}  // namespace

void init_svga_mode(CpuState& c) {
  constexpr recomp::Routine self = D::init_svga_mode;
  recomp::function_entry(c, self);
  if (get(c, D::high_resolution_flag) == 0) return recomp::guest_return(c);
  u32 chipset = get(c, D::svga_chipset_index);
  const bool prefer_480 = get(c, D::screen_height) == 480;
  const u32 preferred = prefer_480 ? D::svga_mode_table_480 : D::svga_mode_table_400;
  const u32 other = prefer_480 ? D::svga_mode_table_400 : D::svga_mode_table_480;
  u32 height = 0;
  if (mode_entry(c, preferred, chipset) != 0)
    height = prefer_480 ? 480 : 400;
  else if (mode_entry(c, other, chipset) != 0)
    height = prefer_480 ? 400 : 480;
  if (height == 0) {
    put(c, D::svga_chipset_index, vesa_chipset);
  } else {
    push32(c, get(c, D::screen_height));
    put(c, D::screen_height, height);
    enable_chipset(c, chipset, 1);
    GUEST_CALL(c, D::detect_svga_chipset, return_point(self, 1));
    const u32 saved_height = pop32(c);
    if (recomp::al(c) != (chipset & 0xFF)) {
      enable_chipset(c, chipset, 0);
      put(c, D::screen_height, saved_height);
      put(c, D::svga_chipset_index, vesa_chipset);
    }
  }
  chipset = get(c, D::svga_chipset_index);
  enable_chipset(c, chipset, 1);
  if (chipset != vesa_chipset) return recomp::guest_return(c);

  GUEST_CALL(c, D::read_vesa_information, return_point(self, 2));
  put(c, D::svga_driver_index, vesa_chipset);
  GUEST_CALL(c, D::check_vesa_driver, return_point(self, 3));
  if (recomp::al(c) != 0) {
    // The preferred height first (screen_height as it is), then the other
    // one with screen_height set to it.
    bool succeeded = false;
    const bool at_480 = get(c, D::screen_height) == 480;
    if (!try_vesa_mode(c, at_480 ? D::svga_mode_table_480 : D::svga_mode_table_400, succeeded, return_point(self, 4)))
      return;
    if (succeeded) return recomp::guest_return(c);
    put(c, D::screen_height, at_480 ? 400 : 480);
    if (!try_vesa_mode(c, at_480 ? D::svga_mode_table_400 : D::svga_mode_table_480, succeeded, return_point(self, 5)))
      return;
    if (succeeded) return recomp::guest_return(c);
  }
  // No mode can be set: the DOS text, a keyboard flush, low resolution.
  recomp::set_ah(c, 0x09);
  c.edx = get(c, D::svga_failure_message);
  recomp::raise_software_interrupt(c, 0x21);
  GUEST_CALL(c, D::flush_keyboard_dos, return_point(self, 6));
  put(c, D::high_resolution_flag, 0);
  recomp::guest_return(c);
}

// The Windows counterpart of the SVGA start-up.
void set_screen_height_480(CpuState& c) {
  recomp::function_entry(c, Win::set_screen_height_480);
  put(c, Win::screen_height, 480);
  recomp::guest_return(c);
}

// Slot 24 of the alternate table: runs after every install and once more
// from the installer's caller; each run starts again from the full-screen
// geometry, so repeated runs give the same 544-wide view. DOS: the SVGA mode
// is set only while high resolution is on, and the refresh is measured
// every time.
template <class L>
void init_high_resolution_display(CpuState& c) {
  constexpr recomp::Routine self = L::init_high_resolution_display;
  recomp::function_entry(c, self);
  put(c, L::display_initialised, 1);
  if (!L::is_dos || get(c, L::high_resolution_flag) != 0) {
    put(c, L::high_resolution_flag, 2);
    wr8(c, L::screen_window + window::lines400, 0);
    if constexpr (L::is_dos) {
      c.ebx = L::svga_mode_table_480;
      if (get(c, L::screen_height) != 480) {
        wr8(c, L::screen_window + window::lines400, 1);
        c.ebx = L::svga_mode_table_400;
      }
      recomp::set_ax(c, mode_entry(c, c.ebx, get(c, L::svga_chipset_index)));
      c.edx = get(c, L::svga_chipset_index);
      put(c, L::svga_driver_index, recomp::dx(c));
      GUEST_CALL(c, L::set_svga_chipset_mode, return_point(self, 1));
    }
    GUEST_CALL(c, L::set_full_screen_geometry, return_point(self, 2));
    put(c, L::view_width, get(c, L::view_width) - 96);
    put(c, L::view_height, get(c, L::view_height) - 32);
    wr32(c, L::screen_window + window::height, rd32(c, L::screen_window + window::height) - 32);
    wr32(c, L::display_mode_offsets, 0);
    wr32(c, L::display_mode_offsets + 4, 29);
    wr32(c, L::screen_window + window::width, rd32(c, L::screen_window + window::width) - 96);
    wr32(c, L::screen_window + window::width_tiles, rd32(c, L::screen_window + window::width_tiles) - 6);
    GUEST_CALL(c, L::is_dos ? L::init_mouse_dos : L::init_mouse_for_game_screen, return_point(self, 3));
    c.eax = 8;
    c.ecx = 0;
    c.edx = (4 * rd32(c, L::screen_window + window::height) + 60) & ~7u;
    GUEST_CALL(c, L::is_dos ? L::call_mouse_driver : L::mouse_driver_call, return_point(self, 4));
    GUEST_CALL(c, L::apply_high_resolution_hotspot_layout, return_point(self, 5));
    if constexpr (L::is_dos) {
      c.ecx = get(c, L::sound_timer_divisor);
      GUEST_CALL(c, L::set_timer_rate_dos, return_point(self, 6));
    }
    for (u32 k = 0; k < 4; ++k) wr32(c, L::pointer_area_values + 4 * k, high_resolution_pointer_values[k]);
  }
  if constexpr (L::is_dos) GUEST_CALL(c, L::measure_display_refresh, return_point(self, 7));
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(init_high_resolution_display)

}  // namespace kolv
