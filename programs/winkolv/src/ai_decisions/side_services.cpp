// Small services of the computer player's module that other code calls:
// the side comparison of two objects, the start-area test of the pointer
// handler, the reminder notice, and the level-start reset of the kind list
// and the object pass.
#include "ai_decisions/upkeep.h"
#include "core_services/object_record.h"

namespace kolv {

using recomp::rd16;
using recomp::rd8;
using recomp::return_point;
using recomp::wr32;
using recomp::wr8;

namespace {

constexpr u32 reminder_priority = 221;
constexpr u32 notice_no_subject = 1234;
constexpr u32 start_area_size = 160;

constexpr u32 kind_list_size = 120;
constexpr u32 map_site_count = 26;
constexpr u32 map_site_size = 10;
constexpr u8 no_kind = 255;

template <class L>
constexpr u32 kind_list() {
  if constexpr (L::is_dos)
    return L::kind_list_table;
  else
    return L::side_table_b;
}

// The copy of the site kinds from the site record at ESI, ECX records, into
// the kind list from EDI; a count beyond the list's 120 bytes stops at its end.
template <class L>
void copy_site_kinds(CpuState& c) {
  constexpr u32 list_end = kind_list<L>() + kind_list_size;
  for (;;) {
    u8 kind = no_kind;
    if ((rd8(c, c.esi + 1) & 1) != 0) kind = rd8(c, c.esi);
    recomp::set_al(c, kind);
    wr8(c, c.edi, kind);
    c.edi += 1;
    c.esi += map_site_size;
    if (--c.ecx == 0 || c.edi >= list_end) break;
    recomp::service_check(c);
  }
  put(c, L::ai_object_scan_pointer, L::object_table);
  put(c, L::ai_object_scan_remaining, OBJECT_COUNT);
  recomp::guest_return(c);
}

// One area test: the start area of `side`, decided by the state byte of
// `state_side`. Returns 1 or 0 for the carry when the area holds the point,
// -1 when it doesn't, and -2 when the call came back elsewhere.
template <class L>
[[nodiscard]] int start_area_test(CpuState& c, u32 side, u32 state_side) {
  constexpr recomp::Routine self = L::point_in_live_start_area;
  c.eax = rd16(c, L::side_point + 4 * side);
  c.ebx = rd16(c, L::side_point + 4 * side + 2);
  c.ecx = c.eax + start_area_size;
  c.edx = c.ebx + start_area_size;
  GUEST_CALL_OR(c, L::point_in_rectangle, return_point(self, 1 + side), -2);
  if (!c.cf) return -1;
  return rd8(c, L::side_state + state_side) == 0 ? 1 : 0;
}

}  // namespace

template <class L>
void compare_object_sides(CpuState& c) {
  recomp::function_entry(c, L::compare_object_sides);
  recomp::push_all_registers(c);
  const u32 second = L::object_table + recomp::dh(c) * OBJECT_RECORD_SIZE;
  const u8 second_flags = rd8(c, second + ObjectRecord::side_flags);
  if ((second_flags & present_on_map) == 0) {
    recomp::set_logic_flags(c, 0, 1);
    c.cf = 1;
  } else {
    recomp::set_compare_flags(c, rd8(c, c.ebp + ObjectRecord::side_flags) & side_mask, second_flags & side_mask, 1);
    c.cf = c.zf;
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

template <class L>
void post_reminder_notice(CpuState& c) {
  recomp::function_entry(c, L::post_reminder_notice);
  const u32 priority = get(c, L::notice_slot);
  recomp::set_compare_flags(c, priority, 0, 4);
  if (priority != 0) return recomp::guest_return(c);
  put(c, L::notice_slot, reminder_priority);
  wr32(c, L::notice_slot.address + 4, L::reminder_notice_kind);
  wr32(c, L::notice_slot.address + 8, notice_no_subject);
  recomp::guest_return(c);
}

template <class L>
void point_in_live_start_area(CpuState& c) {
  recomp::function_entry(c, L::point_in_live_start_area);
  recomp::push_all_registers(c);
  c.esi = recomp::ax(c);
  c.edi = recomp::bx(c);
  int result = start_area_test<L>(c, 0, 1);
  if (result == -1) result = start_area_test<L>(c, 1, 0);
  if (result == -1) {
    const i16 sides = static_cast<i16>(get(c, L::sides_in_play));
    if (get(c, L::game_mode_byte) != 0 && sides > 2) {
      result = start_area_test<L>(c, 2, 2);
      if (result == -1 && sides > 3) result = start_area_test<L>(c, 3, 3);
    }
  }
  if (result == -2) return;
  recomp::pop_all_registers(c);
  c.cf = result == 1 ? 1 : 0;
  recomp::guest_return(c);
}

template <class L>
void reset_kind_table_and_scan(CpuState& c) {
  recomp::function_entry(c, L::reset_kind_table_and_scan);
  for (u32 i = 0; i < kind_list_size; ++i) wr8(c, kind_list<L>() + i, no_kind);
  recomp::set_al(c, no_kind);
  c.esi = L::map_site_table;
  c.ecx = map_site_count;
  c.edi = kind_list<L>();
  copy_site_kinds<L>(c);
}

// Entered at the reload of EDI: copies ECX site records from the caller's ESI.
void reset_kind_table_copy_entry(CpuState& c) {
  recomp::function_entry(c, Win::reset_kind_table_copy_entry);
  c.edi = kind_list<Win>();
  copy_site_kinds<Win>(c);
}

KOLV_FOR_BOTH_RELEASES(compare_object_sides)
KOLV_FOR_BOTH_RELEASES(post_reminder_notice)
KOLV_FOR_BOTH_RELEASES(point_in_live_start_area)
KOLV_FOR_BOTH_RELEASES(reset_kind_table_and_scan)

}  // namespace kolv
