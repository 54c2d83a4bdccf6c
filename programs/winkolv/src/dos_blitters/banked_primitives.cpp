// The banked drawing page of the high-resolution driver. A pixel at window
// position (x, y) lies at page offset (y + top) x 640 + x + left; the row
// tables hold each screen row's bank and window address ready. The routines
// keep only the low 16 bits of the window address in step and switch to the
// next (or previous) bank when those bits wrap, saving every register
// around the switch.
#include "dos_blitters/banked_primitives.h"

#include <algorithm>
#include <utility>

namespace kolv {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

namespace {

using D = Dos;

constexpr u32 window_offset_mask = 0xFFFF;
constexpr u32 window_high_mask = 0xFFFF0000u;
constexpr u32 page_bytes_400 = 256000, page_bytes_480 = 307200;
constexpr u32 copy_block_bytes = 1024;
// The overview picture is at most 64 x 64 pixels: 16 dwords a row.
constexpr u32 overview_dwords_max = 16, overview_rows_max = 64;

// ClipRect's right and bottom dwords (both exclusive).
constexpr u32 clip_right = 8, clip_bottom = 12;

constexpr i32 widen16(u32 v) { return static_cast<i16>(v); }

i32 window_field(CpuState& c, u32 field) { return static_cast<i32>(rd32(c, D::SvgaScreenWindow + field)); }
i32 clip_field(CpuState& c, u32 field) { return static_cast<i32>(rd32(c, D::ClipRect + field)); }

struct BankedPixel {
  u32 address;  // inside the window
  u32 bank;
};

// Pixel (x, y) of the drawing page through the row tables: the row's window
// address with x + left added to its low 16 bits, and the row's bank, one
// further when that addition carried.
BankedPixel row_table_pixel(CpuState& c, i32 x, i32 y) {
  const u32 row = static_cast<u32>(y + window_field(c, svga_screen_window::top));
  const u32 start = rd32(c, D::SvgaRowAddress + 4 * row);
  const u32 sum = (start & window_offset_mask) +
                  (static_cast<u32>(x + window_field(c, svga_screen_window::left)) & window_offset_mask);
  return {(start & window_high_mask) | (sum & window_offset_mask),
          rd8(c, D::SvgaRowBank + row) + get(c, D::draw_page_bank) + (sum >> 16)};
}

[[nodiscard]] bool set_bank(CpuState& c, u32 bank, u32 at) {
  c.eax = bank;
  return recomp::call_guest(c, D::set_svga_bank, at);
}

// The bank step: the neighbouring bank of the one set last, with every
// register saved around the switch.
[[nodiscard]] bool step_bank(CpuState& c, i32 direction, u32 at) {
  recomp::push_all_registers(c);
  recomp::set_ax(c, static_cast<u32>(get(c, D::svga_current_bank)) + static_cast<u32>(direction));
  if (!recomp::call_guest(c, D::set_svga_bank, at)) return false;
  recomp::pop_all_registers(c);
  return true;
}

// Adds `amount` to the low 16 bits of the window address, stepping to the
// next bank when they carry.
[[nodiscard]] bool advance_window(CpuState& c, u32& address, u32 amount, u32 at) {
  const u32 sum = (address & window_offset_mask) + amount;
  address = (address & window_high_mask) | (sum & window_offset_mask);
  return sum <= window_offset_mask || step_bank(c, 1, at);
}

// Subtracts `amount` from them, stepping to the previous bank on a borrow.
[[nodiscard]] bool retreat_window(CpuState& c, u32& address, u32 amount, u32 at) {
  const u32 low = address & window_offset_mask;
  address = (address & window_high_mask) | ((low - amount) & window_offset_mask);
  return low >= amount || step_bank(c, -1, at);
}

void copy_dwords(CpuState& c, u32 to, u32 from, u32 count) {
  for (u32 i = 0; i < count; ++i) wr32(c, to + 4 * i, rd32(c, from + 4 * i));
}

// --- the row and column fills (all registers saved around the work) --------

[[nodiscard]] bool fill_row_pixels(CpuState& c) {
  static constexpr recomp::Routine self = D::fill_row_svga;
  i32 x = widen16(c.eax);
  const i32 y = widen16(c.ebx);
  i32 count = widen16(c.ecx);
  const u8 colour = recomp::dl(c);
  // The game's code only tests for 0: a negative count would run through
  // the whole window for ever.
  if (count <= 0) return true;
  if (static_cast<u32>(y) >= static_cast<u32>(clip_field(c, clip_bottom))) return true;
  if (x < 0) {
    count += x;
    if (count <= 0) return true;
    x = 0;
  }
  if (const i32 over = x + count - clip_field(c, clip_right); over >= 0) {
    count -= over;
    if (count <= 0) return true;
  }
  const u32 row = static_cast<u32>(y + window_field(c, svga_screen_window::top));
  const BankedPixel first = row_table_pixel(c, x, y);
  if (!set_bank(c, first.bank, return_point(self, 1))) return false;
  u32 a = first.address;
  if (rd16(c, D::SvgaRowSplit + 2 * row) == 0) {
    const u16 pair = static_cast<u16>(colour * 0x101u);
    for (i32 i = 0; i < count / 2; ++i, a += 2) wr16(c, a, pair);
    if ((count & 1) != 0) wr8(c, a, colour);
    return true;
  }
  for (i32 i = 0; i < count; ++i) {
    wr8(c, a, colour);
    if (!advance_window(c, a, 1, return_point(self, 2))) return false;
    recomp::service_check(c);
  }
  return true;
}

[[nodiscard]] bool fill_column_pixels(CpuState& c) {
  static constexpr recomp::Routine self = D::fill_column_svga;
  const i32 x = widen16(c.eax);
  i32 y = widen16(c.ebx);
  i32 count = widen16(c.ecx);
  const u8 colour = recomp::dl(c);
  if (count <= 0) return true;  // as in the row fill
  if (static_cast<u32>(x) >= static_cast<u32>(clip_field(c, clip_right))) return true;
  if (y < 0) {
    count += y;
    if (count <= 0) return true;
    y = 0;
  }
  if (const i32 over = y + count - clip_field(c, clip_bottom); over >= 0) {
    count = static_cast<i16>(count - over);
    if (count <= 0) return true;
  }
  const BankedPixel first = row_table_pixel(c, x, y);
  if (!set_bank(c, first.bank, return_point(self, 1))) return false;
  u32 a = first.address;
  for (i32 i = 0; i < count; ++i) {
    wr8(c, a, colour);
    if (!advance_window(c, a, svga_row_bytes, return_point(self, 2))) return false;
    recomp::service_check(c);
  }
  return true;
}

}  // namespace

void blit_to_banked_svga(CpuState& c) {
  constexpr recomp::Routine self = D::blit_to_banked_svga;
  recomp::function_entry(c, self);
  const u32 buffer = c.eax;
  const u32 field = D::SvgaScreenWindow + svga_screen_window::copy_remaining;
  u32 remaining = rd8(c, D::SvgaScreenWindow + svga_screen_window::lines400) == 1 ? page_bytes_400 : page_bytes_480;
  wr32(c, field, remaining);
  u32 bank = 0, window = svga_window_base;
  do {
    if (!set_bank(c, bank + get(c, D::shown_page_bank), return_point(self, 1))) return;
    copy_dwords(c, buffer, window, copy_block_bytes / 4);
    if (!set_bank(c, bank + get(c, D::draw_page_bank), return_point(self, 2))) return;
    copy_dwords(c, window, buffer, copy_block_bytes / 4);
    c.ecx = 0;
    c.esi = buffer + copy_block_bytes;
    c.edi = window + copy_block_bytes;
    const u32 sum = (window & window_offset_mask) + copy_block_bytes;
    window = (window & window_high_mask) | (sum & window_offset_mask);
    if (sum > window_offset_mask) ++bank;
    remaining -= copy_block_bytes;
    wr32(c, field, remaining);
    recomp::service_check(c);
  } while (remaining != 0);
  recomp::guest_return(c);
}

void plot_point_svga(CpuState& c) {
  constexpr recomp::Routine self = D::plot_point_svga;
  recomp::function_entry(c, self);
  const BankedPixel p = row_table_pixel(c, widen16(c.eax), widen16(c.ebx));
  c.edi = p.address;
  recomp::push32(c, c.edi);
  recomp::push32(c, c.edx);
  if (!set_bank(c, p.bank, return_point(self, 1))) return;
  c.edx = recomp::pop32(c);
  c.edi = recomp::pop32(c);
  wr8(c, c.edi, recomp::dl(c));
  recomp::guest_return(c);
}

void read_point_svga(CpuState& c) {
  constexpr recomp::Routine self = D::read_point_svga;
  recomp::function_entry(c, self);
  const BankedPixel p = row_table_pixel(c, widen16(c.eax), widen16(c.ebx));
  c.edi = p.address;
  recomp::push32(c, c.edi);
  recomp::push32(c, c.edx);
  if (!set_bank(c, p.bank, return_point(self, 1))) return;
  c.edx = recomp::pop32(c);
  c.edi = recomp::pop32(c);
  recomp::set_dl(c, rd8(c, c.edi));
  recomp::guest_return(c);
}

void plot_block_2x2_svga(CpuState& c) {
  constexpr recomp::Routine self = D::plot_block_2x2_svga;
  recomp::function_entry(c, self);
  const u32 x = c.eax, y = c.ebx, colour = c.edx;
  constexpr std::pair<u32, u32> corners[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  u32 site = 1;
  for (const auto& [dx, dy] : corners) {
    c.eax = x + dx, c.ebx = y + dy, c.edx = colour;
    GUEST_CALL(c, D::plot_point_svga, return_point(self, site++));
  }
  recomp::guest_return(c);
}

void fill_row_svga(CpuState& c) {
  recomp::function_entry(c, D::fill_row_svga);
  recomp::push_all_registers(c);
  if (!fill_row_pixels(c)) return;
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

void fill_column_svga(CpuState& c) {
  recomp::function_entry(c, D::fill_column_svga);
  recomp::push_all_registers(c);
  if (!fill_column_pixels(c)) return;
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

void fill_rectangle_svga(CpuState& c) {
  constexpr recomp::Routine self = D::fill_rectangle_svga;
  recomp::function_entry(c, self);
  // PUSH EBP, MOV EBP, ESI, CALL: the call returns to the POP EBP 8 bytes in.
  constexpr u32 after_call = self.address + 8;
  recomp::push32(c, c.ebp);
  c.ebp = c.esi;
  GUEST_CALL(c, D::fill_rectangle_svga_rows, after_call);
  c.ebp = recomp::pop32(c);
  recomp::guest_return(c);
}

void fill_rectangle_svga_rows(CpuState& c) {
  constexpr recomp::Routine self = D::fill_rectangle_svga_rows;
  recomp::function_entry(c, self);
  u32 x0 = recomp::ax(c), y0 = recomp::bx(c), x1 = recomp::cx(c), y1 = recomp::dx(c);
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  const u32 width = x1 - x0 + 1, height = y1 - y0 + 1;
  const u32 colour = c.ebp;
  for (u32 i = 0; i < height; ++i) {
    c.eax = x0, c.ebx = y0 + i, c.ecx = width, c.edx = colour;
    GUEST_CALL(c, D::fill_row_svga, return_point(self, 1));
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

void draw_line_svga(CpuState& c) {
  static constexpr recomp::Routine self = D::draw_line_svga;
  recomp::function_entry(c, self);
  i32 x0 = widen16(c.eax), y0 = widen16(c.ebx), x1 = widen16(c.ecx), y1 = widen16(c.edx);
  if (x0 == x1 && y0 == y1) {
    c.edx = c.ebp;
    return recomp::enter_guest_function(c, D::plot_point_svga.address);
  }
  if (x0 > x1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  const i32 dx = x1 - x0;
  i32 dy = y1 - y0;
  const bool upwards = dy < 0;
  if (upwards) dy = -dy;
  const u32 o = static_cast<u32>((y0 + window_field(c, svga_screen_window::top)) * static_cast<i32>(svga_row_bytes) +
                                 x0 + window_field(c, svga_screen_window::left));
  const u8 colour = static_cast<u8>(c.ebp);
  recomp::push_all_registers(c);
  if (!set_bank(c, (o >> 16) + get(c, D::draw_page_bank), return_point(self, 1))) return;
  recomp::pop_all_registers(c);
  u32 a = svga_window_base + (o & window_offset_mask);
  const auto next_row = [&c, &a, upwards] {
    return upwards ? retreat_window(c, a, svga_row_bytes, return_point(self, 3))
                   : advance_window(c, a, svga_row_bytes, return_point(self, 3));
  };
  const auto next_column = [&c, &a] { return advance_window(c, a, 1, return_point(self, 2)); };
  // The longer axis steps every pixel, the other when the error runs out.
  const bool flat = dx >= dy;
  const i32 along = flat ? dx : dy, across = flat ? dy : dx;
  i32 e = along >> 1;
  for (i32 i = 0; i < along; ++i) {
    wr8(c, a, colour);
    if (!(flat ? next_column() : next_row())) return;
    e -= across;
    if (e < 0) {
      e += along;
      if (!(flat ? next_row() : next_column())) return;
    }
    recomp::service_check(c);
  }
  c.edi = a;
  c.ebp = static_cast<u32>(e);
  recomp::guest_return(c);
}

void draw_map_overview_svga(CpuState& c) {
  constexpr recomp::Routine self = D::draw_map_overview_svga;
  recomp::function_entry(c, self);
  const u32 o = (recomp::bx(c) + rd32(c, D::SvgaScreenWindow + svga_screen_window::top)) * svga_row_bytes +
                recomp::ax(c) + rd32(c, D::SvgaScreenWindow + svga_screen_window::left);
  if (!set_bank(c, (o >> 16) + get(c, D::draw_page_bank), return_point(self, 1))) return;
  u32 a = svga_window_base + (o & window_offset_mask);
  u32 source = get(c, D::map_overview_image);
  // The picture the overview builder fills is at most 64 x 64.
  const u32 dwords = std::min<u32>(get(c, D::map_tile_columns) >> 3, overview_dwords_max);
  const u32 rows = std::min<u32>(get(c, D::map_tile_rows) >> 1, overview_rows_max);
  for (u32 row = 0; row < rows; ++row) {
    if ((a & window_offset_mask) + svga_row_bytes <= window_offset_mask) {
      copy_dwords(c, a, source, dwords);
      source += 4 * dwords;
      a = (a & window_high_mask) | ((a + svga_row_bytes) & window_offset_mask);
    } else {
      for (u32 i = 0; i < dwords; ++i) {
        wr32(c, a, rd32(c, source));
        source += 4;
        if (!advance_window(c, a, 4, return_point(self, 2))) return;
        recomp::service_check(c);
      }
      if (!advance_window(c, a, svga_row_bytes - 4 * dwords, return_point(self, 3))) return;
    }
    recomp::service_check(c);
  }
  c.esi = source;
  c.edi = a;
  recomp::guest_return(c);
}

}  // namespace kolv
