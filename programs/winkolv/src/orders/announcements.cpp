// Announcements to the local player: numbers picked from short lists so that
// every entry of a list comes once before any comes again, numbers of their
// own for selections and engagements, and fixed numbers, each reported as an
// event of kind 4.
#include "orders/announcements.h"

#include "core_services/object_record.h"
#include "object_actions/group_record.h"

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr8;

namespace {

constexpr u32 COUNTDOWN = 64;  // GroupRecord.announce_countdown
constexpr u32 TYPE_CODE = 161;  // ObjectRecord.type_code
constexpr u8 ENGAGED_COUNTDOWN = 68;
// Not zero, so a group whose countdown holds this value is also passed over by
// `announce_side_event`.
constexpr u8 COUNTDOWN_STOPPED = 255;
constexpr u32 MESSAGE_STATE_FORCED = 2;

// The selection codes of units and their numbers, in the order tested.
struct SelectionCode {
  u16 type_code, number;
};
constexpr SelectionCode selection_codes[] = {{0x7950, 268}, {0x614C, 267}, {0x6F54, 266},
                                             {0x7350, 264}, {0x6E53, 265}, {0x7247, 263}};

// Closed while an elimination runs, or while the wait flag and the message countdown are both
// non-zero. Either of those two alone does not close it.
template <class L>
bool full_gate_closed(CpuState& c) {
  return get(c, L::elimination_counter) != 0 ||
         (get(c, L::announce_wait_flag) != 0 && get(c, L::message_countdown) != 0);
}

// The second half of the full gate on its own, for callers that must get through during an
// elimination or that test the counter themselves.
template <class L>
bool wait_gate_closed(CpuState& c) {
  return get(c, L::announce_wait_flag) != 0 && get(c, L::message_countdown) != 0;
}

// The flag is read only in the branch compiled for the other release, so the DOS layout does not
// need to have it.
template <class L>
bool short_lists(CpuState& c) {
  if constexpr (L::is_dos) return false;
  else return get(c, L::short_announcement_lists_flag) != 0;
}

// Picks an unused entry of list `list` with `mask` and leaves its number in
// EBX. Returns whether the routine goes on.
template <class L>
[[nodiscard]] bool pick_from_list(CpuState& c, recomp::Routine self, u32 site, u32 list, u32 mask) {
  // The mask takes the place of the object in EBP, so a caller that needs the object must keep it
  // and put it back after the pick.
  c.ebp = mask;
  // Each list has a 16-bit word of memory in which bit n is set once entry n has been used. It is
  // written back only when the pick returns normally.
  const u32 memory = L::announcement_memory + 2 * list;
  recomp::set_bx(c, rd16(c, memory));
  GUEST_CALL_OR(c, L::pick_unused_announcement, return_point(self, site), false);
  wr16(c, memory, recomp::bx(c));
  c.ebx = rd16(c, L::announcement_lists + ANNOUNCEMENT_LISTS[list].offset + 2 * c.eax);
  return true;
}

// The announcement's number must already be in EBX. An object of 0 reports the event without one.
template <class L>
[[nodiscard]] bool report(CpuState& c, recomp::Routine self, u32 site, u32 object) {
  put(c, L::event_object, object);
  c.eax = ANNOUNCEMENT_KIND;
  GUEST_CALL_OR(c, L::report_event, return_point(self, site), false);
  return true;
}

// The last branch takes every list not named above it, so a new list needs its own case here or it
// would run under the routine of list 6.
template <class L, u32 list>
constexpr recomp::Routine list_announcer() {
  if constexpr (list == 1) return L::announce_table_event;
  else if constexpr (list == 2) return L::announce_event_variant;
  else if constexpr (list == 11) return L::announce_from_list_11;
  else if constexpr (list == 3) return L::announce_from_list_3;
  else if constexpr (list == 7) return L::announce_from_list_7;
  else if constexpr (list == 4) return L::announce_from_list_4;
  else if constexpr (list == 5) return L::announce_forced_list_5;
  else return L::announce_forced_list_6;
}

// As with the lists, a number without a case falls to the default and would take the routine of
// 2101.
template <class L, u16 number>
constexpr recomp::Routine value_announcer() {
  switch (number) {
    case 1829: return L::announce_value_1829;
    case 1830: return L::announce_value_1830;
    case 2095: return L::announce_value_2095;
    case 1831: return L::announce_value_1831;
    case 2096: return L::announce_value_2096;
    case 2097: return L::announce_value_2097;
    case 2098: return L::announce_value_2098;
    case 2099: return L::announce_value_2099;
    case 2100: return L::announce_value_2100;
    default: return L::announce_value_2101;
  }
}

}  // namespace

// EBP is the mask of the entries allowed and BX the entries used so far; EBX comes back with the
// picked entry added, and EAX and ECX with its index. With mask 15, entries 1 and 2 used (6) and a
// draw of 1, the walk passes 1 and 2, stops at 3 and returns 14.
template <class L>
void pick_unused_announcement(CpuState& c) {
  constexpr recomp::Routine self = L::pick_unused_announcement;
  recomp::function_entry(c, self);
  push32(c, c.ebx);
  const u32 mask = c.ebp;
  // Starting one below zero makes the first increment give 0, so the loop ends on the index of the
  // mask's top bit: 15 gives 3.
  u32 highest = 0xFFFFFFFFu;
  u32 copy = mask;
  do {
    ++highest;
    copy >>= 1;
  } while (copy != 0);
  // EBX and ECX carry the bounds of the draw, which is why the used bits were pushed first.
  c.ebx = 0;
  c.ecx = highest;
  GUEST_CALL(c, L::random_range_second_stream, return_point(self, 1));
  const u32 r = c.eax;
  c.ebx = pop32(c);
  u32 used = c.ebx & mask;
  // Once all entries are used a new round begins with none marked, so the last entry of one round
  // can be the first of the next.
  if (used == mask) used = 0;
  // Shifting a 32-bit value by 32 or more is undefined in C++, hence the test. A bit of 0 matches
  // nothing and ends the walk at once.
  u32 bit = r < 32 ? 1u << r : 0;
  u8 index = static_cast<u8>(r);
  // Up from the drawn entry to the first one not used, round to entry 0.
  for (u32 turn = 0; (used & bit & 0xFFFF) != 0 && turn < 64; ++turn) {
    ++index;
    // Stepping past the mask gives 0 and sends the walk back to entry 0. With mask 15, entries 0
    // and 3 used and a draw of 3, it goes to 0 and then stops at 1. A mask with a gap would turn
    // back at the gap, so its bits should run unbroken from bit 0.
    bit = (bit * 2) & mask;
    if (bit == 0) {
      bit = 1;
      index = 0;
    }
  }
  c.ebx = used | bit;
  c.eax = c.ecx = index;
  recomp::guest_return(c);
}

// Lists 3, 4 and 7 report the object in EBP and the others report 0. When a call came back
// elsewhere the routine leaves without popping the registers or returning.
template <class L, u32 list>
void announce_from_list(CpuState& c) {
  constexpr recomp::Routine self = list_announcer<L, list>();
  constexpr bool names_object = list == 3 || list == 7 || list == 4;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  if (full_gate_closed<L>(c)) {
    recomp::pop_all_registers(c);
    return recomp::guest_return(c);
  }
  const u32 object = names_object ? c.ebp : 0;
  if (!pick_from_list<L>(c, self, 1, list, ANNOUNCEMENT_LISTS[list].mask)) return;
  if (names_object) c.ebp = object;
  if (!report<L>(c, self, 2, object)) return;
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// Tests only the wait gate, so a running elimination does not silence these lists.
template <class L, u32 list>
void announce_forced_list(CpuState& c) {
  constexpr recomp::Routine self = list_announcer<L, list>();
  recomp::function_entry(c, self);
  // This exit comes before the registers are pushed, so it must not pop them.
  if constexpr (!L::is_dos && list == 6)
    if (get(c, L::quiet_announcements_flag) != 0) return recomp::guest_return(c);
  recomp::push_all_registers(c);
  if (wait_gate_closed<L>(c)) {
    recomp::pop_all_registers(c);
    return recomp::guest_return(c);
  }
  const u32 object = c.ebp;
  // A mask of 15 limits the pick to the first four entries. The list keeps one memory word for
  // both lengths, and a short pick drops the used bits above bit 3 when it writes the word back.
  const u32 mask = list == 6 && short_lists<L>(c) ? 15 : ANNOUNCEMENT_LISTS[list].mask;
  if (!pick_from_list<L>(c, self, 1, list, mask)) return;
  c.ebp = object;
  c.eax = ANNOUNCEMENT_KIND;
  put(c, L::event_object, object);
  // Reported even while an elimination runs: the counter is set aside for the
  // report.
  push32(c, get(c, L::elimination_counter));
  put(c, L::elimination_counter, 0);
  // Unlike the elimination counter, this state is not put back after the report.
  put(c, L::message_state, MESSAGE_STATE_FORCED);
  GUEST_CALL(c, L::report_event, return_point(self, 2));
  put(c, L::elimination_counter, pop32(c));
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// Stopped only by a running elimination; the wait flag is not consulted, so a selection is
// reported even while a message is counting down.
template <class L>
void announce_selection(CpuState& c) {
  constexpr recomp::Routine self = L::announce_selection;
  recomp::function_entry(c, self);
  if (get(c, L::elimination_counter) != 0) return recomp::guest_return(c);
  recomp::push_all_registers(c);
  const u32 object = c.ebp;
  bool own_number = false;
  u16 number = 0;
  if (rd8(c, object + ObjectRecord::kind) == 4) {
    const u16 type_code = rd16(c, object + TYPE_CODE);
    for (const SelectionCode& code : selection_codes) {
      if (code.type_code != type_code) continue;
      // The draw is made only for a unit whose code is in the table. An even result takes the
      // unit's own number and an odd one falls through to list 0.
      GUEST_CALL(c, L::random_second_stream, return_point(self, 1));
      own_number = (c.eax & 1) == 0;
      number = code.number;
      break;
    }
  }
  if (own_number) c.ebx = number;
  else if (!pick_from_list<L>(c, self, 2, 0, ANNOUNCEMENT_LISTS[0].mask)) return;
  if (!report<L>(c, self, 3, 0)) return;
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// ESI is the object. Its group must exist, have a countdown of zero and belong to the local
// player's side; the group index is tested first because `no_group` has no record to read.
template <class L>
void announce_side_event(CpuState& c) {
  constexpr recomp::Routine self = L::announce_side_event;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const auto leave = [&c] {
    recomp::pop_all_registers(c);
    recomp::guest_return(c);
  };
  if (full_gate_closed<L>(c)) return leave();
  const u32 object = c.esi;
  const u8 group = rd8(c, object + ObjectRecord::group_index);
  if (group == no_group || rd8(c, group_record<L>(group) + COUNTDOWN) != 0) return leave();
  if ((rd8(c, object + ObjectRecord::side_flags) & side_mask) != get(c, L::local_player_side)) return leave();
  if (!pick_from_list<L>(c, self, 1, 8, short_lists<L>(c) ? 15 : ANNOUNCEMENT_LISTS[8].mask)) return;
  c.esi = object;
  if (!report<L>(c, self, 2, object)) return;
  // The countdown is set only after a report, and it keeps the same group quiet here until it is
  // zero again.
  wr8(c, group_record<L>(rd8(c, object + ObjectRecord::group_index)) + COUNTDOWN, ENGAGED_COUNTDOWN);
  leave();
}

// EAX is the address of the group's record and ESI the object. A closed gate leaves the countdown
// as it was, but once past the gate it is stopped at 255 even if the object fails the tests and
// nothing is reported.
template <class L>
void announce_group_countdown_event(CpuState& c) {
  constexpr recomp::Routine self = L::announce_group_countdown_event;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u32 group = c.eax;
  // A second copy of EAX lies above the saved registers, so `leave` has to pop it before it can
  // pop them.
  push32(c, group);
  const auto leave = [&c] {
    c.eax = pop32(c);
    recomp::pop_all_registers(c);
    recomp::guest_return(c);
  };
  if (full_gate_closed<L>(c)) return leave();
  const u32 object = c.esi;
  GUEST_CALL(c, L::test_object_pointer, return_point(self, 1));
  // The zero flag means there is no usable object, so it is tested before the object's flags are
  // read.
  if (!c.zf && (rd8(c, object + ObjectRecord::flags103) & 0x80) != 0) {
    if (!pick_from_list<L>(c, self, 2, 9, short_lists<L>(c) ? 3 : ANNOUNCEMENT_LISTS[9].mask)) return;
    c.esi = object;
    if (!report<L>(c, self, 3, object)) return;
  }
  wr8(c, group + COUNTDOWN, COUNTDOWN_STOPPED);
  leave();
}

// EBP is the object. Number 1829 alone is dropped when it was also the last event value, so it is
// not reported twice running.
template <class L, u16 number>
void announce_value(CpuState& c) {
  constexpr recomp::Routine self = value_announcer<L, number>();
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const auto leave = [&c] {
    recomp::pop_all_registers(c);
    recomp::guest_return(c);
  };
  if (get(c, L::elimination_counter) != 0) return leave();
  if (number == 1829 && get(c, L::last_event_value) == 1829) return leave();
  if (wait_gate_closed<L>(c)) return leave();
  const u32 object = c.ebp;
  // The test for a null object must stay ahead of the side test, which reads the object's record.
  if (object == 0) return leave();
  if ((rd8(c, object + ObjectRecord::side_flags) & side_mask) != get(c, L::local_player_side)) return leave();
  c.ebx = number;
  if (!report<L>(c, self, 1, object)) return;
  leave();
}

// The template bodies are in this file, so a list or number used elsewhere must also be
// instantiated here. Number 2098 is instantiated for the DOS release only.
KOLV_FOR_BOTH_RELEASES(pick_unused_announcement)
KOLV_FOR_BOTH_RELEASES(announce_selection)
KOLV_FOR_BOTH_RELEASES(announce_side_event)
KOLV_FOR_BOTH_RELEASES(announce_group_countdown_event)
#define KOLV_ANNOUNCERS(L)                                  \
  template void announce_from_list<L, 1>(CpuState&);        \
  template void announce_from_list<L, 2>(CpuState&);        \
  template void announce_from_list<L, 3>(CpuState&);        \
  template void announce_from_list<L, 4>(CpuState&);        \
  template void announce_from_list<L, 7>(CpuState&);        \
  template void announce_from_list<L, 11>(CpuState&);       \
  template void announce_forced_list<L, 5>(CpuState&);      \
  template void announce_forced_list<L, 6>(CpuState&);      \
  template void announce_value<L, 1829>(CpuState&);         \
  template void announce_value<L, 1830>(CpuState&);         \
  template void announce_value<L, 1831>(CpuState&);         \
  template void announce_value<L, 2095>(CpuState&);         \
  template void announce_value<L, 2096>(CpuState&);         \
  template void announce_value<L, 2097>(CpuState&);         \
  template void announce_value<L, 2099>(CpuState&);         \
  template void announce_value<L, 2100>(CpuState&);         \
  template void announce_value<L, 2101>(CpuState&);
KOLV_ANNOUNCERS(Dos)
KOLV_ANNOUNCERS(Win)
#undef KOLV_ANNOUNCERS
template void announce_value<Dos, 2098>(CpuState&);

}  // namespace kolv
