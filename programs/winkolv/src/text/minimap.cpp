// The minimap: one pixel for every 2 x 2 tiles of the map, its frame at
// screen (16, 16) and its image from (17, 17).
#include "text/minimap.h"

#include "core_services/object_record.h"

namespace kolv {
namespace {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;

constexpr u32 planar_page_row_bytes = 82;

// The terrain code of a 2 x 2 block from its four tiles: the special codes
// 24 and 25 first, then 11 (the bottom-right tile isn't tested for it),
// then a code that two tiles share, else the top-left tile's.
u8 minimap_code(u8 tl, u8 tr, u8 bl, u8 br) {
  for (const u8 code : {tr, tl, bl, br})
    if (code == 24 || code == 25) return code;
  for (const u8 code : {tr, tl, bl})
    if (code == 11) return code;
  if (tr == tl || tr == bl || tr == br) return tr;
  if (tl == bl || tl == br) return tl;
  if (bl == br) return bl;
  return tl;
}

}  // namespace

// The image in planar order: the pixels with x mod 4 = 0 first, then 1, 2
// and 3, each plane H / 2 rows of W / 8 bytes (W cut to a multiple of 16).
template <class L>
void build_minimap_image(CpuState& c) {
  recomp::function_entry(c, L::build_minimap_image);
  const u16 width = get(c, L::map_width_tiles);
  const u16 height = get(c, L::map_height_tiles);
  const u32 terrain = L::tile_map + 0x4000;
  c.ebx = L::minimap_colour_table;
  c.edi = get(c, L::minimap_image_pointer);
  for (c.ebp = 0; c.ebp < 4; ++c.ebp) {
    c.esi = terrain + 2 * c.ebp;
    recomp::set_cx(c, static_cast<u16>((width & 0xFFF0) * height) >> 4);
    const u8 row_bytes = static_cast<u8>((width & 0xF0) >> 3);
    recomp::set_dl(c, row_bytes);
    recomp::set_dh(c, row_bytes);
    for (; recomp::cx(c) != 0; recomp::set_cx(c, recomp::cx(c) - 1u)) {
      const u8 tl = rd8(c, c.esi) & 0x7F, tr = rd8(c, c.esi + 1) & 0x7F;
      c.esi += 2;
      const u8 bl = rd8(c, c.esi + 126) & 0x7F, br = rd8(c, c.esi + 127) & 0x7F;
      recomp::set_al(c, rd8(c, c.ebx + minimap_code(tl, tr, bl, br)));
      recomp::store_string(c, 1, 0);
      recomp::set_dh(c, recomp::dh(c) - 1u);
      if (recomp::dh(c) == 0) {
        c.esi = c.esi - 8u * recomp::dl(c) + 256;
        recomp::set_dh(c, recomp::dl(c));
      }
      c.esi += 6;
      recomp::service_check(c);
    }
  }
  recomp::guest_return(c);
}

// Copies the image plane by plane into the current planar page, one pixel
// right of and below the frame corner AX, BX.
void draw_minimap_image(CpuState& c) {
  using L = Dos;
  const recomp::Routine self = L::draw_minimap_image;
  recomp::function_entry(c, self);
  recomp::set_ax(c, recomp::ax(c) + 1u);
  recomp::set_bx(c, recomp::bx(c) + 1u);
  recomp::set_ax(c, recomp::ax(c) + get(c, L::planar_x_offset));
  constexpr u32 begin_direct_drawing_slot = 32;
  GUEST_CALL_INDIRECT(c, rd32(c, L::render_driver_table + 4 * begin_direct_drawing_slot), return_point(self, 1));
  const i32 column = static_cast<i16>(recomp::ax(c)) >> 2;
  c.edi = u32{get(c, L::planar_page_segment)} * 16 + static_cast<u32>(column) +
          rd32(c, L::planar_row_offsets + 4 * recomp::bx(c));
  recomp::set_cl(c, recomp::ax(c) & 3);
  c.esi = get(c, L::minimap_image_pointer);
  c.ebp = (get(c, L::map_width_tiles) >> 3) & ~1u;
  const u8 rows = static_cast<u8>(get(c, L::map_height_tiles) >> 1);
  recomp::set_bh(c, rows);
  recomp::set_bl(c, rows);
  recomp::set_ah(c, 1u << recomp::cl(c));
  recomp::set_al(c, 4);
  recomp::set_dx(c, 0x3C4);
  do {
    recomp::write_io_port(c, 0x3C4, 2, (u32{recomp::ah(c)} << 8) | 2);
    const u32 plane_start = c.edi;
    recomp::set_bl(c, recomp::bh(c));
    do {
      c.ecx = c.ebp >> 1;
      recomp::move_string(c, 2, 1);
      c.edi += planar_page_row_bytes - c.ebp;
      recomp::set_bl(c, recomp::bl(c) - 1u);
    } while (recomp::bl(c) != 0);
    c.edi = plane_start;
    recomp::set_ah(c, recomp::ah(c) << 1);
    if (recomp::ah(c) > 8) {
      recomp::set_ah(c, 1);
      c.edi += 1;
    }
    recomp::set_al(c, recomp::al(c) - 1u);
  } while (recomp::al(c) != 0);
  recomp::guest_return(c);
}

namespace {

using L = Dos;

// Slots of the render driver table that the overlay calls.
constexpr u32 minimap_area_slot = 9;
constexpr u32 minimap_mark_slot = 11;
constexpr u32 minimap_line_slot = 13;
constexpr u32 horizontal_line_slot = 16;
constexpr u32 vertical_line_slot = 17;
constexpr u32 line_segment_slot = 26;

u32 slot(CpuState& c, u32 number) { return rd32(c, L::render_driver_table + 4 * number); }

constexpr u8 frame_colour = 248;
constexpr u8 view_colour = 240;

// A map coordinate's minimap pixel, to the nearest pixel: (v + 16) / 32 +
// 17, with a logical or an arithmetic 16-bit shift.
u16 nearest_pixel(u16 v) { return static_cast<u16>(((v + 16) & 0xFFFF) >> 5) + 17; }
u16 nearest_pixel_signed(u16 v) { return static_cast<u16>((static_cast<i16>(v + 16) >> 5) + 17); }

// The words of the view's bounds, narrowed to the minimap while a cross or
// a circle is drawn.
struct ViewWords {
  u16 width, height, left, top;
};
ViewWords view_words(CpuState& c) {
  return {get(c, L::view_width), get(c, L::view_height), get(c, L::view_origin_x), get(c, L::view_origin_y)};
}
void narrow_view_to_minimap(CpuState& c) {
  put(c, L::view_width, (get(c, L::map_width_tiles) >> 1) + 18u);
  put(c, L::view_height, (get(c, L::map_height_tiles) >> 1) + 18u);
  put(c, L::view_origin_x, 16);
  put(c, L::view_origin_y, 16);
}
void push_word(CpuState& c, u16 v) {
  c.esp -= 2;
  wr16(c, c.esp, v);
}
u16 pop_word(CpuState& c) {
  const u16 v = rd16(c, c.esp);
  c.esp += 2;
  return v;
}

// The colour shift of the blinking marks: 4 on odd ticks, with the high
// byte of the counter.
u16 blink_shift(CpuState& c) {
  const u16 blink = get(c, L::blink_counter);
  return static_cast<u16>((blink & 0xFF00) + (blink & 1) * 4);
}

// The most links a path walk follows: the path node table's 4800 nodes and
// the 80 scratch nodes. A longer chain can only be a loop.
constexpr u32 most_path_nodes = 4800 + 80;

}  // namespace

void draw_minimap_overlay(CpuState& c) {
  const recomp::Routine self = L::draw_minimap_overlay;
  recomp::function_entry(c, self);
  c.eax = 16;
  c.ebx = 16;
  c.ecx = 18;
  c.edx = 18;
  recomp::set_cx(c, recomp::cx(c) + static_cast<u16>(static_cast<i16>(get(c, L::map_width_tiles)) >> 1));
  recomp::set_dx(c, recomp::dx(c) + static_cast<u16>(static_cast<i16>(get(c, L::map_height_tiles)) >> 1));
  c.ebp = 86;
  for (const u32 r : {c.eax, c.ebx, c.ecx, c.edx}) push32(c, r);
  if (get(c, L::view_moved_flag) != 0) {
    c.eax &= 0xFFFC;
    c.ebx &= 0xFFFF;
    GUEST_CALL_INDIRECT(c, slot(c, minimap_area_slot), return_point(self, 1));
  }
  GUEST_CALL(c, L::draw_side_marks, return_point(self, 2));
  put(c, L::view_moved_flag, 0);
  c.edx = pop32(c);
  c.ecx = pop32(c);
  c.ebx = pop32(c);
  c.eax = pop32(c);
  recomp::set_bp(c, frame_colour);
  recomp::set_cx(c, recomp::cx(c) - 1u);
  recomp::set_dx(c, recomp::dx(c) - 1u);
  GUEST_CALL(c, L::draw_rectangle_outline, return_point(self, 3));

  // The view rectangle: its corner, its width from the view's width and its
  // height from the view's height.
  recomp::set_ax(c, nearest_pixel(get(c, L::camera_x)));
  recomp::set_bx(c, nearest_pixel(get(c, L::camera_y)));
  push32(c, c.eax);
  push32(c, c.ebx);
  recomp::set_di(c, static_cast<u16>(static_cast<i16>(320 - get(c, L::view_width)) >> 5));
  recomp::set_dl(c, view_colour);
  recomp::set_cx(c, 9u - recomp::di(c));
  GUEST_CALL_INDIRECT(c, slot(c, horizontal_line_slot), return_point(self, 4));
  recomp::set_ax(c, get(c, L::view_height) - 184u);
  recomp::set_bl(c, 40);
  recomp::divide_u8(c, 40);
  put(c, L::working_point_x, recomp::al(c));
  const auto extra_height = [&c] { return get(c, L::working_point_x); };
  c.ebx = pop32(c);
  c.eax = pop32(c);
  recomp::set_bx(c, recomp::bx(c) + 5u + extra_height());
  push32(c, c.eax);
  push32(c, c.ebx);
  recomp::set_cx(c, 9u - recomp::di(c));
  recomp::set_dl(c, view_colour);
  GUEST_CALL_INDIRECT(c, slot(c, horizontal_line_slot), return_point(self, 5));
  c.ebx = pop32(c);
  c.eax = pop32(c);
  recomp::set_bx(c, recomp::bx(c) - 5u - extra_height());
  recomp::set_cx(c, 5u + extra_height());
  recomp::set_dl(c, view_colour);
  GUEST_CALL_INDIRECT(c, slot(c, vertical_line_slot), return_point(self, 6));
  recomp::set_ax(c, recomp::ax(c) - recomp::di(c) + 9u);
  recomp::set_cx(c, 5u + extra_height());
  recomp::set_dl(c, view_colour);
  GUEST_CALL_INDIRECT(c, slot(c, vertical_line_slot), return_point(self, 7));
  recomp::guest_return(c);
}

void draw_side_marks(CpuState& c) {
  const recomp::Routine self = L::draw_side_marks;
  recomp::function_entry(c, self);
  recomp::set_al(c, get(c, L::other_player_type));
  recomp::set_ah(c, get(c, L::local_player_type));
  if (get(c, L::local_player_side) != 0) {
    const u8 al = recomp::al(c);
    recomp::set_al(c, recomp::ah(c));
    recomp::set_ah(c, al);
  }
  recomp::set_bp(c, rd16(c, L::side_zone_points));
  recomp::set_bx(c, rd16(c, L::side_zone_points + 2));
  push32(c, c.eax);
  GUEST_CALL(c, L::draw_minimap_side_mark, return_point(self, 1));
  c.eax = pop32(c);
  recomp::set_al(c, recomp::ah(c));
  recomp::set_bp(c, rd16(c, L::side_zone_points + 4));
  recomp::set_bx(c, rd16(c, L::side_zone_points + 6));
  GUEST_CALL(c, L::draw_minimap_side_mark, return_point(self, 2));
  recomp::guest_return(c);
}

// An 8 x 8 square at the map point BP, BX in the colour of code AL: through
// the mark slot after the view moved, else as an outline.
void draw_minimap_side_mark(CpuState& c) {
  const recomp::Routine self = L::draw_minimap_side_mark;
  recomp::function_entry(c, self);
  const u16 x = static_cast<u16>(recomp::bp(c) >> 5);
  const u16 y = static_cast<u16>(recomp::bx(c) >> 5);
  recomp::set_bp(c, (recomp::al(c) & 15u) * 16 + 19);
  recomp::set_ax(c, x + 17u);
  recomp::set_cx(c, x + 24u);
  recomp::set_bx(c, y + 16u);
  recomp::set_dx(c, y + 23u);
  if (get(c, L::view_moved_flag) != 0) {
    GUEST_CALL_INDIRECT(c, slot(c, minimap_mark_slot), return_point(self, 1));
  } else {
    GUEST_CALL(c, L::draw_rectangle_outline, return_point(self, 2));
  }
  recomp::guest_return(c);
}

// The current object's target (action sequence 5 or -5), or else its path
// with a cross at its end, and the circle around its queued point.
void draw_object_orders_on_minimap(CpuState& c) {
  const recomp::Routine self = L::draw_object_orders_on_minimap;
  recomp::function_entry(c, self);
  if (get(c, L::current_object_id) == 0) return recomp::guest_return(c);
  GUEST_CALL(c, L::current_object_record, return_point(self, 1));
  if ((rd8(c, c.ebp + ObjectRecord::side_flags) & present_on_map) == 0) return recomp::guest_return(c);
  const i8 sequence = static_cast<i8>(rd8(c, c.ebp + ObjectRecord::action_sequence));
  if (sequence == 5 || sequence == -5) {
    GUEST_CALL(c, L::mark_object_target_on_minimap, return_point(self, 2));
    return recomp::guest_return(c);
  }
  recomp::set_di(c, recomp::cx(c));
  c.esi = rd32(c, c.ebp + ObjectRecord::own_path);
  if (c.esi != 0 && c.esi != 0xFFFFFFFF) {
    recomp::set_ax(c, nearest_pixel_signed(rd16(c, c.ebp + ObjectRecord::x)));
    recomp::set_bx(c, nearest_pixel_signed(rd16(c, c.ebp + ObjectRecord::y)));
    bool ended = false;
    for (u32 links = 0; links < most_path_nodes; ++links) {
      recomp::set_cx(c, nearest_pixel_signed(rd16(c, c.esi)));
      recomp::set_dx(c, nearest_pixel_signed(rd16(c, c.esi + 2)));
      recomp::set_bp(c, recomp::di(c));
      for (const u32 r : {c.edi, c.esi, c.ecx, c.edx}) push32(c, r);
      GUEST_CALL_INDIRECT(c, slot(c, line_segment_slot), return_point(self, 3));
      c.ebx = pop32(c);
      c.eax = pop32(c);
      c.esi = pop32(c);
      c.edi = pop32(c);
      c.esi = rd32(c, c.esi + 4);
      if (c.esi == 0xFFFFFFFF) break;
      if (c.esi == 0) {
        ended = true;
        break;
      }
      recomp::service_check(c);
    }
    if (ended) {
      recomp::set_bp(c, recomp::di(c));
      GUEST_CALL(c, L::draw_minimap_cross, return_point(self, 4));
    }
  }
  GUEST_CALL(c, L::draw_queued_point_circle, return_point(self, 5));
  recomp::guest_return(c);
}

void mark_object_target_on_minimap(CpuState& c) {
  const recomp::Routine self = L::mark_object_target_on_minimap;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::is_enemy_target, return_point(self, 1));
  if (c.cf) return recomp::guest_return(c);
  recomp::set_ax(c, nearest_pixel(rd16(c, c.esi + ObjectRecord::x)));
  recomp::set_bx(c, nearest_pixel(rd16(c, c.esi + ObjectRecord::y)));
  recomp::set_bp(c, recomp::cx(c));
  GUEST_CALL(c, L::draw_minimap_cross, return_point(self, 2));
  recomp::guest_return(c);
}

// A blinking circle around the current object's queued point. The radius
// handed on is the low word of the queued record's address shifted right by
// 5, as the game's code has it.
void draw_queued_point_circle(CpuState& c) {
  const recomp::Routine self = L::draw_queued_point_circle;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::get_current_queued_point, return_point(self, 1));
  if (c.cf) return recomp::guest_return(c);
  recomp::set_bp(c, recomp::bp(c) >> 5);
  recomp::set_ax(c, nearest_pixel(recomp::ax(c)));
  recomp::set_bx(c, nearest_pixel(recomp::bx(c)));
  const ViewWords saved = view_words(c);
  for (const u16 w : {saved.width, saved.height, saved.left, saved.top}) push_word(c, w);
  narrow_view_to_minimap(c);
  recomp::set_ax(c, recomp::ax(c) + get(c, L::camera_x));
  recomp::set_bx(c, recomp::bx(c) + get(c, L::camera_y));
  GUEST_CALL(c, L::draw_circle, return_point(self, 2));
  put(c, L::view_origin_y, pop_word(c));
  put(c, L::view_origin_x, pop_word(c));
  put(c, L::view_height, pop_word(c));
  put(c, L::view_width, pop_word(c));
  recomp::guest_return(c);
}

// CF clear with AX, BX = the map point of the current object's queued
// record (EBP) and CL = its blinking colour, when the object is in mode 1 or
// 2 with bit 4 of its side flags; CF set otherwise.
void get_current_queued_point(CpuState& c) {
  const recomp::Routine self = L::get_current_queued_point;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::current_object_record, return_point(self, 1));
  const u8 mode = rd8(c, c.ebp + ObjectRecord::mode);
  if ((mode != 2 && mode != 1) || (rd8(c, c.ebp + ObjectRecord::side_flags) & 0x10) == 0) {
    c.cf = 1;
    return recomp::guest_return(c);
  }
  c.ebp = rd32(c, c.ebp + ObjectRecord::queued_record);
  recomp::set_ax(c, rd16(c, c.ebp + 14));
  recomp::set_bx(c, rd16(c, c.ebp + 16));
  recomp::set_dx(c, blink_shift(c));
  recomp::set_cl(c, recomp::cl(c) + recomp::dl(c));
  c.cf = 0;
  recomp::guest_return(c);
}

// A cross of two diagonal lines 5 pixels long around the minimap point AX,
// BX in colour BP, blinking, drawn inside the minimap's bounds.
void draw_minimap_cross(CpuState& c) {
  const recomp::Routine self = L::draw_minimap_cross;
  recomp::function_entry(c, self);
  const ViewWords saved = view_words(c);
  for (const u16 w : {saved.left, saved.top, saved.width, saved.height}) push_word(c, w);
  narrow_view_to_minimap(c);
  recomp::set_bp(c, recomp::bp(c) + blink_shift(c));
  recomp::set_dx(c, recomp::bx(c));
  recomp::set_cx(c, recomp::ax(c) + 2u);
  recomp::set_ax(c, recomp::ax(c) - 2u);
  for (const u32 r : {c.eax, c.ebx, c.ecx, c.edx, c.ebp}) push32(c, r);
  recomp::set_bx(c, recomp::bx(c) - 2u);
  recomp::set_dx(c, recomp::dx(c) + 2u);
  GUEST_CALL_INDIRECT(c, slot(c, minimap_line_slot), return_point(self, 1));
  c.ebp = pop32(c);
  c.edx = pop32(c);
  c.ecx = pop32(c);
  c.ebx = pop32(c);
  c.eax = pop32(c);
  recomp::set_bx(c, recomp::bx(c) + 2u);
  recomp::set_dx(c, recomp::dx(c) - 2u);
  GUEST_CALL_INDIRECT(c, slot(c, minimap_line_slot), return_point(self, 2));
  put(c, L::view_height, pop_word(c));
  put(c, L::view_width, pop_word(c));
  put(c, L::view_origin_y, pop_word(c));
  put(c, L::view_origin_x, pop_word(c));
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(build_minimap_image)

}  // namespace kolv
