// What an object does about its order. A point order tests what lies at the
// point (flagged areas, structures, map items, a usable spot near it); a
// group or object order picks the object to engage and hands back where to
// aim. The order goes on (carry clear, aim at CX, DX), is dropped (its paths
// released) or is closed (the action sequence or a halt starts), both with
// the carry set.
#include "core_services/object_record.h"
#include "object_actions/group_record.h"
#include "object_actions/object_action.h"
#include "object_orders/target_references.h"
#include "session_win/queued_record.h"

namespace kolv {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

namespace {

// These numbers identify the call sites of `update_object_action` in `return_point`. They follow
// from the order, starting at 1, so `drop_paths` is 12, and inserting or moving a name renumbers
// those after it. The other routines in this file number their own calls separately.
enum Site : u32 {
  mark_record = 1,
  point_range,
  map_item,
  flagged_area,
  own_structure,
  structure_3d,
  order_probe,
  other_structure,
  item_probe,
  structure,
  group_sprite,
  drop_paths,
  range_again,
  keep_paths,
  close_paths,
  halt,
  action_sequence,
  leaderless_award,
  leaderless_finish,
  friendly_colour,
  friendly_award,
  friendly_group_finish,
  nearest,
  group_sight,
  untargetable_award,
  friendly_object_colour,
  friendly_object_finish,
  centre,
  weapon_range,
  target_range,
  out_of_range_sight,
  out_of_range_finish,
  still_valid,
  in_range_again,
  in_range_sight,
  in_range_paths,
  alert,
  aim,
  blocked_aim,
  blocked_still_valid,
};

// Fields of an object's record used here.
constexpr u32 accuracy = 2;
constexpr u32 range = 4;
constexpr u32 byte95 = 95;
constexpr u32 flags111 = 111;
constexpr u32 byte154 = 154;
constexpr u32 byte173 = 173;  // 255: area and structure tests; else bound to map items
constexpr u32 flags23 = 23;   // of the queued record
// Of a structure's record: its two state words and its region, whose byte 8
// is the owning side.
constexpr u32 structure_word26 = 26;
constexpr u32 structure_word28 = 28;
constexpr u32 structure_region = 30;
constexpr u32 region_owner = 8;

// Set by `point_phase` once the point is in range. Closing or dropping the order clears it, while
// an order that goes on after the point tests keeps it.
constexpr u8 acting = 0x10;         // side_flags: an order is being acted on
constexpr u8 can_be_targeted = 0x04;  // side_flags
constexpr u8 approaching = 0x08;    // flags98
constexpr u8 keep_position = 0x40;  // flags98
constexpr u8 not_attacked = 0x40;   // flags103
constexpr u8 target_check = 0x80;   // flags103
constexpr u8 structures_count = 0x10;  // flags111
constexpr u8 paths_held = 0x01;     // flags23
constexpr u8 order_done = 2;        // byte95
constexpr u8 marking_kinds[] = {6, 25, 30};
constexpr u8 item_kind = 38;
constexpr u8 sighted_kind = 34;
constexpr u8 sighted_unless_mode_3_kind = 32;
constexpr u8 fixed_centre_modes[] = {0, 3, 15, 16};
constexpr u8 held_side = 1;
// Stands in `current_group_record` for an object without a group, so compare with it before adding
// a field offset.
constexpr u32 no_record = 0xFFFFFFFFu;
// The DOS release shows a friendly attack by a flash of the background.
constexpr u16 colour_for_friendly_group = 2590;
constexpr u16 colour_for_friendly_object = 7690;
constexpr u16 friendly_colour_ticks = 60;

// The mask keeps the bits that are 1: the DOS value clears bit 0, the Windows value bits 0, 1 and
// 3.
template <class L>
constexpr u8 flags177_kept = L::is_dos ? 0xFE : 0xF4;

// `goes_on` becomes a clear carry and `stops` a set one. `unwound` means that a guest call didn't
// come back normally, and it is passed up without touching the state further.
enum class End { goes_on, stops, unwound };

// The caller's registers that the routine hands back.
struct Caller {
  // Captured on entry. `restore` puts back the first three; EDI is left out because the exits
  // differ in what they hand back there, and `update_object_action` settles it.
  u32 eax, ebx, esi, edi;
};

void restore(CpuState& c, const Caller& k) {
  c.eax = k.eax;
  c.ebx = k.ebx;
  c.esi = k.esi;
}

void clear_bits(CpuState& c, u32 address, u8 bits) { wr8(c, address, rd8(c, address) & ~bits); }
void set_bits(CpuState& c, u32 address, u8 bits) { wr8(c, address, rd8(c, address) | bits); }
bool any(CpuState& c, u32 address, u8 bits) { return (rd8(c, address) & bits) != 0; }

// Works from EBP, which must hold the acting object. That is one reason why EBP is set again after
// guest calls in this file.
template <class L>
u32 queued(CpuState& c) {
  return object_queued_record<L>(c, c.ebp);
}

// `GroupRecord.target_set` through `current_group_record`; an object in no
// group reads 0.
template <class L>
u8 current_target_set(CpuState& c) {
  const u32 record = get(c, L::current_group_record);
  return record == no_record ? 0 : rd8(c, record + GroupRecord::target_set);
}

// The acting object's 0-based index: an 8-bit quotient of its offset in the
// object table.
template <class L>
u8 acting_index(CpuState& c) {
  // The offset is cut to 16 bits before the division, and EAX is put back, so the caller sees no
  // register change from this.
  const u32 eax = c.eax;
  c.eax = static_cast<u16>(c.ebp - L::object_table);
  recomp::divide_u8(c, OBJECT_RECORD_SIZE);
  const u8 index = recomp::al(c);
  c.eax = eax;
  return index;
}

u8 side_of(CpuState& c, u32 object) { return rd8(c, object + ObjectRecord::side_flags) & side_mask; }

// Whether `other` counts as a friend of side `own`: the same side, or in the
// Windows release's linked game a side that `own`'s row names.
template <class L>
bool friendly(CpuState& c, u8 row, u8 column) {
  // A table row has four bytes, and a friendly side is marked by its own number: for row 1 and
  // column 2, the byte at offset 6 must be 2. Equal sides are not tested here; the callers compare
  // them first.
  if constexpr (!L::is_dos)
    if (get(c, L::link_play_active) != 0 && rd8(c, L::side_relation_table + row * 4u + column) == column) return true;
  return false;
}

// set_object_target_point with EAX, EBX, ECX, EDX and ESI kept; its carry
// says the working point is out of range.
template <class L>
[[nodiscard]] bool out_of_range(CpuState& c, u32 return_address, bool& carry) {
  const u32 eax = c.eax, ebx = c.ebx, ecx = c.ecx, edx = c.edx, esi = c.esi;
  GUEST_CALL_OR(c, L::set_object_target_point, return_address, false);
  // The carry is copied out because it is the only result; ECX and EDX are kept since they may
  // already hold the aim that the order hands back.
  carry = c.cf;
  c.eax = eax;
  c.ebx = ebx;
  c.ecx = ecx;
  c.edx = edx;
  c.esi = esi;
  return true;
}

// Drops the order's paths: with every register kept, the record's paths bit
// and the keep-position bit are cleared and the paths released.
template <class L>
[[nodiscard]] bool drop_order_paths(CpuState& c, u32 record, u32 return_address) {
  // The bits are cleared before the paths are released. `record` may differ from EDI, which the
  // push and pop leave as it was.
  recomp::push_all_registers(c);
  clear_bits(c, record + flags23, paths_held);
  clear_bits(c, c.ebp + ObjectRecord::flags98, keep_position);
  GUEST_CALL_OR(c, L::release_object_paths, return_address, false);
  recomp::pop_all_registers(c);
  return true;
}

// E: the order is closed.
template <class L>
End close_order(CpuState& c, recomp::Routine self) {
  // EDI must address the queued record on entry when `target_check` is set, since the paths bit is
  // cleared through it. On return EDI holds the object's queued record.
  const u32 object = c.ebp;
  // Tested before the bit is cleared further down: paths are released here only for an object that
  // had `target_check`.
  if (any(c, object + ObjectRecord::flags103, target_check)) {
    clear_bits(c, c.edi + flags23, paths_held);
    clear_bits(c, object + ObjectRecord::flags98, keep_position);
    GUEST_CALL_OR(c, L::release_object_paths, return_point(self, close_paths), End::unwound);
    c.ebp = object;
  }
  clear_bits(c, object + ObjectRecord::side_flags, acting);
  wr8(c, object + byte95, order_done);
  clear_bits(c, object + ObjectRecord::flags98, approaching);
  clear_bits(c, object + ObjectRecord::flags103, target_check);
  c.edi = queued<L>(c);
  // A mode-2 object halts, with its group record in EAX, and the other modes start the action
  // sequence. Both ways the order reports `stops`.
  if (rd8(c, object + ObjectRecord::mode) == 2) {
    c.eax = group_record<L>(rd8(c, object + ObjectRecord::group_index));
    GUEST_CALL_OR(c, L::halt_object_in_place, return_point(self, halt), End::unwound);
  } else {
    GUEST_CALL_OR(c, L::run_action_sequence, return_point(self, action_sequence), End::unwound);
  }
  c.ebp = object;
  return End::stops;
}

// F: the order is dropped.
template <class L>
End drop_order(CpuState& c, recomp::Routine self, const Caller& k) {
  const u32 object = c.ebp;
  clear_bits(c, object + ObjectRecord::side_flags, acting);
  clear_bits(c, object + ObjectRecord::flags98, approaching);
  wr8(c, object + ObjectRecord::action_sequence, 0);
  restore(c, k);
  // `test_point` leaves the reason in `action_result`. For a flagged area the group also gives up
  // the point it holds and its sprite is set again; EBX is kept across that call because it
  // already holds the caller's value.
  if (get(c, L::action_result) == action_flagged_area) {
    const u32 group = get(c, L::current_group_record);
    if (group != no_record) wr8(c, group + GroupRecord::target_set, 0);
    wr8(c, object + ObjectRecord::flags177, rd8(c, object + ObjectRecord::flags177) & flags177_kept<L>);
    const u32 ebx = c.ebx;
    GUEST_CALL_OR(c, L::set_group_standard_sprite, return_point(self, group_sprite), End::unwound);
    c.ebx = ebx;
    c.ebp = object;
  }
  // A mode-2 object is closed, which halts it, instead of just having its paths released.
  if (rd8(c, object + ObjectRecord::mode) == 2) return close_order<L>(c, self);
  if (!drop_order_paths<L>(c, queued<L>(c), return_point(self, drop_paths))) return End::unwound;
  return End::stops;
}

// R: the order goes on.
template <class L>
End keep_order(CpuState& c, recomp::Routine self, const Caller& k) {
  restore(c, k);
  c.edi = queued<L>(c);
  // With no paths held, an object outside mode 2 has nothing to give up and goes on at once. The
  // others are range-tested again: too far closes the order, in range releases the paths and goes
  // on.
  if (rd8(c, c.ebp + ObjectRecord::mode) != 2 && !any(c, c.edi + flags23, paths_held)) return End::goes_on;
  bool far = false;
  if (!out_of_range<L>(c, return_point(self, range_again), far)) return End::unwound;
  if (far) return close_order<L>(c, self);
  if (!drop_order_paths<L>(c, c.edi, return_point(self, keep_paths))) return End::unwound;
  return End::goes_on;
}

// The verdict of the point tests, which `take_tail` turns into `drop_order` or `keep_order`.
enum class Tail { drop, keep, unwound };

template <class L>
End take_tail(CpuState& c, recomp::Routine self, const Caller& k, Tail t) {
  if (t == Tail::unwound) return End::unwound;
  return t == Tail::keep ? keep_order<L>(c, self, k) : drop_order<L>(c, self, k);
}

// A structure's owning side, through its region record.
u8 structure_owner(CpuState& c, u32 structure) {
  // Two reads: the structure's record holds a 32-bit pointer to its region, and the region holds
  // the owner.
  return rd8(c, rd32(c, structure + structure_region) + region_owner);
}

// The point phase from the area test on: which tail the order takes.
template <class L>
Tail test_point(CpuState& c, recomp::Routine self) {
  const u32 object = c.ebp;
  bool hit = false;
  // Passes the order point from CX, DX in AX, BX. The lambda's own result is false only when the
  // call unwound; whether something was found goes into `hit`, taken from the carry before the
  // registers are restored.
  auto test_at_order_point = [&](recomp::Routine test, Site site) {
    recomp::push_all_registers(c);
    recomp::set_ax(c, recomp::cx(c));
    recomp::set_bx(c, recomp::dx(c));
    GUEST_CALL_OR(c, test, return_point(self, site), false);
    hit = c.cf;
    recomp::pop_all_registers(c);
    return true;
  };
  // For such an object the map item alone decides. If none lies at the working point, the order is
  // refused and no area or structure test follows.
  if (rd8(c, object + byte173) != 255) {
    recomp::push_all_registers(c);
    recomp::set_ax(c, get(c, L::working_point_x));
    recomp::set_bx(c, get(c, L::working_point_y));
    GUEST_CALL_OR(c, L::find_map_item_at_point, return_point(self, map_item), Tail::unwound);
    hit = c.cf;
    recomp::pop_all_registers(c);
    if (hit) return Tail::keep;
    put(c, L::action_result, action_refused);
    return Tail::drop;
  }
  // Comes before the structure tests, so a flagged area drops the order even when a structure
  // stands there too. `drop_order` relies on the result code set here.
  if (!test_at_order_point(L::find_flagged_area_at_point, flagged_area)) return Tail::unwound;
  if (hit) {
    put(c, L::action_result, action_flagged_area);
    return Tail::drop;
  }
  // Puts the order point into AX, BX and the working point, the object's
  // point into CX, DX, for a probe around the order point.
  auto probe_from_order_point = [&] {
    recomp::set_ax(c, recomp::cx(c));
    recomp::set_bx(c, recomp::dx(c));
    recomp::set_cx(c, rd16(c, object + ObjectRecord::x));
    recomp::set_dx(c, rd16(c, object + ObjectRecord::y));
    put(c, L::working_point_x, recomp::ax(c));
    put(c, L::working_point_y, recomp::bx(c));
  };
  if (rd8(c, object + ObjectRecord::kind) != item_kind) {
    if (any(c, object + flags111, structures_count)) {
      if (!test_at_order_point(L::find_structure_at_point, own_structure)) return Tail::unwound;
      // Outside linked play, a structure of `held_side` ends the order here. In linked play, or
      // with another owner, the tests below still decide.
      if (hit && get(c, L::link_play_active) == 0 && structure_owner(c, get(c, L::found_structure_ptr)) == held_side)
        return Tail::drop;
    }
    // A structure in front. The DOS release tests the object's own position
    // (the caller's AX, BX) and compares the side the test hands back in CL
    // with the local side; the Windows release tests the order point and
    // compares the low byte of the order point's x, which the restored
    // registers bring back.
    recomp::push_all_registers(c);
    if constexpr (!L::is_dos) {
      recomp::set_ax(c, get(c, L::working_point_x));
      recomp::set_bx(c, get(c, L::working_point_y));
    }
    GUEST_CALL_OR(c, L::find_structure_at_point_3d, return_point(self, structure_3d), Tail::unwound);
    hit = c.cf;
    const u8 returned_side = recomp::cl(c);
    recomp::pop_all_registers(c);
    if (hit) {
      const u8 side = L::is_dos ? returned_side : recomp::cl(c);
      // A structure in front settles the matter: the local side's drops the order, another side's
      // lets it go on.
      return side == get(c, L::local_player_side) ? Tail::drop : Tail::keep;
    }
    // Saved first, because `probe_from_order_point` overwrites CX and DX with the object's own
    // position.
    const u16 order_x = recomp::cx(c), order_y = recomp::dx(c);
    probe_from_order_point();
    GUEST_CALL_OR(c, L::probe_order_point, return_point(self, order_probe), Tail::unwound);
    c.ebp = object;
    // CX and DX are not put back after the probe, and `keep_order` preserves them, so what the
    // probe left there is the aim of the order.
    if (c.cf) return Tail::keep;
    // Nothing usable near the point: is a structure of any state there? The
    // DOS release asks at the object's own position, the Windows release at
    // the order point.
    recomp::set_ax(c, L::is_dos ? rd16(c, object + ObjectRecord::x) : order_x);
    recomp::set_bx(c, L::is_dos ? rd16(c, object + ObjectRecord::y) : order_y);
    GUEST_CALL_OR(c, L::find_any_structure_at_point, return_point(self, other_structure), Tail::unwound);
    c.ebp = object;
    // The order is dropped with or without a structure; finding one only changes the result code.
    if (c.cf) put(c, L::action_result, action_structure_at_probe);
    return Tail::drop;
  }
  if (rd32(c, object + ObjectRecord::structure_ptr) == marked_item_marker) {
    probe_from_order_point();
    GUEST_CALL_OR(c, L::probe_point_near_marked_item, return_point(self, item_probe), Tail::unwound);
    c.ebp = object;
    if (c.cf) return Tail::keep;
    put(c, L::action_result, action_structure);
    return Tail::drop;
  }
  // An object of `item_kind` without the marker needs a structure at the order point itself;
  // without one the order is dropped.
  if (!test_at_order_point(L::find_structure_at_point, structure)) return Tail::unwound;
  if (!hit) return Tail::drop;
  const u32 s = get(c, L::found_structure_ptr);
  const u8 owner = structure_owner(c, s);
  // Only the low byte of x is replaced by the owner: 0x0134 with owner 2 becomes 0x0102.
  put(c, L::working_point_x, static_cast<u16>((get(c, L::working_point_x) & 0xFF00u) | owner));
  // A signed comparison in which equality drops the order: 11 against 10 passes, 10 against 10
  // does not.
  if (static_cast<i16>(rd16(c, s + structure_word26)) <= static_cast<i16>(rd16(c, s + structure_word28))) {
    put(c, L::action_result, action_structure);
    return Tail::drop;
  }
  // With `structures_count` set, the order goes on only at a structure of `held_side`; without it,
  // the owner doesn't matter.
  if (!any(c, object + flags111, structures_count) || owner == held_side) return Tail::keep;
  put(c, L::action_result, action_refused);
  return Tail::drop;
}

template <class L>
End point_phase(CpuState& c, recomp::Routine self, const Caller& k) {
  const u32 object = c.ebp;
  const u8 kind = rd8(c, object + ObjectRecord::kind);
  // The call may change EBP, so the object is put back before the registers are saved for the
  // range test.
  if (kind == marking_kinds[0] || kind == marking_kinds[1] || kind == marking_kinds[2]) {
    GUEST_CALL_OR(c, L::mark_queued_record, return_point(self, mark_record), End::unwound);
    c.ebp = object;
  }
  const u32 eax = c.eax, ebx = c.ebx, ecx = c.ecx, edx = c.edx, esi = c.esi;
  put(c, L::working_point_x, recomp::cx(c));
  put(c, L::working_point_y, recomp::dx(c));
  GUEST_CALL_OR(c, L::set_object_target_point, return_point(self, point_range), End::unwound);
  const bool far = c.cf;
  c.eax = eax;
  c.ebx = ebx;
  c.ecx = ecx;
  c.edx = edx;
  c.esi = esi;
  c.ebp = object;
  // Out of range, the order simply goes on towards its point: nothing there is tested yet and
  // `acting` stays as it was.
  if (far) return End::goes_on;
  // Set before the tests because both the drop and the close path clear it again.
  set_bits(c, object + ObjectRecord::side_flags, acting);
  return take_tail<L>(c, self, k, test_point<L>(c, self));
}

// Leaves through finish_object_action: the order ends with nothing aimed at.
template <class L>
End finish(CpuState& c, recomp::Routine self, const Caller& k, Site site) {
  const u32 object = c.ebp;
  GUEST_CALL_OR(c, L::finish_object_action, return_point(self, site), End::unwound);
  c.ebp = object;
  restore(c, k);
  return End::stops;
}

// Exit X: the target can't be aimed at; the order counts as done.
template <class L>
End target_gone(CpuState& c, const Caller& k) {
  // Lighter than `close_order`: it clears the same order bits and marks the order done, but
  // releases no paths and starts neither a halt nor an action sequence.
  const u32 object = c.ebp;
  restore(c, k);
  clear_bits(c, object + ObjectRecord::side_flags, acting);
  wr8(c, object + byte95, order_done);
  clear_bits(c, object + ObjectRecord::flags98, approaching);
  clear_bits(c, object + ObjectRecord::flags103, target_check);
  return End::stops;
}

// The colour goes in BX, the duration in CX and 0 in AL. The registers are saved around the call,
// so the caller can go on with the friendly-target exit.
template <class L>
[[nodiscard]] bool flash_background(CpuState& c, u16 colour, u32 return_address) {
  recomp::push_all_registers(c);
  recomp::set_al(c, 0);
  recomp::set_bx(c, colour);
  recomp::set_cx(c, friendly_colour_ticks);
  GUEST_CALL_OR(c, L::set_background_colour, return_address, false);
  recomp::pop_all_registers(c);
  return true;
}

// The object must go after its target again: the target's point is checked
// and the approach bit set.
template <class L>
[[nodiscard]] bool go_after_target(CpuState& c, u32 target, u32 return_address) {
  recomp::push_all_registers(c);
  recomp::set_ax(c, rd16(c, target + ObjectRecord::x));
  recomp::set_bx(c, rd16(c, target + ObjectRecord::y));
  // The carry this call returns is not examined; the approach bit is set either way, on the object
  // that the pop has put back in EBP.
  GUEST_CALL_OR(c, L::check_object_target_still_valid, return_address, false);
  recomp::pop_all_registers(c);
  set_bits(c, c.ebp + ObjectRecord::flags98, approaching);
  return true;
}

bool needs_sight(CpuState& c, u32 object) {
  const u8 kind = rd8(c, object + ObjectRecord::kind);
  return kind == sighted_kind ||
         (kind == sighted_unless_mode_3_kind && rd8(c, object + ObjectRecord::announced_mode) != 3);
}

// The engagement of the target in ESI.
template <class L>
End engage(CpuState& c, recomp::Routine self, const Caller& k) {
  const u32 object = c.ebp;
  const u32 target = c.esi;
  // Read once, before the calls, so the centre and the working point below come from the same
  // position.
  const u16 target_x = rd16(c, target + ObjectRecord::x), target_y = rd16(c, target + ObjectRecord::y);
  recomp::set_cx(c, target_x);
  recomp::set_dx(c, target_y);
  put(c, L::attack_target_record, target);
  GUEST_CALL_OR(c, L::add_centre_offset, return_point(self, centre), End::unwound);
  c.ebp = object;
  c.esi = target;
  // `object_phase` has already made this test for its target; a member found by `group_phase` is
  // tested here for the first time.
  if (!any(c, target + ObjectRecord::side_flags, can_be_targeted)) {
    // The order becomes a point order at the target's last centre.
    wr16(c, c.edi + QueuedRecord::target_tag, recomp::cx(c));
    wr16(c, c.edi + QueuedRecord::target_value, recomp::dx(c));
    return target_gone<L>(c, k);
  }
  // Outside mode 1 there is no range or sight test in this routine, and the order goes on
  // directly. For a target at x = 100, the working point's x is 108 when the target's mode is
  // listed in `fixed_centre_modes` and 112 otherwise. CX and DX still hold the centre.
  if (rd8(c, object + ObjectRecord::mode) != 1) {
    const u8 target_mode = rd8(c, target + ObjectRecord::mode);
    bool fixed = false;
    for (const u8 m : fixed_centre_modes) fixed = fixed || m == target_mode;
    put(c, L::working_point_x, static_cast<u16>(target_x + 8 + (fixed ? 0 : 4)));
    put(c, L::working_point_y, static_cast<u16>(target_y + 8));
    put(c, L::action_target, target);
    restore(c, k);
    return End::goes_on;
  }
  put(c, L::working_point_x, recomp::cx(c));
  put(c, L::working_point_y, recomp::dx(c));
  // Four bytes from `working_point_x` on are saved around the range check and written back before
  // its carry is used, so a change made there can't shift the aim.
  const u32 point = rd32(c, L::working_point_x.address);
  GUEST_CALL_OR(c, L::check_target_in_weapon_range, return_point(self, weapon_range), End::unwound);
  wr32(c, L::working_point_x.address, point);
  c.ebp = object;
  // `check_target_in_weapon_range` has already cleared the approach and check bits in this case,
  // so there is nothing left to undo.
  if (c.cf) {
    restore(c, k);
    return End::stops;
  }
  GUEST_CALL_OR(c, L::set_object_target_point, return_point(self, target_range), End::unwound);
  c.ebp = object;
  if (c.cf) {
    // Out of range.
    bool blocked = false;
    if (needs_sight(c, object)) {
      GUEST_CALL_OR(c, L::check_sight_between_records, return_point(self, out_of_range_sight), End::unwound);
      c.ebp = object;
      c.esi = target;
      blocked = c.cf;
    }
    // A group with a point to hold doesn't chase: its member, checking its target and with nothing
    // blocking its sight, finishes the action. The other cases go after the target.
    if (!blocked && any(c, object + ObjectRecord::flags103, target_check) && current_target_set<L>(c) != 0 &&
        get(c, L::mutual_target_flag) == 0)
      return finish<L>(c, self, k, out_of_range_finish);
    if (!go_after_target<L>(c, target, return_point(self, still_valid))) return End::unwound;
    restore(c, k);
    return End::stops;
  }
  // In range.
  const u32 edi = c.edi, eax = c.eax;
  // The range test is repeated with the object's queued record in EDI. EDI and EAX are put back
  // afterwards because the exits below hand them on.
  c.edi = queued<L>(c);
  GUEST_CALL_OR(c, L::set_object_target_point, return_point(self, in_range_again), End::unwound);
  const bool far = c.cf;
  c.edi = edi;
  c.eax = eax;
  c.ebp = object;
  // If the second range test fails, the sight and path handling is skipped, but the target is
  // still alerted and aimed at.
  bool alert = far;
  if (!alert) {
    bool paths = false;
    if (needs_sight(c, object)) {
      GUEST_CALL_OR(c, L::check_sight_between_records, return_point(self, in_range_sight), End::unwound);
      c.ebp = object;
      c.esi = target;
      if (c.cf) {
        // In range, but the line of sight is blocked.
        wr8(c, object + byte154, 0);
        // EDI is put back first because `close_order` clears the paths bit through it.
        if (any(c, object + ObjectRecord::flags103, target_check)) {
          restore(c, k);
          c.edi = edi;
          return close_order<L>(c, self);
        }
        // The target is compared with `no_record` before its queued record is looked up. A target
        // that holds paths gets an adjusted aim point; if that call sets the carry, the order goes
        // on despite the blocked sight.
        bool aim_blocked = target == no_record;
        if (!aim_blocked) aim_blocked = any(c, object_queued_record<L>(c, target) + flags23, paths_held);
        if (aim_blocked) {
          GUEST_CALL_OR(c, L::adjust_aim_point, return_point(self, blocked_aim), End::unwound);
          c.ebp = object;
          if (c.cf) {
            restore(c, k);
            c.edi = edi;
            c.cf = false;
            return End::goes_on;
          }
        }
        if (!any(c, object + ObjectRecord::flags103, target_check)) {
          if (!go_after_target<L>(c, target, return_point(self, blocked_still_valid))) return End::unwound;
          restore(c, k);
          c.edi = edi;
          return End::stops;
        }
        restore(c, k);
        c.edi = edi;
        return End::goes_on;
      }
      // At 0 or 1 the paths are released and the byte is left alone. From 2 upwards the byte goes
      // back to 0 and the paths are kept this time.
      if (rd8(c, object + byte154) < 2) {
        paths = true;
      } else {
        wr8(c, object + byte154, 0);
      }
    } else {
      // An object that needs no sight gives up its paths unless it is told to keep its position.
      paths = !any(c, object + ObjectRecord::flags98, keep_position);
    }
    // An object that is checking its target keeps its paths while its group has a point to hold.
    if (paths && !(current_target_set<L>(c) != 0 && any(c, object + ObjectRecord::flags103, target_check))) {
      if (!drop_order_paths<L>(c, queued<L>(c), return_point(self, in_range_paths))) return End::unwound;
      put(c, L::update_step_flag, u8{0});
    }
  }
  c.esi = target;
  GUEST_CALL_OR(c, L::alert_attacked_object, return_point(self, alert), End::unwound);
  c.ebp = object;
  c.esi = target;
  // The aim adjustment gets the caller's EAX. Unlike in the blocked case, its carry is not
  // examined: the order goes on either way, with CX and DX as the call leaves them.
  c.eax = k.eax;
  GUEST_CALL_OR(c, L::adjust_aim_point, return_point(self, aim), End::unwound);
  c.ebp = object;
  restore(c, k);
  c.edi = edi;
  return End::goes_on;
}

template <class L>
End group_phase(CpuState& c, recomp::Routine self, const Caller& k) {
  const u32 object = c.ebp;
  // DX is a byte offset into the group table, not an index: group 3 arrives as 3 * 72 = 216.
  const u32 group = L::group_table + recomp::dx(c);
  c.esi = group;
  // A group without a leader has nothing to engage. The acting object's group is still offered its
  // accuracy raise, and then the action finishes.
  if (rd8(c, group + GroupRecord::first_member) == empty_member) {
    GUEST_CALL_OR(c, L::award_group_accuracy, return_point(self, leaderless_award), End::unwound);
    c.ebp = object;
    if constexpr (!L::is_dos) c.esi = object;
    return finish<L>(c, self, k, leaderless_finish);
  }
  const u8 index = acting_index<L>(c);
  // Written before the side tests, so the target group names this object as its target and last
  // attacker even when the attack is then called off as friendly.
  wr8(c, group + GroupRecord::target_object, index);
  wr8(c, group + GroupRecord::last_attacker, index);
  const u32 leader = object_record<L>(rd8(c, group + GroupRecord::first_member));
  const u8 own = side_of(c, object), theirs = side_of(c, leader);
  if (any(c, leader + ObjectRecord::flags103, not_attacked)) return finish<L>(c, self, k, friendly_group_finish);
  if (theirs == own) {
    if constexpr (L::is_dos) {
      if (!flash_background<L>(c, colour_for_friendly_group, return_point(self, friendly_colour))) return End::unwound;
      GUEST_CALL_OR(c, L::award_group_accuracy, return_point(self, friendly_award), End::unwound);
      c.ebp = object;
      c.esi = group;
    }
    return finish<L>(c, self, k, friendly_group_finish);
  }
  if (friendly<L>(c, theirs, own)) return finish<L>(c, self, k, friendly_group_finish);
  // The search takes the group in ESI, so ESI is set after `restore` has overwritten it, and it
  // comes back with the object to engage. A set carry means there is none, which closes the order.
  restore(c, k);
  c.esi = group;
  GUEST_CALL_OR(c, L::find_nearest_object, return_point(self, nearest), End::unwound);
  c.ebp = object;
  if (c.cf) {
    restore(c, k);
    return close_order<L>(c, self);
  }
  if (rd8(c, object + ObjectRecord::mode) == 2) {
    const u32 member = c.esi;
    u32 terrain = 0;
    if constexpr (!L::is_dos) {
      // The Windows release swaps in another sight table for this one test. The pointer is put
      // back before the carry is acted on, so both outcomes leave the shared value as it was.
      terrain = get(c, L::sight_table_pointer);
      put(c, L::sight_table_pointer, L::mode_2_sight_terrain);
    }
    GUEST_CALL_OR(c, L::check_sight_between_records, return_point(self, group_sight), End::unwound);
    if constexpr (!L::is_dos) put(c, L::sight_table_pointer, terrain);
    c.ebp = object;
    c.esi = member;
    if (c.cf) {
      restore(c, k);
      return close_order<L>(c, self);
    }
  }
  // ESI holds the member that the search chose, which `engage` reads as its target.
  return engage<L>(c, self, k);
}

template <class L>
End object_phase(CpuState& c, recomp::Routine self, const Caller& k) {
  const u32 object = c.ebp;
  // As with groups, DX is a byte offset, here into the object table.
  const u32 target = L::object_table + recomp::dx(c);
  c.esi = target;
  const u8 target_group = rd8(c, target + ObjectRecord::group_index);
  // An object outside a group has no group record to note the attacker in, so the index is checked
  // before it is used.
  if (target_group != no_group) {
    const u8 index = acting_index<L>(c);
    wr8(c, group_record<L>(target_group) + GroupRecord::target_object, index);
    wr8(c, group_record<L>(target_group) + GroupRecord::last_attacker, index);
  }
  // The target can no longer be aimed at: the acting object's group is offered its accuracy raise,
  // and the order counts as done.
  if (!any(c, target + ObjectRecord::side_flags, can_be_targeted)) {
    GUEST_CALL_OR(c, L::award_group_accuracy, return_point(self, untargetable_award), End::unwound);
    c.ebp = object;
    return target_gone<L>(c, k);
  }
  const u8 own = side_of(c, object), theirs = side_of(c, target);
  if (theirs == own) {
    if constexpr (L::is_dos)
      if (!flash_background<L>(c, colour_for_friendly_object, return_point(self, friendly_object_colour)))
        return End::unwound;
    return finish<L>(c, self, k, friendly_object_finish);
  }
  if (friendly<L>(c, own, theirs)) return finish<L>(c, self, k, friendly_object_finish);
  return engage<L>(c, self, k);
}

}  // namespace

// Takes the object in EBP and its order in CX, DX. Two values of CX are tags that make DX a table
// offset; with another CX the pair is a point. Carry clear means that the order goes on, carry set
// that it has ended or waits.
template <class L>
void update_object_action(CpuState& c) {
  static constexpr recomp::Routine self = L::update_object_action;
  recomp::function_entry(c, self);
  const Caller k{c.eax, c.ebx, c.esi, c.edi};
  const u32 object = c.ebp;
  // Both results are shared state that the phases only write in particular cases, so they are
  // reset before a phase runs.
  put(c, L::action_result, action_nothing);
  put(c, L::mutual_target_flag, u8{0});
  End e;
  if (recomp::cx(c) == group_reference_tag || recomp::cx(c) == object_reference_tag) {
    e = recomp::cx(c) == group_reference_tag ? group_phase<L>(c, self, k) : object_phase<L>(c, self, k);
    // An order that goes on hands back the caller's queued record; the DOS
    // release's group and object branches keep EDI on every exit.
    if (e == End::goes_on || (L::is_dos && e == End::stops)) c.edi = k.edi;
  } else {
    e = point_phase<L>(c, self, k);
  }
  if (e == End::unwound) return;
  // The DOS release hands back the caller's EAX, EBX and ESI on every path,
  // also after the halt of a mode-2 object.
  if constexpr (L::is_dos) restore(c, k);
  c.ebp = object;
  // Set last, because the phases leave the carry of their latest call behind;
  // `finish_object_action`, for one, clears it although the order stops.
  c.cf = e == End::stops;
  recomp::guest_return(c);
}

// Turns a record's position in CX, DX into its centre: (100, 60) becomes (112, 68). The sums are
// kept in 16 bits.
template <class L>
void add_centre_offset(CpuState& c) {
  recomp::function_entry(c, L::add_centre_offset);
  recomp::set_cx(c, recomp::cx(c) + 12);
  recomp::set_dx(c, recomp::dx(c) + 8);
  recomp::guest_return(c);
}

// Releases the paths and resets the object, runs the action sequence, releases and resets once
// more, and then lets the object choose its idle behaviour. EBP is put back between the calls
// because they all work on the same object.
template <class L>
void finish_object_action(CpuState& c) {
  static constexpr recomp::Routine self = L::finish_object_action;
  recomp::function_entry(c, self);
  const u32 object = c.ebp;
  // The bit is cleared before the calls, so the loop repeats only if one of them sets it again.
  while (any(c, object + ObjectRecord::flags103, target_check)) {
    clear_bits(c, object + ObjectRecord::flags103, target_check);
    GUEST_CALL(c, L::release_object_paths, return_point(self, 1));
    c.ebp = object;
    GUEST_CALL(c, L::reset_object_state, return_point(self, 2));
    c.ebp = object;
    recomp::service_check(c);
  }
  clear_bits(c, object + ObjectRecord::side_flags, acting);
  clear_bits(c, object + ObjectRecord::flags98, approaching);
  GUEST_CALL(c, L::run_action_sequence, return_point(self, 3));
  c.ebp = object;
  GUEST_CALL(c, L::release_object_paths, return_point(self, 4));
  c.ebp = object;
  GUEST_CALL(c, L::reset_object_state, return_point(self, 5));
  c.ebp = object;
  GUEST_CALL(c, L::decide_idle_behaviour, return_point(self, 6));
  c.cf = false;
  recomp::guest_return(c);
}

// Carry set tells `engage` to let go of the target in ESI. An object without `target_check` passes
// with no distance test.
template <class L>
void check_target_in_weapon_range(CpuState& c) {
  static constexpr recomp::Routine self = L::check_target_in_weapon_range;
  recomp::function_entry(c, self);
  const u32 object = c.ebp, target = c.esi;
  if (!any(c, object + ObjectRecord::flags103, target_check)) {
    c.cf = false;
    return recomp::guest_return(c);
  }
  recomp::push_all_registers(c);
  recomp::set_cx(c, rd16(c, target + ObjectRecord::x));
  recomp::set_dx(c, rd16(c, target + ObjectRecord::y));
  GUEST_CALL(c, L::is_object_within_32_tiles, return_point(self, 1));
  bool keep = false;
  if (!c.cf) {
    // The doubled distance is compared as a byte with the object's range: a distance of 5 needs a
    // range of at least 10.
    keep = static_cast<u8>(2 * recomp::al(c)) <= rd8(c, object + range);
    // A target too far away is still kept if its group is engaged with the acting object and the
    // object's own group has no point to hold. `mutual_target_flag` reports this case to `engage`.
    if (!keep && current_target_set<L>(c) == 0) {
      const u8 group = rd8(c, target + ObjectRecord::group_index);
      if (group != no_group &&
          rd8(c, group_record<L>(group) + GroupRecord::target_object) == get(c, L::acting_object_index)) {
        put(c, L::mutual_target_flag, u8{1});
        keep = true;
      }
    }
  }
  recomp::pop_all_registers(c);
  if (!keep) {
    // Changed after the registers are restored; the record address comes from the local copy, so
    // the pop doesn't affect it.
    clear_bits(c, object + ObjectRecord::flags98, approaching);
    clear_bits(c, object + ObjectRecord::flags103, target_check);
  }
  c.cf = !keep;
  recomp::guest_return(c);
}

// Raises the accuracy of the members of EBP's group, the leader included. It does nothing for an
// object without a group, during the hold or after two raises.
template <class L>
void award_group_accuracy(CpuState& c) {
  recomp::function_entry(c, L::award_group_accuracy);
  const u8 index = rd8(c, c.ebp + ObjectRecord::group_index);
  if (index != no_group) {
    const u32 group = group_record<L>(index);
    const u8 raises = rd8(c, group + GroupRecord::accuracy_raises);
    if (rd8(c, group + GroupRecord::hold_countdown) == 0 && raises < 2) {
      wr8(c, group + GroupRecord::accuracy_raises, raises + 1u);
      for (u32 slot = 0; slot < GROUP_MEMBER_SLOTS; ++slot) {
        const u8 member = rd8(c, group + GroupRecord::first_member + slot);
        if (member == empty_member) continue;
        const u32 a = object_record<L>(member) + accuracy;
        // Adds a quarter, rounded down: 40 becomes 50, then 62. A result with bit 7 set is capped
        // at 127, so 120 + 30 = 150 is stored as 127, and the value stays positive as a signed
        // byte.
        const u8 raised = static_cast<u8>(rd8(c, a) + (rd8(c, a) >> 2));
        wr8(c, a, (raised & 0x80) != 0 ? 127 : raised);
      }
      // `update_group_countdowns` lowers this by one per pass, and the next raise has to wait
      // until it reaches 0.
      wr8(c, group + GroupRecord::hold_countdown, accuracy_raise_hold);
    }
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(update_object_action)
KOLV_FOR_BOTH_RELEASES(add_centre_offset)
KOLV_FOR_BOTH_RELEASES(finish_object_action)
KOLV_FOR_BOTH_RELEASES(check_target_in_weapon_range)
KOLV_FOR_BOTH_RELEASES(award_group_accuracy)

}  // namespace kolv
