// Bringing an object up to date with the tile it stands on: its cell, the
// group mark of terrain code 23, the linked place of a kind-36 object, the
// region marker check of mode 1, and the speed class from the terrain value
// (values 100-127 run a special terrain handler first).
#include "core_services/object_record.h"
#include "object_actions/group_record.h"
#include "object_state/object_state.h"

namespace kolv {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

namespace {

inline constexpr u32 SPEED_BASE = 6;
inline constexpr u32 TILE_CELL = 16;
inline constexpr u32 SPEED_BYTE = 96;
inline constexpr u32 FLAGS111 = 111;
inline constexpr u32 LINK_STATE = 131;
inline constexpr u32 MOVE_MODE = 137;
inline constexpr u32 SPECIAL_TILE_COUNTER = 140;
inline constexpr u32 LINK_POINT_X = 142;
inline constexpr u32 LINK_POINT_Y = 144;
inline constexpr u32 LINK_STAGE = 150;
inline constexpr u32 LINK_QUADRANT = 171;
// An offset in the queued record, not in the object. In mode 1 the byte there takes the place of
// the object's own SPEED_BASE.
inline constexpr u32 QUEUED_SPEED = 7;
namespace Group {
inline constexpr u32 formation = 8;
inline constexpr u32 flags = 9;
inline constexpr u32 engage_countdown = 61;
}  // namespace Group
namespace Place {
inline constexpr u32 left = 0;
inline constexpr u32 top = 2;
inline constexpr u32 width = 4;
inline constexpr u32 height = 6;
// The same offset as `height`, for another use: point_beside_linked_place reads a word there as
// the height, while update_object_for_tile sets a bit in the byte there when the linked place is
// not an area.
inline constexpr u32 structure_flags = 6;
inline constexpr u32 area_flags = 15;
}  // namespace Place
inline constexpr u16 off_the_map = 10000;
inline constexpr u32 second_layer = 0x4000;
inline constexpr u32 layer_size = 0x4000;
inline constexpr u8 terrain_code_mask = 0x7F;
inline constexpr u8 group_mark_code = 23;
inline constexpr u8 region_marker_code = 35;
inline constexpr u8 linked_kind = 36;
inline constexpr u8 updated_flag = 0x04;      // `flags103`
inline constexpr u8 area_link = 0x40;         // `flags135`
inline constexpr u8 fixed_speed_side = 0x10;  // `side_flags`
inline constexpr u8 fixed_speed = 0x20;       // `flags111`
inline constexpr u8 group_fixed_speed = 0x08;  // the group's byte +9
inline constexpr u8 occupied = 0x08;          // the place's flags
inline constexpr u8 free_link = 255;
inline constexpr u8 inner_reached = 0x40;
inline constexpr u8 counting_value = 109;
inline constexpr u8 fixed_speed_value = 10;

// The second layer is 128 rows of 128 one-byte cells, so a step of 128 bytes goes one row down.
template <class L>
constexpr u32 layer_two() {
  return L::tile_map + second_layer;
}

// Keeps the address of the text of the last checkpoint passed.
template <class L>
void checkpoint(CpuState& c, u32 text) {
  recomp::push_all_registers(c);
  put(c, L::checkpoint_text_ptr, text);
  recomp::pop_all_registers(c);
}

// The object's queued record, the Windows release's default for none.
template <class L>
u32 queued_record(CpuState& c, u32 o) {
  // Both 0 and 0xFFFFFFFF stand for no record on Windows; the DOS release gets the pointer as it
  // is stored.
  const u32 q = rd32(c, o + ObjectRecord::queued_record);
  if constexpr (!L::is_dos) {
    if (q == 0 || q == 0xFFFFFFFFu) return L::default_queued_record;
  }
  return q;
}

// AL / 10 as a signed byte, through the runtime's division.
i8 tenths(CpuState& c, u8 value) {
  // The signed byte division takes its dividend from the whole of AX, hence the sign extension.
  // The quotient is cut towards zero: 109 gives 10, and 0xF6 (-10) gives -1. AX is overwritten.
  recomp::set_ax(c, static_cast<u16>(static_cast<i16>(static_cast<i8>(value))));
  recomp::divide_i8(c, 10);
  return static_cast<i8>(recomp::al(c));
}

}  // namespace

// Takes the object in EBP. The cell must be found first, since the link, the marker check and the
// speed all work from it or its terrain code. The early returns leave the speed class as it was.
template <class L>
void update_object_for_tile(CpuState& c) {
  constexpr recomp::Routine self = L::update_object_for_tile;
  recomp::function_entry(c, self);
  const u32 o = c.ebp;
  // Written before the first return, so that on Windows an object without a tile holds the off-map
  // cell and not the cell of its last update.
  if constexpr (!L::is_dos) wr32(c, o + TILE_CELL, L::off_map_cell);
  if (rd16(c, o + ObjectRecord::x) == off_the_map) return recomp::guest_return(c);
  checkpoint<L>(c, L::tile_update_checkpoint_text);
  wr8(c, o + ObjectRecord::flags103, rd8(c, o + ObjectRecord::flags103) | updated_flag);
  // Adding 8 rounds to the nearest tile of 16 pixels. The row stays multiplied by 16, so times 8
  // makes 128 bytes a row: y = 40 gives 48 and 384, x = 100 gives column 6, and the cell is 390
  // bytes into the layer.
  const u16 row = (rd16(c, o + ObjectRecord::y) + 8) & 0xFFF0;
  const u16 column = static_cast<u16>(rd16(c, o + ObjectRecord::x) + 8) >> 4;
  const u32 cell = layer_two<L>() + u32{row} * 8 + column;
  // A rounded cell past the layer (a row of 128 and more) has no tile.
  if (cell >= layer_two<L>() + layer_size) return recomp::guest_return(c);
  wr32(c, o + TILE_CELL, cell);
  const u8 code = rd8(c, cell) & terrain_code_mask;
  // `group_link` only tells that the object has a group. The record itself comes from
  // `current_group_record`, which has to be that group's before the call.
  if (code == group_mark_code && rd8(c, o + ObjectRecord::group_link) != 0)
    wr8(c, get(c, L::current_group_record) + Group::formation, 0xFF);

  if (rd8(c, o + ObjectRecord::kind) == linked_kind) {
    const bool area = (rd8(c, o + ObjectRecord::flags135) & area_link) != 0;
    bool ours = true;
    if (area) {
      // The search reports through the carry and ESI, so its answer is put in `ours` before the
      // registers come back. Another area than the one in `structure_ptr` does not count.
      recomp::push_all_registers(c);
      recomp::set_ax(c, rd16(c, o + ObjectRecord::x));
      recomp::set_bx(c, rd16(c, o + ObjectRecord::y));
      GUEST_CALL(c, L::find_flagged_area_at_point, return_point(self, 1));
      ours = c.cf && c.esi == rd32(c, o + ObjectRecord::structure_ptr);
      recomp::pop_all_registers(c);
    }
    if (ours) {
      const u8 outer = area ? 47 : 56;
      const u8 inner = area ? 50 : 58;
      put(c, L::linked_place_outer_code, outer);
      put(c, L::linked_place_inner_code, inner);
      // The outer code turns stage 0xFF into 1. With a free link, the inner code then goes on with
      // any stage but 0, so 0xFF passes there too.
      if (code == outer && rd8(c, o + LINK_STAGE) == 0xFF) {
        wr8(c, o + LINK_STAGE, 1);
      } else if (rd8(c, o + LINK_STATE) == free_link) {
        if (rd8(c, o + LINK_STAGE) != 0 && code == inner) {
          GUEST_CALL(c, L::check_linked_place_vacant, return_point(self, 2));
          // Carry means the place cannot be taken: the link stays free, and stage 0 keeps the
          // inner code from trying again until the stage is changed.
          if (c.cf) {
            wr8(c, o + LINK_STATE, free_link);
            wr8(c, o + LINK_STAGE, 0);
          } else {
            GUEST_CALL(c, L::deselect_object_if_current, return_point(self, 3));
            // Pairs of directions share a quadrant: 4 and 5 give 2, 6 and 7 give 3.
            // point_beside_linked_place splits directions the same way.
            wr8(c, o + LINK_QUADRANT, (rd8(c, o + ObjectRecord::direction) >> 1) & 3);
            wr8(c, o + LINK_STATE, 0);
            const u32 place = rd32(c, o + ObjectRecord::structure_ptr);
            const u32 flags = place + (area ? Place::area_flags : Place::structure_flags);
            wr8(c, flags, rd8(c, flags) | occupied);
            wr16(c, o + LINK_POINT_X, rd16(c, o + ObjectRecord::x));
            wr16(c, o + LINK_POINT_Y, rd16(c, o + ObjectRecord::y));
          }
        }
      } else if (code == inner && rd8(c, o + LINK_STAGE) == 254 && rd8(c, o + LINK_STATE) == 11) {
        // The state becomes 75, which keeps 11 in its low bits but no longer equals 11, so this
        // step is not repeated on the next update.
        wr8(c, o + LINK_STATE, 11 | inner_reached);
      }
    }
  }

  // The slot just past the table's OBJECT_COUNT records gets its cell and link handled, but no
  // marker check and no speed.
  if (o == L::object_table + OBJECT_COUNT * OBJECT_RECORD_SIZE) return recomp::guest_return(c);
  if (rd8(c, o + ObjectRecord::mode) == 1) {
    c.ebx = cell;
    GUEST_CALL(c, L::check_region_marker_under_object, return_point(self, 4));
  }
  const u8 value = rd8(c, L::terrain_value_table + code);
  // Any value but 109 clears the counter, so a count does not carry over from one stretch of such
  // tiles to another.
  if (value != counting_value) wr16(c, o + SPECIAL_TILE_COUNTER, 0);
  u8 a = value;
  // The comparison is signed: 100-127 have a handler, while 128 and above are negative and go
  // straight to the speed. Value 114 takes entry 14 of the table.
  if (static_cast<i8>(value) > 99) {
    checkpoint<L>(c, L::terrain_handler_checkpoint_text);
    if (L::is_dos || (value != 114 && value != 116))
      wr8(c, o + ObjectRecord::flags103, rd8(c, o + ObjectRecord::flags103) & ~updated_flag);
    c.eax = value;
    c.esi = value - 100u;
    c.ebx = cell;
    GUEST_CALL_INDIRECT(c, rd32(c, L::terrain_handler_table + 4 * c.esi), return_point(self, 5));
    // The handler's AL replaces the terrain value in the speed sum below.
    a = recomp::al(c);
  }
  checkpoint<L>(c, L::speed_step_checkpoint_text);
  const bool member = rd8(c, o + ObjectRecord::group_link) != 0;
  u8 b;
  if (rd8(c, o + ObjectRecord::mode) == 1) {
    b = rd8(c, queued_record<L>(c, o) + QUEUED_SPEED);
    if ((rd8(c, o + ObjectRecord::side_flags) & fixed_speed_side) != 0 || (rd8(c, o + FLAGS111) & fixed_speed) != 0)
      a = fixed_speed_value;
  } else {
    b = rd8(c, o + SPEED_BASE);
    if ((rd8(c, o + FLAGS111) & fixed_speed) != 0 ||
        (member && (rd8(c, get(c, L::current_group_record) + Group::flags) & group_fixed_speed) != 0))
      a = fixed_speed_value;
  }
  // Each term is divided on its own, so remainders are lost separately: 45 and 38 give 4 + 3 = 7,
  // not 8. A group member with a running countdown then gets 10, and a MOVE_MODE of 2 makes it 12.
  u8 speed = static_cast<u8>(tenths(c, a) + tenths(c, b));
  if (member && rd8(c, get(c, L::current_group_record) + Group::engage_countdown) != 0) speed += 3;
  speed += rd8(c, o + MOVE_MODE);
  // The negative test must come before the upper limit. A sum of -2 is 0xFE as a byte and would
  // otherwise end as 12 instead of 0. The class passed on is 0-12.
  if ((speed & 0x80) != 0) speed = 0;
  if (speed >= 13) speed = 12;
  recomp::set_al(c, speed);
  c.ebx = 1;  // set the class
  GUEST_CALL(c, L::set_object_step_class, return_point(self, 6));
  GUEST_CALL(c, L::refresh_object_speed_record, return_point(self, 7));
  wr8(c, o + SPEED_BYTE, c.eax);
  recomp::guest_return(c);
}

// Compares the selected object with the one in EBP. All registers come back unchanged, so
// update_object_for_tile can go on with its object after the call.
template <class L>
void deselect_object_if_current(CpuState& c) {
  constexpr recomp::Routine self = L::deselect_object_if_current;
  recomp::function_entry(c, self);
  const u16 id = get(c, L::current_object_id);
  if (id == 0) return recomp::guest_return(c);
  recomp::push_all_registers(c);
  // Ids count from 1, so id 1 is the first record; 0, handled above, means nothing is selected.
  const u32 current = L::object_table + static_cast<u16>((id - 1u) * OBJECT_RECORD_SIZE);
  if (current == c.ebp) {
    GUEST_CALL(c, L::deselect_current_object, return_point(self, 1));
    put(c, L::last_selected_object_id, 0);
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// Takes the object in EBP and the place in EDI, and returns a point in AX and BX. One coordinate
// lies outside the place's edge, the other is the object's own plus 8. For quadrant 3, left 320
// and width 64 give AX = 432.
template <class L>
void point_beside_linked_place(CpuState& c) {
  recomp::function_entry(c, L::point_beside_linked_place);
  const u32 o = c.ebp;
  const u16 x = rd16(c, o + ObjectRecord::x);
  const u16 y = rd16(c, o + ObjectRecord::y);
  const u16 left = rd16(c, c.edi + Place::left);
  const u16 top = rd16(c, c.edi + Place::top);
  switch ((rd8(c, o + ObjectRecord::direction) >> 1) & 3) {
    case 0:
      recomp::set_ax(c, x + 8);
      recomp::set_bx(c, top + rd16(c, c.edi + Place::height) + 16);
      break;
    case 1:
      recomp::set_ax(c, left - 48);
      recomp::set_bx(c, y + 8);
      break;
    case 2:
      recomp::set_ax(c, x + 8);
      recomp::set_bx(c, top - 48);
      break;
    default:
      recomp::set_ax(c, left + rd16(c, c.edi + Place::width) + 48);
      recomp::set_bx(c, y + 8);
      break;
  }
  recomp::guest_return(c);
}

// Looks at a block of two by two cells and stops at the first marker, so a region is captured at
// most once a call. EAX and EBX are kept for the caller.
template <class L>
void check_region_marker_under_object(CpuState& c) {
  constexpr recomp::Routine self = L::check_region_marker_under_object;
  recomp::function_entry(c, self);
  recomp::push32(c, c.eax);
  recomp::push32(c, c.ebx);
  u32 cell = c.ebx;
  if constexpr (!L::is_dos) {
    const u32 o = c.ebp;
    // Windows ignores the cell in EBX and rounds the position down, so the block covers the tiles
    // the object overlaps. At x = 100, y = 40 it starts at offset 262, where
    // update_object_for_tile rounds to 390.
    cell = layer_two<L>() + (rd16(c, o + ObjectRecord::y) >> 4) * 128u + (rd16(c, o + ObjectRecord::x) >> 4);
  }
  for (const u32 offset : {0u, 1u, 128u, 129u}) {
    // The difference is unsigned, so an address below the layer wraps to a large number and is
    // passed over as well.
    const u32 at = cell + offset;
    // Cells outside the layer hold no marker.
    if (at - layer_two<L>() >= layer_size) continue;
    if ((rd8(c, at) & terrain_code_mask) == region_marker_code) {
      GUEST_CALL(c, L::capture_region_under_object, return_point(self, 1));
      break;
    }
  }
  c.ebx = recomp::pop32(c);
  c.eax = recomp::pop32(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(update_object_for_tile)
KOLV_FOR_BOTH_RELEASES(deselect_object_if_current)
KOLV_FOR_BOTH_RELEASES(point_beside_linked_place)
KOLV_FOR_BOTH_RELEASES(check_region_marker_under_object)

}  // namespace kolv
