// An object leaving its group: every group's target reference to it is
// dropped and its map-item claim released; a member other than the leader
// leaves a gap for the next compaction, a leader hands the group to the first
// member left, and the last member frees the group and clears everything that
// pointed at it.
#include "core_services/object_record.h"
#include "object_actions/group_changes.h"
#include "object_actions/group_record.h"
#include "object_actions/group_records.h"

namespace kolv {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

namespace {

// Fields of an object's record carried over to a new leader.
constexpr u32 saved_point = 80;  // three words
constexpr u32 byte95 = 95;
constexpr u8 on_map_list = 0x80;  // flags103
constexpr u8 idle_state = 7;
// Marks "no group was targeting the object" in group_target_leader. That variable otherwise holds
// a record address, so it must be compared with this value before it is used as a pointer.
constexpr u32 no_leader = 0xFFFFFFFF;
constexpr u32 type_block_span = 25000;
constexpr u32 GROUP_DETAIL_LIST = 240;

template <class L>
constexpr u32 objects_end() {
  return L::object_table + OBJECT_COUNT * OBJECT_RECORD_SIZE;
}

// Selects the object with 0-based index `member` as the current object. The
// DOS release then makes the new leader's group the head of its group detail
// record.
template <class L>
[[nodiscard]] bool select_leader(CpuState& c, u8 member, u32 return_address, u32 head_return_address) {
  // The flag is raised only around the call to select_object and dropped straight after it, so
  // later selections are not affected.
  put(c, L::suppress_selection_order, u8{1});
  // Object ids are one above the 0-based index, so index 0 becomes id 1 and index 255 becomes id
  // 256, which is why the id needs 16 bits. It goes to the callee both in EAX and on the stack,
  // and the pop after the call rebalances the stack.
  c.eax = static_cast<u16>(member + 1u);
  recomp::push32(c, c.eax);
  GUEST_CALL_OR(c, L::select_object, return_address, false);
  recomp::pop32(c);
  put(c, L::suppress_selection_order, u8{0});
  if constexpr (L::is_dos) {
    c.ebp = object_record<L>(member);
    GUEST_CALL_OR(c, L::find_group_detail_record_of_object, head_return_address, false);
  }
  return true;
}

// The group detail record that lists the emptied group loses it; when the
// object was the current one, the nearest leader left in that record takes
// its place.
template <class L>
[[nodiscard]] bool leave_group_detail_record(CpuState& c, u32 object, u8 index) {
  // The calls here use the return points of remove_object_from_group, as do those in the other two
  // clean-up helpers, so a new call site needs a number that none of them uses.
  constexpr recomp::Routine self = L::remove_object_from_group;
  recomp::push_all_registers(c);
  // The object's own group_index already holds no_group at this stage, so the group it left is
  // known only from left_group_index.
  recomp::set_al(c, get(c, L::left_group_index));
  GUEST_CALL_OR(c, L::find_group_detail_record, return_point(self, 8), false);
  if (!c.cf) {
    const u32 record = c.esi;
    recomp::set_al(c, get(c, L::left_group_index));
    GUEST_CALL_OR(c, L::remove_id_from_list, return_point(self, 9), false);
    // DH holds the group now heading the list after the removal, or empty_member. With a head
    // present its leader is selected directly, and the distance search runs only without one.
    const u8 head = recomp::dh(c);
    if (index + 1u == get(c, L::current_object_id)) {
      if (head != empty_member) {
        GUEST_GO_ON_OR(
            select_leader<L>(c, rd8(c, group_record<L>(head) + GroupRecord::first_member), return_point(self, 10),
                             return_point(self, 14)),
            false);
      } else {
        put(c, L::nearest_leader_index, empty_member);
        // Each 16-bit difference squared is at most 2^30, so a distance is at most 2^31 and the
        // first leader found beats this starting value.
        put(c, L::nearest_leader_distance, 0xFFFFFFFFu);
        // List entries are the bytes at offsets 1 to 240 of the record. Gaps may lie anywhere
        // among them, so an empty entry is skipped and does not end the scan.
        for (u32 k = 1; k <= GROUP_DETAIL_LIST; ++k) {
          const u8 group = rd8(c, record + k);
          if (group == empty_member) continue;
          const u8 leader = rd8(c, group_record<L>(group) + GroupRecord::first_member);
          if (leader == empty_member) continue;
          // The difference is cut to 16 bits and read as signed, so it wraps round: x values 10
          // and 65530 give -65520, which becomes 16.
          const i32 dx = static_cast<i16>(rd16(c, object_record<L>(leader) + ObjectRecord::x) -
                                          rd16(c, object + ObjectRecord::x));
          const i32 dy = static_cast<i16>(rd16(c, object_record<L>(leader) + ObjectRecord::y) -
                                          rd16(c, object + ObjectRecord::y));
          // The squares are added as unsigned because two of 2^30 make 2^31, which a signed 32-bit
          // sum cannot hold.
          const u32 d = static_cast<u32>(dx * dx) + static_cast<u32>(dy * dy);
          // The strict comparison keeps the earlier list entry when two leaders are equally far
          // away.
          if (d < get(c, L::nearest_leader_distance)) {
            put(c, L::nearest_leader_distance, d);
            put(c, L::nearest_leader_index, leader);
          }
        }
        const u8 nearest = get(c, L::nearest_leader_index);
        if (nearest != empty_member)
          GUEST_GO_ON_OR(select_leader<L>(c, nearest, return_point(self, 11), return_point(self, 15)), false);
      }
    }
  }
  recomp::pop_all_registers(c);
  return true;
}

// The loss of a whole group in the statistics: a count and the value of its
// type, for the local side or the others.
template <class L>
[[nodiscard]] bool count_lost_group(CpuState& c, u32 object, u32 group) {
  constexpr recomp::Routine self = L::remove_object_from_group;
  // EAX carries the type into scan_record28_table and the value out of it, so the caller's EAX and
  // ECX are kept here and put back at the end.
  const u32 eax = c.eax, ecx = c.ecx;
  const bool local = object_side(c, object) == get(c, L::local_player_side);
  if (local) {
    put(c, L::groups_lost_local_count, static_cast<u16>(get(c, L::groups_lost_local_count) + 1));
    put(c, L::groups_lost_local, static_cast<u16>(get(c, L::groups_lost_local) + 1));
  } else {
    put(c, L::groups_lost_other_count, static_cast<u16>(get(c, L::groups_lost_other_count) + 1));
    put(c, L::groups_lost_other, static_cast<u16>(get(c, L::groups_lost_other) + 1));
  }
  // The value stays 0 when the group's type lies outside the type data block; the group is still
  // counted as lost, only without a value.
  u32 value = 0;
  const i32 type = static_cast<i32>(rd32(c, group + GroupRecord::type_record));
  const i32 block = static_cast<i32>(get(c, L::type_data_block));
  // A type 25000 bytes above the block's start still counts in the DOS
  // release; the Windows release stops one byte short of it.
  const i32 end = static_cast<i32>(static_cast<u32>(block) + type_block_span);
  if (block <= type && (L::is_dos ? type <= end : type < end)) {
    c.eax = static_cast<u32>(type);
    GUEST_CALL_OR(c, L::scan_record28_table, return_point(self, 13), false);
    value = c.eax;
  }
  if (local)
    put(c, L::group_loss_value_local, get(c, L::group_loss_value_local) + value);
  else
    put(c, L::group_loss_value_other, get(c, L::group_loss_value_other) + value);
  c.eax = eax;
  c.ecx = ecx;
  return true;
}

// The clean-up of a group whose last member `object` (index `index`) has
// just left.
template <class L>
[[nodiscard]] bool free_emptied_group(CpuState& c, u32 object, u8 index, u32 group) {
  constexpr recomp::Routine self = L::remove_object_from_group;
  const u8 side = object_side(c, object);
  const bool local = side == get(c, L::local_player_side);
  // While this byte is nonzero, the first pass of search_free_group passes over the record, so a
  // group just emptied is reused only when no cooled-down record is found in the range searched.
  wr8(c, L::group_cooldown + get(c, L::left_group_index), group_cooldown_on_emptying);
  if (local) wr8(c, L::mode_state_bytes + 4, 1);
  // A record address is kept here, and the record may soon belong to a new group, so the mark is
  // dropped along with its timer.
  if (get(c, L::marked_group_record) == group) {
    put(c, L::marked_group_record, 0u);
    put(c, L::marked_group_timer, 0u);
  }
  // Takes back the one that take_free_group added to the side's count when it formed a group.
  wr8(c, L::side_group_count + side, rd8(c, L::side_group_count + side) - 1u);
  if (get(c, L::link_game_flag) == 0 && side == 1) {
    const u32 esi = c.esi, ecx = c.ecx;
    c.ebx = group;
    GUEST_CALL_OR(c, L::release_table16_refs, return_point(self, 4), false);
    c.esi = esi;
    c.ecx = ecx;
  }
  if (get(c, L::focus_object_record) == object) put(c, L::focus_object_record, 0u);
  // This is the leader of the last group in table order that was targeting the object, so when
  // several groups did, only that one is announced and awarded.
  const u32 leader = get(c, L::group_target_leader);
  if (leader != no_leader) {
    if (!local && object_side(c, leader) == get(c, L::local_player_side)) {
      recomp::push_all_registers(c);
      c.ebp = leader;
      GUEST_CALL_OR(c, L::announce_target_group_lost, return_point(self, 5), false);
      recomp::pop_all_registers(c);
    }
    if (L::object_table <= leader && leader <= objects_end<L>()) {
      c.ebp = leader;
      GUEST_CALL_OR(c, L::award_group_accuracy, return_point(self, 6), false);
    }
    put(c, L::group_target_leader, no_leader);
    // EBP pointed at the targeting leader for the calls above and must name the removed object
    // again for what follows.
    c.ebp = object;
  }
  GUEST_GO_ON_OR(leave_group_detail_record<L>(c, object, index), false);
  // Tested again because leave_group_detail_record may have selected another leader meanwhile. The
  // deselection is for the case where the object is still the current one.
  if (index + 1u == get(c, L::current_object_id)) {
    recomp::push_all_registers(c);
    GUEST_CALL_OR(c, L::deselect_and_report, return_point(self, 12), false);
    recomp::pop_all_registers(c);
  }
  wr8(c, group + GroupRecord::flags, rd8(c, group + GroupRecord::flags) & ~group_moves_as_one);
  wr16(c, group + GroupRecord::last_x, rd16(c, object + ObjectRecord::x));
  wr16(c, group + GroupRecord::last_y, rd16(c, object + ObjectRecord::y));
  // take_out_of_group clears count_group_loss before it moves a member, so a group emptied by such
  // a move does not enter the statistics as lost.
  if (get(c, L::count_group_loss) != 0) GUEST_GO_ON_OR(count_lost_group<L>(c, object, group), false);
  return true;
}

}  // namespace

// Takes the object in EBP. Target references, the map-item claim and the map-list flag are cleared
// even for an object without a group; the rest depends on group_link. A departing leader is
// replaced through promote_group_leader, and the group is freed when the count reaches 0 or no
// successor turns up.
template <class L>
void remove_object_from_group(CpuState& c) {
  constexpr recomp::Routine self = L::remove_object_from_group;
  recomp::function_entry(c, self);
  const u32 object = c.ebp;
  const u8 side = object_side(c, object);
  if (side == get(c, L::local_player_side))
    for (u32 k = 0; k < 3; ++k) wr8(c, L::mode_state_bytes + k, 1);
  // Has to run before the group is freed, since it leaves in group_target_leader the value that
  // free_emptied_group reads.
  GUEST_CALL(c, L::release_group_target_refs, return_point(self, 1));
  const u32 edi = c.edi;
  c.edi = object;
  GUEST_CALL(c, L::release_object_map_item_claim, return_point(self, 2));
  c.edi = edi;
  wr8(c, object + ObjectRecord::flags103, rd8(c, object + ObjectRecord::flags103) & ~on_map_list);
  const u8 link = rd8(c, object + ObjectRecord::group_link);
  if (link == 0) return recomp::guest_return(c);
  const u8 group_index = rd8(c, object + ObjectRecord::group_index);
  const u32 group = group_record<L>(group_index);
  // A link of 0 means no group, so the leader in slot 0 needs the separate value leader_link.
  // Other members store their slot number directly: a link of 3 means slot 3.
  const u32 slot = link == leader_link ? 0 : link;
  // The index must be read before the slot is emptied; promote_group_leader later expects it in DL
  // as the old leader's index.
  const u8 index = rd8(c, group + GroupRecord::first_member + slot);
  recomp::set_dl(c, index);
  wr8(c, group + GroupRecord::first_member + slot, empty_member);
  wr8(c, object + ObjectRecord::group_link, 0);
  // Saved before group_index is overwritten, because the clean-up still needs the number of the
  // group.
  put(c, L::left_group_index, group_index);
  wr8(c, object + ObjectRecord::group_index, no_group);
  const u8 left = rd8(c, group + GroupRecord::member_count) - 1u;
  wr8(c, group + GroupRecord::member_count, left);
  c.ebx = group;
  if (left != 0) {
    // The other members keep their slots, and so their group_link values stay valid; the flag
    // records that there is a gap.
    if (slot != 0) {
      wr8(c, group + GroupRecord::flags, rd8(c, group + GroupRecord::flags) | group_member_left);
      return recomp::guest_return(c);
    }
    wr8(c, group + GroupRecord::flags, rd8(c, group + GroupRecord::flags) & ~group_moves_as_one);
    const u32 ebx = c.ebx, ecx = c.ecx, edx = c.edx;
    GUEST_CALL(c, L::promote_group_leader, return_point(self, 3));
    c.ebx = ebx;
    c.ecx = ecx;
    c.edx = edx;
    // Carry set means that no slot held a successor although the count was not 0, and the group is
    // then freed like an empty one.
    if (!c.cf) return recomp::guest_return(c);
  }
  if (!free_emptied_group<L>(c, object, index, group)) return;
  recomp::guest_return(c);
}

// Scans the whole table, free records included, and clears each target that names the object in
// EBP. If groups 4 and 9 both target it, group_target_leader ends as the leader of group 9. A
// targeting group without a leader leaves the earlier value in place.
template <class L>
void release_group_target_refs(CpuState& c) {
  recomp::function_entry(c, L::release_group_target_refs);
  // BL is left holding the record size, by which the index is divided.
  recomp::set_bl(c, static_cast<u8>(OBJECT_RECORD_SIZE));
  const u8 index = object_index<L>(c, c.ebp);
  put(c, L::group_target_leader, no_leader);
  for (u32 g = 0; g < GROUP_COUNT; ++g) {
    const u32 group = group_record<L>(g);
    c.esi = group;
    if (rd8(c, group + GroupRecord::target_object) != index) continue;
    wr8(c, group + GroupRecord::target_object, empty_member);
    const u8 leader = rd8(c, group + GroupRecord::first_member);
    if (leader != empty_member) put(c, L::group_target_leader, object_record<L>(leader));
  }
  c.ecx = 0;
  recomp::guest_return(c);
}

// Expects the group in EBX, the old leader in EBP and its index in DL, with slot 0 already
// emptied. The first member found from slot 1 upwards becomes leader: with slot 1 empty and 12 in
// slot 2, object 12 moves to slot 0 and slot 2 becomes the gap. Carry is set when there is none.
template <class L>
void promote_group_leader(CpuState& c) {
  constexpr recomp::Routine self = L::promote_group_leader;
  recomp::function_entry(c, self);
  const u32 group = c.ebx;
  const u32 old_leader = c.ebp;
  const u32 edi = c.edi;
  const u8 old_index = recomp::dl(c);
  u32 slot = 1;
  while (slot <= LAST_MEMBER_SLOT && rd8(c, group + GroupRecord::first_member + slot) == empty_member) ++slot;
  if (slot > LAST_MEMBER_SLOT) {
    wr16(c, group + GroupRecord::last_x, rd16(c, old_leader + ObjectRecord::x));
    wr16(c, group + GroupRecord::last_y, rd16(c, old_leader + ObjectRecord::y));
    if (old_index + 1u == get(c, L::current_object_id)) {
      recomp::push_all_registers(c);
      GUEST_CALL(c, L::deselect_current_object, return_point(self, 1));
      recomp::pop_all_registers(c);
    }
    // EBP still names the old leader here. Its paths are released only on this branch, since with
    // a successor its own path is handed on.
    GUEST_CALL(c, L::release_object_paths, return_point(self, 2));
    c.ebp = old_leader;
    c.edi = edi;
    c.cf = 1;
    return recomp::guest_return(c);
  }
  const u8 new_index = rd8(c, group + GroupRecord::first_member + slot);
  wr8(c, group + GroupRecord::first_member, new_index);
  // The member has moved rather than joined, so its old slot is emptied and member_count, already
  // lowered by the caller, stays as it is.
  wr8(c, group + GroupRecord::first_member + slot, empty_member);
  recomp::set_al(c, new_index);
  recomp::set_dl(c, old_index);
  GUEST_CALL(c, L::transfer_leader_references, return_point(self, 3));
  const u32 path = rd32(c, old_leader + ObjectRecord::own_path);
  // Detached from the old leader before being handed on, so that the two records do not both refer
  // to the same path.
  wr32(c, old_leader + ObjectRecord::own_path, 0);
  const u8 sequence = rd8(c, old_leader + ObjectRecord::action_sequence);
  const u8 carried = rd8(c, old_leader + byte95);
  u16 point[3];
  for (u32 k = 0; k < 3; ++k) point[k] = rd16(c, old_leader + saved_point + 2 * k);
  const u32 leader = object_record<L>(new_index);
  {
    // The new leader's own paths are released before it is given the inherited one. Saving all
    // registers keeps EBP and the rest unchanged across the call.
    recomp::push_all_registers(c);
    c.ebp = leader;
    GUEST_CALL(c, L::release_object_paths, return_point(self, 4));
    recomp::pop_all_registers(c);
  }
  // Replaces the slot number the member had until now. With its old link, say 2, a later removal
  // would empty slot 2 and leave the leader's entry in slot 0.
  wr8(c, leader + ObjectRecord::group_link, leader_link);
  const u32 eax = c.eax;
  // The inherited path is passed on in EAX, with the new leader in EBP; nothing else in this
  // routine gives it to the new leader.
  c.eax = path;
  c.ebp = leader;
  GUEST_CALL(c, L::find_object_by_cell_entry, return_point(self, 5));
  c.eax = eax;
  wr8(c, leader + ObjectRecord::action_sequence, sequence);
  wr8(c, leader + byte95, carried);
  for (u32 k = 0; k < 3; ++k) wr16(c, leader + saved_point + 2 * k, point[k]);
  if (rd8(c, leader + ObjectRecord::state) == idle_state) {
    c.ebp = leader;
    GUEST_CALL(c, L::set_object_idle, return_point(self, 6));
  }
  c.ebp = old_leader;
  c.edi = edi;
  c.cf = 0;
  recomp::guest_return(c);
}

// Takes the new index in AL and the old one in DL. The current and tracked objects are kept as
// 1-based ids but the focus object as a record address, so the comparisons differ. Each reference
// moves only if it named the old leader.
template <class L>
void transfer_leader_references(CpuState& c) {
  recomp::function_entry(c, L::transfer_leader_references);
  const u32 eax = c.eax, edx = c.edx;
  const u8 new_index = recomp::al(c);
  const u8 old_index = recomp::dl(c);
  const u16 new_id = new_index + 1u;
  const u16 old_id = old_index + 1u;
  if (old_id == get(c, L::current_object_id)) {
    put(c, L::current_object_id, new_id);
    put(c, L::last_selected_object_id, new_id);
  }
  if (old_id == get(c, L::tracked_object_id)) put(c, L::tracked_object_id, new_id);
  if (get(c, L::focus_object_record) == object_record<L>(old_index))
    put(c, L::focus_object_record, object_record<L>(new_index));
  c.eax = eax;
  c.edx = edx;
  // The DOS copy hands EAX back with AH cleared.
  if constexpr (L::is_dos) recomp::set_ah(c, 0);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(remove_object_from_group)
KOLV_FOR_BOTH_RELEASES(release_group_target_refs)
KOLV_FOR_BOTH_RELEASES(promote_group_leader)
KOLV_FOR_BOTH_RELEASES(transfer_leader_references)

}  // namespace kolv
