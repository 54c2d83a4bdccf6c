// Stepping through the nearest-first cycle lists: each call takes the entry
// under the list's cursor, makes its unit the current object (or moves the
// view to its structure and opens the information panel on it), marks the
// other lists stale and moves the cursor on, wrapping after the last entry.
#include <optional>

#include "core_services/object_record.h"
#include "cpu/instructions.h"
#include "object_geometry/structure_record.h"
#include "player_control/cycle_list_slots.h"
#include "player_control/cycle_lists.h"

namespace kolv {

using recomp::get;
using recomp::put;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;

namespace {

// One of three conditions still_engaged checks; the side and the on-map bit come from the record's
// side_flags byte instead.
constexpr u8 engaged_flag = 0x80;  // ObjectRecord +103
// Holds the view still in jump_to_next_own_structure, but only while keep_tracking_flag is
// non-zero as well.
constexpr u32 keep_view_mode = 0x40;  // Windows pointer_mode_flags
constexpr u16 structure_view_dx = 64, structure_view_dy = 32;

// Numbers the calls for return_point, which also takes the routine, so several routines can share
// one number. Within a routine each call has its own: site_build and site_rebuild differ although
// both run the same builder.
enum Site : u32 {
  site_shift = 1,
  site_build,
  site_marks,
  site_select,
  site_rebuild,
  site_log,
  site_scroll,
  site_panel,
  site_deselect,
};

// How a held Shift key affects a step: it blocks the mode lists and the structure jump, is ignored
// by the two marked lists, and blocks the engaged groups only while pointer input is enabled.
enum class ShiftTest { none, always, unless_pointer_input_disabled };

// Whether either Shift key is held; false when the call came back elsewhere.
template <class L>
[[nodiscard]] bool shift_held(CpuState& c, recomp::Routine self, bool& held) {
  // The DOS copy reads the two key bytes straight from the keyboard block and leaves the block's
  // offset in edi.
  if constexpr (L::is_dos) {
    const u32 saved = c.eax;
    c.edi = get(c, L::keyboard_block_offset);
    held = (rd8(c, L::keyboard_left_shift + c.edi) | rd8(c, L::keyboard_right_shift + c.edi)) != 0;
    c.eax = saved;
  } else {
    recomp::push_all_registers(c);
    GUEST_CALL_OR(c, L::is_shift_down, return_point(self, site_shift), false);
    // The answer has to be taken from eax before the registers are restored, which overwrites it.
    held = c.eax != 0;
    recomp::pop_all_registers(c);
  }
  return true;
}

// The early tests shared by the routines that answer keys: true when the
// routine goes on to its list, with `stop` set when it returns at once.
template <class L>
[[nodiscard]] bool may_step(CpuState& c, recomp::Routine self, ShiftTest shift, bool& stop) {
  // Set first so that both early exits report a stop; only falling through clears it. A false
  // return is a different matter: the caller must then leave at once, without guest_return.
  stop = true;
  if (get(c, L::game_end_flag) != 0) return true;
  const bool test = shift == ShiftTest::always ||
                    (shift == ShiftTest::unless_pointer_input_disabled && get(c, L::pointer_input_disabled) == 0);
  if (test) {
    bool held = false;
    if (!shift_held<L>(c, self, held)) return false;
    if (held) return true;
  }
  stop = false;
  return true;
}

// Marks every list but `s` stale.
template <class L>
[[nodiscard]] bool mark_other_lists(CpuState& c, recomp::Routine self, const CycleListSlot& s) {
  // List numbers start at 1. The DOS copy writes the stale bytes itself and leaves that of `s` as
  // it was; the Windows copy hands the number to a routine in eax.
  if constexpr (L::is_dos) {
    for (u32 number = 1; number <= CYCLE_LIST_COUNT; ++number)
      if (number != static_cast<u32>(s.number)) put(c, cycle_list_slot<L>(static_cast<CycleList>(number)).stale, u8{1});
  } else {
    c.eax = static_cast<u32>(s.number);
    GUEST_CALL_OR(c, L::set_mode_flag_bytes, return_point(self, site_marks), false);
  }
  return true;
}

// The end slot holds the address just past the last entry. With three entries, a cursor on the
// third moves to storage + 3 entries, equals the end and returns to storage; with a single entry
// it stays where it is. The test is for equality, so the cursor must lie on an entry boundary.
template <class L>
void advance_cursor(CpuState& c, const CycleListSlot& s) {
  u32 next = get(c, s.cursor) + CYCLE_LIST_ENTRY_SIZE;
  if (next == get(c, s.end)) next = s.storage;
  put(c, s.cursor, next);
}

// The 1-based id of an object record; nothing for an address that isn't a
// record of the object table (the structure list may hold structures).
template <class L>
std::optional<u16> object_id(u32 record) {
  // The subtraction is unsigned, so an address below the table wraps to a huge offset and fails
  // the same range test as one above it. Offset 0 gives id 1, and an offset of two records gives
  // id 3.
  const u32 offset = record - L::object_table;
  if (offset >= OBJECT_COUNT * OBJECT_RECORD_SIZE || offset % OBJECT_RECORD_SIZE != 0) return std::nullopt;
  return static_cast<u16>(offset / OBJECT_RECORD_SIZE + 1);
}

template <class L>
bool is_structure_record(u32 record) {
  const u32 offset = record - L::structure_records;
  return offset < STRUCTURE_COUNT * STRUCTURE_RECORD_SIZE && offset % STRUCTURE_RECORD_SIZE == 0;
}

// Tests the live record, since an entry may have been listed some time before the cursor reaches
// it.
template <class L>
bool still_engaged(CpuState& c, u32 object) {
  const u8 flags = rd8(c, object + ObjectRecord::side_flags);
  return (flags & side_mask) == get(c, L::local_player_side) && (flags & present_on_map) != 0 &&
         (rd8(c, object + ObjectRecord::flags103) & engaged_flag) != 0;
}

// Selects the object of `record` when it is one; false when the call came
// back elsewhere.
template <class L>
[[nodiscard]] bool select_record(CpuState& c, recomp::Routine self, u32 record, bool with_list_flag, bool& selected) {
  // Returning true with `selected` false means the entry was no object record; callers then just
  // step past it.
  selected = false;
  const std::optional<u16> id = object_id<L>(record);
  if (!id) return true;
  c.eax = *id;
  if constexpr (!L::is_dos) {
    // The flag is up only around the select_object call and is lowered again straight after it.
    if (with_list_flag) put(c, L::select_object_flag, u8{1});
  }
  GUEST_CALL_OR(c, L::select_object, return_point(self, site_select), false);
  if constexpr (!L::is_dos) {
    if (with_list_flag) put(c, L::select_object_flag, u8{0});
  }
  selected = true;
  return true;
}

// Reports through the carry flag: set when the list is empty, clear after a step and also when
// may_step stopped the routine. The builder is a parameter because two builders fill the structure
// slot.
template <class L>
void step_unit_list(CpuState& c, recomp::Routine self, CycleList list, ShiftTest shift, bool with_list_flag,
                    recomp::Routine builder) {
  recomp::function_entry(c, self);
  const CycleListSlot s = cycle_list_slot<L>(list);
  bool stop = false;
  if (!may_step<L>(c, self, shift, stop)) return;
  if (stop) {
    c.cf = false;
    return recomp::guest_return(c);
  }
  // A list that isn't stale is walked on from its cursor, so repeated calls go round the same
  // entries. Stepping another list marks this one stale, and coming back to it builds it afresh.
  if (get(c, s.stale) != 0) GUEST_CALL(c, builder, return_point(self, site_build));
  c.ebp = get(c, s.cursor);
  // Tested before the other lists are marked, so an empty list leaves their stale bytes alone.
  if (c.ebp == CYCLE_LIST_EMPTY) {
    c.cf = true;
    return recomp::guest_return(c);
  }
  if (!mark_other_lists<L>(c, self, s)) return;
  bool selected = false;
  // An entry that is no object selects nothing, yet the cursor still moves on and the carry flag
  // is cleared.
  if (!select_record<L>(c, self, rd32(c, get(c, s.cursor)), with_list_flag, selected)) return;
  advance_cursor<L>(c, s);
  c.cf = false;
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void select_next_mode_a_object(CpuState& c) {
  step_unit_list<L>(c, L::select_next_mode_a_object, CycleList::mode_a, ShiftTest::always, true, L::build_mode_list_a);
}

template <class L>
void select_next_mode_b_object(CpuState& c) {
  step_unit_list<L>(c, L::select_next_mode_b_object, CycleList::mode_b, ShiftTest::always, true, L::build_mode_list_b);
}

template <class L>
void select_next_mode_c_object(CpuState& c) {
  step_unit_list<L>(c, L::select_next_mode_c_object, CycleList::mode_c, ShiftTest::always, true, L::build_mode_list_c);
}

template <class L>
void select_next_marked_terrain_object(CpuState& c) {
  step_unit_list<L>(c, L::select_next_marked_terrain_object, CycleList::marked_terrain, ShiftTest::none, false,
                    L::build_marked_terrain_list);
}

// Shares its slot with jump_to_next_own_structure, which passes a different builder. Whichever of
// the two finds the slot stale decides what it holds, and the other then walks those entries.
template <class L>
void select_next_marked_structure_object(CpuState& c) {
  step_unit_list<L>(c, L::select_next_marked_structure_object, CycleList::structures, ShiftTest::none, false,
                    L::build_marked_structure_list);
}

template <class L>
void select_next_engaged_group(CpuState& c) {
  constexpr recomp::Routine self = L::select_next_engaged_group;
  recomp::function_entry(c, self);
  const CycleListSlot s = cycle_list_slot<L>(CycleList::engaged_groups);
  bool stop = false;
  if (!may_step<L>(c, self, ShiftTest::unless_pointer_input_disabled, stop)) return;
  if (stop) {
    c.cf = false;
    return recomp::guest_return(c);
  }
  // The Windows copy also builds when the cursor reads empty, even if the stale byte is clear; the
  // DOS copy reports an empty list at once.
  if (get(c, s.stale) != 0 || (!L::is_dos && get(c, s.cursor) == CYCLE_LIST_EMPTY))
    GUEST_CALL(c, s.builder, return_point(self, site_build));
  c.ebp = get(c, s.cursor);
  if (c.ebp == CYCLE_LIST_EMPTY) {
    c.cf = true;
    return recomp::guest_return(c);
  }
  // The DOS copy uses up one entry per call, so a call can end with the carry flag clear and
  // nothing selected.
  if constexpr (L::is_dos) {
    if (!mark_other_lists<L>(c, self, s)) return;
    const u32 object = rd32(c, get(c, s.cursor));
    // A unit that has left the side or its engagement since the build is
    // passed over.
    if (still_engaged<L>(c, object)) {
      bool selected = false;
      if (!select_record<L>(c, self, object, false, selected)) return;
    }
    advance_cursor<L>(c, s);
  } else {
    // The Windows copy goes on until it has selected a unit, at most once
    // round the list.
    const u32 span = get(c, s.end) - s.storage;
    // Bounds the turns by the entries in use: a span of three entries allows three turns. A span
    // below one entry or above the capacity, including an end below storage that wraps, falls back
    // to the capacity.
    const u32 entries = span >= CYCLE_LIST_ENTRY_SIZE && span <= s.capacity * CYCLE_LIST_ENTRY_SIZE
                            ? span / CYCLE_LIST_ENTRY_SIZE
                            : s.capacity;
    for (u32 turn = 0;;) {
      if (!mark_other_lists<L>(c, self, s)) return;
      // Cleared on each turn, so a non-zero count below means that this turn selected a unit.
      put(c, L::cycle_list_count, u8{0});
      const u32 object = rd32(c, get(c, s.cursor));
      if (still_engaged<L>(c, object)) {
        bool selected = false;
        if (!select_record<L>(c, self, object, false, selected)) return;
        if (selected) put(c, L::cycle_list_count, static_cast<u8>(get(c, L::cycle_list_count) + 1));
      }
      advance_cursor<L>(c, s);
      // Comes after the cursor has moved, so the next call starts behind the selected unit. With
      // three entries and none engaged, the third turn ends the loop with the carry flag clear.
      if (get(c, L::cycle_list_count) != 0 || ++turn >= entries) break;
      if (get(c, s.cursor) == CYCLE_LIST_EMPTY) GUEST_CALL(c, s.builder, return_point(self, site_rebuild));
      c.ebp = get(c, s.cursor);
      if (c.ebp == CYCLE_LIST_EMPTY) {
        c.cf = true;
        return recomp::guest_return(c);
      }
      recomp::service_check(c);
    }
  }
  c.cf = false;
  recomp::guest_return(c);
}

// Unlike step_unit_list it sets no carry result of its own, and it marks the other lists stale
// even when its own list turns out empty.
template <class L>
void jump_to_next_own_structure(CpuState& c) {
  constexpr recomp::Routine self = L::jump_to_next_own_structure;
  recomp::function_entry(c, self);
  const CycleListSlot s = cycle_list_slot<L>(CycleList::structures);
  bool stop = false;
  if (!may_step<L>(c, self, ShiftTest::always, stop)) return;
  if (stop) return recomp::guest_return(c);
  if (get(c, s.stale) != 0) GUEST_CALL(c, L::build_own_structure_list, return_point(self, site_build));
  if (!mark_other_lists<L>(c, self, s)) return;
  if (get(c, s.cursor) == CYCLE_LIST_EMPTY) return recomp::guest_return(c);
  const u32 structure = rd32(c, get(c, s.cursor));
  // Units that the marked-structure builder left in the shared list are
  // passed over.
  if (is_structure_record<L>(structure)) {
    c.ebp = structure;
    put(c, L::info_panel_subject, structure);
    put(c, L::second_button_highlight, u8{0});
    put(c, L::main_button_highlight, u8{0});
    GUEST_CALL(c, L::log_event_code126, return_point(self, site_log));
    bool scroll = true;
    if constexpr (!L::is_dos) {
      // Both conditions are needed to keep the view; with the mode bit set but keep_tracking_flag
      // zero, the view still scrolls.
      scroll = !((get(c, L::pointer_mode_flags) & keep_view_mode) != 0 && get(c, L::keep_tracking_flag) != 0);
      put(c, L::structure_select_byte, static_cast<u8>(scroll ? 0 : 1));
    }
    if (scroll) {
      c.ebp = structure;
      recomp::push32(c, c.ebp);
      GUEST_CALL(c, L::start_scroll_to_point, return_point(self, site_scroll));
      c.ebp = recomp::pop32(c);
      // Taken off after the call, from the target held by then: 500, 300 becomes 436, 268.
      put(c, L::scroll_target_x, static_cast<u16>(get(c, L::scroll_target_x) - structure_view_dx));
      put(c, L::scroll_target_y, static_cast<u16>(get(c, L::scroll_target_y) - structure_view_dy));
    }
    // Loaded again because the path without scrolling has made a call since ebp was last set.
    c.ebp = structure;
    GUEST_CALL(c, L::select_info_panel_subject, return_point(self, site_panel));
    GUEST_CALL(c, L::deselect_current_object, return_point(self, site_deselect));
  }
  // Runs for passed-over units too; otherwise the cursor would stay on such an entry.
  advance_cursor<L>(c, s);
  recomp::guest_return(c);
}

// The templates are defined in this source file, so other files can link to them only if they are
// instantiated here; a new stepping routine needs its own line.
KOLV_FOR_BOTH_RELEASES(select_next_mode_a_object)
KOLV_FOR_BOTH_RELEASES(select_next_mode_b_object)
KOLV_FOR_BOTH_RELEASES(select_next_mode_c_object)
KOLV_FOR_BOTH_RELEASES(select_next_engaged_group)
KOLV_FOR_BOTH_RELEASES(select_next_marked_terrain_object)
KOLV_FOR_BOTH_RELEASES(select_next_marked_structure_object)
KOLV_FOR_BOTH_RELEASES(jump_to_next_own_structure)

}  // namespace kolv
