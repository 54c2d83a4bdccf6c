// The selection marks: corner brackets around the selected object or the
// first members of the selected groups, in the colour of the object's player
// type, and a marker image over the tracked object on the first five
// animation phases. Coordinates are view coordinates (map minus camera).
#include "state_handlers/selection_marks.h"

#include "core_services/object_record.h"
#include "object_actions/group_record.h"
#include "orders/group_details.h"

namespace kolv {
namespace {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;

// Byte offsets of the display driver's slots used here.
constexpr u32 draw_image_slot = 0, horizontal_line_slot = 4 * 16, vertical_line_slot = 4 * 17;
constexpr u16 marker_arm = 5;

// The image drawn over the tracked object.
template <class L>
constexpr u32 tracked_marker_image = L::is_dos ? 717 : 718;

}  // namespace

// ESI and EDI are cleared before the kind test, so a removed object comes back with a zero size
// and with AX and BX as they came in. Otherwise both corners start at the given point, and the
// size is the difference between them after the box call.
template <class L>
void get_selection_box(CpuState& c) {
  constexpr recomp::Routine self = L::get_selection_box;
  recomp::function_entry(c, self);
  c.esi = 0;
  c.edi = 0;
  if (rd8(c, c.ebp + ObjectRecord::kind) == 255) return recomp::guest_return(c);
  c.esi = c.eax;
  c.edi = c.ebx;
  // This pointer is shared state and stays on this table after the return.
  put(c, L::hit_box_table_ptr, L::state_handler_hit_boxes);
  GUEST_CALL(c, L::compute_object_box, return_point(self, 1));
  // Only the low halves are replaced, so callers must take the sizes as 16-bit values, as
  // draw_selection_brackets does.
  recomp::set_si(c, c.esi - c.eax);
  recomp::set_di(c, c.edi - c.ebx);
  recomp::guest_return(c);
}

template <class L>
void draw_selection_brackets(CpuState& c) {
  constexpr recomp::Routine self = L::draw_selection_brackets;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  recomp::set_ax(c, rd16(c, c.ebp + ObjectRecord::x) - 1 - get(c, L::camera_x));
  recomp::set_bx(c, rd16(c, c.ebp + ObjectRecord::y) - 1 - get(c, L::camera_y));
  GUEST_CALL(c, L::get_selection_box, return_point(self, 1));
  const u16 left = static_cast<u16>(c.eax), top = static_cast<u16>(c.ebx);
  const u16 width = static_cast<u16>(c.esi), height = static_cast<u16>(c.edi);
  push32(c, c.eax);
  push32(c, c.ebx);
  // The low two flag bits, 0 to 3, become a byte offset into the table of player routines. The
  // colour is four times that offset plus 24: bits of 2 give offset 8 and colour 56. The offset
  // waits on the guest stack because the strokes overwrite DL before it is needed again.
  c.edx = (rd8(c, c.ebp + ObjectRecord::flags98) & 3u) * 4;
  push32(c, c.edx);
  const u8 colour = static_cast<u8>(c.edx * 4 + 24);
  // The far arms lie beyond these edges: with left 100 and width 10, right is 110, the top right
  // horizontal arm starts at 124 and the vertical one stands at 128.
  const u16 right = static_cast<u16>(left + width), bottom = static_cast<u16>(top + height);
  struct Stroke {
    u32 slot;
    u16 x, y, length;
  };
  // Two arms of five pixels at each corner; the inner arms of the right and
  // bottom corners start four pixels in and are drawn one shorter.
  const Stroke strokes[] = {
      {horizontal_line_slot, left, top, marker_arm},
      {vertical_line_slot, left, top, marker_arm},
      {horizontal_line_slot, static_cast<u16>(right + 14), top, marker_arm - 1},
      {vertical_line_slot, static_cast<u16>(right + 18), top, marker_arm},
      {horizontal_line_slot, left, static_cast<u16>(bottom + 18), marker_arm},
      {vertical_line_slot, left, static_cast<u16>(bottom + 14), marker_arm - 1},
      {vertical_line_slot, static_cast<u16>(right + 18), static_cast<u16>(bottom + 14), marker_arm - 1},
      {horizontal_line_slot, static_cast<u16>(right + 14), static_cast<u16>(bottom + 18), marker_arm},
  };
  // Site 1 is the box call, the eight strokes take 2 to 9 and the player routine gets 10, so
  // adding a stroke shifts the last number.
  u32 site = 2;
  for (const Stroke& s : strokes) {
    recomp::set_ax(c, s.x);
    recomp::set_bx(c, s.y);
    recomp::set_cx(c, s.length);
    recomp::set_dl(c, colour);
    GUEST_CALL_INDIRECT(c, rd32(c, L::render_driver_table + s.slot), return_point(self, site++));
  }
  c.ebx = pop32(c);
  GUEST_CALL_INDIRECT(c, rd32(c, L::player_routine_table + c.ebx), return_point(self, site));
  // These two pops only bring the stack back to the full register save, which then overwrites both
  // values.
  c.ebx = pop32(c);
  c.eax = pop32(c);
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

template <class L>
void draw_selection_marks(CpuState& c) {
  constexpr recomp::Routine self = L::draw_selection_marks;
  recomp::function_entry(c, self);
  const u16 selected = get(c, L::current_object_id);
  if (selected != 0) {
    // Ids count from 1, so id 1 is the record at offset 0. The offset is kept to 16 bits.
    c.ebp = L::object_table + static_cast<u16>((selected - 1u) * OBJECT_RECORD_SIZE);
    if ((rd8(c, c.ebp + ObjectRecord::group_link) & 0x80) == 0) {
      GUEST_CALL(c, L::draw_selection_brackets, return_point(self, 1));
      return recomp::guest_return(c);
    }
    recomp::set_al(c, rd8(c, c.ebp + ObjectRecord::group_index));
    GUEST_CALL(c, L::find_group_detail_record, return_point(self, 2));
    // With no detail record for the group, the selected object alone gets brackets.
    if (c.cf) {
      GUEST_CALL(c, L::draw_selection_brackets, return_point(self, 3));
      return recomp::guest_return(c);
    }
    // The record's first byte is its own group; the groups listed with it
    // follow.
    for (c.ecx = GROUP_DETAIL_MEMBERS; c.ecx != 0; --c.ecx) {
      ++c.esi;
      const u8 group = rd8(c, c.esi);
      // 255 is an empty slot. It is skipped and does not end the loop, so groups listed after a
      // gap are still marked.
      if (group != 255) {
        const u8 first_member = rd8(c, group_record<L>(group) + GroupRecord::first_member);
        c.ebp = object_record<L>(first_member);
        push32(c, c.esi);
        push32(c, c.ecx);
        GUEST_CALL(c, L::draw_selection_brackets, return_point(self, 4));
        c.ecx = pop32(c);
        c.esi = pop32(c);
      }
      recomp::service_check(c);
    }
    return recomp::guest_return(c);
  }
  const u16 tracked = get(c, L::tracked_object_id);
  // The comparison is signed: phases 0 to 4 draw the marker, and so would a counter with bit 7
  // set.
  if (tracked == 0 || static_cast<int8_t>(get(c, L::sprite_phase_counter)) > 4) return recomp::guest_return(c);
  GUEST_CALL(c, L::call_player_type_handler, return_point(self, 5));
  c.ebp = object_record<L>(static_cast<u8>(tracked - 1));
  c.esi = L::map_item_descriptors + 25 * rd8(c, c.ebp + ObjectRecord::kind);
  c.ecx = rd8(c, c.esi + 20) / 2u;
  recomp::set_ax(c, rd16(c, c.ebp + ObjectRecord::x) - get(c, L::camera_x));
  recomp::set_bx(c, rd16(c, c.ebp + ObjectRecord::y) - get(c, L::camera_y));
  if (rd8(c, c.ebp + ObjectRecord::mode) == 1) recomp::set_ax(c, c.eax - 4);
  // The box call replaces AX with the box's left edge, but the marker needs only the box's top, so
  // the object's own x and the half width are saved around it.
  push32(c, c.eax);
  push32(c, c.ecx);
  GUEST_CALL(c, L::get_selection_box, return_point(self, 6));
  recomp::set_bx(c, c.ebx - 5);
  c.ecx = pop32(c);
  c.eax = pop32(c);
  // Centres on the descriptor's width byte: x 100 with a byte of 32 gives 100 + 16 - 15 = 101.
  recomp::set_ax(c, c.eax + c.ecx - 15);
  c.ecx = tracked_marker_image<L>;
  GUEST_CALL_INDIRECT(c, rd32(c, L::render_driver_table + draw_image_slot), return_point(self, 7));
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(get_selection_box)
KOLV_FOR_BOTH_RELEASES(draw_selection_brackets)
KOLV_FOR_BOTH_RELEASES(draw_selection_marks)

}  // namespace kolv
