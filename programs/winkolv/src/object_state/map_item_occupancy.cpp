// A group taking up a map item: once the group's target point lies on the
// item its leader has claimed and the leader is within 48 pixels of the
// item's centre, the leader occupies it, a free side is chosen from its
// facing and every member is sent to that side's approach point. Around it:
// the occupancy test, the count of ready members, the switch into the state
// that enters the item, and the release of a hold.
#include "core_services/object_record.h"
#include "object_actions/group_record.h"
#include "object_geometry/map_item_record.h"
#include "object_state/object_state.h"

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

inline constexpr u32 ITEM_CLAIM = 91;
inline constexpr u32 FLAGS111 = 111;
inline constexpr u32 OCCUPIED_MAP_ITEM = 175;
namespace Item {
inline constexpr u32 value18 = 18;
inline constexpr u32 value31 = 31;
inline constexpr u32 entry_side = 33;
inline constexpr u32 side_state = 34;
}  // namespace Item
namespace Group {
inline constexpr u32 approach_x = 50;
inline constexpr u32 approach_y = 56;
}  // namespace Group
inline constexpr u32 MEMBER_SLOTS = 21;
inline constexpr u8 occupies_item = 0x10;  // `flags135`
inline constexpr u8 sent_to_item = 0x18;   // `flags135` of the members sent
inline constexpr u8 ready_member = 0x04;   // `flags135`
inline constexpr u8 sent_member = 0x08;    // `flags135`
inline constexpr u8 claims_item = 0x08;    // `side_flags`
inline constexpr u8 waiting = 0x40;        // `side_flags`
inline constexpr u8 checks_target = 0x80;  // `flags111`
inline constexpr u8 held = 0x01;           // the item's flags
inline constexpr u8 stands_for_group = 255;
inline constexpr u8 closed_item = 255;
// Distances are compared squared, which needs no root. The limit is 2304: offsets 48 and 0 just
// pass, while 34 and 34 give 2312 and fail.
inline constexpr u32 reach_squared = 48 * 48;
inline constexpr u8 entering_item_state = 61;
inline constexpr u8 idle_state = 1;

// The record at `table` + `size` x `index`: EAX = the size, multiplied by
// the index byte.
u32 byte_product(CpuState& c, u32 table, u8 size, u8 index) {
  c.eax = u32{size} * index;
  return table + c.eax;
}

}  // namespace

// Carry is the result: set when the leader occupies the item, either already or as of this call,
// and clear when it was refused. The tests run from cheap to costly, and the group is sent only
// after all of them have passed.
template <class L>
void occupy_claimed_map_item(CpuState& c) {
  constexpr recomp::Routine self = L::occupy_claimed_map_item;
  recomp::function_entry(c, self);
  const u32 o = c.ebp;
  const auto refuse = [&c] {
    c.cf = 0;
    recomp::guest_return(c);
  };
  // A leader that already has the bit reports success at once, so the side search and the sending
  // of members are not repeated on later calls.
  if ((rd8(c, o + ObjectRecord::flags135) & occupies_item) != 0) {
    c.cf = 1;
    return recomp::guest_return(c);
  }
  if (rd8(c, o + ObjectRecord::group_link) != stands_for_group) return refuse();
  const u8 slot = rd8(c, o + ObjectRecord::slot_index);
  recomp::set_dh(c, slot);
  // Stored for `send_group_to_map_item_side`, which compares each member's own claim with it.
  put(c, L::leader_map_item, slot);
  GUEST_CALL(c, L::release_object_link, return_point(self, 1));
  // Here carry set is the answer that lets the attempt continue. The claim byte must also be
  // nonzero and AL must name the leader's own item.
  if (!c.cf) return refuse();
  if (rd8(c, o + ITEM_CLAIM) == 0 || recomp::al(c) != slot) return refuse();
  c.esi = byte_product(c, L::map_item_records, MAP_ITEM_RECORD_SIZE, slot);
  c.edi = rd32(c, c.esi + MapItem::descriptor);
  if (rd16(c, c.edi) != L::item_id_to_occupy) return refuse();

  const u16 centre_x = rd16(c, c.esi + MapItem::x) + 8u;
  const u16 centre_y = rd16(c, c.esi + MapItem::y) + 8u;
  put(c, L::map_item_centre_x, centre_x);
  put(c, L::map_item_centre_y, centre_y);
  // The difference is cut to a signed 16-bit value, so an object on either side of the centre
  // gives a small magnitude. The two squares sum to at most 2 to the power 31, which the unsigned
  // ECX can hold.
  const i32 dx = static_cast<i16>(centre_x - rd16(c, o + ObjectRecord::x));
  const i32 dy = static_cast<i16>(centre_y - rd16(c, o + ObjectRecord::y));
  c.edx = static_cast<u32>(dy * dy);
  c.ecx = static_cast<u32>(dx * dx) + c.edx;
  if (c.ecx > reach_squared) return refuse();
  if (rd8(c, c.esi + Item::side_state) == closed_item) return refuse();

  GUEST_CALL(c, L::is_map_item_held_by_other_group, return_point(self, 2));
  if (c.cf) {
    // Another group is already there: the claim is dropped, the group halted, its members visited
    // and the leader set idle. The saved registers come back before the member call, which
    // therefore sees the values from before the release.
    recomp::push_all_registers(c);
    c.edi = c.ebp;
    GUEST_CALL(c, L::release_object_map_item_claim, return_point(self, 3));
    c.eax = byte_product(c, L::group_table, GROUP_RECORD_SIZE, rd8(c, o + ObjectRecord::group_index));
    GUEST_CALL(c, L::halt_object_in_place, return_point(self, 4));
    recomp::pop_all_registers(c);
    GUEST_CALL(c, L::for_each_group_member_object, return_point(self, 5));
    wr8(c, o + ObjectRecord::state, idle_state);
    return refuse();
  }

  wr8(c, o + OCCUPIED_MAP_ITEM, slot);
  wr8(c, o + ObjectRecord::flags135, rd8(c, o + ObjectRecord::flags135) | occupies_item);
  recomp::set_al(c, rd8(c, o + ObjectRecord::direction));
  // EAX goes last so that the facing comes off first, as the starting side. The other six
  // registers stay on the stack through the search and are restored after it, in reverse order.
  for (const u32 r : {c.ebx, c.ecx, c.edx, c.esi, c.edi, c.ebp, c.eax}) push32(c, r);
  recomp::set_ax(c, centre_x);
  recomp::set_bx(c, centre_y);
  GUEST_CALL(c, L::map_point_to_cell, return_point(self, 6));
  c.ebx = pop32(c) & 7;
  // CL allows eight tries, one for each side. From facing 6 the order is 6, 7, 0, 1 and so on to
  // 5, so the side nearest the leader's facing in that direction wins.
  recomp::set_cx(c, 8);
  bool found = false;
  while (true) {
    push32(c, c.esi);
    push32(c, c.ebx);
    push32(c, c.ecx);
    // Each side has a four-byte cell offset, added to the item's cell. ESI is restored after every
    // probe, so offsets do not add up from one try to the next.
    c.esi += rd32(c, L::side_cell_offsets + 4 * c.ebx);
    GUEST_CALL(c, L::is_tile_block_blocked, return_point(self, 7));
    c.ecx = pop32(c);
    c.ebx = pop32(c);
    c.esi = pop32(c);
    // Carry clear means the tile block is free.
    if (!c.cf) {
      found = true;
      break;
    }
    recomp::set_bl(c, (recomp::bl(c) + 1u) & 7);
    recomp::set_cl(c, recomp::cl(c) - 1u);
    if (recomp::cl(c) == 0) break;
    recomp::service_check(c);
  }
  const u8 side = recomp::bl(c);
  if (found) recomp::set_al(c, side);
  for (u32* r : {&c.ebp, &c.edi, &c.esi, &c.edx, &c.ecx, &c.ebx}) *r = pop32(c);
  if (!found) return refuse();

  // CL carries the side to `send_group_to_map_item_side`. It can be set only now, because the pops
  // above have just restored ECX.
  recomp::set_cl(c, side);
  const u32 item = c.esi;
  const bool special = c.edi == L::special_item_descriptor;
  // Ordinary items store the side times five, and `enter_map_item_state` divides by five to get
  // the direction back: side 3 is stored as 15 and read as 3. The special item stores the bare
  // side. Change both places together.
  recomp::set_al(c, special ? side : side * 5u);
  wr8(c, item + Item::entry_side, recomp::al(c));
  recomp::push_all_registers(c);
  GUEST_CALL(c, L::deselect_object_if_current, return_point(self, 8));
  recomp::set_al(c, rd8(c, o + ObjectRecord::group_index));
  GUEST_CALL(c, L::find_group_detail_record, return_point(self, 9));
  // Carry clear from the search means a detail record was found, and only then is there an id to
  // remove.
  if (!c.cf) GUEST_CALL(c, L::remove_id_from_list, return_point(self, 10));
  recomp::pop_all_registers(c);
  // Sides 7, 0 and 1 are the three neighbours around side 0. For them an ordinary item is marked
  // with side state 1, unless its byte at 18 is 4.
  if (!special && rd8(c, item + Item::value18) != 4 && (side <= 1 || side == 7))
    wr8(c, item + Item::side_state, 1);
  // These are the item's own coordinates, not the centre worked out earlier, because the callee
  // adds the 8 itself.
  recomp::set_ax(c, rd16(c, item + MapItem::x));
  recomp::set_bx(c, rd16(c, item + MapItem::y));
  push32(c, c.eax);
  push32(c, c.ebx);
  push32(c, c.ecx);
  c.eax = get(c, L::current_group_record);
  GUEST_CALL(c, L::halt_object_in_place, return_point(self, 11));
  c.ecx = pop32(c);
  c.ebx = pop32(c);
  c.eax = pop32(c);
  // EDX was not saved around the halt, so the item index is read afresh from the leader's record.
  recomp::set_dl(c, rd8(c, o + ObjectRecord::slot_index));
  GUEST_CALL(c, L::send_group_to_map_item_side, return_point(self, 12));
  c.cf = 1;
  recomp::guest_return(c);
}

// Answers in carry and leaves the other registers as they were. It scans the object table for a
// record that is present on the map, occupies the same item and belongs to a different group;
// objects of the caller's own group never count.
template <class L>
void is_map_item_held_by_other_group(CpuState& c) {
  recomp::function_entry(c, L::is_map_item_held_by_other_group);
  recomp::push_all_registers(c);
  const u8 item = rd8(c, c.ebp + ObjectRecord::slot_index);
  const u8 group = rd8(c, c.ebp + ObjectRecord::group_index);
  bool held_by_other = false;
  for (u32 r = L::object_table; r < L::object_table + OBJECT_COUNT * OBJECT_RECORD_SIZE; r += OBJECT_RECORD_SIZE) {
    if ((rd8(c, r + ObjectRecord::side_flags) & present_on_map) != 0 && rd8(c, r + OCCUPIED_MAP_ITEM) == item &&
        rd8(c, r + ObjectRecord::group_index) != group) {
      held_by_other = true;
      break;
    }
    recomp::service_check(c);
  }
  recomp::pop_all_registers(c);
  // Carry is set after the registers are restored, so the restore cannot disturb the answer.
  c.cf = held_by_other;
  recomp::guest_return(c);
}

// Expects the item's x and y in AX and BX, the side in CL and the item index in DL, with the group
// taken from the current group record.
template <class L>
void send_group_to_map_item_side(CpuState& c) {
  constexpr recomp::Routine self = L::send_group_to_map_item_side;
  recomp::function_entry(c, self);
  // Kept in memory because EDX becomes the destination's y below, and the index is needed again
  // for each member.
  wr8(c, L::sent_item_index.address, recomp::dl(c));
  const u32 side = recomp::cl(c);
  c.esi = side;
  c.eax &= 0xFFFF;
  c.ebx &= 0xFFFF;
  // The table holds an x and y pair of 16-bit offsets per side, so side 2 starts at byte 8. With
  // item x 200 and an offset of 16, ECX is 224, the centre of the approach point.
  c.ecx = c.eax + rd16(c, L::side_approach_offsets + 4 * side) + 8;
  c.edx = c.ebx + rd16(c, L::side_approach_offsets + 4 * side + 2) + 8;
  const u32 group = get(c, L::current_group_record);
  // The group keeps the point without the added 8: 224 is stored as 216. The cast also makes
  // negative offsets work: 200 plus 0xFFF0 overflows 16 bits, and the low half stored is 184.
  wr16(c, group + Group::approach_x, static_cast<u16>(c.ecx - 8));
  wr16(c, group + Group::approach_y, static_cast<u16>(c.edx - 8));
  c.esi = group + GroupRecord::first_member;
  recomp::set_bl(c, MEMBER_SLOTS);
  while (true) {
    const u8 member = rd8(c, c.esi);
    if (member != empty_member) {
      c.eax = u32{member} * OBJECT_RECORD_SIZE;
      // The body reuses EAX, EBX and EDX for its calls, while BL counts the slots and ECX, EDX
      // hold the destination. All are restored before the next slot.
      for (const u32 r : {c.esi, c.ebp, c.ebx, c.ecx, c.edx}) push32(c, r);
      c.ebp = L::object_table + c.eax;
      recomp::set_ah(c, get(c, L::leader_map_item));
      // A member with a claim on some other item is not redirected; it is split off into a group
      // of its own and keeps that claim's index.
      if ((rd8(c, c.ebp + ObjectRecord::side_flags) & claims_item) != 0 &&
          rd8(c, c.ebp + ObjectRecord::slot_index) != recomp::ah(c)) {
        recomp::push_all_registers(c);
        c.eax = byte_product(c, L::group_table, GROUP_RECORD_SIZE, rd8(c, c.ebp + ObjectRecord::group_index));
        GUEST_CALL(c, L::detach_object_into_new_group, return_point(self, 1));
        recomp::pop_all_registers(c);
      } else {
        // The calls take the destination in EAX and EBX. EBX is overwritten here, which is why the
        // slot counter had to be saved.
        c.eax = c.ecx;
        c.ebx = c.edx;
        recomp::set_dl(c, rd8(c, L::sent_item_index.address));
        wr8(c, c.ebp + ObjectRecord::slot_index, recomp::dl(c));
        GUEST_CALL(c, L::claim_cell_entry_for_object_path, return_point(self, 2));
        GUEST_CALL(c, L::start_object_path, return_point(self, 3));
        // Sets both the occupying bit and the sent bit. The sent bit stops
        // `count_ready_group_members` from counting a member just because it waits, and
        // `resume_path_handler` tests it after starting a path.
        wr8(c, c.ebp + ObjectRecord::flags135, rd8(c, c.ebp + ObjectRecord::flags135) | sent_to_item);
      }
      for (u32* r : {&c.edx, &c.ecx, &c.ebx, &c.ebp, &c.esi}) *r = pop32(c);
    }
    ++c.esi;
    recomp::set_bl(c, recomp::bl(c) - 1u);
    if (recomp::bl(c) == 0) break;
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

// Carry clear means nothing to do. Otherwise the flags are whatever the validation leaves. The
// sequence matches as 5 or 251, which is -5 as a signed byte.
void check_retarget_in_sequence_five(CpuState& c) {
  recomp::function_entry(c, Dos::check_retarget_in_sequence_five);
  const u8 sequence = rd8(c, c.ebp + ObjectRecord::action_sequence);
  if ((rd8(c, c.ebp + FLAGS111) & checks_target) == 0 || (sequence != 5 && sequence != 251)) {
    c.cf = 0;
    return recomp::guest_return(c);
  }
  GUEST_CALL(c, Dos::validate_target_and_retarget, return_point(Dos::check_retarget_in_sequence_five, 1));
  recomp::guest_return(c);
}

// Takes the group record in EBX and returns the count in DL. EBX itself walks over the member
// bytes and ends 40 above its entry value, so a caller that needs the record again must keep it.
template <class L>
void count_ready_group_members(CpuState& c) {
  recomp::function_entry(c, L::count_ready_group_members);
  c.ebx += 20;
  recomp::set_dl(c, 0);
  c.eax = 0;
  c.ecx = 20;
  while (true) {
    const u8 member = rd8(c, c.ebx);
    if (member != empty_member) {
      // Only AX is written, so EAX must start at zero for the table address to be right.
      recomp::set_ax(c, u32{member} * OBJECT_RECORD_SIZE);
      const u32 m = L::object_table + c.eax;
      const u8 flags = rd8(c, m + ObjectRecord::flags135);
      // Bit 0x04 alone is enough. Without it, a waiting member counts only if it was not sent:
      // flags 0x08 while waiting is not ready, 0x0C is.
      const bool ready = (flags & ready_member) != 0 ||
                         ((flags & sent_member) == 0 && (rd8(c, m + ObjectRecord::side_flags) & waiting) != 0);
      // A nonzero claim byte excludes even a member that is otherwise ready.
      if (ready && rd8(c, m + ITEM_CLAIM) == 0) recomp::set_dl(c, recomp::dl(c) + 1u);
    }
    ++c.ebx;
    if (--c.ecx == 0) break;
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

// Carry clear means the object is now entering the item, carry set that it was refused. This is
// the opposite sense to `occupy_claimed_map_item`.
template <class L>
void enter_map_item_state(CpuState& c) {
  constexpr recomp::Routine self = L::enter_map_item_state;
  recomp::function_entry(c, self);
  const u32 o = c.ebp;
  recomp::push_all_registers(c);
  if (get(c, L::current_object_id) != 0) {
    // `current_object_record` answers in EBP, so this object's address is saved first and popped
    // into EAX for the comparison. The selection is dropped only when both are the same record.
    push32(c, c.ebp);
    GUEST_CALL(c, L::current_object_record, return_point(self, 1));
    c.eax = pop32(c);
    if (c.ebp == c.eax) GUEST_CALL(c, L::deselect_current_object, return_point(self, 2));
  }
  put(c, L::last_selected_object_id, 0);
  recomp::pop_all_registers(c);
  // The entering state is written before the checks; a refusal below replaces it with idle.
  wr8(c, o + ObjectRecord::state, entering_item_state);
  GUEST_CALL(c, L::is_map_item_held_by_other_group, return_point(self, 3));
  bool refused = c.cf;
  if (!refused) {
    c.esi = byte_product(c, L::map_item_records, MAP_ITEM_RECORD_SIZE, rd8(c, o + ObjectRecord::slot_index));
    // Loaded as a zero-extended byte, this is the dividend of the division further down, so EAX
    // must not be changed in between.
    c.eax = rd8(c, c.esi + Item::entry_side);
    // A record whose x is the free marker holds no item any more, so the entry is refused just as
    // when another group holds it.
    refused = rd16(c, c.esi + MapItem::x) == free_map_item;
  }
  if (refused) {
    wr8(c, o + ObjectRecord::state, idle_state);
    c.cf = 1;
    return recomp::guest_return(c);
  }
  const u8 slot = rd8(c, o + ObjectRecord::slot_index);
  wr8(c, o + OCCUPIED_MAP_ITEM, slot);
  recomp::set_dl(c, slot);
  recomp::divide_u8(c, 5);
  wr8(c, o + ObjectRecord::direction, recomp::al(c));
  wr8(c, o + ObjectRecord::frame_counter, 0);
  wr8(c, o + ObjectRecord::step_counter, 2);
  c.cf = 0;
  recomp::guest_return(c);
}

// Takes the item in ESI and the object in EBP. The item's held bit and the object's claim bit are
// cleared together, so neither side is left pointing at a hold that the other has given up.
template <class L>
void release_map_item_hold(CpuState& c) {
  recomp::function_entry(c, L::release_map_item_hold);
  wr8(c, c.esi + MapItem::flags, rd8(c, c.esi + MapItem::flags) & ~held);
  wr8(c, c.ebp + ObjectRecord::side_flags, rd8(c, c.ebp + ObjectRecord::side_flags) & ~claims_item);
  wr8(c, c.esi + Item::value31, 85);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(occupy_claimed_map_item)
KOLV_FOR_BOTH_RELEASES(is_map_item_held_by_other_group)
KOLV_FOR_BOTH_RELEASES(send_group_to_map_item_side)
KOLV_FOR_BOTH_RELEASES(count_ready_group_members)
KOLV_FOR_BOTH_RELEASES(enter_map_item_state)
KOLV_FOR_BOTH_RELEASES(release_map_item_hold)

}  // namespace kolv
