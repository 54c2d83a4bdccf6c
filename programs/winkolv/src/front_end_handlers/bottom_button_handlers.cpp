// The handlers that the bottom buttons' hot-spot records name. The hot-spot
// poll calls them when the pointer acts on a button; they only set the two
// press countdowns, which the frame drawing counts down and the screen's
// loop acts on when one has come down to 1. A press of 5 shows the button
// pressed for four frames before it acts, 2 for one frame, 1 acts in the
// same frame. Starting a press of one button cuts the other's off.
#include "front_end_handlers/bottom_button_handlers.h"

#include "cpu/instructions.h"

namespace kolv {
namespace {

constexpr u8 full_press = 5;
constexpr u8 short_press = 2;
constexpr u8 act_now = 1;
constexpr u8 empty_slot = 255;
// The slot number's bits that index the slot tables.
constexpr u32 slot_index_mask = 0x0F;

// The countdown has run down far enough for a new press: below 2 as a
// signed byte (so 128 and up count as below).
bool below_two(u8 countdown) { return static_cast<i8>(countdown) < 2; }

}  // namespace

template <class L>
void press_accept_button(CpuState& c) {
  recomp::function_entry(c, L::press_accept_button);
  if (get(c, L::right_button_countdown) == 0) {
    put(c, L::left_button_countdown, 0);
    put(c, L::right_button_countdown, full_press);
  }
  recomp::guest_return(c);
}

template <class L>
void press_cancel_button(CpuState& c) {
  recomp::function_entry(c, L::press_cancel_button);
  if (get(c, L::left_button_countdown) == 0) {
    put(c, L::left_button_countdown, full_press);
    put(c, L::right_button_countdown, 0);
  }
  recomp::guest_return(c);
}

// In the level list any row may be taken; a save slot only when it holds a
// saved game.
template <class L>
void accept_chosen_slot(CpuState& c) {
  recomp::function_entry(c, L::accept_chosen_slot);
  bool takes = true;
  if (get(c, L::level_list_mode) == 0) {
    c.eax = get(c, L::selected_slot) & slot_index_mask;
    recomp::set_bl(c, recomp::rd8(c, L::slot_format_bytes + c.eax));
    takes = recomp::bl(c) != empty_slot;
  }
  if (takes && below_two(get(c, L::right_button_countdown))) put(c, L::right_button_countdown, act_now);
  put(c, L::left_button_countdown, 0);
  recomp::guest_return(c);
}

template <class L>
void cancel_at_once(CpuState& c) {
  recomp::function_entry(c, L::cancel_at_once);
  if (below_two(get(c, L::left_button_countdown))) put(c, L::left_button_countdown, act_now);
  put(c, L::right_button_countdown, 0);
  recomp::guest_return(c);
}

template <class L>
void accept_with_sound(CpuState& c) {
  constexpr recomp::Routine self = L::accept_with_sound;
  recomp::function_entry(c, self);
  if (below_two(get(c, L::right_button_countdown))) {
    put(c, L::left_button_countdown, 0);
    put(c, L::right_button_countdown, short_press);
    GUEST_CALL(c, L::play_accept_sound, recomp::return_point(self, 1));
  }
  recomp::guest_return(c);
}

template <class L>
void cancel_with_sound(CpuState& c) {
  constexpr recomp::Routine self = L::cancel_with_sound;
  recomp::function_entry(c, self);
  if (below_two(get(c, L::left_button_countdown))) {
    put(c, L::left_button_countdown, short_press);
    put(c, L::right_button_countdown, 0);
    GUEST_CALL(c, L::play_cancel_sound, recomp::return_point(self, 1));
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(press_accept_button)
KOLV_FOR_BOTH_RELEASES(press_cancel_button)
KOLV_FOR_BOTH_RELEASES(accept_chosen_slot)
KOLV_FOR_BOTH_RELEASES(cancel_at_once)
KOLV_FOR_BOTH_RELEASES(accept_with_sound)
KOLV_FOR_BOTH_RELEASES(cancel_with_sound)

}  // namespace kolv
