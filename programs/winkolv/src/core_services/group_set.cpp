// Group-set orders.
#include "core_services/group_set.h"

#include <array>

#include "core_services/drag_box.h"
#include "core_services/object_record.h"
#include "object_actions/group_record.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;

constexpr u8 group_set_order = 254;
constexpr u32 set_dwords = 8;

using GroupSet = std::array<u32, set_dwords>;

GroupSet read_set(CpuState& c, u32 address) {
  GroupSet set{};
  for (u32 d = 0; d < set_dwords; ++d) set[d] = rd32(c, address + 4 * d);
  return set;
}

void write_set(CpuState& c, u32 address, const GroupSet& set) {
  for (u32 d = 0; d < set_dwords; ++d) wr32(c, address + 4 * d, set[d]);
}

// The index of the group record at `entry`: AX = the 16-bit distance from
// the table, divided by 72 in the processor's 16-by-8-bit division (a
// quotient past 255 stops the game, as the game's DIV would).
template <class L>
u8 group_index_of(CpuState& c, u32 entry) {
  recomp::set_ax(c, entry - L::group_table);
  recomp::divide_u8(c, GROUP_RECORD_SIZE);
  return recomp::al(c);
}

}  // namespace

// Orders the groups of the box as one set; an empty box gives no order.
template <class L>
void finish_drag_box_selection(CpuState& c) {
  recomp::function_entry(c, L::finish_drag_box_selection);
  GUEST_CALL(c, L::collect_groups_in_drag_box, return_point(L::finish_drag_box_selection, 1));
  if (get(c, L::drag_group_count) == 0) return recomp::guest_return(c);
  GUEST_CALL(c, L::build_group_set_from_list, return_point(L::finish_drag_box_selection, 2));
  put(c, L::order_code, group_set_order);
  wr16(c, L::order_subject.address, rd16(c, L::group_set_bits));
  for (u32 w = 1; w < 4; ++w) wr16(c, L::order_args + 2 * (w - 1), rd16(c, L::group_set_bits + 2 * w));
  for (u32 d = 2; d < set_dwords; ++d) wr32(c, L::order_wide_args + 4 * (d - 2), rd32(c, L::group_set_bits + 4 * d));
  GUEST_CALL(c, L::submit_order, return_point(L::finish_drag_box_selection, 3));
  recomp::guest_return(c);
}

template <class L>
void build_group_set_from_list(CpuState& c) {
  recomp::function_entry(c, L::build_group_set_from_list);
  GroupSet bits{};
  write_set(c, L::group_set_bits, bits);
  const u32 entries = drag_group_entries<L>(c);
  for (u32 k = 0; k < entries; ++k) {
    const u8 index = group_index_of<L>(c, rd32(c, L::drag_group_list + 4 * k));
    // A single 1 bit shifted left `index` times through the 256 bits.
    GroupSet mask{};
    mask[index / 32] = 1u << (index % 32);
    write_set(c, L::group_set_mask, mask);
    for (u32 d = 0; d < set_dwords; ++d) bits[d] |= mask[d];
    write_set(c, L::group_set_bits, bits);
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

// Lists the groups of the set in table order, leaving out groups without
// members; the set is shifted away on the way (bit i leaves at group i).
template <class L>
void expand_group_set_to_list(CpuState& c) {
  recomp::function_entry(c, L::expand_group_set_to_list);
  GroupSet bits = read_set(c, L::group_set_bits);
  u8 count = 0;
  for (u32 index = 0; index < GROUP_COUNT; ++index) {
    const bool in_set = bits[0] & 1;
    for (u32 d = 0; d < set_dwords; ++d) bits[d] = (bits[d] >> 1) | (d + 1 < set_dwords ? bits[d + 1] << 31 : 0);
    const u32 group = L::group_table + index * GROUP_RECORD_SIZE;
    bool listed = in_set && rd8(c, group + GroupRecord::member_count) != 0;
    if constexpr (L::is_dos) listed = listed && rd8(c, group + GroupRecord::first_member) != empty_member;
    if (listed) wr32(c, L::drag_group_list + 4 * count++, group);
    recomp::service_check(c);
  }
  write_set(c, L::group_set_bits, bits);
  put(c, L::drag_group_count, count);
  recomp::guest_return(c);
}

// Takes the set's groups out of their group-detail records, puts them all
// into one new record, and selects the leader of the last group when it is
// the player's (not during event-log playback).
template <class L>
void apply_group_set_selection(CpuState& c) {
  recomp::function_entry(c, L::apply_group_set_selection);
  const u32 entries = drag_group_entries<L>(c);
  if (entries == 0) return recomp::guest_return(c);
  for (u32 k = 0; k < entries; ++k) {
    const u8 index = group_index_of<L>(c, rd32(c, L::drag_group_list + 4 * k));
    GUEST_CALL(c, L::find_group_detail_record, return_point(L::apply_group_set_selection, 1));
    if (!c.cf) {
      recomp::set_al(c, index);
      GUEST_CALL(c, L::remove_id_from_list, return_point(L::apply_group_set_selection, 2));
    }
    recomp::service_check(c);
  }
  put(c, L::deselect_mark, 255);
  for (u32 k = 0; k < entries; ++k) {
    const u32 group = rd32(c, L::drag_group_list + 4 * k);
    const u32 leader = L::object_table + rd8(c, group + GroupRecord::first_member) * OBJECT_RECORD_SIZE;
    put(c, L::found_record, leader);
    c.ebp = leader;
    put(c, L::group_set_apply_flag, 1);
    GUEST_CALL(c, L::add_group_to_detail_record, return_point(L::apply_group_set_selection, 3));
    put(c, L::group_set_apply_flag, 0);
    recomp::service_check(c);
  }
  if (static_cast<i8>(get(c, L::event_log_state)) >= 2) return recomp::guest_return(c);
  const u32 last_leader = get(c, L::found_record);
  if ((rd8(c, last_leader + ObjectRecord::side_flags) & side_mask) != get(c, L::local_player_side))
    return recomp::guest_return(c);
  recomp::set_ax(c, last_leader - L::object_table);
  recomp::divide_u8(c, OBJECT_RECORD_SIZE);
  c.eax = recomp::al(c) + 1u;
  GUEST_CALL(c, L::select_object, return_point(L::apply_group_set_selection, 4));
  bool stop_following = get(c, L::link_play_active) != 0;
  if constexpr (!L::is_dos) stop_following = stop_following || get(c, L::keep_tracking_flag) != 0;
  if (stop_following) put(c, L::tracked_object_id, 0);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(finish_drag_box_selection)
KOLV_FOR_BOTH_RELEASES(build_group_set_from_list)
KOLV_FOR_BOTH_RELEASES(expand_group_set_to_list)
KOLV_FOR_BOTH_RELEASES(apply_group_set_selection)

}  // namespace kolv
