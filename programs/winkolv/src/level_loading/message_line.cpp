// The message line and the message panel's buttons.
#include "level_loading/message_line.h"

namespace kolv {

using recomp::return_point;

namespace {

// The press bytes of the message panel, after the display options'.
enum MessagePanelPress : u32 {
  press_of_message_button = 0,
  press_of_line_toggle = 1,
  press_of_action_button = 2,
  press_of_collect_a = 3,
  press_of_collect_d = 4,
  press_of_collect_b = 5,
};

// The recipient slot each button flips in the local side's marker row.
enum MessageRecipientSlot : u32 {
  recipient_slot_of_collect_a = 0,
  recipient_slot_of_collect_b = 1,
  recipient_slot_of_action = 2,
};

constexpr u8 message_press_started = 1;
constexpr u8 message_line_closed = 0;
constexpr u8 message_line_open = 1;
constexpr u8 message_line_alliance_bit = 0x80;
constexpr u8 message_open_frames = 3;
constexpr u8 recipient_mark = 0x80;
constexpr u8 recipient_slot_unused = 8;
constexpr u32 alternative_buttons_option = 0x40;
constexpr u32 marker_row_bytes = 3;
constexpr u32 four_player_marker_bytes = 12;

// Offsets of the front end's button assignment words.
constexpr u32 assignment_of_collect_a_variant_1 = 0x00;
constexpr u32 assignment_of_collect_a_variant_0 = 0x04;
constexpr u32 assignment_of_collect_b_variant_1 = 0x08;
constexpr u32 assignment_of_collect_b_variant_0 = 0x0c;
constexpr u32 assignment_of_action = 0x10;
constexpr u32 assignment_of_action_alternate = 0x14;

template <class L>
void start_message_press(CpuState& c, u32 button) {
  recomp::wr8(c, L::panel_press_bytes + button, message_press_started);
}

template <class L>
bool message_panel_locked(CpuState& c) {
  return get(c, L::panel_lock_a) != 0 || get(c, L::panel_lock_b) != 0;
}

bool alternative_buttons(CpuState& c) { return (get(c, Win::option_flags) & alternative_buttons_option) != 0; }

// Marks or unmarks one recipient of the local side's row; the last marked
// recipient stays marked. The two-player table is never changed.
template <class L>
void flip_recipient_marker(CpuState& c, u32 slot) {
  const u16 players = get(c, L::session_player_count);
  u32 table = L::recipient_marker_tables;
  if (players == 3) {
    table += four_player_marker_bytes;
  } else if (players != 4) {
    return;
  }
  const u8 row = static_cast<u8>(marker_row_bytes * get(c, L::local_player_side));
  const u32 marker = table + static_cast<u8>(row + slot);
  const u8 value = recomp::rd8(c, marker);
  if (value == recipient_slot_unused) return;
  recomp::wr8(c, marker, value ^ recipient_mark);
  for (u32 n = 0; n < marker_row_bytes; ++n)
    if ((recomp::rd8(c, table + static_cast<u8>(row + n)) & recipient_mark) != 0) return;
  recomp::wr8(c, marker, recomp::rd8(c, marker) | recipient_mark);
}

// The action button and collect buttons a and b: their own work while the
// line is closed, a recipient marker while it is open.
template <class L>
void message_panel_buttons_body(CpuState& c, recomp::Routine self, u32 slot, u8 action_code) {
  c.edx = slot;
  if (get(c, L::message_line_mode) != message_line_closed) {
    if (message_panel_locked<L>(c)) return recomp::guest_return(c);
    if constexpr (!L::is_dos) {
      if ((get(c, L::message_line_mode) & message_line_alliance_bit) != 0) {
        recomp::set_dl(c, slot);
        GUEST_CALL(c, L::select_alliance_slot, return_point(self, 2));
        return recomp::guest_return(c);
      }
    }
    flip_recipient_marker<L>(c, slot);
    return recomp::guest_return(c);
  }
  const u32 side = get(c, L::local_player_side) & 3u;
  u32 enable = L::side_button_enable_action;
  if (slot == recipient_slot_of_collect_a) enable = L::side_button_enable_a;
  if (slot == recipient_slot_of_collect_b) enable = L::side_button_enable_b;
  if (recomp::rd8(c, enable + side) == 0 || message_panel_locked<L>(c)) return recomp::guest_return(c);
  if (slot == recipient_slot_of_action) {
    start_message_press<L>(c, press_of_action_button);
    put(c, L::pending_panel_action, action_code);
  } else if (slot == recipient_slot_of_collect_a) {
    GUEST_CALL(c, L::run_collect_command_a, return_point(self, 1));
    start_message_press<L>(c, press_of_collect_a);
  } else {
    GUEST_CALL(c, L::run_collect_command_b, return_point(self, 1));
    start_message_press<L>(c, press_of_collect_b);
  }
  recomp::guest_return(c);
}

// The Windows action code: 2 under the alternative assignment when the
// entry's assignment word is 0, else 1.
u8 windows_action_code(CpuState& c, u32 assignment) {
  return alternative_buttons(c) && recomp::rd32(c, Win::button_assignment_words + assignment) == 0 ? 2 : 1;
}

// The end of every collect wrapper: the saved variant comes back.
void end_collect_wrapper(CpuState& c) {
  using L = Win;
  c.eax = recomp::pop32(c);
  put(c, L::command_variant, recomp::al(c));
  put(c, L::panel_command_active, 0);
  recomp::guest_return(c);
}

// Runs a collect button with the command variant given; under the
// alternative assignment a button with an assignment word takes the
// opposite of that word instead.
void run_collect_wrapper(CpuState& c, recomp::Routine self, u8 variant, const u32* assignment,
                         recomp::Routine button) {
  using L = Win;
  put(c, L::panel_command_active, 1);
  recomp::set_al(c, get(c, L::command_variant));
  recomp::push32(c, c.eax);
  put(c, L::command_variant, variant);
  if (assignment != nullptr && alternative_buttons(c))
    put(c, L::command_variant, static_cast<u8>(recomp::rd8(c, L::button_assignment_words + *assignment) ^ 1));
  GUEST_CALL(c, button, return_point(self, 1));
  end_collect_wrapper(c);
}

}  // namespace

// Closed line: starts the line's opening after a short delay. Open line (or
// alliance mode): asks the drawing code to send.
template <class L>
void press_message_button(CpuState& c) {
  recomp::function_entry(c, L::press_message_button);
  if (get(c, L::message_line_mode) == message_line_closed) {
    if (message_panel_locked<L>(c)) return recomp::guest_return(c);
    if constexpr (L::is_dos) {
      if (get(c, L::game_mode_byte) != 0) return recomp::guest_return(c);
    }
    if (get(c, L::panel_lock_c) != 0) return recomp::guest_return(c);
    start_message_press<L>(c, press_of_message_button);
    put(c, L::message_open_delay, message_open_frames);
    return recomp::guest_return(c);
  }
  if (message_panel_locked<L>(c) || get(c, L::panel_lock_c) != 0) return recomp::guest_return(c);
  put(c, L::message_send_step, 1);
  recomp::guest_return(c);
}

// Opens or closes the message line in a linked game; the Windows copy leaves
// alliance mode for the open line.
template <class L>
void toggle_message_line(CpuState& c) {
  recomp::function_entry(c, L::toggle_message_line);
  if (get(c, L::game_mode_byte) == 0 || message_panel_locked<L>(c)) return recomp::guest_return(c);
  start_message_press<L>(c, press_of_line_toggle);
  const u8 mode = get(c, L::message_line_mode);
  if constexpr (L::is_dos) {
    put(c, L::message_line_mode, mode ^ 1);
  } else {
    const bool opens = mode == message_line_closed || (mode & message_line_alliance_bit) != 0;
    put(c, L::message_line_mode, opens ? message_line_open : message_line_closed);
  }
  recomp::guest_return(c);
}

template <class L>
void press_action_button(CpuState& c) {
  constexpr recomp::Routine self = L::press_action_button;
  recomp::function_entry(c, self);
  u8 code = 1;
  if constexpr (!L::is_dos) code = windows_action_code(c, assignment_of_action);
  message_panel_buttons_body<L>(c, self, recipient_slot_of_action, code);
}

void press_action_button_alternate(CpuState& c) {
  constexpr recomp::Routine self = Win::press_action_button_alternate;
  recomp::function_entry(c, self);
  message_panel_buttons_body<Win>(c, self, recipient_slot_of_action,
                                  windows_action_code(c, assignment_of_action_alternate));
}

template <class L>
void press_collect_button_a(CpuState& c) {
  constexpr recomp::Routine self = L::press_collect_button_a;
  recomp::function_entry(c, self);
  message_panel_buttons_body<L>(c, self, recipient_slot_of_collect_a, 0);
}

template <class L>
void press_collect_button_b(CpuState& c) {
  constexpr recomp::Routine self = L::press_collect_button_b;
  recomp::function_entry(c, self);
  message_panel_buttons_body<L>(c, self, recipient_slot_of_collect_b, 0);
}

// Collect button d has no recipient slot: it does nothing while the line is
// open.
template <class L>
void press_collect_button_d(CpuState& c) {
  constexpr recomp::Routine self = L::press_collect_button_d;
  recomp::function_entry(c, self);
  if (get(c, L::message_line_mode) != message_line_closed) return recomp::guest_return(c);
  const u32 side = get(c, L::local_player_side) & 3u;
  if (recomp::rd8(c, L::side_button_enable_d + side) == 0 || message_panel_locked<L>(c))
    return recomp::guest_return(c);
  GUEST_CALL(c, L::run_collect_command_d, return_point(self, 1));
  start_message_press<L>(c, press_of_collect_d);
  recomp::guest_return(c);
}

void collect_button_a_variant_0(CpuState& c) {
  constexpr recomp::Routine self = Win::collect_button_a_variant_0;
  recomp::function_entry(c, self);
  run_collect_wrapper(c, self, 0, &assignment_of_collect_a_variant_0, Win::press_collect_button_a);
}

void collect_button_a_variant_1(CpuState& c) {
  constexpr recomp::Routine self = Win::collect_button_a_variant_1;
  recomp::function_entry(c, self);
  run_collect_wrapper(c, self, 1, &assignment_of_collect_a_variant_1, Win::press_collect_button_a);
}

// The call and the end of collect_button_a_variant_1, entered with the
// variant to restore pushed by the caller above the return address; the
// return removes it.
void collect_button_a_variant_1_tail(CpuState& c) {
  using L = Win;
  recomp::function_entry(c, L::collect_button_a_variant_1_tail);
  GUEST_CALL(c, L::press_collect_button_a, return_point(L::collect_button_a_variant_1, 1));
  c.eax = recomp::rd32(c, c.esp + 4);
  put(c, L::command_variant, recomp::al(c));
  put(c, L::panel_command_active, 0);
  recomp::guest_return(c, 4);
}

void collect_button_b_variant_0(CpuState& c) {
  constexpr recomp::Routine self = Win::collect_button_b_variant_0;
  recomp::function_entry(c, self);
  run_collect_wrapper(c, self, 0, &assignment_of_collect_b_variant_0, Win::press_collect_button_b);
}

void collect_button_b_variant_1(CpuState& c) {
  constexpr recomp::Routine self = Win::collect_button_b_variant_1;
  recomp::function_entry(c, self);
  run_collect_wrapper(c, self, 1, &assignment_of_collect_b_variant_1, Win::press_collect_button_b);
}

void collect_button_d_variant_0(CpuState& c) {
  constexpr recomp::Routine self = Win::collect_button_d_variant_0;
  recomp::function_entry(c, self);
  run_collect_wrapper(c, self, 0, nullptr, Win::press_collect_button_d);
}

// Under the alternative assignment collect button d runs with variant 0;
// otherwise it runs as it stands.
void collect_button_d_checked(CpuState& c) {
  constexpr recomp::Routine self = Win::collect_button_d_checked;
  recomp::function_entry(c, self);
  if (alternative_buttons(c)) return run_collect_wrapper(c, self, 0, nullptr, Win::press_collect_button_d);
  GUEST_CALL(c, Win::press_collect_button_d, return_point(self, 2));
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(press_message_button)
KOLV_FOR_BOTH_RELEASES(toggle_message_line)
KOLV_FOR_BOTH_RELEASES(press_action_button)
KOLV_FOR_BOTH_RELEASES(press_collect_button_a)
KOLV_FOR_BOTH_RELEASES(press_collect_button_b)
KOLV_FOR_BOTH_RELEASES(press_collect_button_d)

}  // namespace kolv
