// The two video pages of the banked 640-wide screen and the view layouts.
// Page A starts at bank 0, page B at bank 4 (400 lines) or 5 (480 lines);
// one is shown while the other is drawn, and a flip swaps them, moves the
// display start and waits for a whole vertical retrace.
#include "dos_blitters/tile_view.h"

namespace kolv {

using L = Dos;
using recomp::get;
using recomp::pop32;
using recomp::push32;
using recomp::put;
using recomp::return_point;
using recomp::wr32;

namespace {

constexpr u16 input_status_port = 0x3DA;
constexpr u32 vertical_retrace = 0x08;
constexpr u32 window_start = 0xA0000;
constexpr u32 window_dwords = 0x10000 / 4;
constexpr u32 banks_per_clear = 5;
constexpr u32 page_b_bank_400_lines = 4, page_b_bank_480_lines = 5;

// Reads input status 1 into AL until its retrace bit is `wanted`.
void wait_for_retrace_bit(CpuState& c, bool wanted) {
  for (;;) {
    c.eax = (c.eax & 0xFFFFFF00u) | (recomp::read_io_port(c, input_status_port, 1) & 0xFF);
    if (((c.eax & vertical_retrace) != 0) == wanted) return;
    recomp::service_check(c);
  }
}

struct ViewLayout {
  u32 x, width, columns;
  // 400-line screen, then the 480-line one.
  u32 y[2], height[2], rows[2];
};

constexpr ViewLayout bordered_layout{64, 512, 32, {40, 48}, {320, 384}, {20, 24}};
constexpr ViewLayout full_screen_layout{0, 640, 40, {0, 0}, {400, 480}, {25, 30}};

// The layout's stores in the code's order, then the pages' set-up.
void set_view_layout(CpuState& c, recomp::Routine self, const ViewLayout& layout) {
  put(c, L::view_screen_x, layout.x);
  put(c, L::view_screen_width, layout.width);
  put(c, L::view_tile_columns, layout.columns);
  wr32(c, L::svga_view_rectangle + 8, layout.width);
  const int lines = get(c, L::svga_400_line_mode) == 1 ? 0 : 1;
  put(c, L::view_screen_y, layout.y[lines]);
  put(c, L::view_screen_height, layout.height[lines]);
  put(c, L::view_tile_rows, layout.rows[lines]);
  wr32(c, L::svga_view_rectangle + 12, layout.height[lines]);
  wr32(c, L::svga_view_rectangle + 0, 0);
  wr32(c, L::svga_view_rectangle + 4, 0);
  GUEST_CALL(c, L::init_svga_pages, return_point(self, 1));
  recomp::guest_return(c);
}

}  // namespace

void flip_svga_pages(CpuState& c) {
  constexpr recomp::Routine self = L::flip_svga_pages;
  recomp::function_entry(c, self);
  c.eax = get(c, L::draw_page_bank);
  c.ebx = get(c, L::shown_page_bank);
  put(c, L::draw_page_bank, c.ebx);
  put(c, L::shown_page_bank, c.eax);
  c.eax <<= 16;
  GUEST_CALL(c, L::set_svga_display_start, return_point(self, 1));
  c.edx = input_status_port;
  wait_for_retrace_bit(c, true);
  wait_for_retrace_bit(c, false);
  recomp::guest_return(c);
}

void clear_svga_page(CpuState& c) {
  constexpr recomp::Routine self = L::clear_svga_page;
  recomp::function_entry(c, self);
  c.eax = get(c, L::draw_page_bank);
  c.ecx = banks_per_clear;
  do {
    push32(c, c.eax);
    push32(c, c.ecx);
    GUEST_CALL(c, L::set_svga_bank, return_point(self, 1));
    c.edi = window_start;
    c.eax = 0;
    c.ecx = window_dwords;
    recomp::store_string(c, 4, 1);
    c.ecx = pop32(c);
    c.eax = pop32(c) + 1;
    recomp::service_check(c);
  } while (--c.ecx != 0);
  recomp::guest_return(c);
}

void init_svga_pages(CpuState& c) {
  constexpr recomp::Routine self = L::init_svga_pages;
  recomp::function_entry(c, self);
  put(c, L::shown_page_bank, 0);
  put(c, L::draw_page_bank,
      get(c, L::svga_400_line_mode) != 0 ? page_b_bank_400_lines : page_b_bank_480_lines);
  GUEST_CALL(c, L::clear_svga_page, return_point(self, 1));
  GUEST_CALL(c, L::flip_svga_pages, return_point(self, 2));
  GUEST_CALL(c, L::clear_svga_page, return_point(self, 3));
  GUEST_CALL(c, L::flip_svga_pages, return_point(self, 4));
  recomp::guest_return(c);
}

void set_bordered_view_svga(CpuState& c) {
  recomp::function_entry(c, L::set_bordered_view_svga);
  set_view_layout(c, L::set_bordered_view_svga, bordered_layout);
}

void set_full_screen_view_svga(CpuState& c) {
  recomp::function_entry(c, L::set_full_screen_view_svga);
  set_view_layout(c, L::set_full_screen_view_svga, full_screen_layout);
}

}  // namespace kolv
