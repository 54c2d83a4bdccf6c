// The attack on a territory's marked target: the first territory of side 1
// whose marked target is a live side-0 object sends one free unit bound to
// it against that object, and the mark is cleared.
#include "ai_decisions/ai_records.h"
#include "ai_shared/region_steps.h"
#include "core_services/object_record.h"
#include "map/region_record.h"
#include "object_actions/group_record.h"

namespace kolv {

using recomp::get;
using recomp::put;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;

namespace {

constexpr u8 side_one = 1;
constexpr u8 no_mark = 255;
constexpr u8 side_and_live_bits = 7;
constexpr u8 live_side_0 = 4;
constexpr u8 live_side_1 = 5;
constexpr u8 stands_for_group = 0x80;  // `group_link`
constexpr u8 keeps_its_target = 0x10;  // `side_flags` bit 4 of a unit in mode 1
constexpr u8 held_back = 0x40;         // `flags103`
constexpr u8 left_out = 0x01;          // +111
constexpr u32 flags111 = 111;
constexpr u8 state_out = 18;
constexpr u8 mode_tagged_target = 1;
constexpr u8 mode_held = 2;
constexpr u8 kind_36 = 36;
constexpr u8 kind_38 = 38;
constexpr u8 attack_step = 5;
constexpr u8 attack_step_back = 251;  // -5
// The target reference that a queued record carries.
constexpr u32 queued_reference_tag = 14;
constexpr u32 queued_reference_value = 16;
constexpr u16 group_reference_tag = 0xFB2E;
constexpr u16 object_reference_tag = 0xEF1F;

enum Site : u32 { unit_record = 1, enemy_test, attack_order };

enum class Decision { order, pass_over, unwound };

// Whether the unit at EBP, a free unit of side 1, is sent against T: not
// when it is already set on T.
template <class L>
Decision retarget_decision(CpuState& c, recomp::Routine self, u32 target) {
  const u32 unit = c.ebp;
  if (rd8(c, unit + ObjectRecord::mode) == mode_tagged_target) {
    if ((rd8(c, unit + ObjectRecord::side_flags) & keeps_its_target) == 0) return Decision::order;
    c.ebx = rd32(c, unit + ObjectRecord::queued_record);
    if (c.ebx == 0 || c.ebx == 0xFFFFFFFFu) {
      // The DOS copy gives the order at once; the Windows copy reads the
      // empty record, whose tag is neither.
      if constexpr (L::is_dos) {
        return Decision::order;
      } else {
        c.ebx = L::empty_queued_record;
      }
    }
    const u16 tag = rd16(c, c.ebx + queued_reference_tag);
    if (tag == group_reference_tag) {
      c.ebx = L::group_table + rd16(c, c.ebx + queued_reference_value);
      const u8 first = rd8(c, c.ebx + GroupRecord::first_member);
      if (first == empty_member) return Decision::order;
      c.eax = object_record<L>(first);
      return c.eax == target ? Decision::pass_over : Decision::order;
    }
    if (tag == object_reference_tag) {
      c.eax = L::object_table + rd16(c, c.ebx + queued_reference_value);
      return c.eax == target ? Decision::pass_over : Decision::order;
    }
    return Decision::order;
  }
  const u8 step = rd8(c, unit + ObjectRecord::action_sequence);
  if (step != attack_step && step != attack_step_back) return Decision::order;
  recomp::push32(c, c.esi);
  recomp::push32(c, c.ecx);
  if (!recomp::call_guest(c, L::is_enemy_target, return_point(self, enemy_test))) return Decision::unwound;
  c.eax = c.esi;
  c.ecx = recomp::pop32(c);
  c.esi = recomp::pop32(c);
  if (c.cf) return Decision::pass_over;
  return c.eax == target ? Decision::pass_over : Decision::order;
}

// Whether the unit at EBP is one of side 1 bound to the chosen territory
// and free to attack; unwound when a call came back elsewhere.
template <class L>
Decision unit_qualifies(CpuState& c, recomp::Routine self) {
  const u32 unit = c.ebp;
  if ((rd8(c, unit + ObjectRecord::group_link) & stands_for_group) == 0) return Decision::pass_over;
  if ((rd8(c, unit + ObjectRecord::side_flags) & side_and_live_bits) != live_side_1) return Decision::pass_over;
  if (!recomp::call_guest(c, L::get_ai_unit_record, return_point(self, unit_record))) return Decision::unwound;
  if (c.cf) return Decision::pass_over;
  if (rd32(c, c.eax + AiGroupRecord::region) != get(c, L::chosen_region)) return Decision::pass_over;
  if ((rd8(c, unit + ObjectRecord::flags103) & held_back) != 0) return Decision::pass_over;
  if ((rd8(c, unit + flags111) & left_out) != 0) return Decision::pass_over;
  if (rd8(c, unit + ObjectRecord::state) == state_out) return Decision::pass_over;
  const u8 kind = rd8(c, unit + ObjectRecord::kind);
  if (kind == kind_36 || kind == kind_38) return Decision::pass_over;
  if (rd8(c, unit + ObjectRecord::mode) == mode_held) return Decision::pass_over;
  return Decision::order;
}

}  // namespace

template <class L>
void attack_region_marked_target(CpuState& c) {
  constexpr recomp::Routine self = L::attack_region_marked_target;
  recomp::function_entry(c, self);
  u32 target = 0;
  c.esi = L::region_table;
  for (c.ecx = REGION_COUNT;; c.esi += REGION_RECORD_SIZE) {
    if (rd8(c, c.esi + Region::owner) == side_one) {
      const u8 mark = rd8(c, c.esi + Region::marked_target);
      if (mark != no_mark) {
        put(c, L::chosen_region, c.esi);
        const u32 marked = object_record<L>(mark);
        if ((rd8(c, marked + ObjectRecord::side_flags) & side_and_live_bits) == live_side_0) {
          target = marked;
          break;
        }
      }
    }
    recomp::service_check(c);
    if (--c.ecx == 0) {
      c.cf = 0;
      return recomp::guest_return(c);
    }
  }
  c.esi = target;
  c.ebp = L::object_table;
  for (c.ecx = OBJECT_COUNT; c.ecx != 0; --c.ecx, c.ebp += OBJECT_RECORD_SIZE) {
    recomp::service_check(c);
    Decision decision = unit_qualifies<L>(c, self);
    if (decision == Decision::order) decision = retarget_decision<L>(c, self, target);
    if (decision == Decision::unwound) return;
    if (decision == Decision::pass_over) continue;
    c.eax = 1;
    GUEST_CALL(c, L::order_unit_to_attack, return_point(self, attack_order));
    wr8(c, get(c, L::chosen_region) + Region::marked_target, no_mark);
    c.cf = 1;
    return recomp::guest_return(c);
  }
  c.cf = 1;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(attack_region_marked_target)

}  // namespace kolv
