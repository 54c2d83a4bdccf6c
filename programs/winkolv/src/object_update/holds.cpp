// Holding another object: the check that keeps or ends a hold, the search
// for another side's marker near the working point, taking hold of a target
// (sent to a grid spot beside it, or settled where it stands), and the
// settling and release of a held object with the map cells under it.
#include <algorithm>

#include "cpu/instructions.h"
#include "map/map_area.h"
#include "object_update/holds.h"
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

inline constexpr u32 HOLDS = 109;     // index of the object this one holds
inline constexpr u32 HELD_BY = 110;   // index of this object's holder
inline constexpr u32 HOLD_TIMER = 112;
inline constexpr u8 held = 0x01;          // `flags111`
inline constexpr u8 cells_blocked = 0x02;  // `flags111`
inline constexpr u8 cell_codes_saved = 0x04;  // `QueuedRecord::path_flags`
inline constexpr u32 SAVED_CELL_CODES = 28;  // two words
inline constexpr u32 SECOND_LAYER = 0x4000;
inline constexpr u8 blocking_code = 0x13;
inline constexpr u8 settled_ticks = 175;
inline constexpr u8 no_object = 255;
inline constexpr i16 hold_distance = 48;
inline constexpr i32 marker_distance = 32;
inline constexpr u32 MARKER_SIZE = 20;
inline constexpr u8 held_state = 22;

// The object record of a 0-based index, as an 8-bit multiply into AX.
template <class L>
u32 object_by_index8(CpuState& c, u8 index) {
  recomp::set_ax(c, static_cast<u16>(index * OBJECT_RECORD_SIZE));
  return L::object_table + recomp::ax(c);
}

// The four layer-2 cells of the 2 x 2 block whose top left cell is `cell`.
constexpr u32 block_cells[] = {0, 1, 128, 129};

// True when `cell` lies on layer 2. The block of an object in the map's
// last row reaches past the layer's end; the cells there are not the map's
// and are never written.
template <class L>
bool on_second_layer(u32 cell) {
  // The subtraction is unsigned, so a cell below the layer wraps to a large number and this one
  // comparison checks both ends.
  return cell - terrain_layer<L>() < MAP_LAYER_SIZE;
}

// Puts the saved codes of two cells side by side back under their bit 7,
// as one word where both lie on the layer.
template <class L>
void restore_cell_pair(CpuState& c, u32 cell, u16 saved) {
  // Bit 7 of each cell is kept as it is now, and the lower seven bits come from the saved word. A
  // blocked cell of 0x93 with a saved code of 0x05 becomes 0x85. The saved word must have both top
  // bits clear, as settle_held_object stores it.
  const u16 value = (rd16(c, cell) & 0x8080) | saved;
  if (on_second_layer<L>(cell) && on_second_layer<L>(cell + 1)) {
    wr16(c, cell, value);
  } else if (on_second_layer<L>(cell)) {
    // The low byte of the word is the cell at the lower address, so it is the one to write when
    // only the left cell is on the layer.
    wr8(c, cell, static_cast<u8>(value));
  }
}

}  // namespace

// EBP is the held object. Carry set means that the hold was ended by this call; carry clear means
// that it stands or that there was none. A holder of mode 1 is tested itself, while for other
// modes it is enough that one member of the holder's group is near.
template <class L>
void check_held_object(CpuState& c) {
  constexpr recomp::Routine self = L::check_held_object;
  recomp::function_entry(c, self);
  const u32 o = c.ebp;
  if ((rd8(c, o + ObjectField::flags111) & held) == 0) {
    c.cf = 0;
    return recomp::guest_return(c);
  }
  c.esi = object_by_index8<L>(c, rd8(c, o + HELD_BY));
  const u32 holder = c.esi;
  bool stands = false;
  if (rd8(c, holder + ObjectRecord::mode) == 1) {
    if ((rd8(c, holder + ObjectRecord::side_flags) & present_on_map) != 0) {
      // The timer runs only while the holder is on the map. Settling sets it to 175, so the 175th
      // such check reaches 0 and ends the hold even if the holder is still near. A timer byte of 0
      // wraps to 255 and goes on counting.
      const u8 timer = rd8(c, o + HOLD_TIMER) - 1;
      wr8(c, o + HOLD_TIMER, timer);
      if (timer != 0) {
        recomp::set_ax(c, distance16(rd16(c, holder + ObjectRecord::x), rd16(c, o + ObjectRecord::x)));
        if (static_cast<i16>(recomp::ax(c)) <= hold_distance) {
          recomp::set_ax(c, distance16(rd16(c, holder + ObjectRecord::y), rd16(c, o + ObjectRecord::y)));
          // Both axes must be within 48, with 48 included, so the area is a square and not a
          // circle.
          stands = static_cast<i16>(recomp::ax(c)) <= hold_distance;
        }
      }
    }
  } else {
    // Takes the holder in ESI and the held object in EBP, and answers in the carry.
    GUEST_CALL(c, L::find_group_member_near_object, return_point(self, 1));
    stands = c.cf != 0;
  }
  if (stands) {
    c.cf = 0;
    return recomp::guest_return(c);
  }
  GUEST_CALL(c, L::release_held_object, return_point(self, 2));
  c.cf = 1;
  recomp::guest_return(c);
}

// Walks the member slots of the group of the object at ESI, looking for a member on the map near
// the object at EBP. On success the carry is set and EAX holds that member's record. ESI is used
// as the slot cursor and does not survive.
template <class L>
void find_group_member_near_object(CpuState& c) {
  recomp::function_entry(c, L::find_group_member_near_object);
  recomp::set_ax(c, static_cast<u16>(rd8(c, c.esi + ObjectRecord::group_index) * GROUP_RECORD_SIZE));
  c.esi = L::group_table + GroupRecord::first_member + recomp::ax(c);
  recomp::set_bx(c, rd16(c, c.ebp + ObjectRecord::x));
  recomp::set_dx(c, rd16(c, c.ebp + ObjectRecord::y));
  for (c.ecx = GROUP_MEMBER_SLOTS; c.ecx != 0; --c.ecx) {
    c.eax = rd8(c, c.esi);
    ++c.esi;
    // An empty slot is skipped and does not end the list, so members may have gaps between them.
    if (c.eax == empty_member) continue;
    c.eax = L::object_table + static_cast<u16>(c.eax * OBJECT_RECORD_SIZE);
    if ((rd8(c, c.eax + ObjectRecord::side_flags) & present_on_map) == 0) continue;
    recomp::set_di(c, distance16(rd16(c, c.eax + ObjectRecord::x), recomp::bx(c)));
    if (static_cast<i16>(recomp::di(c)) > hold_distance) continue;
    recomp::set_di(c, distance16(rd16(c, c.eax + ObjectRecord::y), recomp::dx(c)));
    // The limits differ by one: a distance of 48 passes on x but fails on y, where 47 is the
    // largest that passes.
    if (static_cast<i16>(recomp::di(c)) < hold_distance) {
      c.cf = 1;
      return recomp::guest_return(c);
    }
  }
  c.cf = 0;
  recomp::guest_return(c);
}

// Returns its answer in the carry and, when it finds one, the marker's address in
// hold_target_slot. The registers are saved and put back around the search. The spare object
// record is turned away before anything is refreshed.
template <class L>
void find_foreign_marker_near_point(CpuState& c) {
  constexpr recomp::Routine self = L::find_foreign_marker_near_point;
  recomp::function_entry(c, self);
  if (c.ebp == L::spare_object_record) {
    c.cf = 0;
    return recomp::guest_return(c);
  }
  recomp::push_all_registers(c);
  GUEST_CALL(c, L::refresh_marker_positions, return_point(self, 1));
  const u32 o = c.ebp;
  const u32 x = get(c, L::saved_object_point_x), y = get(c, L::saved_object_point_y);
  const u8 side = rd8(c, o + ObjectRecord::side_flags) & side_mask;
  // The list holds at most one marker for each object.
  const u32 count = std::min<u32>(get(c, L::marker_count), OBJECT_COUNT);
  bool found = false;
  for (u32 n = 0; n < count && !found; ++n) {
    const u32 marker = L::marker_list + n * MARKER_SIZE;
    // A marker starts with the address of its object, followed by x at +4 and y at +8.
    const u32 object = rd32(c, marker);
    if ((rd8(c, object + ObjectRecord::side_flags) & side_mask) == side || object == o) continue;
    const i32 dx = static_cast<i32>(rd32(c, marker + 4) - x), dy = static_cast<i32>(rd32(c, marker + 8) - y);
    // Here the limit is excluded: a difference of 31 on both axes matches, 32 on either does not.
    // The first match in list order wins, not the nearest.
    if ((dx < 0 ? -dx : dx) >= marker_distance || (dy < 0 ? -dy : dy) >= marker_distance) continue;
    // The slot gets the address of the marker entry, not of the object, so hold_target_object has
    // to read through it twice. Without a match it keeps its earlier value.
    put(c, L::hold_target_slot, marker);
    found = true;
  }
  recomp::pop_all_registers(c);
  c.cf = found;
  recomp::guest_return(c);
}

// The link (a second entry of both hold routines): the holder's +109 is the
// index of the target at ESI.
template <class L>
void link_target(CpuState& c, recomp::Routine self) {
  recomp::function_entry(c, self);
  // The record's offset in the table divided by the record size gives its index; the third record
  // gives 2. ESI is left as an offset, so a caller that still needs the target must save it first.
  c.esi -= L::object_table;
  recomp::set_ax(c, c.esi);
  recomp::set_bl(c, OBJECT_RECORD_SIZE);
  recomp::divide_u8(c, OBJECT_RECORD_SIZE);
  wr8(c, c.ebp + HOLDS, recomp::al(c));
  c.cf = 0;
  recomp::guest_return(c);
}

template <class L>
void link_held_target(CpuState& c) {
  link_target<L>(c, L::link_held_target);
}

template <class L>
void link_forced_target(CpuState& c) {
  link_target<L>(c, L::link_forced_target);
}

namespace {

// The placement shared by both hold routines: EBP = the holder, ESI = the
// target. `forced` also gives the target's group to the path start.
template <class L>
void place_held_target(CpuState& c, recomp::Routine self, bool forced) {
  const u32 holder = c.ebp, target = c.esi;
  // With 7 taken off x and 4 off y, an object standing on the grid gives multiples of 16. For x
  // 103 and y 68 this is 96 and 64, and the remainder is 0. The OR makes it nonzero if either axis
  // is off.
  recomp::set_ax(c, rd16(c, target + ObjectRecord::x) - 7);
  recomp::set_bx(c, rd16(c, target + ObjectRecord::y) - 4);
  const u16 remainder = (recomp::ax(c) | recomp::bx(c)) & 15;
  put(c, L::scratch_word, remainder);
  if (remainder != 0) {
    c.eax = recomp::ax(c) & 0xFFF0;
    // The spot is rounded down and then pushed one cell on if it lies beyond the holder, so the
    // target moves away from it. A target at x 110 gives 96: with the holder at 80 it goes to 112,
    // with the holder at 120 it stays at 96. An axis that was already aligned is treated the same
    // way.
    if (static_cast<i16>(c.eax) > static_cast<i16>(rd16(c, holder + ObjectRecord::x))) c.eax += 16;
    c.ebx = recomp::bx(c) & 0xFFF0;
    if (static_cast<i16>(c.ebx) > static_cast<i16>(rd16(c, holder + ObjectRecord::y))) c.ebx += 16;
  }
  push32(c, c.eax);
  push32(c, c.ebx);
  // tile_cell_address returns the cell in ESI, so the target is kept on the stack. The pops must
  // mirror the pushes.
  push32(c, c.esi);
  push32(c, c.edx);
  GUEST_CALL(c, L::tile_cell_address, return_point(self, 1));
  c.edi = c.esi + SECOND_LAYER;
  c.edx = pop32(c);
  c.esi = pop32(c);
  c.ebx = pop32(c);
  c.eax = pop32(c);
  c.ecx = 0;
  c.edx = rd32(c, target + ObjectRecord::terrain_table);
  for (const u32 offset : block_cells) {
    recomp::set_cl(c, rd8(c, c.edi + offset) & 0x7F);
    // The low seven bits of a cell index the target's terrain table, and 0xFF there rules the spot
    // out. One such cell of the four refuses the hold, before any field of the hold has been
    // written.
    if (rd8(c, c.edx + c.ecx) == 0xFF) {
      c.cf = 0;
      return recomp::guest_return(c);
    }
  }
  // This index is stored as the target's holder on both branches below. It is read before the path
  // calls.
  const u8 acting = get(c, L::acting_object_index);
  if ((get(c, L::scratch_word) & 0xFF) != 0) {
    // Off the grid: the target walks to its spot.
    push32(c, c.ebp);
    c.ebp = target;
    // Adds back the 7 and 4 taken off above, plus the 8 that path points carry: the spot 112
    // becomes 127, the point of an object at x 119.
    recomp::set_ax(c, recomp::ax(c) + 15);
    recomp::set_bx(c, recomp::bx(c) + 12);
    if (forced) {
      // The path start is given the target's group through current_group_record, and the caller's
      // value is put back right after it.
      push32(c, get(c, L::current_group_record));
      put(c, L::current_group_record,
          L::group_table + static_cast<u16>(rd8(c, target + ObjectRecord::group_index) * GROUP_RECORD_SIZE));
    }
    GUEST_CALL(c, L::claim_cell_entry_clearing_mode, return_point(self, 2));
    GUEST_CALL(c, L::start_object_path, return_point(self, 3));
    if (forced) put(c, L::current_group_record, pop32(c));
    c.edi = object_queued_record<L>(c, target);
    wr8(c, c.edi + QueuedRecord::path_flags,
        (rd8(c, c.edi + QueuedRecord::path_flags) | moving_along_path) & ~path_start_pending);
    // A walking target is only marked as held here: its cells are not blocked and its hold timer
    // is not set, which settle_held_object does.
    wr8(c, target + ObjectField::flags111, rd8(c, target + ObjectField::flags111) | held);
    wr8(c, target + HELD_BY, acting);
    c.esi = target;
    c.ebp = pop32(c);
    // The link returns to the guest caller itself, so nothing may follow it here. It needs the
    // target in ESI and the holder in EBP, which the two lines above put back.
    return forced ? link_forced_target<L>(c) : link_held_target<L>(c);
  }
  // On the grid: settled where it stands.
  wr8(c, target + ObjectField::flags111, rd8(c, target + ObjectField::flags111) | held);
  wr8(c, target + HELD_BY, acting);
  push32(c, c.ebp);
  // The link destroys ESI, so the target is pushed last and popped straight into EBP, where
  // settle_held_object expects its object. The second pop brings the holder back.
  push32(c, c.esi);
  GUEST_CALL(c, forced ? L::link_forced_target : L::link_held_target, return_point(self, 4));
  c.ebp = pop32(c);  // the target
  GUEST_CALL(c, L::settle_held_object, return_point(self, 5));
  c.ebp = pop32(c);
  recomp::guest_return(c);
}

}  // namespace

// Takes the holder in EBP and the target from hold_target_slot. The return points here start at 6
// because place_held_target uses 1 to 5 under the same routine.
template <class L>
void hold_target_object(CpuState& c) {
  constexpr recomp::Routine self = L::hold_target_object;
  recomp::function_entry(c, self);
  c.esi = rd32(c, get(c, L::hold_target_slot));
  const u32 target = c.esi;
  c.edi = object_queued_record<L>(c, target);
  recomp::push_all_registers(c);
  // Shortens the holder's own path near the target. If the path runs out, the routine returns with
  // carry set and no hold is made. The carry is kept aside while the registers are put back.
  GUEST_CALL(c, L::drop_waypoints_near_object, return_point(self, 6));
  const u8 ran_out = c.cf;
  recomp::pop_all_registers(c);
  c.cf = ran_out;
  if (ran_out) return recomp::guest_return(c);
  // A target that is already held is left to its present holder.
  if ((rd8(c, target + ObjectField::flags111) & held) != 0) {
    c.cf = 0;
    return recomp::guest_return(c);
  }
  if ((rd8(c, c.edi + QueuedRecord::path_flags) & moving_along_path) != 0) {
    // A moving target is taken only by a holder of no lower grade.
    recomp::set_bl(c, rd8(c, c.ebp + ObjectField::grade_flags));
    const u8 own = recomp::bl(c), other = rd8(c, target + ObjectField::grade_flags);
    recomp::set_compare_flags(c, own, other, 1);
    // The whole byte is compared as a signed number, and equal grades go on to the placement. A
    // holder of 0x20 is refused a target of 0x30, and the flags of the comparison are left for the
    // caller.
    if (static_cast<i8>(own) < static_cast<i8>(other)) return recomp::guest_return(c);
  } else if (get(c, L::link_session_flag) == 0) {
    push32(c, c.esi);
    push32(c, c.edi);
    push32(c, c.ebp);
    c.ebp = target;
    // For a target that is not moving, the test decides with the target in EBP: a set zero flag
    // refuses the hold. While link_session_flag is nonzero the test is not made.
    GUEST_CALL(c, L::test_object_pointer, return_point(self, 7));
    c.ebp = pop32(c);
    c.edi = pop32(c);
    c.esi = pop32(c);
    if (c.zf) return recomp::guest_return(c);
  }
  place_held_target<L>(c, self, false);
}

// Expects the holder in EBP and the target in ESI. The waypoint drop, the check for an existing
// hold and the grade comparison of hold_target_object are all left out.
template <class L>
void force_hold_target_object(CpuState& c) {
  constexpr recomp::Routine self = L::force_hold_target_object;
  recomp::function_entry(c, self);
  place_held_target<L>(c, self, true);
}

void contest_target_hold(CpuState& c) {
  recomp::function_entry(c, Dos::contest_target_hold);
  c.eax = rd32(c, c.ebp + ObjectRecord::queued_record);
  recomp::set_bl(c, rd8(c, c.eax + 7));
  c.eax = rd32(c, c.esi + ObjectRecord::queued_record);
  const u8 own = recomp::bl(c), other = rd8(c, c.eax + 7);
  recomp::set_compare_flags(c, own, other, 1);
  // Byte 7 of the two queued records is compared as signed, and a tie goes to the contender. When
  // it wins, control passes on to force_hold_target_object with EBP and ESI unchanged, and that
  // routine makes the return.
  if (static_cast<i8>(own) < static_cast<i8>(other)) return recomp::guest_return(c);
  recomp::enter_guest_function(c, Dos::force_hold_target_object.address);
}

template <class L>
void settle_held_object(CpuState& c) {
  constexpr recomp::Routine self = L::settle_held_object;
  recomp::function_entry(c, self);
  const u32 o = c.ebp;
  // An object of another mode gets only the timer and the held state; no cells are saved or
  // blocked for it.
  if (rd8(c, o + ObjectRecord::mode) != 1) {
    wr8(c, o + HOLD_TIMER, settled_ticks);
    wr8(c, o + ObjectRecord::state, held_state);
    return recomp::guest_return(c);
  }
  recomp::set_ax(c, rd16(c, o + ObjectRecord::x));
  recomp::set_bx(c, rd16(c, o + ObjectRecord::y));
  GUEST_CALL(c, L::tile_cell_address, return_point(self, 1));
  c.esi += SECOND_LAYER;
  c.edi = object_queued_record<L>(c, o);
  // The codes must be saved before the cells are overwritten, or the blocking code would be saved
  // in their place. The two words hold the upper and the lower row, 128 cells apart, without bit
  // 7.
  wr16(c, c.edi + SAVED_CELL_CODES, rd16(c, c.esi) & 0x7F7F);
  wr16(c, c.edi + SAVED_CELL_CODES + 2, rd16(c, c.esi + 128) & 0x7F7F);
  wr8(c, c.edi + QueuedRecord::path_flags, rd8(c, c.edi + QueuedRecord::path_flags) | cell_codes_saved);
  wr8(c, o + ObjectField::flags111, rd8(c, o + ObjectField::flags111) | cells_blocked);
  for (const u32 offset : block_cells) {
    const u32 cell = c.esi + offset;
    // Bit 7 of the cell survives: 0x85 becomes 0x93.
    if (on_second_layer<L>(cell)) wr8(c, cell, (rd8(c, cell) & 0x80) | blocking_code);
  }
  wr8(c, o + HOLD_TIMER, settled_ticks);
  recomp::guest_return(c);
}

// EBP is the held object; one that is not held is left untouched. For mode 1 the release also
// gives back the map cells and starts the path again.
template <class L>
void release_held_object(CpuState& c) {
  constexpr recomp::Routine self = L::release_held_object;
  recomp::function_entry(c, self);
  const u32 o = c.ebp;
  const u8 flags = rd8(c, o + ObjectField::flags111);
  if ((flags & held) == 0) return recomp::guest_return(c);
  // Clears the held and blocked bits together and keeps the other six.
  wr8(c, o + ObjectField::flags111, flags & 0xFC);
  GUEST_CALL(c, L::unlink_object, return_point(self, 1));
  if (rd8(c, o + ObjectRecord::mode) != 1) return recomp::guest_return(c);
  c.esi = object_queued_record<L>(c, o);
  const u32 queued = c.esi;
  if ((rd8(c, queued + QueuedRecord::path_flags) & cell_codes_saved) != 0) {
    // The bit is cleared as the codes are put back, so a later release cannot write them a second
    // time.
    wr8(c, queued + QueuedRecord::path_flags, rd8(c, queued + QueuedRecord::path_flags) & ~cell_codes_saved);
    recomp::set_ax(c, rd16(c, o + ObjectRecord::x));
    recomp::set_bx(c, rd16(c, o + ObjectRecord::y));
    // The cells are found again from the object's present position, as no address was saved. The
    // object must still stand where it was settled, or the codes go into other cells.
    GUEST_CALL(c, L::tile_cell_address, return_point(self, 2));
    const u32 cell = c.esi + SECOND_LAYER;
    restore_cell_pair<L>(c, cell, rd16(c, queued + SAVED_CELL_CODES));
    restore_cell_pair<L>(c, cell + 128, rd16(c, queued + SAVED_CELL_CODES + 2));
  }
  // The path starts again; each waypoint the object already stands on is
  // dropped (at most one turn for each node of the path table).
  for (u32 turn = 0; turn <= L::path_node_count; ++turn) {
    if ((rd8(c, o + ObjectRecord::side_flags) & present_on_map) == 0) break;
    GUEST_CALL(c, L::start_object_path, return_point(self, 3));
    // Carry clear means that the path has started, and the object is marked as moving. Otherwise
    // one waypoint is dropped and the start is tried again, until the advance returns 0 in AL.
    if (!c.cf) {
      c.edi = object_queued_record<L>(c, o);
      wr8(c, c.edi + QueuedRecord::path_flags,
          (rd8(c, c.edi + QueuedRecord::path_flags) | moving_along_path) & ~path_start_pending);
      break;
    }
    GUEST_CALL(c, L::advance_path_waypoint, return_point(self, 4));
    if (recomp::al(c) == 0) break;
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

template <class L>
void unlink_object(CpuState& c) {
  recomp::function_entry(c, L::unlink_object);
  const u32 o = c.ebp;
  c.eax = OBJECT_RECORD_SIZE;
  const u8 holder = rd8(c, o + HELD_BY);
  // 255 means that there is no holder, and both fields then stay as they are.
  if (holder != no_object) {
    c.esi = object_by_index8<L>(c, holder);
    wr8(c, o + HOLDS, no_object);
    wr8(c, o + HELD_BY, no_object);
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(check_held_object)
KOLV_FOR_BOTH_RELEASES(find_group_member_near_object)
KOLV_FOR_BOTH_RELEASES(find_foreign_marker_near_point)
KOLV_FOR_BOTH_RELEASES(link_held_target)
KOLV_FOR_BOTH_RELEASES(link_forced_target)
KOLV_FOR_BOTH_RELEASES(hold_target_object)
KOLV_FOR_BOTH_RELEASES(force_hold_target_object)
KOLV_FOR_BOTH_RELEASES(settle_held_object)
KOLV_FOR_BOTH_RELEASES(release_held_object)
KOLV_FOR_BOTH_RELEASES(unlink_object)

}  // namespace kolv
