// The idle state: state 1 with the turn target on the facing, no turn
// step, fresh countdowns and a random idle delay; and the two handlers of
// the state table that lead to it.
#include "core_services/object_record.h"
#include "object_state/object_state.h"

namespace kolv {

using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr8;

namespace {

inline constexpr u32 IDLE_COUNTDOWN = 61;
inline constexpr u32 TURN_TARGET = 64;
inline constexpr u32 TURN_STEP = 65;
inline constexpr u32 IDLE_DELAY = 122;
inline constexpr u8 idle_state = 1;
inline constexpr u8 waiting_state = 15;
inline constexpr u8 path_state = 8;
inline constexpr u8 held_flag = 0x40;          // `side_flags`
inline constexpr u8 stands_for_group = 0x80;   // `group_link`
inline constexpr u8 group_busy = 0x01;         // the group's byte +9
inline constexpr u8 own_path_pending = 0x08;   // `flags98`
inline constexpr u8 substate_after_path = 0x08;  // `flags135`
inline constexpr u32 GROUP_FLAGS = 9;

}  // namespace

// Takes the object record in EBP and holds its address in a local, so every write lands in that
// record even if a random call changes EBP. The byte writes pass whole EAX, but only its low byte
// is stored.
template <class L>
void set_object_idle(CpuState& c) {
  constexpr recomp::Routine self = L::set_object_idle;
  recomp::function_entry(c, self);
  const u32 o = c.ebp;
  wr8(c, o + ObjectRecord::state, idle_state);
  wr16(c, o + ObjectRecord::frame_counter, 1);
  wr8(c, o + IDLE_COUNTDOWN, 8);
  GUEST_CALL(c, L::random_next, return_point(self, 1));
  // The mask leaves 0 to 3 in the step counter. The dispatcher's countdown lowers this counter
  // before testing it, so both 0 and 1 run out on the first pass.
  recomp::set_al(c, recomp::al(c) & 3);
  wr8(c, o + ObjectRecord::step_counter, c.eax);
  recomp::set_al(c, rd8(c, o + ObjectRecord::direction));
  // With the target equal to the facing, the dispatcher's turning stage goes straight to the
  // countdown instead of applying the turn step.
  wr8(c, o + TURN_TARGET, c.eax);
  wr8(c, o + TURN_STEP, 0);
  recomp::set_bx(c, 12);
  recomp::set_cx(c, 64);
  GUEST_CALL(c, L::random_between, return_point(self, 2));
  wr8(c, o + IDLE_DELAY, c.eax);
  recomp::guest_return(c);
}

template <class L>
void idle_state_handler(CpuState& c) {
  constexpr recomp::Routine self = L::idle_state_handler;
  recomp::function_entry(c, self);
  const u32 o = c.ebp;
  if ((rd8(c, o + ObjectRecord::side_flags) & held_flag) == 0) {
    GUEST_CALL(c, L::set_object_idle, return_point(self, 1));
    return recomp::guest_return(c);
  }
  wr8(c, o + ObjectRecord::state, waiting_state);
  // Only the top bit is tested, so a link of 255 passes and an ordinary positive link such as 3
  // leaves the group's busy bit alone.
  if ((rd8(c, o + ObjectRecord::group_link) & stands_for_group) != 0) {
    c.ebx = get(c, L::current_group_record);
    wr8(c, c.ebx + GROUP_FLAGS, rd8(c, c.ebx + GROUP_FLAGS) & ~group_busy);
  }
  recomp::guest_return(c);
}

template <class L>
void resume_path_handler(CpuState& c) {
  constexpr recomp::Routine self = L::resume_path_handler;
  recomp::function_entry(c, self);
  const u32 o = c.ebp;
  // The tick counter runs 0-7: the frame counter becomes 0 or 1.
  recomp::set_al(c, get(c, L::sprite_phase_counter) >> 2);
  wr8(c, o + ObjectRecord::frame_counter, c.eax);
  // A held object gets the new frame and nothing more: its state, flags and path stay as they are.
  if ((rd8(c, o + ObjectRecord::side_flags) & held_flag) != 0) return recomp::guest_return(c);
  if ((rd8(c, o + ObjectRecord::flags98) & own_path_pending) != 0) {
    GUEST_CALL(c, L::start_object_path, return_point(self, 1));
    // Carry set means that no path was started. The object then goes idle with its pending bit
    // still set, since the bit is cleared only after a successful start.
    if (c.cf) {
      GUEST_CALL(c, L::set_object_idle, return_point(self, 2));
      return recomp::guest_return(c);
    }
    wr8(c, o + ObjectRecord::state, path_state);
    wr8(c, o + ObjectRecord::flags98, rd8(c, o + ObjectRecord::flags98) & ~own_path_pending);
    return recomp::guest_return(c);
  }
  GUEST_CALL(c, L::start_object_path, return_point(self, 3));
  if (c.cf) {
    // The claim release takes the object in EDI, while `set_object_idle` takes it in EBP. This
    // branch gives up the claim before going idle; the pending-path branch above does not.
    c.edi = c.ebp;
    GUEST_CALL(c, L::release_object_map_item_claim, return_point(self, 4));
    GUEST_CALL(c, L::set_object_idle, return_point(self, 5));
    return recomp::guest_return(c);
  }
  // Reached only after a successful start. The state byte is not written here, unlike in the
  // pending-path branch.
  if ((rd8(c, o + ObjectRecord::flags135) & substate_after_path) != 0)
    GUEST_CALL(c, L::set_object_substate_4, return_point(self, 6));
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(set_object_idle)
KOLV_FOR_BOTH_RELEASES(idle_state_handler)
KOLV_FOR_BOTH_RELEASES(resume_path_handler)

}  // namespace kolv
