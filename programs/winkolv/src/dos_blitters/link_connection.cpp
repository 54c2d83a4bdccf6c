// The steps that connect the serial link once the UART is programmed: a
// modem is put into command mode, set up, and dials or answers until its
// connect reply comes; the driver link starts its communications library and
// runs its own connect step. Every wait keeps the screen shown and lets the
// player cancel with Esc or the link screen's cancel spot.
#include "cpu/instructions.h"
#include "display_driver/driver.h"
#include "dos_blitters/driver_link_library.h"
#include "dos_blitters/serial_port.h"

namespace kolv {

using L = Dos;
using recomp::rd8;
using recomp::rd32;
using recomp::return_point;
using recomp::wr8;

namespace {

constexpr u8 carriage_return = 0x0D;
constexpr u8 line_feed = 0x0A;
constexpr u8 escape_key = 27;
constexpr u8 command_separator = '^';
constexpr u8 second_failure_terminator = 'L';
constexpr u8 connect_terminator = 'T';
constexpr u8 out1_line = 0x04;

constexpr u32 received_text_size = 1024;
constexpr u32 answer_wait_frames = 8400;
constexpr u32 dial_wait_frames = 2800;
constexpr u32 silence_frames = 80;
constexpr u32 answer_settle_frames = 10;
constexpr u32 out1_pulse_frames = 10;
constexpr u32 connected_frames = 140;
constexpr u32 shown_heading_characters = 16;
constexpr u32 shown_number_characters = 16;
constexpr u32 shown_connect_characters = 54;
constexpr u32 library_start_argument = 16;
constexpr u32 library_kind_with_own_message = 4;
constexpr u8 library_ready = 0xFF;
// The lengths of the texts sent are counted in a byte: a command or a dial
// line from the settings that has no end in sight stops there.
constexpr u32 most_command_characters = 254;

// Whether `byte` ends a command or a number.
bool ends_line(u8 byte) { return byte == 0 || byte == carriage_return; }

[[nodiscard]] bool show_screen(CpuState& c, u32 frames, u32 return_address) {
  c.eax = frames;
  return call_slot<L>(c, slot::show_screen, return_address);
}

// The reply search over the received text: CF = 1 when every other player's
// text holds `reply` (compared up to its byte `terminator`).
[[nodiscard]] bool search_reply(CpuState& c, u32 reply, u8 terminator, u32 return_address) {
  c.esi = reply;
  c.edi = L::received_link_text;
  recomp::set_bl(c, terminator);
  c.ecx = received_text_size;
  return recomp::call_guest(c, L::process_link_messages.address, return_address);
}

// Fails a connection step with the message whose address the dword at
// `message_pointer` holds.
void fail_with(CpuState& c, recomp::Global<u32> message_pointer) {
  const u32 message = get(c, message_pointer);
  put(c, L::link_failure_message, message);
  c.esi = message;
  c.cf = 1;
  recomp::guest_return(c);
}

[[nodiscard]] bool send_command(CpuState& c, u32 text, u32 return_address) {
  c.edi = text;
  return recomp::call_guest(c, L::send_modem_command.address, return_address);
}

// Copies up to `most` bytes of the text at `from` to `to`, stopping before a
// byte that `stop` names; returns where the copy ended.
template <class Stop>
u32 copy_text(CpuState& c, u32 to, u32 from, u32 most, Stop stop) {
  for (u32 i = 0; i < most; ++i) {
    const u8 byte = rd8(c, from + i);
    if (stop(byte)) break;
    wr8(c, to++, byte);
  }
  return to;
}

u32 append(CpuState& c, u32 to, const char* text) {
  for (; *text != 0; ++text) wr8(c, to++, static_cast<u8>(*text));
  return to;
}

}  // namespace

void wait_frame_check_cancel(CpuState& c) {
  constexpr recomp::Routine self = L::wait_frame_check_cancel;
  recomp::function_entry(c, self);
  recomp::push32(c, c.ecx);
  if (!show_screen(c, 1, return_point(self, 1))) return;
  GUEST_CALL(c, L::poll_key_dos, return_point(self, 2));
  c.ecx = recomp::pop32(c);
  if (c.cf != 0 && recomp::al(c) == escape_key) {
    c.cf = 1;
    return recomp::guest_return(c);
  }
  GUEST_CALL(c, L::poll_hotspots, return_point(self, 3));
  c.cf = get(c, L::link_cancel_flag) != 0 ? 1 : 0;
  recomp::guest_return(c);
}

// The command ends at its first CR or NUL, where a CR is put; its length
// with that CR goes in the byte before it, every "^" becomes a CR (one text
// holds several commands), and the byte after the end is a CR as well.
void send_modem_command(CpuState& c) {
  constexpr recomp::Routine self = L::send_modem_command;
  recomp::function_entry(c, self);
  const u32 text = c.edi;
  u32 count = 0;
  while (count < most_command_characters && !ends_line(rd8(c, text + count))) ++count;
  wr8(c, text + count, carriage_return);
  const u8 length = static_cast<u8>(count + 1);
  wr8(c, text - 1, length);
  for (u32 i = 0; i < count; ++i)
    if (rd8(c, text + i) == command_separator) wr8(c, text + i, carriage_return);
  wr8(c, text + count + 1, carriage_return);
  const u8 active = get(c, L::serial_link_active);
  put(c, L::serial_link_active, 1);
  c.esi = text;
  recomp::set_cx(c, length);
  GUEST_CALL(c, L::send_link_bytes, return_point(self, 1));
  put(c, L::serial_link_active, active);
  recomp::guest_return(c);
}

void enter_modem_command_mode(CpuState& c) {
  constexpr recomp::Routine self = L::enter_modem_command_mode;
  recomp::function_entry(c, self);
  if (get(c, L::link_mode) != 1) return recomp::guest_return(c);
  wr8(c, serial_block(c, L::framed_mode_copy), 0);
  put(c, L::link_framed_mode, 0);
  GUEST_CALL(c, L::wait_transmit_idle, return_point(self, 1));
  c.ecx = silence_frames;
  GUEST_CALL(c, L::wait_display_frames, return_point(self, 2));
  if (!send_command(c, L::modem_escape_command, return_point(self, 3))) return;
  c.esi = L::modem_accepted_reply;
  GUEST_CALL(c, L::wait_for_modem_reply, return_point(self, 4));
  recomp::guest_return(c);
}

void hang_up_modem(CpuState& c) {
  constexpr recomp::Routine self = L::hang_up_modem;
  recomp::function_entry(c, self);
  if (get(c, L::link_mode) != 1) return recomp::guest_return(c);
  GUEST_CALL(c, L::run_link_session_step, return_point(self, 1));
  GUEST_CALL(c, L::enter_modem_command_mode, return_point(self, 2));
  if (!send_command(c, L::modem_hang_up_command, return_point(self, 3))) return;
  GUEST_CALL(c, L::wait_transmit_idle, return_point(self, 4));
  c.esi = L::modem_accepted_reply;
  GUEST_CALL(c, L::wait_for_modem_reply, return_point(self, 5));
  recomp::guest_return(c);
}

void connect_modem(CpuState& c) {
  constexpr recomp::Routine self = L::connect_modem;
  recomp::function_entry(c, self);
  put(c, L::link_wait_counter, 0);
  GUEST_CALL(c, L::run_link_session_step, return_point(self, 1));

  // OUT1 pulsed around ten frames.
  const u16 modem_control = uart_port(c, uart_register::modem_control);
  const u8 lines = static_cast<u8>(recomp::read_io_port(c, modem_control, 1));
  recomp::write_io_port(c, modem_control, 1, lines | out1_line);
  if (!show_screen(c, out1_pulse_frames, return_point(self, 2))) return;
  recomp::write_io_port(c, modem_control, 1, lines & ~out1_line & 0xFF);

  GUEST_CALL(c, L::enter_modem_command_mode, return_point(self, 3));
  if (!send_command(c, L::modem_setup_command, return_point(self, 4))) return;
  c.esi = L::modem_accepted_reply;
  GUEST_CALL(c, L::wait_for_modem_reply, return_point(self, 5));
  if (c.cf == 0) return fail_with(c, L::modem_setup_failed_message);
  if (!send_command(c, L::modem_second_setup_command, return_point(self, 6))) return;
  c.esi = L::modem_accepted_reply;
  GUEST_CALL(c, L::wait_for_modem_reply, return_point(self, 7));
  if (c.cf == 0) return fail_with(c, L::modem_setup_failed_message);

  u32 counter;
  if (get(c, L::modem_answer_flag) != 0) {
    c.esi = get(c, L::modem_waiting_message);
    GUEST_CALL(c, L::show_message_line, return_point(self, 8));
    counter = answer_wait_frames;
    for (;;) {
      GUEST_CALL(c, L::wait_frame_check_cancel, return_point(self, 9));
      if (c.cf != 0) return recomp::guest_return(c);
      if (--counter == 0) return fail_with(c, L::modem_time_out_message);
      if (!search_reply(c, L::modem_incoming_call_reply, carriage_return, return_point(self, 10))) return;
      if (c.cf != 0) break;
      recomp::service_check(c);
    }
    if (!send_command(c, L::modem_answer_command, return_point(self, 11))) return;
    c.ecx = answer_settle_frames;
    GUEST_CALL(c, L::wait_display_frames, return_point(self, 12));
    counter = 0;
  } else {
    const u32 number = L::modem_phone_number;
    if (ends_line(rd8(c, number))) return fail_with(c, L::modem_no_number_message);
    u32 at = copy_text(c, L::dial_status_line, get(c, L::dial_status_heading), shown_heading_characters,
                       [](u8 b) { return b == 0; });
    at = append(c, at, " - ");
    at = copy_text(c, at, number, shown_number_characters, [](u8 b) { return b == 0; });
    at = append(c, at, "    ");
    wr8(c, at, 0);
    c.esi = L::dial_status_line;
    GUEST_CALL(c, L::show_message_line, return_point(self, 13));
    if (ends_line(rd8(c, number))) return fail_with(c, L::modem_no_number_message);

    const u32 prefix_end = copy_text(c, L::dial_command, L::modem_dial_prefix, most_command_characters, ends_line);
    const u32 room = most_command_characters - (prefix_end - L::dial_command);
    const u32 number_end = copy_text(c, prefix_end, number, room, ends_line);
    wr8(c, number_end, carriage_return);
    put(c, L::serial_link_active, 1);
    c.esi = L::dial_command;
    recomp::set_cx(c, static_cast<u8>(number_end + 1 - L::dial_command));
    GUEST_CALL(c, L::send_link_bytes, return_point(self, 14));
    put(c, L::serial_link_active, 0);
    counter = dial_wait_frames;
  }

  // The result: a failure reply, the connect reply, or the end of the wait
  // (on the answer path the counter wraps from 0, so only a reply or the
  // player ends it).
  for (;;) {
    GUEST_CALL(c, L::wait_frame_check_cancel, return_point(self, 15));
    if (c.cf != 0) return recomp::guest_return(c);
    if (--counter == 0) return fail_with(c, L::modem_time_out_message);
    if (!search_reply(c, L::modem_line_failure_reply, carriage_return, return_point(self, 16))) return;
    if (c.cf != 0) return fail_with(c, L::modem_line_failure_message);
    if (!search_reply(c, L::modem_second_failure_reply, second_failure_terminator, return_point(self, 17)))
      return;
    if (c.cf != 0) return fail_with(c, L::modem_no_number_message);
    if (!search_reply(c, L::modem_connect_reply, connect_terminator, return_point(self, 18))) return;
    if (c.cf != 0) break;
    recomp::service_check(c);
  }

  // What follows the connect reply (its speed) goes on the status line.
  const u32 after = rd32(c, L::reply_match_ends) - L::received_link_text;
  u32 at = L::connect_status_line;
  for (u32 i = 0; i < shown_connect_characters; ++i) {
    const u8 byte = rd8(c, L::received_link_text + ((after + i) & (received_text_size - 1)));
    if (byte == 0 || byte == carriage_return || byte == line_feed) break;
    wr8(c, at++, byte);
  }
  at = append(c, at, "     ");
  wr8(c, at, 0);
  c.esi = L::connect_status_line;
  GUEST_CALL(c, L::show_message_line, return_point(self, 19));

  if (!show_screen(c, connected_frames, return_point(self, 20))) return;
  if (!search_reply(c, L::modem_line_failure_reply, carriage_return, return_point(self, 21))) return;
  if (c.cf != 0) return fail_with(c, L::modem_line_failure_message);
  c.cf = 0;
  recomp::guest_return(c);
}

void modem_failure_exit_a(CpuState& c) {
  recomp::function_entry(c, L::modem_failure_exit_a);
  fail_with(c, L::modem_failure_exit_message);
}

void modem_failure_exit_b(CpuState& c) {
  recomp::function_entry(c, L::modem_failure_exit_b);
  fail_with(c, L::modem_no_number_message);
}

void open_driver_link(CpuState& c) {
  constexpr recomp::Routine self = L::open_driver_link;
  recomp::function_entry(c, self);
  dos_blitters::DriverLinkLibraryCalls& library = dos_blitters::driver_link_library_calls();
  if (get(c, L::driver_link_ready) == 0) {
    c.esi = get(c, L::driver_link_start_message);
    GUEST_CALL(c, L::show_message_line, return_point(self, 1));
    recomp::set_al(c, 0);
    if (!call_slot<L>(c, slot::show_screen, return_point(self, 2))) return;
    const u32 result =
        dos_blitters::call_driver_link_library(c, library.initialise, {library_start_argument}, return_point(self, 3));
    put(c, L::driver_link_params, rd32(c, get(c, L::driver_link_param_pointer)));
    put(c, L::driver_link_params_second, rd32(c, get(c, L::driver_link_param_pointer_second)));
    put(c, L::driver_link_state, 0);
    if ((result & 0xFF) != 0) {
      put(c, L::serial_link_active, 0);
      c.cf = 1;
      return recomp::guest_return(c);
    }
    put(c, L::driver_link_ready, library_ready);
  }
  const u32 kind = dos_blitters::call_driver_link_library(c, library.kind, {}, return_point(self, 4));
  c.esi = get(c, kind == library_kind_with_own_message ? L::driver_link_kind_4_message : L::driver_link_connect_message);
  GUEST_CALL(c, L::show_message_line, return_point(self, 5));
  GUEST_CALL(c, L::connect_driver_link, return_point(self, 6));
  const bool failed = c.cf != 0;
  put(c, L::serial_link_active, failed ? 0 : 1);
  c.cf = failed ? 1 : 0;
  recomp::guest_return(c);
}

}  // namespace kolv
