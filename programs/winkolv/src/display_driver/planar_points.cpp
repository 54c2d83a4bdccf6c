// The planar driver's small primitives: a pixel, the 2 x 2 dots (shaded, in
// relief, in a terrain's colours, and the terrain dot on the banked SVGA
// screen), horizontal and vertical lines clipped to the view, and the
// rectangle outline drawn through the driver's own line slots. The Windows
// copies of the lines and the shaded dot hand their work to the display
// layer; its copies of the other dots return at once.
//
// A line whose length, taken as a signed word, is 0 or negative draws
// nothing (a length past 32767 never fits a view and would run through the
// window).
#include "display_driver/planar_points.h"

#include "display_driver/driver.h"

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::return_point;

namespace {
using D = Dos;

i16 s16(u32 v) { return static_cast<i16>(static_cast<u16>(v)); }

// EDI = the page byte of (AX, BX), CL = its plane, AX = the map mask word
// of that plane; EAX and EBX zero-extended, BX times 4 on the way.
void locate_planar_pixel(CpuState& c) {
  c.eax = recomp::ax(c);
  c.edi = segment_address(get(c, D::draw_page_segment));
  c.ebx = static_cast<u16>(4 * recomp::bx(c));
  c.edi += recomp::rd32(c, D::planar_row_offsets + c.ebx) + static_cast<u16>(s16(c.eax) >> 2);
  recomp::set_cl(c, recomp::ax(c) & 3);
  c.eax = vga::map_mask(1u << recomp::cl(c));
  c.edx = (c.edx & 0xFFFF0000u) | vga::sequencer_index;
}

// The dot of four colours (x, y), (x, y+1), (x+1, y), (x+1, y+1) at AX, BX:
// the left pair in the pixel's plane, the right pair in the next one.
void plot_planar_dot(CpuState& c, const u8 (&colours)[4]) {
  locate_planar_pixel(c);
  vga::out16(c, vga::sequencer_index, c.eax);
  recomp::wr8(c, c.edi, colours[0]);
  recomp::wr8(c, c.edi + planar_row_bytes, colours[1]);
  u32 planes = (c.eax >> 8) << 1;
  if (planes > 8) {
    planes = 1;
    ++c.edi;
  }
  c.eax = vga::map_mask(planes);
  vga::out16(c, vga::sequencer_index, c.eax);
  recomp::wr8(c, c.edi, colours[2]);
  recomp::wr8(c, c.edi + planar_row_bytes, colours[3]);
}

// The address of terrain code DL's colour record for the level's world
// type.
u32 terrain_colour_record(CpuState& c) {
  const u32 table = recomp::rd32(c, D::terrain_colour_tables + 4 * get(c, D::world_type_word));
  return table + 4 * recomp::dl(c);
}

constexpr u8 no_terrain_dot = 255;

// Clips a run from `start` of `length` pixels to [0, limit) the way both
// lines do; BP = start + length - limit. Whether anything is left.
bool clip_run(CpuState& c, u16& start, u16& length, u16 limit) {
  if (s16(start) < 0) {
    length = static_cast<u16>(length + start);
    if (s16(length) <= 0) return false;
    start = 0;
  }
  recomp::set_bp(c, start + length - limit);
  if (s16(start + length) >= s16(limit)) {
    length = static_cast<u16>(length - recomp::bp(c));
    if (s16(length) <= 0) return false;
  }
  return true;
}

}  // namespace

// EAX, EBX = one corner, ECX, EDX = the other, BP = colour: the four edges
// through slots 16 and 17, each as long as the corners' difference. EBX
// kept; relies on slot 16 keeping EAX.
void draw_rectangle_outline(CpuState& c) {
  constexpr recomp::Routine self = D::draw_rectangle_outline;
  recomp::function_entry(c, self);
  push32(c, c.ecx);
  push32(c, c.edx);
  recomp::set_cx(c, recomp::cx(c) - recomp::ax(c));
  recomp::set_dx(c, recomp::bp(c));
  CALL_SLOT(D, c, slot::draw_horizontal_line, return_point(self, 1));
  c.edx = pop32(c), c.ecx = pop32(c);
  push32(c, c.ebx), push32(c, c.ecx), push32(c, c.edx);
  recomp::set_bx(c, recomp::dx(c));
  recomp::set_cx(c, recomp::cx(c) - recomp::ax(c));
  recomp::set_dx(c, recomp::bp(c));
  CALL_SLOT(D, c, slot::draw_horizontal_line, return_point(self, 2));
  c.edx = pop32(c), c.ecx = pop32(c), c.ebx = pop32(c);
  push32(c, c.ecx), push32(c, c.edx);
  recomp::set_cx(c, recomp::dx(c) - recomp::bx(c));
  recomp::set_dx(c, recomp::bp(c));
  CALL_SLOT(D, c, slot::draw_vertical_line, return_point(self, 3));
  c.edx = pop32(c), c.ecx = pop32(c);
  recomp::set_ax(c, recomp::cx(c));
  recomp::set_cx(c, recomp::dx(c) - recomp::bx(c));
  recomp::set_dx(c, recomp::bp(c));
  CALL_SLOT(D, c, slot::draw_vertical_line, return_point(self, 4));
  recomp::guest_return(c);
}

// AX, BX = view position (the page's shift added), DL = colour; no
// clipping. EAX, EBX, CL, DX and EDI changed.
void plot_view_pixel(CpuState& c) {
  recomp::function_entry(c, D::plot_view_pixel);
  recomp::set_ax(c, recomp::ax(c) + get(c, D::drawing_x_shift));
  const u8 colour = recomp::dl(c);
  locate_planar_pixel(c);
  recomp::set_bl(c, colour);
  vga::out16(c, vga::sequencer_index, c.eax);
  recomp::wr8(c, c.edi, colour);
  recomp::guest_return(c);
}

// AX, BX = position, DL = colour k: the dot k+1, k / k, k+1 (colour 213:
// 212, 213 / 213, 214). The Windows copy hands it to the display layer and
// keeps every register (EAX, EBX, EDX zero-extended first).
template <class L>
void plot_shaded_dot(CpuState& c) {
  constexpr recomp::Routine self = L::plot_shaded_dot;
  recomp::function_entry(c, self);
  if constexpr (L::is_dos) {
    const u8 k = recomp::dl(c);
    const u8 colours[4] = {static_cast<u8>(k == 213 ? 212 : k + 1), k, k, static_cast<u8>(k + 1)};
    plot_planar_dot(c, colours);
  } else {
    c.eax = recomp::ax(c), c.ebx = recomp::bx(c), c.edx = recomp::dl(c);
    recomp::push_all_registers(c);
    push32(c, c.edx), push32(c, c.ebx), push32(c, c.eax);
    GUEST_CALL(c, L::draw_shaded_dot_win, return_point(self, 1));
    c.esp += 12;
    recomp::pop_all_registers(c);
  }
  recomp::guest_return(c);
}

// AX, BX = position, DL = colour k: the dot k+3, k / k, k-3.
void plot_relief_dot(CpuState& c) {
  recomp::function_entry(c, D::plot_relief_dot);
  const u8 k = recomp::dl(c);
  const u8 colours[4] = {static_cast<u8>(k + 3), k, k, static_cast<u8>(k - 3)};
  plot_planar_dot(c, colours);
  recomp::guest_return(c);
}

// AX, BX = position, DL = terrain code: the dot in the terrain's three
// colours, or nothing (no port written, every register kept) where the
// terrain has none.
void plot_terrain_dot(CpuState& c) {
  recomp::function_entry(c, D::plot_terrain_dot);
  const u32 record = terrain_colour_record(c);
  u8 colours[3];
  for (u32 i = 0; i < 3; ++i) colours[i] = recomp::rd8(c, record + i);
  if (colours[0] == no_terrain_dot) return recomp::guest_return(c);
  for (u32 i = 0; i < 3; ++i) recomp::wr8(c, D::dot_colours + i, colours[i]);
  plot_planar_dot(c, {colours[0], colours[1], colours[1], colours[2]});
  recomp::guest_return(c);
}

// The same dot on the banked 640-wide screen, pixel by pixel; EAX, EBX,
// ECX and EDI kept, DL the last colour.
void plot_terrain_dot_banked(CpuState& c) {
  constexpr recomp::Routine self = D::plot_terrain_dot_banked;
  recomp::function_entry(c, self);
  const u32 record = terrain_colour_record(c);
  u8 colours[3];
  for (u32 i = 0; i < 3; ++i) colours[i] = recomp::rd8(c, record + i);
  if (colours[0] == no_terrain_dot) return recomp::guest_return(c);
  for (u32 i = 0; i < 3; ++i) recomp::wr8(c, D::dot_colours + i, colours[i]);
  const u32 x = c.eax, y = c.ebx, ecx = c.ecx, edi = c.edi;
  const struct {
    u32 dx, dy;
    u8 colour;
  } pixels[] = {{0, 0, colours[0]}, {0, 1, colours[1]}, {1, 0, colours[1]}, {1, 1, colours[2]}};
  u32 site = 1;
  for (const auto& p : pixels) {
    c.eax = x + p.dx, c.ebx = y + p.dy;
    recomp::set_dl(c, p.colour);
    GUEST_CALL(c, D::plot_banked_pixel, return_point(self, site++));
  }
  c.eax = x, c.ebx = y, c.ecx = ecx, c.edi = edi;
  recomp::guest_return(c);
}

namespace {

// The clipped horizontal line's pixels from EDI in plane mask `planes`:
// single pixels up to a 4-pixel group, whole groups in one write each, then
// single pixels again.
void draw_planar_run(CpuState& c, u32 planes, u32 count) {
  const u8 colour = recomp::bl(c);
  bool whole = count >= 4 && planes == 1;
  while (count != 0) {
    if (whole) {
      vga::out16(c, vga::sequencer_index, vga::all_planes_mask);
      recomp::wr8(c, c.edi, colour);
      count -= 4;
      if (count == 0) break;
      ++c.edi;
      whole = count >= 4;
      continue;
    }
    vga::out16(c, vga::sequencer_index, vga::map_mask(planes));
    recomp::wr8(c, c.edi, colour);
    --count;
    planes <<= 1;
    if (planes > 8) {
      ++c.edi;
      planes = 1;
      whole = count >= 4;
    }
  }
}

}  // namespace

namespace {

// A column of `count` pixels down from EDI in the plane of x: the plane
// selected for reading and for writing.
void draw_planar_column(CpuState& c, u32 plane, u32 count) {
  vga::out16(c, vga::graphics_index, plane << 8 | 4);
  vga::out16(c, vga::sequencer_index, vga::map_mask(1u << plane));
  recomp::set_al(c, recomp::dl(c));
  for (; count != 0; --count, c.edi += planar_row_bytes) recomp::wr8(c, c.edi, recomp::al(c));
}

// AX, BX = start, CX = length, DL = colour: a horizontal or vertical line
// clipped to the view; every register kept.
template <class L, bool vertical>
void draw_clipped_line_of_view(CpuState& c, recomp::Routine self) {
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  u16 start = vertical ? recomp::bx(c) : recomp::ax(c), length = recomp::cx(c);
  const i16 across = s16(vertical ? recomp::ax(c) : recomp::bx(c));
  const u16 width = get(c, L::view_width), height = get(c, L::view_height);
  if (s16(length) > 0 && across >= 0 && across < s16(vertical ? width : height) &&
      clip_run(c, start, length, vertical ? height : width)) {
    vertical ? recomp::set_bx(c, start) : recomp::set_ax(c, start);
    recomp::set_cx(c, length);
    const u16 x = recomp::ax(c), y = recomp::bx(c);
    if constexpr (L::is_dos) {
      CALL_SLOT(L, c, slot::begin_direct_drawing, return_point(self, 1));
      c.edi = segment_address(get(c, L::draw_page_segment)) + recomp::rd32(c, L::planar_row_offsets + 4u * y) +
              static_cast<u16>(s16(x) >> 2);
      if constexpr (vertical) {
        draw_planar_column(c, x & 3u, length);
      } else {
        recomp::set_bl(c, recomp::dl(c));
        c.edx = (c.edx & 0xFFFF0000u) | vga::sequencer_index;
        draw_planar_run(c, 1u << (x & 3), length);
      }
    } else {
      c.eax = x, c.ebx = y, c.ecx = length;
      push32(c, c.edx), push32(c, c.ecx), push32(c, c.ebx), push32(c, c.eax);
      GUEST_CALL(c, vertical ? L::draw_vertical_run_win : L::draw_horizontal_run_win, return_point(self, 1));
      c.esp += 16;
    }
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void draw_clipped_horizontal_line(CpuState& c) {
  draw_clipped_line_of_view<L, false>(c, L::draw_clipped_horizontal_line);
}

// The line goes down from its start.
template <class L>
void draw_clipped_vertical_line(CpuState& c) {
  draw_clipped_line_of_view<L, true>(c, L::draw_clipped_vertical_line);
}

KOLV_FOR_BOTH_RELEASES(plot_shaded_dot)
KOLV_FOR_BOTH_RELEASES(draw_clipped_horizontal_line)
KOLV_FOR_BOTH_RELEASES(draw_clipped_vertical_line)

}  // namespace kolv
