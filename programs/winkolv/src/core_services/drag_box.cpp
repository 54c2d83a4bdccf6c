// The selection box. Its rectangle is two view corners in any order; the
// search adds the camera (the whole dwords at `camera_x` and `camera_y`),
// orders the corners and takes every group whose leader's point lies inside,
// edges included.
#include "core_services/drag_box.h"

#include <algorithm>
#include <utility>

#include "core_services/object_record.h"
#include "object_actions/group_record.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr32;

constexpr u8 unmarked_kind = 255;
constexpr u8 excluded_kind = 36;
constexpr u8 excluded_flag135 = 0x10;
// The Windows search widens the box by these margins.
constexpr i32 near_margin = 8, far_margin = 16;
// A held pointer must move more than this many pixels to start a box.
constexpr i16 drag_threshold = 16;

i32 s32(u32 v) { return static_cast<i32>(v); }

struct Box {
  u32 x1, y1, x2, y2;
};

// The box on the map with its corners ordered.
template <class L>
Box map_box(CpuState& c) {
  const u32 camera_x = rd32(c, L::camera_x.address), camera_y = rd32(c, L::camera_y.address);
  Box b{rd32(c, L::drag_rect) + camera_x, rd32(c, L::drag_rect + 4) + camera_y, rd32(c, L::drag_rect + 8) + camera_x,
        rd32(c, L::drag_rect + 12) + camera_y};
  if (s32(b.x1) > s32(b.x2)) std::swap(b.x1, b.x2);
  if (s32(b.y1) > s32(b.y2)) std::swap(b.y1, b.y2);
  return b;
}

// The point of a group's leader that the box must hold: 8 pixels in, 4 more
// for a kind other than 255 and 4 more again in mode 1.
u32 leader_point(CpuState& c, u32 leader, u32 field) {
  u32 v = rd16(c, leader + field) + 8u;
  const bool marked = rd8(c, leader + ObjectRecord::kind) != unmarked_kind;
  if (marked) v += 4;
  if (marked && rd8(c, leader + ObjectRecord::mode) == 1) v += 4;
  return v;
}

// Whether the group at `group` is one of the player's (or any side's, with
// `select_any_side`) that a box may take.
template <class L>
bool takes_group(CpuState& c, u32 group, u32& leader) {
  const u8 first = rd8(c, group + GroupRecord::first_member);
  if (first == empty_member || rd8(c, group + GroupRecord::member_count) == 0) return false;
  leader = L::object_table + first * OBJECT_RECORD_SIZE;
  if (rd8(c, leader + ObjectRecord::mode) == 2) return false;
  if (rd8(c, leader + ObjectRecord::kind) == excluded_kind) return false;
  if (rd8(c, leader + ObjectRecord::flags135) & excluded_flag135) return false;
  return get(c, L::select_any_side) != 0 ||
         (rd8(c, leader + ObjectRecord::side_flags) & side_mask) == get(c, L::local_player_side);
}

}  // namespace

template <class L>
void set_drag_rect(CpuState& c, u32 x, u32 y) {
  wr32(c, L::drag_rect, x);
  wr32(c, L::drag_rect + 4, y);
  wr32(c, L::drag_rect + 8, x);
  wr32(c, L::drag_rect + 12, y);
}

template <class L>
u32 drag_group_entries(CpuState& c) {
  return std::min<u32>(get(c, L::drag_group_count), GROUP_COUNT);
}

template <class L>
void update_drag_box_end(CpuState& c) {
  recomp::function_entry(c, L::update_drag_box_end);
  put(c, L::drag_clear_flag, 0);
  GUEST_CALL(c, L::pointer_view_position, return_point(L::update_drag_box_end, 1));
  wr32(c, L::drag_rect + 8, c.eax);
  wr32(c, L::drag_rect + 12, c.ebx);
  recomp::guest_return(c);
}

// Ends the box when the left button is up; while it is held, keeps the end
// corner at the view's right and bottom edges when the pointer is past them.
template <class L>
void track_drag_box(CpuState& c) {
  recomp::function_entry(c, L::track_drag_box);
  if (get(c, L::drag_active) == 0) return recomp::guest_return(c);
  if (!(get(c, L::mouse_buttons) & 1)) {
    put(c, L::drag_active, 0);
    if constexpr (!L::is_dos) {
      put(c, L::drag_press_pending, 0);
      put(c, L::view_drag_aux_flag, 0);
      put(c, L::view_drag_flag, 0);
    }
    GUEST_CALL(c, L::finish_drag_box_selection, return_point(L::track_drag_box, 1));
    if constexpr (!L::is_dos) put(c, L::box_release_block, 1);
    return recomp::guest_return(c);
  }
  recomp::set_cl(c, 0);
  GUEST_CALL(c, L::pointer_view_position, return_point(L::track_drag_box, 2));
  const u32 width = rd32(c, L::view_width.address), height = rd32(c, L::view_height.address);
  if (s32(c.eax) >= s32(width)) {
    c.eax = width;
    recomp::set_cl(c, 1);
  }
  if (s32(c.ebx) >= s32(height)) {
    c.ebx = height;
    recomp::set_cl(c, 1);
  }
  if (recomp::cl(c) == 1) {
    wr32(c, L::drag_rect + 8, c.eax);
    wr32(c, L::drag_rect + 12, c.ebx);
  }
  recomp::guest_return(c);
}

// Fills `drag_group_list` with the groups in the box and keeps the box as
// searched in `check_rectangle`. All general registers are kept.
template <class L>
void collect_groups_in_drag_box(CpuState& c) {
  recomp::function_entry(c, L::collect_groups_in_drag_box);
  Box b = map_box<L>(c);
  if constexpr (!L::is_dos) {
    b.x2 += far_margin;
    b.y2 += far_margin;
    b.x1 = s32(b.x1 - near_margin) < 0 ? 0 : b.x1 - near_margin;
    b.y1 = s32(b.y1 - near_margin) < 0 ? 0 : b.y1 - near_margin;
    const u16 width = get(c, L::map_pixel_width), height = get(c, L::map_pixel_height);
    if (static_cast<i16>(b.x2) >= static_cast<i16>(width)) b.x2 = width;
    if (static_cast<i16>(b.y2) >= static_cast<i16>(height)) b.y2 = height;
  }
  const u32 rectangle = L::check_rectangle;
  wr32(c, rectangle, b.x1);
  wr32(c, rectangle + 4, b.y1);
  wr32(c, rectangle + 8, b.x2);
  wr32(c, rectangle + 12, b.y2);
  u8 count = 0;
  for (u32 index = 0; index < GROUP_COUNT; ++index) {
    const u32 group = L::group_table + index * GROUP_RECORD_SIZE;
    u32 leader = 0;
    if (takes_group<L>(c, group, leader)) {
      const i32 x = s32(leader_point(c, leader, ObjectRecord::x));
      const i32 y = s32(leader_point(c, leader, ObjectRecord::y));
      if (s32(b.x1) <= x && x <= s32(b.x2) && s32(b.y1) <= y && y <= s32(b.y2))
        wr32(c, L::drag_group_list + 4 * count++, group);
    }
    recomp::service_check(c);
  }
  put(c, L::drag_group_count, count);
  recomp::guest_return(c);
}

// Draws the box's outline in the side's colour and marks the groups it would
// take.
template <class L>
void draw_drag_box(CpuState& c) {
  recomp::function_entry(c, L::draw_drag_box);
  if (get(c, L::drag_active) == 0) return recomp::guest_return(c);
  const Box b = map_box<L>(c);
  const u32 outline[] = {b.x1, b.y1, b.x2, b.y1, b.x2, b.y2, b.x1, b.y2, b.x1, b.y1, 0xFFFFFFFFu, 0xFFFFFFFFu};
  for (u32 k = 0; k < std::size(outline); ++k) wr32(c, L::line_scratch + 4 * k, outline[k]);
  recomp::set_al(c, 16u * get(c, L::local_player_side) + 21);
  c.esi = L::line_scratch;
  GUEST_CALL(c, L::draw_polyline, return_point(L::draw_drag_box, 1));
  GUEST_CALL(c, L::mark_groups_in_drag_box, return_point(L::draw_drag_box, 2));
  recomp::guest_return(c);
}

template <class L>
void mark_groups_in_drag_box(CpuState& c) {
  recomp::function_entry(c, L::mark_groups_in_drag_box);
  GUEST_CALL(c, L::collect_groups_in_drag_box, return_point(L::mark_groups_in_drag_box, 1));
  const u32 entries = drag_group_entries<L>(c);
  for (u32 k = 0; k < entries; ++k) {
    const u32 group = rd32(c, L::drag_group_list + 4 * k);
    c.ebp = L::object_table + rd8(c, group + GroupRecord::first_member) * OBJECT_RECORD_SIZE;
    const u32 esi = c.esi, ecx = c.ecx;
    GUEST_CALL(c, L::draw_selection_marker, return_point(L::mark_groups_in_drag_box, 2));
    c.esi = esi;
    c.ecx = ecx;
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

// A box over the whole view, ended at once; in linked play an order that was
// held back is tried again next frame.
template <class L>
void select_all_groups_in_view(CpuState& c) {
  recomp::function_entry(c, L::select_all_groups_in_view);
  if (get(c, L::select_all_request) == 0) return recomp::guest_return(c);
  const bool high = get(c, L::high_resolution_flag) != 0;
  const u32 right = high ? 540 : 270;
  const u32 bottom = !high ? 182 : get(c, L::screen_height) == 480 ? 444 : 364;
  wr32(c, L::drag_rect, 2);
  wr32(c, L::drag_rect + 4, 2);
  wr32(c, L::drag_rect + 8, right);
  wr32(c, L::drag_rect + 12, bottom);
  GUEST_CALL(c, L::finish_drag_box_selection, return_point(L::select_all_groups_in_view, 1));
  if (get(c, L::link_play_active) && get(c, L::order_deferred_flag)) return recomp::guest_return(c);
  put(c, L::select_all_request, 0);
  recomp::guest_return(c);
}

namespace {

using W = Win;

// The rest of start_drag_box_after_move from the test of the x distance in
// AX: a move of more than 16 pixels in x or y starts the box. The registers
// saved at the routine's start lie on the guest stack.
void finish_drag_start(CpuState& c) {
  if (static_cast<i16>(recomp::ax(c)) <= drag_threshold) {
    recomp::set_ax(c, recomp::rd16(c, W::drag_rect + 4) - get(c, W::mouse_y));
    if (static_cast<i16>(recomp::ax(c)) < 0) recomp::set_ax(c, 0u - recomp::ax(c));
    if (static_cast<i16>(recomp::ax(c)) <= drag_threshold) {
      recomp::pop_all_registers(c);
      return recomp::guest_return(c);
    }
  }
  put(c, W::press_event_bits, get(c, W::press_event_bits) & ~1u);
  put(c, W::drag_active, 1);
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

void negate_and_finish_drag_start(CpuState& c) {
  recomp::set_ax(c, 0u - recomp::ax(c));
  finish_drag_start(c);
}

}  // namespace

// A hot-spot handler of the Windows game screen: while the map buttons hold
// bit 2, a press keeps the pointer as both corners, and a box starts once
// the held pointer has moved more than 16 pixels from there.
void start_drag_box_after_move(CpuState& c) {
  recomp::function_entry(c, W::start_drag_box_after_move);
  if (!(get(c, W::map_buttons) & 4)) return recomp::guest_return(c);
  recomp::push_all_registers(c);
  const auto done = [&] {
    recomp::pop_all_registers(c);
    recomp::guest_return(c);
  };
  if (get(c, W::map_input_lock) || get(c, W::drag_active)) return done();
  if (get(c, W::panel_pointer_mode)) {
    GUEST_CALL(c, W::handle_panel_pointer_mode, return_point(W::start_drag_box_after_move, 1));
    return done();
  }
  if (get(c, W::drag_block_flag)) {
    put(c, W::drag_clear_flag, 0);
    return done();
  }
  if (get(c, W::followed_structure)) return done();
  if (get(c, W::drag_press_pending) == 0) {
    put(c, W::drag_press_pending, 1);
    put(c, W::drag_clear_flag, 0);
    const bool in_view = get(c, W::pointer_in_view) != 0;
    set_drag_rect<W>(c, in_view ? get(c, W::view_pointer_x) : get(c, W::mouse_x),
                     in_view ? get(c, W::view_pointer_y) : get(c, W::mouse_y));
    return done();
  }
  put(c, W::drag_clear_flag, 0);
  // The distances are taken from the mouse even when the press came from the
  // view pointer.
  recomp::set_ax(c, recomp::rd16(c, W::drag_rect) - get(c, W::mouse_x));
  if (static_cast<i16>(recomp::ax(c)) < 0) return negate_and_finish_drag_start(c);
  finish_drag_start(c);
}

// Entered with AX = a negative x distance and the routine's saved registers
// on the guest stack.
void start_drag_box_after_move_negated(CpuState& c) {
  recomp::function_entry(c, W::start_drag_box_after_move_negated);
  negate_and_finish_drag_start(c);
}

KOLV_FOR_BOTH_RELEASES(update_drag_box_end)
KOLV_FOR_BOTH_RELEASES(track_drag_box)
KOLV_FOR_BOTH_RELEASES(collect_groups_in_drag_box)
KOLV_FOR_BOTH_RELEASES(draw_drag_box)
KOLV_FOR_BOTH_RELEASES(mark_groups_in_drag_box)
KOLV_FOR_BOTH_RELEASES(select_all_groups_in_view)
template void set_drag_rect<Dos>(CpuState&, u32, u32);
template void set_drag_rect<Win>(CpuState&, u32, u32);
template u32 drag_group_entries<Dos>(CpuState&);
template u32 drag_group_entries<Win>(CpuState&);

}  // namespace kolv
