// The Windows release's stepping through the local player's structures.
#include "level_loading/structure_cycle.h"

#include "object_geometry/structure_record.h"

namespace kolv {

using recomp::return_point;

namespace {

using L = Win;

constexpr u32 cycle_end = 0xFFFFFFFF;
constexpr u32 no_region = 0xFFFFFFFF;
// The list has room for nine structures and the end mark; a tenth address
// would land on the active byte and what follows it.
constexpr u32 cycle_room = 9;
constexpr u32 cycle_list_last = L::structure_cycle_list + 4 * cycle_room;
constexpr u32 restart_countdown = 4;  // panel runs before the next structure
constexpr u32 keep_view_option = 1u << 6;
constexpr u16 cycle_view_dx = 64;  // further left and up than the scroll target
constexpr u16 cycle_view_dy = 32;
constexpr u8 cycled_types[] = {4, 1, 2};

bool shown_to_local_side(CpuState& c, u32 structure) {
  return structure_owner(c, structure) == get(c, L::local_player_side) &&
         recomp::rd16(c, structure + StructureRecord::active) != 0;
}

}  // namespace

void start_structure_cycle(CpuState& c) {
  constexpr recomp::Routine self = L::start_structure_cycle;
  recomp::function_entry(c, self);
  if (get(c, L::structure_cycle_active) != 0) {
    put(c, L::panel_structure_countdown, restart_countdown);
    return recomp::guest_return(c);
  }
  put(c, L::structure_cycle_keep_view, get(c, L::keep_tracking_flag));
  put(c, L::structure_cycle_cursor, L::structure_cycle_list);
  recomp::wr32(c, L::structure_cycle_list, cycle_end);
  for (u32 k = 0; k < std::size(cycled_types); ++k) {
    c.ebx = cycled_types[k];
    GUEST_CALL(c, L::list_side_structures_of_type, return_point(self, 1 + k));
  }
  put(c, L::structure_cycle_cursor, L::structure_cycle_list);
  put(c, L::structure_cycle_active, 1);
  GUEST_CALL(c, L::step_structure_cycle, return_point(self, 4));
  recomp::guest_return(c);
}

// Appends the local side's structures of type BL that are in use, and the
// end mark after them, where the cursor points; the cursor stays on the end
// mark. The list keeps room for its end mark: structures beyond nine are
// not listed.
void list_side_structures_of_type(CpuState& c) {
  recomp::function_entry(c, L::list_side_structures_of_type);
  c.esi = structure_record<L>(0);
  c.edi = get(c, L::structure_cycle_cursor);
  for (c.ecx = STRUCTURE_COUNT; c.ecx != 0; --c.ecx, c.esi += STRUCTURE_RECORD_SIZE) {
    if (recomp::rd8(c, c.esi + StructureRecord::type_index) == recomp::bl(c) &&
        recomp::rd32(c, c.esi + StructureRecord::region) != no_region && shown_to_local_side(c, c.esi) &&
        c.edi < cycle_list_last) {
      recomp::wr32(c, c.edi, c.esi);
      c.edi += 4;
    }
    recomp::service_check(c);
  }
  put(c, L::structure_cycle_cursor, c.edi);
  recomp::wr32(c, c.edi, cycle_end);
  recomp::guest_return(c);
}

void step_structure_cycle(CpuState& c) {
  constexpr recomp::Routine self = L::step_structure_cycle;
  recomp::function_entry(c, self);
  if (get(c, L::structure_cycle_active) == 0) return recomp::guest_return(c);
  if (get(c, L::panel_lock_c) != 0) {
    put(c, L::structure_cycle_active, 0);
    return recomp::guest_return(c);
  }
  for (;;) {
    const u32 cursor = get(c, L::structure_cycle_cursor);
    const u32 structure = recomp::rd32(c, cursor);
    if (structure == cycle_end) {
      put(c, L::structure_cycle_active, 0);
      return recomp::guest_return(c);
    }
    put(c, L::structure_cycle_cursor, cursor + 4);
    c.ebp = structure;
    if (shown_to_local_side(c, structure) &&
        recomp::rd8(c, structure + StructureRecord::type_index) != free_structure)
      break;
    recomp::service_check(c);
  }
  put(c, L::panel_structure_subject, c.ebp);
  put(c, L::second_button_highlight, 0);
  put(c, L::main_button_highlight, 0);
  GUEST_CALL(c, L::log_event_code126, return_point(self, 1));
  bool scroll = true;
  if ((get(c, L::option_flags) & keep_view_option) != 0) {
    put(c, L::structure_cycle_no_scroll, 1);
    scroll = get(c, L::structure_cycle_keep_view) == 0;
  }
  if (scroll) {
    put(c, L::structure_cycle_no_scroll, 0);
    recomp::push32(c, c.ebp);
    GUEST_CALL(c, L::start_scroll_to_point, return_point(self, 2));
    c.ebp = recomp::pop32(c);
    put(c, L::scroll_target_x, static_cast<u16>(get(c, L::scroll_target_x) - cycle_view_dx));
    put(c, L::scroll_target_y, static_cast<u16>(get(c, L::scroll_target_y) - cycle_view_dy));
  }
  put(c, L::panel_structure_countdown, 0);
  GUEST_CALL(c, L::select_info_panel_subject, return_point(self, 3));
  put(c, L::structure_cycle_active, 1);
  GUEST_CALL(c, L::deselect_current_object, return_point(self, 4));
  recomp::guest_return(c);
}

}  // namespace kolv
