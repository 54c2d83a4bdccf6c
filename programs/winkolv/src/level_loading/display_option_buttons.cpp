// The display option buttons and collect button c.
#include "level_loading/display_option_buttons.h"

namespace kolv {

using recomp::return_point;

namespace {

constexpr u32 collect_button_c = 3;  // its press byte follows the options'
constexpr u8 press_started = 1;

// Either lock alone blocks the option toggles and collect button c. The coverage pulses test a
// different lock, panel_lock_c.
template <class L>
bool panel_locked(CpuState& c) {
  return get(c, L::panel_lock_a) != 0 || get(c, L::panel_lock_b) != 0;
}

// Any option other than 0 or 1 falls through to the routine of option 2, so a new option needs its
// own branch here.
template <class L, u32 option>
constexpr recomp::Routine toggle_routine() {
  if constexpr (option == 0) return L::toggle_display_option_0;
  if constexpr (option == 1) return L::toggle_display_option_1;
  return L::toggle_display_option_2;
}

}  // namespace

template <class L, u32 option>
void toggle_display_option(CpuState& c) {
  recomp::function_entry(c, toggle_routine<L, option>());
  if (panel_locked<L>(c)) return recomp::guest_return(c);
  const u32 toggle = L::display_option_toggles + option;
  // Only bit 0 flips, so 0 becomes 1 and 1 becomes 0, while the other bits of the byte stay as
  // they were.
  recomp::wr8(c, toggle, recomp::rd8(c, toggle) ^ 1);
  recomp::wr8(c, L::option_press_bytes + option, press_started);
  recomp::guest_return(c);
}

// The command runs first; the press starts even when it set a lock.
template <class L>
void press_collect_button_c(CpuState& c) {
  constexpr recomp::Routine self = L::press_collect_button_c;
  recomp::function_entry(c, self);
  // A disabled or locked button returns before the command, so neither the command nor the press
  // animation starts.
  if (get(c, L::collect_button_c_enabled) == 0 || panel_locked<L>(c)) return recomp::guest_return(c);
  GUEST_CALL(c, L::run_collect_command_c, return_point(self, 1));
  recomp::wr8(c, L::option_press_bytes + collect_button_c, press_started);
  recomp::guest_return(c);
}

// Collect button c with the command variant 0, as the other collect
// buttons' wrappers run theirs.
void collect_button_c_variant_0(CpuState& c) {
  using L = Win;
  constexpr recomp::Routine self = L::collect_button_c_variant_0;
  recomp::function_entry(c, self);
  put(c, L::panel_command_active, 1);
  recomp::set_al(c, get(c, L::command_variant));
  // The old variant waits on the guest stack during the call. It is put back even when
  // press_collect_button_c returns early because the button is disabled or locked.
  recomp::push32(c, c.eax);
  put(c, L::command_variant, 0);
  GUEST_CALL(c, L::press_collect_button_c, return_point(self, 1));
  c.eax = recomp::pop32(c);
  put(c, L::command_variant, recomp::al(c));
  put(c, L::panel_command_active, 0);
  recomp::guest_return(c);
}

// The option number is a second template argument, so each pair of release and option is
// instantiated by name. Option 3 could not simply be added, since its press byte would be the one
// collect button c uses.
template void toggle_display_option<Dos, 0>(CpuState&);
template void toggle_display_option<Dos, 1>(CpuState&);
template void toggle_display_option<Dos, 2>(CpuState&);
template void toggle_display_option<Win, 0>(CpuState&);
template void toggle_display_option<Win, 1>(CpuState&);
template void toggle_display_option<Win, 2>(CpuState&);
KOLV_FOR_BOTH_RELEASES(press_collect_button_c)

}  // namespace kolv
