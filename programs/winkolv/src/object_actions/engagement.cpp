// One object (EBP) taking another (ESI) as its target: the two must be
// enemies and the engaging object able to act on the other from where it
// stands; the other's group is pointed at the engaging object, a reference
// to the other (or its group) is written into the engaging object's queued
// record, a target check is flagged, an off-screen engagement announced, and
// the engaging object's map-item claim released.
#include "core_services/object_record.h"
#include "object_actions/group_changes.h"
#include "object_actions/group_record.h"
#include "object_actions/object_action.h"
#include "object_orders/target_references.h"

namespace kolv {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr8;

namespace {

constexpr u8 kind_never_engages = 36;
constexpr u8 kind_never_engages_in_mode_1 = 38;
constexpr u8 sight_kinds[] = {32, 34};
constexpr u32 value108 = 108;
constexpr u8 least_value108 = 85;
constexpr u8 group_action_free = 1;
constexpr u8 check_named_group = 0x08;    // flags103
constexpr u8 group_reference_fresh = 0x20;  // flags103
constexpr u8 target_check_pending = 0x80;   // flags103
constexpr u8 engaged = 0x08;                // flags98

enum Site : u32 { range_test = 1, sight, pointer_test, on_screen, announce, marked, claim };

template <class L>
u32 group_offset(CpuState& c, u32 object) {
  return static_cast<u16>(rd8(c, object + ObjectRecord::group_index) * GROUP_RECORD_SIZE);
}

// The record that receives the reference: the queued record, or in the
// Windows release the stand-in record when there is none. The DOS release
// writes no reference when there is none.
template <class L>
u32 reference_record(CpuState& c, u32 object) {
  const u32 record = rd32(c, object + ObjectRecord::queued_record);
  if (L::is_dos || (record != 0 && record != 0xFFFFFFFFu)) return record;
  return L::empty_queued_record;
}

bool holds_reference(u32 record) { return record != 0 && record != 0xFFFFFFFFu; }

// The other's group (or, for an object in no group, the group its index
// names) is set on the engaging object.
template <class L>
void point_group_at(CpuState& c, u32 group_offset_value, u32 engaging) {
  const u8 index = object_index<L>(c, engaging);
  wr8(c, L::group_table + group_offset_value + GroupRecord::target_object, index);
  wr8(c, L::group_table + group_offset_value + GroupRecord::last_attacker, index);
}

enum class Written { yes, unchanged };

// From the reference record on (EDI, pushed): the reference, the flags, the
// announcement and the release of the claim. Registers EBX, ECX, EDX, ESI
// and EBP come back as on entry.
template <class L>
[[nodiscard]] bool engage_through(CpuState& c, recomp::Routine self, u32 engaging, u32 other, u32 record) {
  const u32 ebx = c.ebx, ecx = c.ecx, edx = c.edx;
  const auto restore = [&] {
    c.ebx = ebx;
    c.ecx = ecx;
    c.edx = edx;
    c.esi = other;
    c.ebp = engaging;
  };
  c.edi = record;
  recomp::push32(c, c.edi);
  const u32 link = rd8(c, other + ObjectRecord::group_link);
  if (link != 0) {
    c.eax = group_offset<L>(c, other);
    const u32 eax = c.eax;
    point_group_at<L>(c, eax, engaging);
    c.eax = eax;
    const u8 flags103 = rd8(c, engaging + ObjectRecord::flags103);
    const bool named = holds_reference(record) && rd16(c, record + QueuedRecord::target_tag) == group_reference_tag &&
                       rd16(c, record + QueuedRecord::target_value) == static_cast<u16>(c.eax);
    if ((flags103 & check_named_group) != 0 && named) {
      c.edi = recomp::pop32(c);
      restore();
      return true;
    }
    wr8(c, engaging + ObjectRecord::flags103, flags103 & ~group_reference_fresh);
    if (holds_reference(record)) {
      wr16(c, record + QueuedRecord::target_tag, group_reference_tag);
      wr16(c, record + QueuedRecord::target_value, static_cast<u16>(c.eax));
    }
  } else {
    point_group_at<L>(c, group_offset<L>(c, other), engaging);
    c.eax = other - L::object_table;
    c.edi = reference_record<L>(c, engaging);
    if (holds_reference(c.edi)) {
      wr16(c, c.edi + QueuedRecord::target_tag, object_reference_tag);
      wr16(c, c.edi + QueuedRecord::target_value, static_cast<u16>(c.eax));
    }
  }
  restore();
  recomp::push_all_registers(c);
  if ((rd8(c, engaging + ObjectRecord::flags103) & target_check_pending) == 0) {
    recomp::set_ax(c, rd16(c, engaging + ObjectRecord::x));
    recomp::set_bx(c, rd16(c, engaging + ObjectRecord::y));
    GUEST_CALL_OR(c, L::is_on_screen, return_point(self, on_screen), false);
    const u8 kind = rd8(c, other + ObjectRecord::kind);
    if (c.cf && kind != kind_never_engages && kind != kind_never_engages_in_mode_1) {
      c.esi = engaging;
      c.ebp = engaging;
      GUEST_CALL_OR(c, L::announce_side_event, return_point(self, announce), false);
    }
  }
  recomp::pop_all_registers(c);
  wr8(c, engaging + ObjectRecord::flags98, rd8(c, engaging + ObjectRecord::flags98) | engaged);
  wr8(c, engaging + ObjectRecord::flags103, rd8(c, engaging + ObjectRecord::flags103) | target_check_pending);
  if (object_side(c, other) == get(c, L::local_player_side)) {
    GUEST_CALL_OR(c, L::is_group_marked, return_point(self, marked), false);
    if (!c.cf) put(c, L::marked_group_alert_flag, u8{1});
  }
  const u32 eax = c.eax;
  c.edi = engaging;
  c.ebp = engaging;
  GUEST_CALL_OR(c, L::release_object_map_item_claim, return_point(self, claim), false);
  c.eax = eax;
  c.edi = recomp::pop32(c);
  restore();
  return true;
}

// Whether the engaging object may act on the other from where it stands.
// Gives false when the guest stack went elsewhere; `goes_on` false when the
// routine ends.
template <class L>
[[nodiscard]] bool may_engage(CpuState& c, recomp::Routine self, u32 engaging, u32 other, bool& goes_on) {
  goes_on = false;
  if (object_side(c, engaging) == object_side(c, other)) return true;
  const u8 kind = rd8(c, engaging + ObjectRecord::kind);
  if (kind == kind_never_engages) return true;
  const u8 action = rd8(c, L::group_table + group_offset<L>(c, engaging) + GroupRecord::target_set);
  put(c, L::engaging_group_action, action);
  if (action != 0 && !(get(c, L::range_exempt_flag) != 0 && action == group_action_free)) {
    recomp::push_all_registers(c);
    put(c, L::working_point_x, rd16(c, other + ObjectRecord::x));
    put(c, L::working_point_y, rd16(c, other + ObjectRecord::y));
    c.ebp = engaging;
    GUEST_CALL_OR(c, L::is_working_point_in_range, return_point(self, range_test), false);
    const bool out_of_range = c.cf;
    recomp::pop_all_registers(c);
    if (out_of_range) return true;
  }
  const u8 mode = rd8(c, engaging + ObjectRecord::mode);
  if (mode != 2) {
    if (mode != 1) return true;
    if (kind == kind_never_engages_in_mode_1 || kind == kind_never_engages) return true;
    if (kind == sight_kinds[0] || kind == sight_kinds[1]) {
      GUEST_CALL_OR(c, L::check_sight_between_records, return_point(self, sight), false);
      c.ebp = engaging;
      c.esi = other;
      if (c.cf) return true;
    }
  }
  if (get(c, L::link_game_flag) == 0) {
    GUEST_CALL_OR(c, L::test_object_pointer, return_point(self, pointer_test), false);
    if (c.zf) return true;
  } else if (mode != 2 && rd8(c, engaging + value108) < least_value108) {
    return true;
  }
  c.eax = group_offset<L>(c, engaging);
  if (rd8(c, L::group_table + c.eax + GroupRecord::engage_countdown) != 0) return true;
  goes_on = true;
  return true;
}

}  // namespace

template <class L>
void update_object_engagement(CpuState& c) {
  constexpr recomp::Routine self = L::update_object_engagement;
  recomp::function_entry(c, self);
  const u32 engaging = c.ebp, other = c.esi;
  const u32 ebx = c.ebx, ecx = c.ecx, edx = c.edx;
  bool goes_on = false;
  if (!may_engage<L>(c, self, engaging, other, goes_on)) return;
  if (!goes_on) {
    c.ebx = ebx;
    c.ecx = ecx;
    c.edx = edx;
    c.esi = other;
    c.ebp = engaging;
    return recomp::guest_return(c);
  }
  if (!engage_through<L>(c, self, engaging, other, reference_record<L>(c, engaging))) return;
  recomp::guest_return(c);
}

// The Windows copy's entry at the point where it takes the stand-in record
// for an object without a queued record.
void update_object_engagement_stand_in(CpuState& c) {
  constexpr recomp::Routine self = Win::update_object_engagement_stand_in;
  recomp::function_entry(c, self);
  if (!engage_through<Win>(c, self, c.ebp, c.esi, Win::empty_queued_record)) return;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(update_object_engagement)

}  // namespace kolv
