// Target checks.
#include "object_orders/target_checks.h"

#include "core_services/object_record.h"
#include "object_actions/group_record.h"
#include "object_orders/target_references.h"

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd8;

namespace {

// The leader of group record `group`, or none when its first slot is empty.
template <class L>
bool leader_of(CpuState& c, u32 group, u32& record) {
  // When the slot is empty `record` is left untouched, so callers must test the result before
  // using it.
  const u8 leader = rd8(c, group + GroupRecord::first_member);
  if (leader == empty_member) return false;
  record = object_record<L>(leader);
  return true;
}

// The target of the pair form `tag`, `value`: a group's leader or one
// object; none for a point.
template <class L>
bool pair_target(CpuState& c, u16 tag, u16 value, u32& record) {
  // In this form `value` is a byte offset into the table, not an index, and is added as it stands.
  if (tag == group_reference_tag) return leader_of<L>(c, L::group_table + value, record);
  if (tag == object_reference_tag) {
    record = L::object_table + value;
    return true;
  }
  return false;
}

// The target of the one-word form: the object index it holds, or that of
// the leader of the group -(index + 1); none for `no_target_object`.
template <class L>
bool word_target(CpuState& c, u16 word, u8& index) {
  // A set top bit means a group, and inverting the word gives its index: 0xFFFF is group 0, 0xFFFE
  // is group 1. `index` is written only when a target is found.
  if ((word & 0x8000) != 0) {
    const u8 leader = rd8(c, group_record<L>(static_cast<u8>(~word)) + GroupRecord::first_member);
    if (leader == empty_member) return false;
    index = leader;
    return true;
  }
  if (word == no_target_object) return false;
  index = static_cast<u8>(word);
  return true;
}

// Values of the group's action byte that count as attacking in `is_group_targeting_group`.
constexpr u8 attacking_actions[] = {2, 5, 251};
constexpr u32 action_code = 58;  // GroupRecord

}  // namespace

// Changes no field; the answer lies in the flags, which report equality when the stored direction
// is 255.
template <class L>
void test_object_direction(CpuState& c) {
  recomp::function_entry(c, L::test_object_direction);
  recomp::set_compare_flags(c, rd8(c, c.ebp + object_direction), 255, 1);
  recomp::guest_return(c);
}

// Takes the object in EBP and answers in CF: clear for an enemy that may be targeted, with its
// record in ESI, and set for any refusal. ESI may have changed on a refusal too, so do not rely on
// it then.
template <class L>
void is_enemy_target(CpuState& c) {
  recomp::function_entry(c, L::is_enemy_target);
  auto refuse = [&c] {
    c.cf = 1;
    recomp::guest_return(c);
  };
  // Cleared before the first possible refusal, so a value left by an earlier call cannot pass for
  // this one's.
  if constexpr (!L::is_dos) put(c, L::allied_target_flag, 0);
  const u16 tag = rd16(c, c.ebp + TargetNaming::tag);
  // The object's mode decides how its target is written: as a tag with an offset, or as a single
  // word in the tag field.
  if (rd8(c, c.ebp + ObjectRecord::mode) == pair_form_mode) {
    u32 target = 0;
    if (!pair_target<L>(c, tag, rd16(c, c.ebp + TargetNaming::value), target)) return refuse();
    c.esi = target;
  } else {
    c.eax = tag;
    if ((tag & 0x8000) != 0) c.esi = group_record<L>(static_cast<u8>(~tag));
    u8 index = 0;
    if (!word_target<L>(c, tag, index)) return refuse();
    c.eax = index * OBJECT_RECORD_SIZE;
    c.esi = L::object_table + c.eax;
  }
  const u8 target_flags = rd8(c, c.esi + ObjectRecord::side_flags);
  if ((target_flags & targetable) == 0) return refuse();
  const u8 target_side = target_flags & side_mask;
  const u8 own_side = rd8(c, c.ebp + ObjectRecord::side_flags) & side_mask;
  if constexpr (!L::is_dos) {
    recomp::set_al(c, target_side);
    recomp::set_ah(c, own_side);
  }
  if (target_side == own_side) return refuse();
  if constexpr (!L::is_dos) {
    // The table has rows of four, one per target side, and an entry equal to the own side marks an
    // ally. For target side 2 and own side 1, the byte at 2 * 4 + 1 = 9 must hold 1. The flag lets
    // the caller tell this refusal from the others.
    if (get(c, L::game_mode) != 0 && rd8(c, L::side_relation_table + target_side * 4u + own_side) == own_side) {
      put(c, L::allied_target_flag, 1);
      return refuse();
    }
  }
  if (rd8(c, c.esi + not_targetable) != 0) return refuse();
  c.cf = 0;
  recomp::guest_return(c);
}

// Takes a group record in EAX. The group keeps its target in the same two forms as an object, and
// its leader's mode says which, so a group without a leader resolves to nothing.
void resolve_group_target(CpuState& c) {
  using L = Dos;
  recomp::function_entry(c, L::resolve_group_target);
  const u32 group = c.eax;
  u32 leader = 0;
  bool found = leader_of<L>(c, group, leader);
  if (found) {
    const u16 tag = rd16(c, group + 44);
    u32 target = 0;
    if (rd8(c, leader + ObjectRecord::mode) == pair_form_mode) {
      found = pair_target<L>(c, tag, rd16(c, group + 46), target);
    } else {
      u8 index = 0;
      found = word_target<L>(c, tag, index);
      target = object_record<L>(index);
    }
    // ESI changes only on success; with CF set it still holds the caller's value.
    if (found) c.esi = target;
  }
  c.cf = !found;
  recomp::guest_return(c);
}

// Takes an attacking object in ESI and an attacked one in EBP. CF set means yes here, the reverse
// of `is_enemy_target`, where CF set is a refusal.
void is_group_targeting_group(CpuState& c) {
  using L = Dos;
  constexpr recomp::Routine self = L::is_group_targeting_group;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u32 attacking = group_record<L>(rd8(c, c.esi + ObjectRecord::group_index));
  const u8 action = rd8(c, attacking + action_code);
  bool targeting = false;
  if (action == attacking_actions[0] || action == attacking_actions[1] || action == attacking_actions[2]) {
    const u32 attacked = group_record<L>(rd8(c, c.ebp + ObjectRecord::group_index));
    c.ecx = object_record<L>(rd8(c, attacked + GroupRecord::first_member));
    push32(c, c.esi);
    c.eax = attacking;
    GUEST_CALL(c, L::resolve_group_target, recomp::return_point(self, 1));
    // Groups are matched through their leaders: the attackers' target must be the very record of
    // the attacked group's first member. A target that is another member of that group does not
    // count.
    targeting = !c.cf && c.esi == c.ecx;
    c.esi = pop32(c);
  }
  recomp::pop_all_registers(c);
  c.cf = targeting;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(test_object_direction)
KOLV_FOR_BOTH_RELEASES(is_enemy_target)

}  // namespace kolv
