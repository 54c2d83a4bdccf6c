// Trampling and scattering the objects of other sides around a moving
// object, and the give-way of a group standing by terrain 7 to a passing
// object of its own side and facing.
#include "cpu/instructions.h"
#include "object_state/object_state.h"
#include "object_update/trample.h"
#include "object_update/update_records.h"

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr8;

namespace {

// The object record keeps a 32-bit address of its map cell here. The low seven bits of the byte at
// that address are compared as terrain.
inline constexpr u32 MAP_CELL = 16;
inline constexpr u32 TRAMPLE_RESISTANCE = 58;
inline constexpr u32 GROUP_BUSY_CODE = 8;
inline constexpr u32 HELD_BY = 110;
inline constexpr u8 tramples_nobody = 0x02;  // `flags111`, the cells-blocked bit
inline constexpr u8 leaves_mark = 0x04;      // `flags103`
inline constexpr u8 running = 0x40;          // `flags98`
inline constexpr u8 passage_code = 7;

template <class L>
u32 group_of(CpuState& c, u32 object) {
  // The product is cut to 16 bits before it is added to the table base, so the offset wraps at
  // 65536.
  return L::group_table + static_cast<u16>(rd8(c, object + ObjectRecord::group_index) * GROUP_RECORD_SIZE);
}

template <class L>
u32 first_member_of(CpuState& c, u32 group) {
  return L::object_table + rd8(c, group + GroupRecord::first_member) * OBJECT_RECORD_SIZE;
}

u8 side_of(CpuState& c, u32 object) { return rd8(c, object + ObjectRecord::side_flags) & side_mask; }

bool passed_over(CpuState& c, u32 candidate) {
  // These modes and states exempt a candidate from both trampling and scattering, whatever its
  // side or distance.
  const u8 mode = rd8(c, candidate + ObjectRecord::mode), state = rd8(c, candidate + ObjectRecord::state);
  return mode == 1 || mode == 2 || state == 18 || state == 23 || state == 46;
}

// Both ends belong to the range and the comparison is signed.
bool within(i16 v, i16 low, i16 high) { return low <= v && v <= high; }

// The trampled candidate at EBP: knocked down while it resists, else struck
// through the orders step, leaving a ground mark when it asks for one.
// Returns whether the scan goes on; `unwound` tells a call that came back
// elsewhere.
template <class L>
[[nodiscard]] bool trample(CpuState& c, recomp::Routine self, bool& unwound) {
  // A false result has two meanings. With `unwound` set, a guest call came back elsewhere and the
  // caller must leave at once; with it clear, no free ground mark was found and the caller only
  // ends its scan.
  const u32 candidate = c.ebp;
  if (rd8(c, candidate + ObjectRecord::group_link) != 0) {
    c.edi = group_of<L>(c, candidate);
    wr8(c, c.edi + GroupRecord::countdown, 75);
  }
  // Raised before each call that may unwind and lowered after it, so the early return inside the
  // macro reports the right case.
  unwound = true;
  // The byte is signed: 11 means a knock-down, while 10 or a value such as 0x80, which is
  // negative, leads to the strike.
  if (static_cast<i8>(rd8(c, candidate + TRAMPLE_RESISTANCE)) > 10) {
    GUEST_CALL_OR(c, L::knock_down_object, return_point(self, 2), false);
    unwound = false;
    return true;
  }
  // ESI is the caller's cursor in the candidate list and EBX carries the compared side in BH, so
  // both have to survive the orders step.
  push32(c, c.esi);
  push32(c, c.ebx);
  // The flag is up only for the duration of this call.
  put(c, L::struck_object_flag, 1);
  GUEST_CALL_OR(c, L::step_object_orders_saving_registers, return_point(self, 3), false);
  put(c, L::struck_object_flag, 0);
  c.ebx = pop32(c);
  c.esi = pop32(c);
  unwound = false;
  if ((rd8(c, candidate + ObjectRecord::flags103) & leaves_mark) == 0) return true;
  unwound = true;
  GUEST_CALL_OR(c, L::find_free_crush_mark, return_point(self, 4), false);
  unwound = false;
  if (c.cf) return false;
  const u16 x = rd16(c, candidate + ObjectRecord::x);
  // Directions 2 to 5 are mirrored. Direction 3 gives 5, which has bit 2 set, so x 100 is stored
  // as -100; direction 6 wraps to 0 and keeps x as it is.
  const bool mirrored = (((rd8(c, candidate + ObjectRecord::direction) + 2) & 7) & 4) != 0;
  wr16(c, c.edi, mirrored ? static_cast<u16>(-x) : x);
  wr16(c, c.edi + 2, rd16(c, candidate + ObjectRecord::y));
  wr8(c, c.edi + 4, rd8(c, candidate + ObjectRecord::flags98) & 3);
  return true;
}

// The scattered candidate at EBP runs to the mirror image of the outer
// box's centre, unless its group gives way. Returns whether the routine
// goes on.
template <class L>
[[nodiscard]] bool scatter(CpuState& c, recomp::Routine self) {
  const u32 candidate = c.ebp;
  if (rd8(c, candidate + ObjectRecord::group_link) != 0) {
    // The give-way routine finds the group's first member through the current group record, so the
    // candidate's group is put there for the call and the old one restored before the result is
    // tested.
    const u32 kept = get(c, L::current_group_record);
    put(c, L::current_group_record, group_of<L>(c, candidate));
    GUEST_CALL_OR(c, L::try_group_give_way, return_point(self, 5), false);
    put(c, L::current_group_record, kept);
    // CF set means the give-way settled the matter, and the candidate is not sent running.
    if (c.cf) return true;
  }
  const i16 left = get(c, L::outer_box_left), top = get(c, L::outer_box_top);
  const i16 cx = static_cast<i16>(left + (static_cast<i16>(get(c, L::outer_box_right) - left) >> 1));
  const i16 cy = static_cast<i16>(top + (static_cast<i16>(get(c, L::outer_box_bottom) - top) >> 1));
  // Twice the position less the centre lies as far beyond the candidate as the centre lies before
  // it: x 100 with a centre of 90 gives 110.
  recomp::set_ax(c, 2 * rd16(c, candidate + ObjectRecord::x) - cx);
  recomp::set_bx(c, 2 * rd16(c, candidate + ObjectRecord::y) - cy);
  wr8(c, candidate + ObjectRecord::flags98, rd8(c, candidate + ObjectRecord::flags98) | running);
  // The calls below may use ESI, which is the caller's list cursor.
  push32(c, c.esi);
  GUEST_CALL_OR(c, L::set_object_substate_4, return_point(self, 6), false);
  GUEST_CALL_OR(c, L::start_move_to_point, return_point(self, 7), false);
  c.esi = pop32(c);
  return true;
}

}  // namespace

template <class L>
void trample_and_scatter_enemies(CpuState& c) {
  constexpr recomp::Routine self = L::trample_and_scatter_enemies;
  recomp::function_entry(c, self);
  const u32 o = c.ebp;
  // The whole step is skipped while the toggle is nonzero or the object carries the bit that
  // exempts others from it.
  if (get(c, L::behaviour_toggle) != 0 || (rd8(c, o + ObjectField::flags111) & tramples_nobody) != 0)
    return recomp::guest_return(c);
  c.edx = rd8(c, o + ObjectRecord::coarse_cell);
  c.esi = L::neighbour_cell_offsets;
  GUEST_CALL(c, L::collect_nearby_objects, return_point(self, 1));
  c.esi = L::nearby_object_list;

  const u16 x = rd16(c, o + ObjectRecord::x), y = rd16(c, o + ObjectRecord::y);
  // The inner box runs from 8 before to 16 beyond the position on both axes: for x 100 it spans 92
  // to 116. A candidate inside it is trampled.
  recomp::set_ax(c, x - 8);
  recomp::set_bx(c, y - 8);
  recomp::set_cx(c, x + 16);
  recomp::set_dx(c, y + 16);
  put(c, L::working_point_x, recomp::ax(c));
  put(c, L::working_point_y, recomp::bx(c));
  // The z word and the scratch word are borrowed for the right and bottom edges of the inner box.
  // They are read again for every candidate.
  put(c, L::working_point_z, recomp::cx(c));
  put(c, L::scratch_word, recomp::dx(c));
  const u8 terrain = rd8(c, rd32(c, o + MAP_CELL)) & 0x7F;
  put(c, L::trample_cell_terrain, terrain);
  // On these two terrains the outer box loses its extra margin, so fewer objects are scattered.
  const u16 margin = terrain == 7 || terrain == 51 ? 0 : 5;
  // With x and y 100 and the margin of 5, the outer box spans 77 to 131 across and 77 to 127 down.
  // The bottom edge grows by 6 where the others grow by 10.
  put(c, L::outer_box_left, static_cast<i16>(recomp::ax(c) - 10 - margin));
  put(c, L::outer_box_top, static_cast<i16>(recomp::bx(c) - 10 - margin));
  put(c, L::outer_box_right, static_cast<i16>(recomp::cx(c) + 10 + margin));
  put(c, L::outer_box_bottom, static_cast<i16>(recomp::dx(c) + 6 + margin));
  recomp::set_ax(c, get(c, L::outer_box_left));
  recomp::set_bx(c, get(c, L::outer_box_top));
  recomp::set_cx(c, get(c, L::outer_box_right));
  recomp::set_dx(c, get(c, L::outer_box_bottom));

  // BH is the side the candidates are compared with; it is not reloaded,
  // so a give-way test or a scatter leaves another value there for the
  // candidates after it.
  recomp::set_bh(c, side_of(c, o));
  push32(c, c.ebp);
  // Both give-way routines read the moving object from here, since EBP becomes the candidate.
  put(c, L::origin_object_record, o);
  push32(c, get(c, L::current_group_record));
  // The list ends at a 0xFF byte or at its full length, whichever comes first.
  for (u32 n = 0; n < CANDIDATE_LIST_BYTES; ++n) {
    const u8 index = rd8(c, c.esi);
    if (index == 0xFF) break;
    c.ebp = L::object_table + index * OBJECT_RECORD_SIZE;
    // The cursor moves on before any test, so each `continue` below proceeds to the next
    // candidate.
    ++c.esi;
    const u32 candidate = c.ebp;
    recomp::service_check(c);
    if (passed_over(c, candidate)) continue;
    const u8 side = side_of(c, candidate);
    if (side == recomp::bh(c)) continue;
    if constexpr (!L::is_dos) {
      // In a link game a candidate whose side counts the compared side as allied is spared. For
      // candidate side 1 and BH 2 the byte at offset 6 is read, and a 2 there means allied.
      if (get(c, L::link_session_flag) != 0 &&
          rd8(c, L::side_relation_table + 4 * side + recomp::bh(c)) == recomp::bh(c))
        continue;
    }
    const i16 cx = static_cast<i16>(rd16(c, candidate + ObjectRecord::x));
    const i16 cy = static_cast<i16>(rd16(c, candidate + ObjectRecord::y));
    // The inner box is tested first because it lies within the outer one; a trampled candidate is
    // not scattered as well.
    if (within(cx, get(c, L::working_point_x), get(c, L::working_point_z)) &&
        within(cy, get(c, L::working_point_y), get(c, L::scratch_word))) {
      bool unwound = false;
      if (!trample<L>(c, self, unwound)) {
        // An unwound call leaves the stack as it is, so the pops below must not run. The other
        // failure breaks out and does reach them.
        if (unwound) return;
        break;  // the ground marks are all in use
      }
    } else if (within(cx, get(c, L::outer_box_left), get(c, L::outer_box_right)) &&
               within(cy, get(c, L::outer_box_top), get(c, L::outer_box_bottom))) {
      if (!scatter<L>(c, self)) return;
    }
  }
  put(c, L::current_group_record, pop32(c));
  c.ebp = pop32(c);
  recomp::guest_return(c);
}

template <class L>
void try_group_give_way(CpuState& c) {
  // EBP is the candidate and the origin object record must be set. CF returns 1 when the blockage
  // has been dealt with and 0 when the caller should go on.
  constexpr recomp::Routine self = L::try_group_give_way;
  recomp::function_entry(c, self);
  const u32 candidate = c.ebp;
  c.ebx = rd32(c, candidate + MAP_CELL);
  bool by_passage = false;
  // The cell itself, the cells one byte to either side and those one row of 128 bytes away are
  // tested; reading stops at the first match.
  for (const i32 offset : {0, 1, -1, 128, -128})
    by_passage = by_passage || (rd8(c, c.ebx + static_cast<u32>(offset)) & 0x7F) == passage_code;
  // Cleared before the tests, so every early return below reports that nothing was done.
  c.cf = 0;
  if (!by_passage) return recomp::guest_return(c);
  c.ebx = get(c, L::origin_object_record);
  const u32 origin = c.ebx;
  if (side_of(c, origin) != side_of(c, candidate)) return recomp::guest_return(c);
  if (rd8(c, origin + ObjectRecord::direction) != rd8(c, candidate + ObjectRecord::direction))
    return recomp::guest_return(c);
  // The group is judged by its first member, not by the candidate. The grade is the upper half of
  // the byte: 0x53 gives 5.
  const u32 member = first_member_of<L>(c, group_of<L>(c, candidate));
  const i8 member_grade = static_cast<i8>(rd8(c, member + ObjectRecord::type_index) >> 4);
  c.ebx = object_queued_record<L>(c, origin);
  const i8 origin_grade = static_cast<i8>(rd8(c, c.ebx + 7) >> 4);
  recomp::set_al(c, member_grade);
  // Only a strictly higher grade refuses; an equal one still goes on to the give-way.
  if (member_grade > origin_grade) return recomp::guest_return(c);
  recomp::push_all_registers(c);
  // The caller must have made the candidate's group current, as the scatter step does.
  c.ebp = first_member_of<L>(c, get(c, L::current_group_record));
  GUEST_CALL(c, L::give_way_to_object, return_point(self, 1));
  // The result is carried over the register restore in a local and then put back in CF.
  const u8 dealt_with = c.cf;
  recomp::pop_all_registers(c);
  c.cf = dealt_with;
  recomp::guest_return(c);
}

template <class L>
void give_way_to_object(CpuState& c) {
  static constexpr recomp::Routine self = L::give_way_to_object;
  recomp::function_entry(c, self);
  const u32 blocker = c.ebp;
  // Holds the passing object on the blocker in EBP. All registers are saved around the call, so it
  // can be made in mid-computation; false means that the call unwound.
  const auto hold_origin = [&c](u32 site) {
    recomp::push_all_registers(c);
    c.esi = get(c, L::origin_object_record);
    GUEST_CALL_OR(c, L::force_hold_target_object, return_point(self, site), false);
    recomp::pop_all_registers(c);
    return true;
  };
  // ZF is set for a null EBP. There is then no blocker to move, and the passing object is simply
  // held.
  GUEST_CALL(c, L::test_object_pointer, return_point(self, 1));
  bool side_step = false;
  if (!c.zf) {
    c.ebx = get(c, L::origin_object_record);
    const u8 state = rd8(c, blocker + ObjectRecord::state);
    // A blocker in one of these states steps aside whatever its grade.
    side_step = state == 1 || state == 0 || state == 15 || state == 17;
    if (!side_step) {
      c.ecx = object_queued_record<L>(c, c.ebx);
      const i8 origin_grade = static_cast<i8>(rd8(c, c.ecx + 7) >> 4);
      const i8 blocker_grade = static_cast<i8>(rd8(c, blocker + ObjectField::grade_flags) >> 4);
      // Otherwise the passing object needs the strictly higher grade; with equal grades it waits.
      side_step = origin_grade > blocker_grade;
    }
  }
  if (!side_step) {
    // The passing object waits beside the blocker.
    if (!hold_origin(2)) return;
    c.cf = 1;
    return recomp::guest_return(c);
  }
  const u32 origin = get(c, L::origin_object_record);
  c.esi = L::sidestep_offsets + 8 * rd8(c, origin + ObjectRecord::direction);
  bool clear = false;
  for (c.edi = 0; c.edi != 16 && !clear; c.edi += 8) {
    // The start point is loaded afresh for each try. The tried point is the blocker's position
    // plus a pair of signed words, and CF clear accepts it.
    recomp::set_ax(c, rd16(c, blocker + ObjectRecord::x));
    recomp::set_bx(c, rd16(c, blocker + ObjectRecord::y));
    recomp::set_cx(c, recomp::ax(c) + rd16(c, c.esi + c.edi));
    recomp::set_dx(c, recomp::bx(c) + rd16(c, c.esi + c.edi + 2));
    GUEST_CALL(c, L::check_line_of_sight, return_point(self, 3));
    if (!c.cf) {
      clear = true;
      break;
    }
  }
  if (!clear) {
    // No side step is possible, so CF 0 lets the scatter step send the candidate running instead.
    c.cf = 0;
    return recomp::guest_return(c);
  }
  const u32 kept = get(c, L::current_group_record);
  // The busy code below is written through the current group record, so the blocker's group has to
  // be current until the path has been started.
  put(c, L::current_group_record, group_of<L>(c, blocker));
  // The accepted point is still in CX and DX from the try that succeeded, and becomes the
  // destination.
  recomp::set_ax(c, recomp::cx(c));
  recomp::set_bx(c, recomp::dx(c));
  GUEST_CALL(c, L::claim_cell_entry_clearing_mode, return_point(self, 4));
  GUEST_CALL(c, L::start_object_path, return_point(self, 5));
  wr8(c, get(c, L::current_group_record) + GROUP_BUSY_CODE, 4);
  wr8(c, blocker + ObjectField::flags111, rd8(c, blocker + ObjectField::flags111) | 4);
  wr8(c, blocker + HELD_BY, get(c, L::acting_object_index));
  wr8(c, blocker + ObjectField::flags111, rd8(c, blocker + ObjectField::flags111) | 1);
  put(c, L::current_group_record, kept);
  if (!hold_origin(6)) return;
  c.ebp = blocker;
  // The distance from the table start divided by the record size gives the index in AL: an offset
  // of two records gives 2. The passing object then keeps the blocker's index.
  recomp::set_ax(c, blocker - L::object_table);
  recomp::divide_u8(c, OBJECT_RECORD_SIZE);
  c.ebx = get(c, L::origin_object_record);
  wr8(c, c.ebx + HELD_BY, recomp::al(c));
  c.cf = 1;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(trample_and_scatter_enemies)
KOLV_FOR_BOTH_RELEASES(try_group_give_way)
KOLV_FOR_BOTH_RELEASES(give_way_to_object)

}  // namespace kolv
