// Object selection: makes an object the player's current object, marks its
// group and submits the selection order; or, in view-only mode, only moves
// the scroll target to it.
#include "core_services/selection.h"

#include "core_services/object_record.h"
#include "object_actions/group_record.h"

namespace kolv {
namespace {

using recomp::guest_return;
using recomp::pop32;
using recomp::push32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;

constexpr u8 selection_order = 248;

// Does the guest return itself, so callers leave with `return clear_selection<L>(c)` and must not
// return again. Only the two ids are zeroed; the record and group fields keep their last values.
template <class L>
void clear_selection(CpuState& c) {
  put(c, L::current_object_id, 0);
  put(c, L::last_selected_object_id, 0);
  guest_return(c);
}

// The object may be selected by the local player: selectable, not refusing
// selection, and (unless the side check is off) of the local side.
template <class L>
bool selectable_by_local_player(CpuState& c, u32 record, bool side_check) {
  // Bits 0-1 hold the side and bit 2 permits selection: 6 is a selectable object of side 2, while
  // 2 is refused at once.
  const u8 side_flags = rd8(c, record + ObjectRecord::side_flags);
  if (!(side_flags & 4)) return false;
  if (side_check && (side_flags & 3) != get(c, L::local_player_side)) return false;
  return true;
}

template <class L>
void store_selected_group(CpuState& c, u32 record) {
  // The group index is not compared with no_group here, so a stored record address does not prove
  // that the object has a group.
  put(c, L::selected_group_record, group_record<L>(rd8(c, record + ObjectRecord::group_index)));
  put(c, L::selected_group_state, 0);
}

// View-only selection: checks the object and moves the scroll target to it.
template <class L>
void centre_on_object(CpuState& c) {
  // The id in AL is one-based: id 5 gives index 4.
  const u32 index = (u32{recomp::al(c)} - 1) & 0xFFFFu;
  const u32 record = object_record<L>(index);
  c.ebp = record;
  // The side is checked here whatever select_any_side holds. A refusal comes before the stores
  // below, so the scroll target stays where it was.
  if (!selectable_by_local_player<L>(c, record, true) || (rd8(c, record + ObjectRecord::flags103) & 0x40))
    return clear_selection<L>(c);
  put(c, L::selected_object_record, record);
  store_selected_group<L>(c, record);
  put(c, L::tracked_object_id, 0);
  put(c, L::selection_aux_flag, 0);
  // An object at (500, 400) gives the target (372, 300), and (212, 200) at high resolution. The
  // subtraction wraps in 16 bits and is not clamped: x = 100 gives 65508, which is -28 when read
  // as signed.
  u16 x = static_cast<u16>(recomp::rd16(c, record + ObjectRecord::x) - 128);
  u16 y = static_cast<u16>(recomp::rd16(c, record + ObjectRecord::y) - 100);
  if constexpr (!L::is_dos) {
    if (get(c, L::view_lift_flag) != 0) y = static_cast<u16>(y - 48);
    if (get(c, L::high_resolution_flag) != 0) {
      x = static_cast<u16>(x - 160);
      y = static_cast<u16>(y - 100);
    }
  }
  put(c, L::scroll_target_x, x);
  put(c, L::scroll_target_y, y);
  guest_return(c);
}

}  // namespace

// Takes the one-based object id in AX, or 0xFFFF to select nothing. Each refusal ends in
// clear_selection, but by then the previous object has already been deselected.
template <class L>
void select_object(CpuState& c) {
  recomp::function_entry(c, L::select_object);
  const auto at = [](u32 site) { return return_point(L::select_object, site); };
  if (recomp::ax(c) == 0xFFFF) return clear_selection<L>(c);
  if (get(c, L::selection_view_only) != 0) return centre_on_object<L>(c);

  put(c, L::previous_object_id, 0);
  if (const u16 previous = get(c, L::current_object_id); previous != 0) {
    put(c, L::previous_object_id, previous);
    recomp::set_bx(c, previous);
    // EAX carries the new id, which is still needed after the call to fill current_object_id.
    push32(c, c.eax);
    GUEST_CALL(c, L::deselect_current_object, at(1));
    c.eax = pop32(c);
  }
  put(c, L::current_object_id, recomp::ax(c));
  put(c, L::last_selected_object_id, recomp::ax(c));
  GUEST_CALL(c, L::current_object_record, at(2));
  u32 record = c.ebp;
  if (!selectable_by_local_player<L>(c, record, get(c, L::select_any_side) == 0)) return clear_selection<L>(c);
  // Stored ahead of the flags103 test, so a refusal there zeroes the ids but leaves this field on
  // the refused object.
  put(c, L::selected_object_record, record);
  if (rd8(c, record + ObjectRecord::flags103) & 0x40) return clear_selection<L>(c);

  store_selected_group<L>(c, record);
  put(c, L::selection_aux_flag, 0);
  GUEST_CALL(c, L::classify_selected_object, at(3));
  put(c, L::selection_aux_word, 0);
  put(c, L::object_selected_flag, 1);
  put(c, L::tracked_object_id, 0);
  c.esi = L::selection_pair_next;
  put(c, L::selection_pair_x, get(c, L::selection_pair_base) + 16);
  put(c, L::selection_pair_y, 0);
  bool toggle = true;
  // On Windows the toggle is skipped only when both flags are set; message_bar_click_windows
  // raises select_object_flag around its call for this.
  if constexpr (!L::is_dos) toggle = get(c, L::select_object_flag) == 0 || get(c, L::keep_tracking_flag) == 0;
  if (toggle) GUEST_CALL(c, L::toggle_tracked_object, at(4));

  GUEST_CALL(c, L::current_object_record, at(5));
  record = c.ebp;
  // The byte is signed: 1 to 127 ends here, with the object selected but no group marked and no
  // order sent; 0 and 128 to 255 go on.
  if (static_cast<i8>(rd8(c, record + ObjectRecord::group_link)) >= 1) return guest_return(c);
  const u8 group = rd8(c, record + ObjectRecord::group_index);
  if (group == no_group) return clear_selection<L>(c);
  const u32 group_flags = group_record<L>(group) + GroupRecord::flags;
  wr8(c, group_flags, rd8(c, group_flags) | 2);
  // Set before the suppression test, so an early return also leaves 4 in EAX and the group number
  // in EBX.
  c.eax = 4;
  c.ebx = group;
  if (get(c, L::suppress_selection_order) != 0) return guest_return(c);

  GUEST_CALL(c, L::announce_positioned_event, at(6));
  GUEST_CALL(c, L::current_object_record, at(7));
  put(c, L::order_code, selection_order);
  push32(c, c.eax);
  push32(c, c.ecx);
  push32(c, c.ebp);
  // Turns the record address back into a zero-based index: a record three record sizes past the
  // table start gives 3. EDX is cleared as the high part of the dividend and, unlike EAX, ECX and
  // EBP, is not restored.
  c.eax = c.ebp - L::object_table;
  c.edx = 0;
  recomp::divide_u16(c, OBJECT_RECORD_SIZE);
  recomp::wr16(c, L::order_subject.address, recomp::ax(c));  // the word only
  c.ebp = pop32(c);
  c.ecx = pop32(c);
  c.eax = pop32(c);
  // Raised only while submit_order runs, so it must be lowered again right after the call.
  put(c, L::order_from_selection, 1);
  GUEST_CALL(c, L::submit_order, at(8));
  put(c, L::order_from_selection, 0);
  GUEST_CALL(c, L::link_selection_step, at(9));
  guest_return(c);
}

template <class L>
void group_leader_id(CpuState& c) {
  recomp::function_entry(c, L::group_leader_id);
  const u8 group = rd8(c, c.ebp + ObjectRecord::group_index);
  recomp::set_ax(c, u32{group} * GROUP_RECORD_SIZE);
  // The stored member is zero-based, so 12 becomes 13. A stored 255 wraps to 0 and sets ZF, which
  // tells the caller there is no leader.
  const u8 leader = static_cast<u8>(rd8(c, group_record<L>(group) + GroupRecord::first_member) + 1);
  recomp::set_cx(c, leader);
  c.zf = leader == 0;
  c.cf = 0;
  guest_return(c);
}

template <class L>
void classify_selected_object(CpuState& c) {
  recomp::function_entry(c, L::classify_selected_object);
  const u8 index = static_cast<u8>(get(c, L::current_object_id) - 1);
  recomp::set_ax(c, u32{index} * OBJECT_RECORD_SIZE);
  recomp::set_bl(c, OBJECT_RECORD_SIZE);
  c.ebp = object_record<L>(index);
  u8 object_class = 0;
  // State is tested first, so an object with state 4 is class 1 even when its mode is 1.
  if (rd8(c, c.ebp + ObjectRecord::state) == 4)
    object_class = 1;
  else if (rd8(c, c.ebp + ObjectRecord::mode) == 1)
    object_class = 2;
  put(c, L::selected_object_class, object_class);
  guest_return(c);
}

template <class L>
void deselect_and_report(CpuState& c) {
  recomp::function_entry(c, L::deselect_and_report);
  const auto at = [](u32 site) { return return_point(L::deselect_and_report, site); };
  // With nothing selected it returns at once, and no event is reported.
  if (get(c, L::current_object_id) == 0) return guest_return(c);
  push32(c, c.ebx);  // passed on to report_event
  GUEST_CALL(c, L::deselect_current_object, at(1));
  c.ebx = pop32(c);
  put(c, L::deselect_mark, 255);
  GUEST_CALL(c, L::empty_service_hook, at(2));
  // Loaded after the hook call, so that nothing runs between setting EAX and report_event except
  // the store to event_object.
  c.eax = 2;
  put(c, L::event_object, 0);
  GUEST_CALL(c, L::report_event, at(3));
  guest_return(c);
}

// The template bodies are in this file and the header only declares them, so a routine used from
// other files must be instantiated here or linking fails.
KOLV_FOR_BOTH_RELEASES(select_object)
KOLV_FOR_BOTH_RELEASES(group_leader_id)
KOLV_FOR_BOTH_RELEASES(classify_selected_object)
KOLV_FOR_BOTH_RELEASES(deselect_and_report)

}  // namespace kolv
