// Movie output. DOS: the picture is decoded straight into the screen
// window, so only the palette goes out, at the start of a vertical retrace,
// with the border set to entry 0. Windows: the frame buffer is copied onto
// the locked primary surface after a vertical-blank wait, the shown palette
// uploaded with every frame; mode 0 doubles each pixel across and leaves
// every other line, mode 1 doubles across and down, mode 2 is unscaled in
// the middle of the screen.
#include "movies/picture_output.h"

#include "display_win/directx.h"

namespace kolv {
namespace {

using recomp::return_point;

constexpr u16 vga_input_status = 0x3DA;
constexpr u16 vga_dac_write_index = 0x3C8;
constexpr u16 vga_dac_data = 0x3C9;
constexpr u16 vga_attribute = 0x3C0;
constexpr u8 vertical_retrace = 0x08;
constexpr u8 overscan_register_display_on = 0x31;  // register 0x11, bit 5 keeps the display on
constexpr u32 palette_entries = 256;

constexpr u32 picture_width = 320;
constexpr u32 picture_rows = 200;
constexpr u32 doubled_top_row = 40;
constexpr u32 unscaled_top_row = 160;
constexpr u32 unscaled_left_column = 160;
constexpr u32 wait_vertical_blank_begin = 1;  // DDWAITVB_BLOCKBEGIN

enum DisplayMode : u32 { doubled_across = 0, doubled_both_ways = 1, unscaled = 2 };

bool in_retrace(CpuState& c) { return (recomp::read_io_port(c, vga_input_status, 1) & vertical_retrace) != 0; }

enum Site : u32 { vertical_blank = 1, palette, lock, row, unlock };

// Copies the 200 rows of the picture onto the locked surface; returns
// whether the routine goes on.
[[nodiscard]] bool copy_rows(CpuState& c, recomp::Routine self, u32 picture, const LockedSurface& s) {
  using L = Win;
  const u32 mode = get(c, L::movie_display_mode);
  const u32 pitch = static_cast<u32>(s.pitch);
  for (u32 y = 0; y < picture_rows; ++y) {
    const u32 source = picture + y * picture_width;
    switch (mode) {
      case doubled_across:
        GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::copy_picture_row_wide,
                                                {s.pixels + (doubled_top_row + 2 * y) * pitch, source},
                                                return_point(self, row)),
                       false);
        break;
      case doubled_both_ways:
        GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::copy_picture_row_double,
                                                {s.pixels + (doubled_top_row + 2 * y) * pitch, source, pitch},
                                                return_point(self, row)),
                       false);
        break;
      case unscaled:
        GUEST_GO_ON_OR(
            recomp::call_guest_cdecl(c, L::copy_picture_row,
                                     {s.pixels + (unscaled_top_row + y) * pitch + unscaled_left_column, source},
                                     return_point(self, row)),
            false);
        break;
      default:
        return true;
    }
  }
  return true;
}

}  // namespace

void set_movie_palette_dos(CpuState& c) {
  using L = Dos;
  recomp::function_entry(c, L::set_movie_palette_dos);
  while (in_retrace(c)) recomp::service_check(c);
  while (!in_retrace(c)) recomp::service_check(c);
  recomp::write_io_port(c, vga_dac_write_index, 1, 0);
  for (u32 i = 0; i < 3 * palette_entries; ++i) recomp::write_io_port(c, vga_dac_data, 1, recomp::rd8(c, c.eax + i));
  recomp::read_io_port(c, vga_input_status, 1);
  recomp::write_io_port(c, vga_attribute, 1, overscan_register_display_on);
  recomp::write_io_port(c, vga_attribute, 1, 0);
  recomp::guest_return(c);
}

void show_movie_picture_win(CpuState& c) {
  using L = Win;
  constexpr recomp::Routine self = L::show_movie_picture_win;
  recomp::function_entry(c, self);
  const u32 picture = recomp::stack_argument(c, 1);
  if (get(c, L::primary_surface) == 0) return recomp::guest_return(c);
  if (const u32 direct_draw = get(c, L::direct_draw_object); direct_draw != 0)
    GUEST_COM_CALL(c, direct_draw, direct_draw_method::wait_for_vertical_blank, return_point(self, vertical_blank),
                   wait_vertical_blank_begin, 0);
  GUEST_CALL_CDECL(c, L::set_directdraw_palette, return_point(self, palette), L::movie_shown_palette);
  with_guest_locals(c, surface_description::size, [&](u32 description) {
    u32 result = 0;
    GUEST_GO_ON_OR(lock_surface(c, get(c, L::primary_surface), description, return_point(self, lock), result), false);
    if (result != 0) return true;
    GUEST_GO_ON_OR(copy_rows(c, self, picture, locked_surface(c, description)), false);
    GUEST_GO_ON_OR(recomp::call_com_method(c, get(c, L::primary_surface), surface_method::unlock, {0},
                                           return_point(self, unlock)),
                   false);
    return true;
  });
}

void poll_movie_input_win(CpuState& c) {
  using L = Win;
  constexpr recomp::Routine self = L::poll_movie_input_win;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::read_keyboard_state, return_point(self, 1));
  GUEST_CALL_CDECL(c, L::query_mouse, return_point(self, 2), 0);
  GUEST_CALL(c, L::pump_window_message, return_point(self, 3));
  if (c.eax != 0) return recomp::enter_guest_function(c, L::quit_game_win.address);
  recomp::guest_return(c);
}

void poll_and_show_movie_win(CpuState& c) {
  using L = Win;
  constexpr recomp::Routine self = L::poll_and_show_movie_win;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::poll_movie_input_win, return_point(self, 1));
  GUEST_CALL_CDECL(c, L::show_movie_picture_win, return_point(self, 2), get(c, L::frame_buffer));
  recomp::guest_return(c);
}

}  // namespace kolv
