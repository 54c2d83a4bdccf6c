// The DOS link set-up's exchange of the chosen world type, one step per call
// of the set-up screen. The first machine announces its world type when it
// changes, when every other side has been heard, and every 60 steps; the
// other machines announce their side every 30 steps (on the links that
// carry such messages) and take the last world type digit they hear.
#include "pictures/world_type_exchange.h"

namespace kolv {
namespace {

using L = Dos;
using recomp::rd32;
using recomp::wr8;

constexpr u32 message_bytes = 9;
// Byte of a link message that carries its digit.
constexpr u32 digit_offset = 6;
constexpr u8 digit_zero = 0x30;
// The world type digits that the other machines listen for: '0' to '5'.
constexpr u8 digit_after_last_world_type = 0x36;
constexpr u8 nothing_heard = 0xFF;
constexpr u8 side_heard = 0xFF;
constexpr u32 every_side_heard = 0xFFFFFFFFu;
constexpr u8 side_send_interval = 30;
constexpr u8 world_type_send_interval = 60;
// Each look-up takes a matching message out of the receive rings (four
// players' rings of 1024 bytes), so one digit matches at most as often as
// the rings hold messages; a peer cannot keep the look-up going for ever.
constexpr u32 most_matches_per_digit = 4 * 1024 / message_bytes + 1;

enum Site : u32 {
  send_side = 1,
  listen_for_world_type,
  select_port_other,
  probe_side,
  send_world_type,
  select_port_first,
};

constexpr recomp::Routine self = L::exchange_link_world_type;

bool sides_send_messages(CpuState& c) { return static_cast<i8>(get(c, L::link_kind)) >= 2; }

using recomp::bh;
using recomp::bl;
using recomp::set_bh;
using recomp::set_bl;

// A machine other than the first: its side now and then, then the world
// type digits it hears.
void exchange_as_other_machine(CpuState& c) {
  if (sides_send_messages(c)) {
    const u8 left = static_cast<u8>(get(c, L::link_exchange_countdown) - 1);
    put(c, L::link_exchange_countdown, left);
    if (left == 0) {
      put(c, L::link_exchange_countdown, side_send_interval);
      recomp::push_all_registers(c);
      wr8(c, L::side_link_record + digit_offset, static_cast<u8>(digit_zero + get(c, L::local_player_side)));
      c.esi = L::side_link_record;
      c.ecx = message_bytes;
      GUEST_CALL(c, L::poll_serial_link, recomp::return_point(self, send_side));
      recomp::pop_all_registers(c);
    }
  }
  set_bh(c, nothing_heard);
  set_bl(c, digit_zero);
  u32 matches = 0;
  for (;;) {
    wr8(c, L::world_type_link_record + digit_offset, bl(c));
    recomp::push32(c, c.ebx);
    c.esi = L::world_type_link_record;
    GUEST_CALL(c, L::reset_link_message_buffers, recomp::return_point(self, listen_for_world_type));
    c.ebx = recomp::pop32(c);
    recomp::service_check(c);
    if (get(c, L::link_match_count) != 0) {
      set_bh(c, bl(c));
      if (++matches < most_matches_per_digit) continue;
    }
    matches = 0;
    set_bl(c, static_cast<u8>(bl(c) + 1));
    if (bl(c) == digit_after_last_world_type) break;
  }
  if (bh(c) != nothing_heard) put(c, L::current_world_type, static_cast<u8>(bh(c) - digit_zero));
  GUEST_CALL(c, L::select_com_port, recomp::return_point(self, select_port_other));
  recomp::guest_return(c);
}

// The first machine: which sides have been heard, then its world type.
void exchange_as_first_machine(CpuState& c) {
  if (sides_send_messages(c) && get(c, L::side_reply_marks) != every_side_heard) {
    recomp::push_all_registers(c);
    for (u8 side = 1; side <= 3; ++side) {
      wr8(c, L::side_link_record + digit_offset, static_cast<u8>(digit_zero + side));
      c.esi = L::side_link_record;
      GUEST_CALL(c, L::reset_link_message_buffers, recomp::return_point(self, probe_side));
      if (get(c, L::link_match_count) != 0) wr8(c, L::side_reply_marks.address + side, side_heard);
    }
    if (get(c, L::side_reply_marks) == every_side_heard) put(c, L::world_type_sent, nothing_heard);
    recomp::pop_all_registers(c);
  }
  set_bl(c, get(c, L::current_world_type));
  bool send = true;
  if (bl(c) == get(c, L::world_type_sent)) {
    const u8 left = static_cast<u8>(get(c, L::link_exchange_countdown) - 1);
    put(c, L::link_exchange_countdown, left);
    send = left == 0;
  }
  if (send) {
    put(c, L::link_exchange_countdown, world_type_send_interval);
    put(c, L::world_type_sent, bl(c));
    wr8(c, L::world_type_link_record + digit_offset, static_cast<u8>(digit_zero + bl(c)));
    recomp::push_all_registers(c);
    c.esi = L::world_type_link_record;
    c.ecx = message_bytes;
    GUEST_CALL(c, L::poll_serial_link, recomp::return_point(self, send_world_type));
    recomp::pop_all_registers(c);
  }
  GUEST_CALL(c, L::select_com_port, recomp::return_point(self, select_port_first));
  recomp::guest_return(c);
}

}  // namespace

void exchange_link_world_type(CpuState& c) {
  recomp::function_entry(c, self);
  if (get(c, L::local_player_side) != 0)
    exchange_as_other_machine(c);
  else
    exchange_as_first_machine(c);
}

}  // namespace kolv
