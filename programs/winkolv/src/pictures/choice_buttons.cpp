// The two choice buttons of the level failed screen. The hot-spot poll calls
// these handlers when the player presses a button over one of them; each
// stores its button's state (1 pressed, 3 chosen) and touches nothing else.
// The screen clears both states before every poll and reads them after it.
#include "pictures/choice_buttons.h"

namespace kolv {
namespace {

constexpr u8 button_pressed = 1;
constexpr u8 button_chosen = 3;

template <class L>
void set_button_state(CpuState& c, recomp::Routine self, recomp::Global<u8> state, u8 value) {
  recomp::function_entry(c, self);
  put(c, state, value);
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void choice_a_press(CpuState& c) {
  set_button_state<L>(c, L::choice_a_press, L::choice_a_state, button_pressed);
}

template <class L>
void choice_b_press(CpuState& c) {
  set_button_state<L>(c, L::choice_b_press, L::choice_b_state, button_pressed);
}

template <class L>
void choice_a_choose(CpuState& c) {
  set_button_state<L>(c, L::choice_a_choose, L::choice_a_state, button_chosen);
}

template <class L>
void choice_b_choose(CpuState& c) {
  set_button_state<L>(c, L::choice_b_choose, L::choice_b_state, button_chosen);
}

KOLV_FOR_BOTH_RELEASES(choice_a_press)
KOLV_FOR_BOTH_RELEASES(choice_b_press)
KOLV_FOR_BOTH_RELEASES(choice_a_choose)
KOLV_FOR_BOTH_RELEASES(choice_b_choose)

}  // namespace kolv
