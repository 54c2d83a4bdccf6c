// The computer player's answer to side 0 in one of its territories: the
// first territory of side 1 that is flagged or threatened and holds side-0
// strength is searched for the first live side-0 object standing in it, and
// every free unit of side 1 not already engaged with that object is ordered
// to attack it.
#include "ai_decisions/ai_tick.h"
#include "object_actions/group_record.h"

namespace kolv {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr32;
using recomp::return_point;

namespace {

constexpr u32 OBJECT_COUNT = 240;
constexpr u32 OBJECT_SIZE = 184;
constexpr u8 side_one = 1;
constexpr u8 region_flagged = 0x01;
constexpr u8 threat_limit = 32;
constexpr u8 live_side_0 = 4;  // low three bits of +49: targetable, side 0
constexpr u8 live_side_1 = 5;
constexpr u8 side_and_live_bits = 7;
constexpr u8 held_back = 0x10;  // +49 bit 4 of a unit in mode 1
constexpr u16 group_reference_tag = 0xFB2E;
constexpr u16 object_reference_tag = 0xEF1F;
// Unit fields.
constexpr u32 queued_record = 8;
constexpr u32 x_field = 44;
constexpr u32 y_field = 46;
constexpr u32 kind_field = 48;
constexpr u32 side_flags = 49;
constexpr u32 state_field = 53;
constexpr u32 action_sequence = 90;
constexpr u32 group_link = 92;
constexpr u32 flags103 = 103;
constexpr u32 flags111 = 111;
constexpr u32 mode_field = 121;
constexpr u32 reference_tag = 14;
constexpr u32 reference_offset = 16;

enum Site : u32 { region_lookup = 1, unit_record, enemy_test, attack_order };

enum class Decision { order, skip, unwound };

bool above_zero(u8 value) { return static_cast<i8>(value) > 0; }

// The comparison of a group's lead unit (EBX = the group) with the intruder.
template <class L>
Decision lead_of_group_decision(CpuState& c, u32 intruder) {
  c.eax = L::object_table + rd8(c, c.ebx + GroupRecord::first_member) * OBJECT_SIZE;
  recomp::set_compare_flags(c, c.eax, intruder, 4);
  return c.eax == intruder ? Decision::skip : Decision::order;
}

// Whether the unit at EBP gets an attack order on the intruder (ESI).
template <class L>
Decision unit_decision(CpuState& c, recomp::Routine self, u32 intruder) {
  const u32 unit = c.ebp;
  if (above_zero(rd8(c, unit + group_link))) return Decision::skip;
  if ((rd8(c, unit + side_flags) & side_and_live_bits) != live_side_1) return Decision::skip;
  if (!recomp::call_guest(c, L::get_ai_unit_record, return_point(self, unit_record))) return Decision::unwound;
  if (c.cf) return Decision::skip;
  if ((rd8(c, c.eax + AiGroupRecord::flags) & ai_group_committed) != 0) return Decision::skip;
  if ((rd8(c, unit + flags103) & 0x40) != 0) return Decision::skip;
  if ((rd8(c, unit + flags111) & 0x01) != 0) return Decision::skip;
  if (rd8(c, unit + state_field) == 18) return Decision::skip;
  const u8 mode = rd8(c, unit + mode_field);
  if (mode == 2) return Decision::skip;
  if (rd8(c, unit + kind_field) == 36) return Decision::skip;
  if (mode != 1) {
    const u8 step = rd8(c, unit + action_sequence);
    if (step != 5 && step != 251) return Decision::order;
    recomp::push32(c, c.esi);
    recomp::push32(c, c.ecx);
    if (!recomp::call_guest(c, L::is_enemy_target, return_point(self, enemy_test))) return Decision::unwound;
    c.eax = c.esi;
    c.ecx = recomp::pop32(c);
    c.esi = recomp::pop32(c);
    if (c.cf) return Decision::skip;
    return c.eax == intruder ? Decision::skip : Decision::order;
  }
  if ((rd8(c, unit + side_flags) & held_back) == 0) return Decision::order;
  c.ebx = rd32(c, unit + queued_record);
  // The DOS copy reads through a missing record as it stands.
  if (!L::is_dos && (c.ebx == 0 || c.ebx == 0xFFFFFFFFu)) c.ebx = L::empty_queued_record;
  const u16 tag = rd16(c, c.ebx + reference_tag);
  if (tag == group_reference_tag) {
    c.ebx = L::group_table + rd16(c, c.ebx + reference_offset);
    if (rd8(c, c.ebx + GroupRecord::first_member) == empty_member) return Decision::order;
    return lead_of_group_decision<L>(c, intruder);
  }
  if (tag == object_reference_tag) {
    c.eax = L::object_table + rd16(c, c.ebx + reference_offset);
    return c.eax == intruder ? Decision::skip : Decision::order;
  }
  return Decision::order;
}

// The order loop from the unit at EBP (ECX turns left, ESI the intruder).
// `joined` is set when the turn's first half already ran and left the
// decision; its EBP and ECX are then on the guest stack as the body pushed
// them.
template <class L>
void order_loop(CpuState& c, recomp::Routine self, u32 intruder, bool joined, Decision joined_decision) {
  bool first = joined;
  for (;;) {
    Decision decision = joined_decision;
    if (!first) {
      recomp::push32(c, c.ebp);
      recomp::push32(c, c.ecx);
      decision = unit_decision<L>(c, self, intruder);
      if (decision == Decision::unwound) return;
    }
    first = false;
    if (decision == Decision::order) {
      c.eax = 1;
      recomp::push32(c, get(c, L::ai_attack_order_count));
      put(c, L::ai_attack_order_count, 0u);
      c.esi = intruder;
      if (!recomp::call_guest(c, L::order_unit_to_attack, return_point(self, attack_order))) return;
      put(c, L::ai_attack_order_count, recomp::pop32(c) + c.eax);
    }
    c.ecx = recomp::pop32(c);
    c.ebp = recomp::pop32(c);
    c.esi = intruder;
    c.ebp += OBJECT_SIZE;
    c.ecx -= 1;
    recomp::service_check(c);
    if (c.ecx == 0) break;
  }
  c.cf = 1;
  recomp::guest_return(c);
}

// The first territory of side 1 that is flagged or threatened; 0 for none.
template <class L>
u32 first_alarmed_region(CpuState& c) {
  c.esi = L::region_table;
  for (c.ecx = REGION_COUNT; c.ecx != 0; c.ecx -= 1) {
    if (rd8(c, c.esi + Region::owner) == side_one &&
        ((rd8(c, c.esi + Region::flags24) & region_flagged) != 0 || rd8(c, c.esi + Region::threat) > threat_limit)) {
      return c.esi;
    }
    c.esi += REGION_RECORD_SIZE;
    recomp::service_check(c);
  }
  return 0;
}

}  // namespace

template <class L>
void attack_first_intruder(CpuState& c) {
  constexpr recomp::Routine self = L::attack_first_intruder;
  recomp::function_entry(c, self);
  // The link test reads the record that EBP names on entry: the tick hands
  // on what its previous step left there.
  const u32 entry_record = c.ebp;
  const u32 region = first_alarmed_region<L>(c);
  if (region == 0 || rd16(c, region + Region::side_strength) == 0) {
    c.cf = 0;
    return recomp::guest_return(c);
  }
  c.edi = L::object_table;
  for (c.ecx = OBJECT_COUNT; c.ecx != 0; c.ecx -= 1) {
    if ((rd8(c, c.edi + side_flags) & side_and_live_bits) == live_side_0 &&
        !above_zero(rd8(c, entry_record + group_link))) {
      recomp::push32(c, c.esi);
      recomp::push32(c, c.edi);
      recomp::push32(c, c.ecx);
      c.eax = (c.eax & 0xFFFF0000u) | rd16(c, c.edi + x_field);
      c.ebx = (c.ebx & 0xFFFF0000u) | rd16(c, c.edi + y_field);
      GUEST_CALL(c, L::find_region_at_point, return_point(self, region_lookup));
      c.eax = c.esi;
      c.ecx = recomp::pop32(c);
      c.edi = recomp::pop32(c);
      c.esi = recomp::pop32(c);
      if (c.eax == region) {
        c.esi = c.edi;
        c.ebp = L::object_table;
        c.ecx = OBJECT_COUNT;
        return order_loop<L>(c, self, c.esi, false, Decision::skip);
      }
    }
    c.edi += OBJECT_SIZE;
    recomp::service_check(c);
  }
  c.cf = 0;
  recomp::guest_return(c);
}

// Windows: the order loop entered at the comparison of a group's lead unit
// with the intruder (EBX = the group, ESI = the intruder), with the turn's
// ECX and EBP on the guest stack above the return address as the loop body
// pushed them. The return address is moved above the two dwords, so that the
// turn's end pops them and the loop's final return comes back to the caller.
void attack_first_intruder_group_check(CpuState& c) {
  recomp::function_entry(c, Win::attack_first_intruder_group_check);
  const u32 return_address = recomp::rd32(c, c.esp);
  const u32 saved_ecx = recomp::rd32(c, c.esp + 4);
  const u32 saved_ebp = recomp::rd32(c, c.esp + 8);
  recomp::wr32(c, c.esp + 0, saved_ecx);
  recomp::wr32(c, c.esp + 4, saved_ebp);
  recomp::wr32(c, c.esp + 8, return_address);
  const u32 intruder = c.esi;
  c.ecx = saved_ecx;
  c.ebp = saved_ebp;
  const Decision decision = lead_of_group_decision<Win>(c, intruder);
  order_loop<Win>(c, Win::attack_first_intruder, intruder, true, decision);
}

KOLV_FOR_BOTH_RELEASES(attack_first_intruder)

}  // namespace kolv
