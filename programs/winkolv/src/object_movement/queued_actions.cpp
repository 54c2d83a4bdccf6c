// The action handlers that hand the object's saved point to the record
// queued for it, and end that hand-over.
#include "object_movement/movement_records.h"
#include "object_movement/object_movement.h"

namespace kolv {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr8;

namespace {

// Copies an object's saved point into its queued record and marks the object as handing over, then
// later marks the record ended and drops that mark. start_queued_record_action checks the record
// and calls prepare_queued_record, which fills it through EDI; objects in path mode then also lose
// their paths and take a state by kind. The start and end handlers each leave a state number in
// the low part of EBX for whoever called them.
inline constexpr u8 approach_pending = 0x20;   // flags152
inline constexpr u8 point_has_kind = 0x20;     // flags111
inline constexpr u8 handing_over = 0x10;       // side_flags
// This offset and idle_countdown are both 61 but belong to different records: this one is added to
// the current group record, the other to the object.
inline constexpr u32 group_follow_path = 61;
inline constexpr u32 idle_countdown = 61;
inline constexpr u32 target_check_delay = 102;
inline constexpr u8 handed_over_state = 4;

namespace Queued {
inline constexpr u32 point_x = 14;
inline constexpr u32 point_y = 16;
inline constexpr u32 ended = 18;
inline constexpr u32 pair = 19;  // two bytes
}  // namespace Queued

struct KindState {
  u8 kind, state;
};
// The state an object in mode 1 takes by its kind, in the order tested.
inline constexpr KindState mode1_kind_states[] = {{6, 9},   {25, 54}, {30, 55}, {24, 53},
                                                  {32, 56}, {34, 58}, {36, 59}, {38, 60}};
// Kind 25 has the same state in the table, so its entry gives what the fallback would give.
inline constexpr u8 other_kind_state = 54;

// Both 0 and all ones stand for no record.
bool missing(u32 record) { return record == 0 || record == 0xFFFFFFFFu; }

}  // namespace

// Each way out pops one dword into EBX that this routine never pushed, so it must be on the guest
// stack beforehand. Without a queued record only the pending flag, the step counter and BX change.
template <class L>
void start_queued_record_action(CpuState& c) {
  constexpr recomp::Routine self = L::start_queued_record_action;
  recomp::function_entry(c, self);
  const u32 o = c.ebp;
  wr8(c, o + ObjectRecord::flags152, rd8(c, o + ObjectRecord::flags152) & ~approach_pending);
  c.edi = rd32(c, o + ObjectRecord::queued_record);
  if (!missing(c.edi)) {
    wr8(c, o + ObjectRecord::action_sequence, 0);
    wr8(c, get(c, L::current_group_record) + group_follow_path, 0);
    GUEST_CALL(c, L::prepare_queued_record, return_point(self, 1));
    if (rd8(c, c.ebp + ObjectRecord::mode) == path_mode) {
      GUEST_CALL(c, L::set_queued_record_pair, return_point(self, 2));
      wr8(c, c.ebp + target_check_delay, 0);
      // The pop restores the stack only; release_object_paths walks its lists with EBX, which is
      // then set whole from the kind.
      c.ebx = recomp::pop32(c);
      GUEST_CALL(c, L::release_object_paths, return_point(self, 3));
      const u8 kind = rd8(c, c.ebp + ObjectRecord::kind);
      c.ebx = other_kind_state;
      // The first match wins: kind 30 gives state 55, while kind 7 matches nothing and keeps 54.
      for (const KindState& k : mode1_kind_states) {
        if (k.kind == kind) {
          c.ebx = k.state;
          break;
        }
      }
      wr8(c, c.ebp + ObjectRecord::state, recomp::bl(c));
      wr8(c, c.ebp + ObjectRecord::step_counter, 0);
      wr8(c, c.ebp + ObjectRecord::flags98, rd8(c, c.ebp + ObjectRecord::flags98) | took_kind_state);
      return recomp::guest_return(c);
    }
    GUEST_CALL(c, L::clear_action_parameter_61, return_point(self, 4));
    // AL is still the low byte of the saved y that the preparation loaded.
    wr8(c, c.edi + Queued::pair, recomp::al(c));
    // This replaces the 5 that prepare_queued_record put in the second byte; a saved y of 0x0123
    // leaves 0x23 in both.
    wr8(c, c.edi + Queued::pair + 1, recomp::al(c));
  }
  c.ebx = recomp::pop32(c);
  recomp::set_bx(c, handed_over_state);
  wr8(c, c.ebp + ObjectRecord::step_counter, 0);
  recomp::guest_return(c);
}

// EDI must already hold a usable record, since nothing is checked here. AX leaves with the saved
// y, which the caller relies on.
template <class L>
void prepare_queued_record(CpuState& c) {
  recomp::function_entry(c, L::prepare_queued_record);
  const u32 o = c.ebp;
  recomp::set_ax(c, rd16(c, o + MoveField::saved_point));
  wr16(c, c.edi + Queued::point_x, recomp::ax(c));
  recomp::set_ax(c, rd16(c, o + MoveField::saved_point + 2));
  wr16(c, c.edi + Queued::point_y, recomp::ax(c));
  u8 flags = rd8(c, o + MoveField::flags111) & ~point_has_kind;
  // Only the low byte of the saved point's third word counts; zero leaves the flag cleared,
  // whatever it was before.
  if (rd8(c, o + MoveField::saved_point + 4) != 0) flags |= point_has_kind;
  wr8(c, o + MoveField::flags111, flags);
  wr8(c, c.edi + Queued::pair + 1, 5);
  wr8(c, o + ObjectRecord::side_flags, rd8(c, o + ObjectRecord::side_flags) | handing_over);
  wr8(c, o + MoveField::move_code, 3);
  recomp::guest_return(c);
}

template <class L>
void end_queued_record_action(CpuState& c) {
  recomp::function_entry(c, L::end_queued_record_action);
  const u32 o = c.ebp;
  wr8(c, o + ObjectRecord::flags152, rd8(c, o + ObjectRecord::flags152) & ~approach_pending);
  recomp::set_al(c, rd8(c, o + MoveField::saved_point));
  c.edi = rd32(c, o + ObjectRecord::queued_record);
  if (missing(c.edi)) {
    // With no record, the DOS release writes nothing and leaves EDI as read; the other marks its
    // default record instead.
    if constexpr (!L::is_dos) {
      c.edi = L::default_queued_record;
      wr8(c, c.edi + Queued::ended, 255);
    }
  } else {
    wr8(c, c.edi + Queued::ended, 255);
  }
  wr8(c, o + ObjectRecord::side_flags, rd8(c, o + ObjectRecord::side_flags) & ~handing_over);
  c.ebx = recomp::pop32(c);
  wr8(c, o + ObjectRecord::action_sequence, 0);
  wr8(c, o + idle_countdown, 0);
  wr8(c, o + MoveField::move_code, 2);
  // BL is loaded after the pop, which would otherwise overwrite it. It carries the object's
  // present state, so this handler asks for no change of state.
  recomp::set_bl(c, rd8(c, o + ObjectRecord::state));
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(start_queued_record_action)
KOLV_FOR_BOTH_RELEASES(prepare_queued_record)
KOLV_FOR_BOTH_RELEASES(end_queued_record_action)

}  // namespace kolv
