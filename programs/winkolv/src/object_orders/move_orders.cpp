// The move orders: to the pointer's point, snapped onto a region marker, a
// map item of descriptor 31 or a structure's anchor; and to a point the
// pointer handler chose.
#include "core_services/object_record.h"
#include "object_orders/pointer_orders.h"

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;

namespace {

enum Site : u32 {
  pointer_point = 1,
  region_marker,
  map_item,
  structure,
  tile,
  probe,
  image,
  submit,
  marker,
  announcement,
  finish,
};

constexpr u8 order_code_move = 1;
constexpr u8 marker_style_move = 3;
constexpr u16 move_image = 2747;
constexpr u16 snapped_move_image = 2755;
constexpr u16 point_move_image = 2763;
constexpr u8 mode_without_snaps = 1;
constexpr u32 map_item_descriptor_size = 25;
constexpr u16 snapping_descriptor = 31;
constexpr u16 item_point_offset = 8;
constexpr u8 kind_with_structure_link = 36;
// Selects which byte of the linked structure drop_structure_link changes, so it must still match
// the link when that runs.
constexpr u8 link_on_upper_byte = 0x40;  // flags135: the link's bit lies in its byte 15, else byte 6
constexpr u8 linked_bit = 4;

// BP = the current object's offset in the object table, by the game's
// 16-bit multiply through CX into DX:AX.
template <class L>
void current_object_offset(CpuState& c) {
  recomp::set_cx(c, OBJECT_RECORD_SIZE);
  // Object ids count from 1: id 1 gives offset 0 and id 3 gives two record sizes. BP keeps just
  // the low 16 bits, and AX, CX and DX are overwritten on the way.
  const u32 product = static_cast<u16>(get(c, L::current_object_id) - 1) * u32{OBJECT_RECORD_SIZE};
  recomp::set_ax(c, product);
  recomp::set_dx(c, product >> 16);
  recomp::set_bp(c, product);
}

// A kind-36 object gives up its structure link with a move order.
template <class L>
void drop_structure_link(CpuState& c) {
  const u32 link = rd32(c, c.ebp + ObjectRecord::structure_ptr);
  if (rd8(c, c.ebp + ObjectRecord::kind) != kind_with_structure_link || link == no_structure_link) return;
  // The structure's bit is cleared while the link is still known, and the link is dropped
  // afterwards. Clearing 4 turns a byte of 0x07 into 0x03 and leaves its other bits alone.
  const u32 at = link + ((rd8(c, c.ebp + ObjectRecord::flags135) & link_on_upper_byte) != 0 ? 15 : 6);
  wr8(c, at, rd8(c, at) & ~linked_bit);
  recomp::wr32(c, c.ebp + ObjectRecord::structure_ptr, no_structure_link);
}

}  // namespace

template <class L>
void give_move_order(CpuState& c) {
  constexpr recomp::Routine self = L::give_move_order;
  recomp::function_entry(c, self);
  // Puts the caller's record aside, since the offset calculation below overwrites BP.
  put(c, L::last_found_structure, c.ebp);
  current_object_offset<L>(c);
  constexpr recomp::Routine point_routine = L::is_dos ? L::pointer_world_position : L::load_pointer_pick_point;
  // Called after the offset calculation, which would otherwise destroy the point this leaves in AX
  // and BX.
  GUEST_CALL(c, point_routine, return_point(self, pointer_point));
  const u32 caller_record = get(c, L::last_found_structure);

  bool placed = false;  // the snaps chose the point
  // Mode 1 skips the marker and the map item and goes straight to the structure and tile checks.
  if (rd8(c, caller_record + ObjectRecord::mode) != mode_without_snaps) {
    // ECX is used for the descriptor number below. There must be no return before the matching
    // pop.
    push32(c, c.ecx);
    if (get(c, L::marker_snap_flag) != 0) {
      recomp::push_all_registers(c);
      GUEST_CALL(c, L::find_region_marker_near_point, return_point(self, region_marker));
      const bool near_marker = c.cf;
      // Restores the pointer's point in AX and BX. The marker itself is passed through
      // found_region_marker, so it survives the pop.
      recomp::pop_all_registers(c);
      if (near_marker) {
        const u32 marker_record = get(c, L::found_region_marker);
        recomp::set_ax(c, rd16(c, marker_record));
        recomp::set_bx(c, rd16(c, marker_record + 2));
        placed = true;
      }
    }
    if (!placed) {
      recomp::push_all_registers(c);
      put(c, L::map_item_width_box, 1);
      GUEST_CALL(c, L::find_map_item_at_point_filtered, return_point(self, map_item));
      // EDI and ESI hold the search result and must be stored before the registers are popped, as
      // must carry.
      put(c, L::found_item_descriptor, c.edi);
      put(c, L::found_item_record, c.esi);
      const bool item = c.cf;
      recomp::pop_all_registers(c);
      if (item) {
        push32(c, c.eax);
        push32(c, c.ebx);
        // The descriptor's number is its distance from the table divided by 25: a distance of 775
        // gives 31. EAX and EBX hold the point, so they are saved around the division.
        c.eax = get(c, L::found_item_descriptor) - L::map_item_descriptors;
        recomp::divide_u8(c, map_item_descriptor_size);
        c.ecx = recomp::al(c);
        c.ebx = pop32(c);
        c.eax = pop32(c);
        if (recomp::cx(c) == snapping_descriptor) {
          const u32 item_record = get(c, L::found_item_record);
          recomp::set_ax(c, rd16(c, item_record));
          recomp::set_bx(c, rd16(c, item_record + 2));
          // An item at (100, 200) normally gives the point (108, 208). If the object's position is
          // exactly (100, 200), the offset is added twice and the point becomes (116, 216).
          if (rd16(c, caller_record + ObjectRecord::x) == recomp::ax(c) &&
              rd16(c, caller_record + ObjectRecord::y) == recomp::bx(c)) {
            recomp::set_ax(c, recomp::ax(c) + item_point_offset);
            recomp::set_bx(c, recomp::bx(c) + item_point_offset);
          }
          recomp::set_ax(c, recomp::ax(c) + item_point_offset);
          recomp::set_bx(c, recomp::bx(c) + item_point_offset);
          placed = true;
        }
      }
    }
    c.ecx = pop32(c);
  }

  if (!placed) {
    // Each check runs only if the one before it returned carry clear. Carry from the structure or
    // the tile check ends the chain and the order goes ahead; carry from the final probe refuses
    // it.
    GUEST_CALL(c, L::find_structure_at_point, return_point(self, structure));
    if (!c.cf) {
      GUEST_CALL(c, L::check_tile_at_position, return_point(self, tile));
      if (!c.cf) {
        GUEST_CALL(c, L::probe_around_current_object, return_point(self, probe));
        if (c.cf) {
          // The flag is cleared on this way out too, so that a refused order does not leave
          // snapping on for the next one.
          put(c, L::marker_snap_flag, 0);
          return recomp::guest_return(c);
        }
      }
    }
  }

  recomp::wr16(c, L::pointer_waypoints, recomp::ax(c));
  recomp::wr16(c, L::pointer_waypoints + 2, recomp::bx(c));
  recomp::wr32(c, L::pointer_waypoints + 4, 0xFFFFFFFFu);
  // The mark lies one to the left of the ordered point: x = 50 is stored as 49.
  put(c, L::move_order_mark_x, static_cast<u16>(recomp::ax(c) - 1));
  put(c, L::move_order_mark_y, recomp::bx(c));
  put(c, L::order_target_y, 0);
  // Rebuilds the full record address from the offset kept in BP since the start, so the calls in
  // between must preserve BP. The steps below work through EBP.
  c.ebp = L::object_table + recomp::bp(c);
  drop_structure_link<L>(c);
  put(c, L::order_object_record, c.ebp);
  // The image follows the flag and not the snap itself, so a request that found no marker still
  // shows 2755.
  const u16 dos_image = get(c, L::marker_snap_flag) != 0 ? snapped_move_image : move_image;
  if (!put_order_image<L>(c, self, image, order_image<L>(dos_image))) return;
  put(c, L::order_code, order_code_move);
  // One 32-bit copy moves both coordinates: the tag takes x and the two bytes after it take y.
  recomp::wr32(c, L::order_target_tag.address, rd32(c, L::pointer_waypoints));
  if (!submit_from_pointer<L>(c, self, submit)) return;
  // Noted only once the order has been submitted; a failed submission returns above and leaves the
  // previous id.
  put(c, L::last_ordered_object_id, get(c, L::current_object_id));
  put(c, L::order_marker_countdown, order_marker_frames);
  GUEST_CALL(c, L::record_order_marker, return_point(self, marker));
  put(c, L::order_marker_flag, 0);
  put(c, L::order_marker_style, marker_style_move);
  GUEST_CALL(c, L::announce_table_event, return_point(self, announcement));
  if (!end_selection<L>(c, self, finish)) return;
  // Cleared last because the image choice above still depends on it.
  put(c, L::marker_snap_flag, 0);
  recomp::guest_return(c);
}

template <class L>
void give_move_order_to_point(CpuState& c) {
  constexpr recomp::Routine self = L::give_move_order_to_point;
  recomp::function_entry(c, self);
  // The point arrives in AX and BX. The offset calculation overwrites AX but not BX, so only EAX
  // needs saving.
  push32(c, c.eax);
  current_object_offset<L>(c);
  c.eax = pop32(c);
  put(c, L::order_target_y, 0);
  c.ebp = L::object_table + recomp::bp(c);
  put(c, L::order_object_record, c.ebp);
  put(c, L::order_code, order_code_move);
  // The point is taken as given, with no snapping and no structure, tile or probe check, and a
  // kind-36 object keeps its structure link here.
  put(c, L::order_target_tag, recomp::ax(c));
  put(c, L::order_target_value, recomp::bx(c));
  put(c, L::order_marker_x, recomp::ax(c));
  put(c, L::order_marker_y, recomp::bx(c));
  put(c, L::order_marker_hold, 1);
  if (!put_order_image<L>(c, self, 1, order_image<L>(point_move_image))) return;
  if (!submit_from_pointer<L>(c, self, 2)) return;
  // As in give_move_order, the id and the marker change only after a successful submission.
  put(c, L::last_ordered_object_id, get(c, L::current_object_id));
  put(c, L::order_marker_countdown, order_marker_frames);
  GUEST_CALL(c, L::record_order_marker, return_point(self, 3));
  put(c, L::order_marker_flag, 0);
  put(c, L::order_marker_style, marker_style_move);
  GUEST_CALL(c, L::announce_table_event, return_point(self, 4));
  if (!end_selection<L>(c, self, 5)) return;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(give_move_order)
KOLV_FOR_BOTH_RELEASES(give_move_order_to_point)

}  // namespace kolv
