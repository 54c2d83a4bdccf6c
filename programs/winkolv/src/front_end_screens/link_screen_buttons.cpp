// The hot-spot handlers of the link set-up screens' buttons. A pointer-over
// handler sets its button's state to 1, a press handler to 2 with the
// button's stereo pair; neither touches a state of 2 or more, so a press
// that is being counted is never restarted. Several clear the sibling
// buttons' states and raise hotspot_hit_flag; most do nothing while a text
// field takes the keys, some while the link is up.
#include "cpu/instructions.h"
#include "front_end_screens/link_screen.h"
#include "front_end_screens/screen_loop.h"
#include "front_end_screens/stereo_pairs.h"

namespace kolv {
namespace {

constexpr u8 pointer_over = 1;
constexpr u32 no_table_entry = 0xFFFFFFFF;

// The stereo pair of a press: the DOS copies keep EAX and EDX around it,
// the Windows copies every general register.
template <class L>
[[nodiscard]] bool play_press_pair(CpuState& c, recomp::Routine self, u32 left, u32 right) {
  return play_kept_stereo_pair<L>(c, self, 1, left, right);
}

// A guard tested as `cmp byte [flag], 0`: whether the flag is set.
template <class T>
bool flag_set(CpuState& c, recomp::Global<T> flag) {
  const T value = get(c, flag);
  recomp::set_compare_flags(c, value, 0, sizeof(T));
  return value != 0;
}

template <class L>
bool text_entry_guard(CpuState& c) {
  return flag_set(c, L::text_entry_flag);
}
template <class L>
bool cancel_guard(CpuState& c) {
  if (flag_set(c, L::cancel_guard_flag) && flag_set(c, L::link_connected_flag)) return true;
  return text_entry_guard<L>(c);
}
template <class L>
bool link_settings_guard(CpuState& c) {
  return flag_set(c, L::link_connected_flag) || text_entry_guard<L>(c);
}
template <class L>
bool table_head_taken(CpuState& c) {
  const u32 head = get(c, link_table_head_of<L>());
  recomp::set_compare_flags(c, head, no_table_entry, 4);
  return head != no_table_entry;
}
template <class L>
bool connect_guard(CpuState& c) {
  if (flag_set(c, L::link_connected_flag) && flag_set(c, L::local_player_side)) return true;
  return text_entry_guard<L>(c) || table_head_taken<L>(c);
}
template <class L>
bool reply_guard(CpuState& c) {
  return text_entry_guard<L>(c) || !flag_set(c, L::link_connected_flag);
}

// `cmp state, 2`: whether the state is counting a press.
bool counting(CpuState& c, recomp::Global<u8> state) {
  const u8 value = get(c, state);
  recomp::set_compare_flags(c, value, press_state_pressed, 1);
  return !press_state_below_two(value);
}

// The cancel and settings buttons: each clears the other two of the screen's
// bottom buttons.
template <class L>
void hover_bottom_button(CpuState& c, recomp::Global<u8> state, recomp::Global<u8> first_sibling,
                         recomp::Global<u8> second_sibling) {
  put(c, L::hotspot_hit_flag, 1);
  if (counting(c, state)) return;
  put(c, state, pointer_over);
  put(c, first_sibling, 0);
  put(c, second_sibling, 0);
}

// Whether the routine goes on.
template <class L>
[[nodiscard]] bool press_bottom_button(CpuState& c, recomp::Routine self, recomp::Global<u8> state,
                                       recomp::Global<u8> first_sibling, recomp::Global<u8> second_sibling, u32 left,
                                       u32 right) {
  if (counting(c, state)) return true;
  if (!play_press_pair<L>(c, self, left, right)) return false;
  put(c, L::hotspot_hit_flag, 1);
  put(c, state, press_state_pressed);
  put(c, first_sibling, 0);
  put(c, second_sibling, 0);
  return true;
}

template <class L>
void hover_reply(CpuState& c) {
  if (counting(c, L::reply_button_state)) return;
  put(c, L::hotspot_hit_flag, 1);
  put(c, L::reply_button_state, pointer_over);
  put(c, L::link_settings_button_state, 0);
  put(c, L::cancel_button_state, 0);
}

}  // namespace

template <class L>
void hover_accept_button(CpuState& c) {
  recomp::function_entry(c, L::hover_accept_button);
  if (!text_entry_guard<L>(c) && !counting(c, L::accept_button_state)) put(c, L::accept_button_state, pointer_over);
  recomp::guest_return(c);
}

// The sound comes first, also while a text field takes the keys.
template <class L>
void press_link_accept_button(CpuState& c) {
  constexpr recomp::Routine self = L::press_link_accept_button;
  recomp::function_entry(c, self);
  if (!play_press_pair<L>(c, self, 35, 36)) return;
  if (!text_entry_guard<L>(c) && !counting(c, L::accept_button_state))
    put(c, L::accept_button_state, press_state_pressed);
  recomp::guest_return(c);
}

template <class L>
void hover_cancel_button(CpuState& c) {
  recomp::function_entry(c, L::hover_cancel_button);
  if (!cancel_guard<L>(c))
    hover_bottom_button<L>(c, L::cancel_button_state, L::connect_button_state, L::link_settings_button_state);
  recomp::guest_return(c);
}

template <class L>
void press_link_cancel_button(CpuState& c) {
  constexpr recomp::Routine self = L::press_link_cancel_button;
  recomp::function_entry(c, self);
  if (!cancel_guard<L>(c) &&
      !press_bottom_button<L>(c, self, L::cancel_button_state, L::connect_button_state,
                              L::link_settings_button_state, 25, 26))
    return;
  recomp::guest_return(c);
}

template <class L>
void hover_link_settings_button(CpuState& c) {
  recomp::function_entry(c, L::hover_link_settings_button);
  if (!link_settings_guard<L>(c))
    hover_bottom_button<L>(c, L::link_settings_button_state, L::cancel_button_state, L::connect_button_state);
  recomp::guest_return(c);
}

template <class L>
void press_link_settings_button(CpuState& c) {
  constexpr recomp::Routine self = L::press_link_settings_button;
  recomp::function_entry(c, self);
  if (!link_settings_guard<L>(c) &&
      !press_bottom_button<L>(c, self, L::link_settings_button_state, L::cancel_button_state,
                              L::connect_button_state, 13, 14))
    return;
  recomp::guest_return(c);
}

// While the link is up only the machine of side 0 may use the connect
// button, and its press is silent there.
template <class L>
void hover_connect_button(CpuState& c) {
  recomp::function_entry(c, L::hover_connect_button);
  if (!connect_guard<L>(c) && !counting(c, L::connect_button_state) && !table_head_taken<L>(c)) {
    put(c, L::hotspot_hit_flag, 1);
    put(c, L::connect_button_state, pointer_over);
    put(c, L::link_settings_button_state, 0);
    put(c, L::cancel_button_state, 0);
  }
  recomp::guest_return(c);
}

template <class L>
void press_connect_button(CpuState& c) {
  constexpr recomp::Routine self = L::press_connect_button;
  recomp::function_entry(c, self);
  if (!connect_guard<L>(c) && !counting(c, L::connect_button_state) && !table_head_taken<L>(c)) {
    put(c, L::link_request_flag, 1);
    put(c, L::hotspot_hit_flag, 1);
    put(c, L::link_settings_button_state, 0);
    put(c, L::cancel_button_state, 0);
    put(c, L::connect_button_state, press_state_pressed);
    if (!flag_set(c, L::link_connected_flag) && !play_press_pair<L>(c, self, 19, 20)) return;
    recomp::wr16(c, L::indicator_countdowns, 0);
    recomp::wr16(c, L::indicator_countdowns + 2, 0);
  }
  recomp::guest_return(c);
}

// Only while the link is up.
template <class L>
void hover_reply_button(CpuState& c) {
  recomp::function_entry(c, L::hover_reply_button);
  if (!reply_guard<L>(c)) hover_reply<L>(c);
  recomp::guest_return(c);
}

template <class L>
void hover_reply_button_unguarded(CpuState& c) {
  recomp::function_entry(c, L::hover_reply_button_unguarded);
  hover_reply<L>(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(hover_accept_button)
KOLV_FOR_BOTH_RELEASES(press_link_accept_button)
KOLV_FOR_BOTH_RELEASES(hover_cancel_button)
KOLV_FOR_BOTH_RELEASES(press_link_cancel_button)
KOLV_FOR_BOTH_RELEASES(hover_link_settings_button)
KOLV_FOR_BOTH_RELEASES(press_link_settings_button)
KOLV_FOR_BOTH_RELEASES(hover_connect_button)
KOLV_FOR_BOTH_RELEASES(press_connect_button)
KOLV_FOR_BOTH_RELEASES(hover_reply_button)
KOLV_FOR_BOTH_RELEASES(hover_reply_button_unguarded)

}  // namespace kolv
