// The current object and the followed object: ending a selection, dropping
// objects that left the map, and following switched on and off.
#include "core_services/current_object.h"

#include "core_services/object_record.h"
#include "object_actions/group_record.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;

constexpr u16 no_scroll = 0xFFFF;
constexpr u8 leaving_state = 18;
constexpr i16 map_edge = 2048;

// Whether the object at `record` can't stay the current object: it has ended
// (state 18), left the map or stands outside the 2048-pixel square.
bool must_be_dropped(CpuState& c, u32 record) {
  if (rd8(c, record + ObjectRecord::state) == leaving_state) return true;
  if (!(rd8(c, record + ObjectRecord::side_flags) & present_on_map)) return true;
  const u16 x = rd16(c, record + ObjectRecord::x);
  const u16 y = rd16(c, record + ObjectRecord::y);
  if ((x & 0x8000) || (y & 0x8000)) return true;
  return static_cast<i16>(x) > map_edge || static_cast<i16>(y) > map_edge;
}

}  // namespace

// Clears the group's selected bit for group links 0 and 128-255 (below 1 as a
// signed byte); links 1-127 leave the group alone. EBP stays at the record.
template <class L>
void deselect_current_object(CpuState& c) {
  recomp::function_entry(c, L::deselect_current_object);
  if (get(c, L::current_object_id) == 0) return recomp::guest_return(c);
  GUEST_CALL(c, L::current_object_record, return_point(L::deselect_current_object, 1));
  recomp::set_al(c, rd8(c, c.ebp + ObjectRecord::group_link));
  if (static_cast<i8>(recomp::al(c)) < 1) {
    c.eax = L::group_table + u32{rd8(c, c.ebp + ObjectRecord::group_index)} * GROUP_RECORD_SIZE;
    wr8(c, c.eax + GroupRecord::flags, rd8(c, c.eax + GroupRecord::flags) & ~group_selected);
  }
  put(c, L::selected_group_state, 0);
  put(c, L::current_object_id, 0);
  put(c, L::object_selected_flag, 0);
  GUEST_CALL(c, L::clear_tracked_object, return_point(L::deselect_current_object, 2));
  recomp::guest_return(c);
}

template <class L>
void validate_current_and_tracked_objects(CpuState& c) {
  recomp::function_entry(c, L::validate_current_and_tracked_objects);
  if (const u16 id = get(c, L::current_object_id); id != 0) {
    c.eax = c.ebp = object_record_of<L>(id);
    if (must_be_dropped(c, c.ebp)) {
      GUEST_CALL(c, L::deselect_current_object, return_point(L::validate_current_and_tracked_objects, 1));
      GUEST_CALL(c, L::empty_service_hook, return_point(L::validate_current_and_tracked_objects, 2));
    }
  }
  if (const u16 id = get(c, L::tracked_object_id); id != 0) {
    c.eax = c.ebp = object_record_of<L>(id);
    if (!(rd8(c, c.ebp + ObjectRecord::side_flags) & present_on_map)) {
      put(c, L::last_selected_object_id, 0);
      put(c, L::tracked_object_id, 0);
    }
  }
  recomp::guest_return(c);
}

// Stops following, or starts following the last selected object (AX = its
// id) and ends any scroll in progress.
template <class L>
void toggle_tracked_object(CpuState& c) {
  recomp::function_entry(c, L::toggle_tracked_object);
  if (get(c, L::tracked_object_id) != 0) {
    put(c, L::tracked_object_id, 0);
    return recomp::guest_return(c);
  }
  recomp::set_ax(c, get(c, L::last_selected_object_id));
  if (recomp::ax(c) != 0) {
    put(c, L::tracked_object_id, recomp::ax(c));
    put(c, L::scroll_target_x, no_scroll);
  }
  recomp::guest_return(c);
}

template <class L>
void clear_tracked_object(CpuState& c) {
  recomp::function_entry(c, L::clear_tracked_object);
  if (get(c, L::tracked_object_id) != 0)
    GUEST_CALL(c, L::toggle_tracked_object, return_point(L::clear_tracked_object, 1));
  recomp::guest_return(c);
}

void reset_selection_markers(CpuState& c) {
  using L = Dos;
  recomp::function_entry(c, L::reset_selection_markers);
  put(c, L::selection_marker_a, 255);
  put(c, L::selected_group_state, 0);
  put(c, L::selection_marker_b, 255);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(deselect_current_object)
KOLV_FOR_BOTH_RELEASES(validate_current_and_tracked_objects)
KOLV_FOR_BOTH_RELEASES(toggle_tracked_object)
KOLV_FOR_BOTH_RELEASES(clear_tracked_object)

}  // namespace kolv
