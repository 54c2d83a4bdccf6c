// The objects of a creation slot or of a request, and the starting objects
// of a level: every filled slot of each side's block becomes objects on the
// map.
#include "core_services/object_record.h"
#include "orders/creation.h"

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;

namespace {

// Fills the map at the start of a level. create_starting_objects picks a two-side or a multi-side
// layout and runs one pass per side; each pass sets the shared creation globals and walks the
// side's slots. For a filled slot, create_slot_objects selects the type and then makes either its
// members or one special object. ESI carries the slot and ECX the number of slots left, and that
// count also yields the position code, so both must survive each call.
constexpr u8 OBJECT_BYTE_165 = 165;
// Room for twelve entries per side, as the placement cursor moves in steps of 4.
constexpr u32 FIXED_LIST_SIZE = 48;
constexpr u32 LINKED_BLOCK = 60;

// These codes lead to create_special_object, where 6 falls under the default case.
bool special_slot_class(u8 code) { return code == 2 || code == 4 || code == 5 || code == 6; }

// One side's pass over its block: row of the side table.
struct SideRow {
  u8 side;
  u32 first_slot, slots;
  u16 object_id;
};
// Two sides get 120 slots each; with more, each side gets 60. The last column names the object
// record where the side's pass starts.
constexpr SideRow two_side_rows[] = {{0, 0, 120, 1}, {1, 120, 120, 2}};
constexpr SideRow multi_side_rows[] = {{0, 0, 60, 1}, {1, 60, 60, 2}, {2, 120, 60, 121}, {3, 180, 60, 122}};

// The side's home point: the points are kept side 1, side 0, side 2, side 3.
constexpr u32 home_point_entry(u8 side) { return side == 0 ? 1 : side == 1 ? 0 : side; }

template <class L>
bool fixed_placement(CpuState& c) {
  if constexpr (L::is_dos) return false;
  else return get(c, L::fixed_placement_flag) != 0;
}

// The address of the side's placement list for the current level.
template <class L>
u32 placement_list(CpuState& c, u8 side) {
  if constexpr (!L::is_dos)
    if (fixed_placement<L>(c)) return L::fixed_placement_lists + FIXED_LIST_SIZE * side;
  // Each side has its own table of list addresses, indexed by level: level 3 of side 1 is one
  // stride plus 12 bytes in.
  return rd32(c, L::side_placement_list_tables + L::side_placement_list_stride * side +
                     4 * get(c, L::current_level_number));
}

// Runs one side's pass. Returns whether the routine goes on.
template <class L>
[[nodiscard]] bool run_side_pass(CpuState& c, const SideRow& row, u32 site) {
  // One entry before the list, because create_special_object advances the cursor before using it.
  put(c, L::placement_list_cursor, placement_list<L>(c, row.side) - 4);
  put(c, L::creation_position_code, 0);
  put(c, L::creation_member_index, 0);
  put(c, L::creation_block_start, row.first_slot);
  if (fixed_placement<L>(c)) {
    // Fixed placement works from a base point of 0,0 in place of the side's home.
    put(c, L::side_base_point_x, 0);
    put(c, L::side_base_point_y, 0);
  } else {
    const u32 home = L::side_home_points + 4 * home_point_entry(row.side);
    put(c, L::side_base_point_x, rd16(c, home));
    put(c, L::side_base_point_y, rd16(c, home + 2));
  }
  put(c, L::creation_side, row.side);
  put(c, L::start_pass_object, object_record_of<L>(row.object_id));
  put(c, L::start_pass_dword, 0);
  c.esi = row.first_slot;
  c.ecx = row.slots;
  // When the call does not come back normally, the pass returns false and create_starting_objects
  // has to leave at once, without its own guest return.
  GUEST_CALL_OR(c, L::create_slot_range_objects, return_point(L::create_starting_objects, site), false);
  return true;
}

}  // namespace

template <class L>
void create_slot_objects(CpuState& c) {
  constexpr recomp::Routine self = L::create_slot_objects;
  recomp::function_entry(c, self);
  put(c, L::creation_slot_index, c.esi);
  bool special = get(c, L::creation_special_flag) != 0;
  // The class table is asked only when neither flag is set. The range walk clears both, so its
  // slots are judged by class, while a request is special only through creation_special_flag.
  if (!special && get(c, L::creation_request_flag) == 0)
    special = special_slot_class(rd8(c, L::slot_class_table + c.esi));
  GUEST_CALL(c, L::select_creation_type, return_point(self, 1));
  if (!special) {
    GUEST_CALL(c, L::create_type_members, return_point(self, 2));
    return recomp::guest_return(c);
  }
  GUEST_CALL(c, L::create_special_object, return_point(self, 3));
  const u32 object = c.ebp;
  // create_special_object can fail and leave something other than an object in EBP, so the address
  // is checked against the table before the write.
  if (object >= L::object_table && object < L::object_table + OBJECT_COUNT * OBJECT_RECORD_SIZE)
    wr8(c, object + OBJECT_BYTE_165, 0);
  recomp::guest_return(c);
}

// Finds the type record, from AL for a request or from slot ESI otherwise, and derives the
// position code from the AL that results. For a slot, CL must still hold the number of slots left.
template <class L>
void select_creation_type(CpuState& c) {
  recomp::function_entry(c, L::select_creation_type);
  u32 offset;
  if (get(c, L::creation_request_flag) != 0) {
    offset = OBJECT_TYPE_SIZE * recomp::al(c);
  } else {
    const bool four_sides = get(c, L::link_play_flag) != 0 && get(c, L::player_count) > 2;
    const u8 block = four_sides ? LINKED_BLOCK : SECOND_SIDE_BLOCK;
    // Turns the falling count into a rising position. In a block of 60, CL runs from 60 to 1, AL
    // becomes 0 to 59, and the inverted code stored below runs from 255 down to 196.
    c.eax = static_cast<u8>(block - recomp::cl(c));
    offset = static_cast<u16>(OBJECT_TYPE_SIZE * rd8(c, L::slot_type_table + c.esi));
  }
  put(c, L::creation_type_record, offset + OBJECT_TYPES_OFFSET + get(c, L::object_data_block));
  put(c, L::creation_position_code, static_cast<u8>(~recomp::al(c)));
  put(c, L::creation_member_index, 0);
  recomp::guest_return(c);
}

template <class L>
void create_slot_range_objects(CpuState& c) {
  constexpr recomp::Routine self = L::create_slot_range_objects;
  recomp::function_entry(c, self);
  put(c, L::lettered_placement_count, 0);
  for (; c.ecx != 0; ++c.esi, --c.ecx, recomp::service_check(c)) {
    // Slots past the table's end are skipped like empty ones, but still use up the count.
    if (c.esi >= SLOT_COUNT || rd8(c, L::slot_type_table + c.esi) == EMPTY_SLOT) continue;
    push32(c, c.esi);
    push32(c, c.ecx);
    // Cleared for each slot, because create_slot_objects and the routines it calls choose their
    // path by these flags.
    put(c, L::creation_request_flag, 0);
    put(c, L::creation_special_flag, 0);
    GUEST_CALL(c, L::create_slot_objects, return_point(self, 1));
    c.ecx = pop32(c);
    c.esi = pop32(c);
  }
  recomp::guest_return(c);
}

template <class L>
void create_starting_objects(CpuState& c) {
  constexpr recomp::Routine self = L::create_starting_objects;
  recomp::function_entry(c, self);
  put(c, L::link_phase, 2);
  put(c, L::start_pass_byte_a, 1);
  put(c, L::start_pass_byte_b, 1);
  GUEST_CALL(c, L::starting_objects_hook, return_point(self, 1));
  put(c, L::placement_list_cursor, placement_list<L>(c, 0) - 4);

  // Only the low byte of the player count decides here.
  if (get(c, L::link_play_flag) == 0 || (get(c, L::player_count) & 0xFF) <= 2) {
    for (u32 k = 0; k < 2; ++k)
      if (!run_side_pass<L>(c, two_side_rows[k], 2 + k)) return;
    return recomp::guest_return(c);
  }
  // Copies side 0's 60 slots, types and classes, to the blocks of sides 1 and 3: slot 5 goes to 65
  // and 185. Side 2's block at 120 keeps its contents. This must precede the passes, since
  // creating a special object empties its slot.
  if (!fixed_placement<L>(c)) {
    for (u32 table : {L::slot_type_table, L::slot_class_table})
      for (u32 i = 0; i < LINKED_BLOCK; ++i) {
        const u8 value = rd8(c, table + i);
        wr8(c, table + LINKED_BLOCK + i, value);
        wr8(c, table + 3 * LINKED_BLOCK + i, value);
        recomp::service_check(c);
      }
  }
  // Three players leave out the last row; any other count that gets here runs all four.
  const u32 sides = get(c, L::player_count) == 3 ? 3 : 4;
  for (u32 k = 0; k < sides; ++k)
    if (!run_side_pass<L>(c, multi_side_rows[k], 4 + k)) return;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(create_slot_objects)
KOLV_FOR_BOTH_RELEASES(select_creation_type)
KOLV_FOR_BOTH_RELEASES(create_slot_range_objects)
KOLV_FOR_BOTH_RELEASES(create_starting_objects)

}  // namespace kolv
