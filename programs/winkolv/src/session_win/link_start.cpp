// The level start-up of a linked game: the machines agree the effect level
// and the level data, and reload the level data after a mismatch with blocks
// that carry a CRC.
#include "session_win/link_games.h"
#include "session_win/session_body.h"

namespace kolv {
namespace {

using L = Win;
using recomp::pop32;
using recomp::push32;
using recomp::rd32;
using recomp::rd8;
using recomp::wr8;
using recomp::return_point;

bool linked(CpuState& c) { return get(c, L::link_game_active) != 0; }

// A network step with the message at ESI: CF = 1 when the wait ran out.
bool network_step(CpuState& c, u32 message, u16 wait, u8 mode, u32 return_address) {
  c.esi = message;
  put(c, L::link_wait_ticks, wait);
  recomp::set_al(c, mode);
  put(c, L::link_reply_seen, 0);
  return recomp::call_guest(c, L::run_network_session_step, return_address);
}

bool send(CpuState& c, u32 message, u32 length, u32 return_address) {
  c.esi = message;
  c.ecx = length;
  return recomp::call_guest(c, L::link_send_message, return_address);
}

bool take(CpuState& c, u32 message, u32 return_address) {
  c.esi = message;
  return recomp::call_guest(c, L::take_link_message_if_linked, return_address);
}

bool poll(CpuState& c, recomp::Routine routine, u32 message, u32 return_address) {
  c.esi = message;
  return recomp::call_guest(c, routine, return_address);
}

// What every wait loop does first: the quit keys and the link, and a key.
bool serve(CpuState& c, u32 return_address) {
  GUEST_GO_ON_OR(recomp::call_guest(c, L::check_quit_and_link, return_address), false);
  recomp::push_all_registers(c);
  GUEST_GO_ON_OR(recomp::call_guest(c, L::read_game_key, return_address + 1), false);
  recomp::pop_all_registers(c);
  return true;
}

// The level-data sum as 8 hexadecimal digits in the message at 0x4b934a.
bool write_sum_message(CpuState& c, u32 return_address) {
  c.ecx = 8;
  c.edx = get(c, L::level_data_sum);
  GUEST_GO_ON_OR(recomp::call_guest(c, L::write_hex_digits, return_address), false);
  for (u32 i = 0; i < 8; ++i) recomp::wr8(c, L::sum_message + i, recomp::rd8(c, L::hex_text_buffer + i));
  return true;
}

u8 others(CpuState& c) { return static_cast<u8>(get(c, L::player_count) - 1); }

// A failed exchange ends the linked game; were the answer to come back, the
// level is left with code 88 (and 29 for the effect-level exchange).
void leave_on_failure(CpuState& c, u32 exit_code, u32 return_address) {
  GUEST_CALL(c, L::send_leave_reply, return_address);
  put(c, L::exit_path_code, exit_code);
  jump_to_session(c, L::return_to_front_end.address);
}

}  // namespace

void wait_frames_and_sync_link_start(CpuState& c) {
  static constexpr recomp::Routine self = L::wait_frames_and_sync_link_start;
  recomp::function_entry(c, self);
  const auto at = [](u32 n) { return return_point(self, n); };
  recomp::push_all_registers(c);
  for (int32_t frame = 120; frame >= 0; --frame) {
    c.eax = static_cast<u32>(frame);
    push32(c, c.eax);
    GUEST_CALL_INDIRECT(c, rd32(c, L::render_driver_table + 4 * 25), at(1));
    GUEST_CALL_INDIRECT(c, rd32(c, L::render_driver_table + 4 * 21), at(2));
    c.eax = pop32(c);
    recomp::service_check(c);
  }
  recomp::pop_all_registers(c);
  if (!linked(c)) return recomp::guest_return(c);

  u8 level = get(c, L::effect_level_choice);
  if (level == 255) {
    level = get(c, get(c, L::high_resolution_flag) != 0 ? L::default_effect_level_high : L::default_effect_level_low);
    const u8 override_level = static_cast<u8>(get(c, L::effect_level_override) - 1);
    if (static_cast<int8_t>(override_level) >= 0) level = override_level;
  }
  put(c, L::effect_level, level);
  put(c, L::effect_level_choice, level);
  c.eax = 0;
  do {
    c.eax = 2;
    if (!network_step(c, L::effect_exchange_message, 1800, 2, at(3))) return;
    c.eax = 1;
    recomp::service_check(c);
  } while (c.cf);
  if (!take(c, L::effect_exchange_message, at(4))) return;

  c.esi = rd32(c, L::effect_level_messages + 4 * get(c, L::effect_level));
  c.eax = 2;
  recomp::set_cl(c, 5);
  while (recomp::cl(c) != 0) {
    push32(c, c.eax);
    push32(c, c.ecx);
    push32(c, c.esi);
    recomp::set_cx(c, 6);
    c.ecx &= 0xFFFF;
    GUEST_CALL(c, L::link_send_message, at(5));
    c.esi = pop32(c);
    c.ecx = pop32(c);
    c.eax = pop32(c);
    recomp::set_cl(c, recomp::cl(c) - 1);
  }

  do {
    c.esi = L::effect_ready_message;
    recomp::push_all_registers(c);
    push32(c, 2);
    push32(c, c.esi);
    GUEST_CALL(c, L::log_debug_text, at(6));
    c.esp += 8;
    recomp::pop_all_registers(c);
    if (!network_step(c, L::effect_ready_message, 1800, 5, at(7))) return;
    c.eax = 2;
    recomp::service_check(c);
  } while (c.cf);
  if (!take(c, L::effect_ready_message, at(8))) return;

  // The levels of the other machines: the lowest wins. The wait has no limit;
  // the player can leave through the quit keys.
  put(c, L::effect_wait_deadline, get(c, L::game_timer_ticks) + 2100);
  u8 announced = 0;
  for (;; recomp::service_check(c)) {
    if (!serve(c, at(9))) return;
    bool arrived = false;
    for (u8 k = 0; k < 4 && !arrived; ++k) {
      if (!poll(c, L::poll_link_messages, L::effect_level_message_texts + 6 * k, at(11))) return;
      arrived = get(c, L::link_match_count) != 0;
      announced = k;
    }
    if (arrived) break;
  }
  recomp::set_al(c, announced);
  if (announced < get(c, L::effect_level)) put(c, L::effect_level, announced);

  if (!network_step(c, L::effect_agreed_message, 0xFFFF, 5, at(12))) return;
  if (c.cf) {
    c.eax = 3;
    return leave_on_failure(c, 29, at(13));
  }
  if (!take(c, L::effect_agreed_message, at(14))) return;
  recomp::guest_return(c);
}

void agree_link_level_data(CpuState& c) {
  static constexpr recomp::Routine self = L::agree_link_level_data;
  recomp::function_entry(c, self);
  const auto at = [](u32 n) { return return_point(self, n); };
  if (!linked(c)) {
    c.cf = 0;
    return recomp::guest_return(c);
  }
  recomp::push_all_registers(c);
  c.eax = 2;
  if (!network_step(c, L::level_data_hello, 0xFFFF, 2, at(1))) return;
  c.eax = 1;
  if (c.cf) return leave_on_failure(c, 88, at(2));
  if (!take(c, L::level_data_hello, at(3))) return;

  bool agreed = true;
  if (get(c, L::local_player_side) == 0) {
    // The host waits for every machine's request, then judges the sums.
    for (;; recomp::service_check(c)) {
      if (!serve(c, at(4)) || !poll(c, L::poll_link_messages, L::level_data_request, at(6))) return;
      if (static_cast<u8>(get(c, L::link_match_count)) == others(c)) break;
    }
    if (!poll(c, L::reset_link_message_buffers, L::level_data_request, at(7)) || !write_sum_message(c, at(8))) return;
    for (;; recomp::service_check(c)) {
      if (!serve(c, at(9)) || !poll(c, L::poll_link_messages, L::sum_message, at(11))) return;
      bool all_sent = static_cast<u8>(get(c, L::link_match_count)) == others(c);
      if (!all_sent) {
        if (!poll(c, L::poll_link_messages, L::sums_sent_message, at(12))) return;
        if (static_cast<u8>(get(c, L::link_match_count)) != others(c)) continue;
        if (!poll(c, L::poll_link_messages, L::sum_message, at(13))) return;
        agreed = static_cast<u8>(get(c, L::link_match_count)) == others(c);
      }
      if (!poll(c, L::reset_link_message_buffers, L::sum_message, at(14)) ||
          !poll(c, L::reset_link_message_buffers, L::sums_sent_message, at(15)))
        return;
      if (agreed) {
        if (!send(c, L::sums_agree_message, 9, at(16))) return;
      } else {
        if (!send(c, L::sums_differ_message, 9, at(17))) return;
        GUEST_CALL(c, L::reload_level_data_host, at(18));
      }
      break;
    }
  } else {
    if (!send(c, L::level_data_request, 9, at(19)) || !write_sum_message(c, at(20)) ||
        !send(c, L::sum_message, 11, at(21)) || !send(c, L::sums_sent_message, 9, at(22)))
      return;
    for (;; recomp::service_check(c)) {
      if (!serve(c, at(23)) || !poll(c, L::poll_link_messages, L::sums_agree_message, at(25))) return;
      if (get(c, L::link_match_count) != 0) break;
      if (!poll(c, L::poll_link_messages, L::sums_differ_message, at(26))) return;
      if (get(c, L::link_match_count) == 0) continue;
      agreed = false;
      push32(c, get(c, L::receive_read_pointer));
      if (!poll(c, L::reset_link_message_buffers, L::sums_differ_message, at(27)) ||
          !poll(c, L::reset_link_message_buffers, L::sums_agree_message, at(28)))
        return;
      c.edi = pop32(c);
      const u32 base = get(c, L::receive_ring_base);
      put(c, L::receive_new_read_position, ((c.edi - base + 9) & 0x3FF) + base);
      GUEST_CALL(c, L::reload_level_data_client, at(29));
      break;
    }
  }

  if (!agreed) {
    if (!poll(c, L::reset_link_message_buffers, L::sums_differ_message, at(30)) ||
        !poll(c, L::reset_link_message_buffers, L::sums_agree_message, at(31)))
      return;
    recomp::push_all_registers(c);
    GUEST_CALL(c, L::check_quit_and_link, at(32));
    GUEST_CALL(c, L::read_game_key, at(33));
    recomp::pop_all_registers(c);
  }
  GUEST_CALL(c, L::run_link_session_step, at(34));
  recomp::pop_all_registers(c);
  c.cf = agreed ? 0 : 1;
  recomp::guest_return(c);
}

namespace {

// How much a block may hold: the level data areas that the link transfer
// fills, by their address. A block for another place has no bound of its own.
u32 block_capacity(CpuState& c, u32 destination) {
  if (destination == L::level_records) return 240;
  if (destination == L::level_item_list) return 1500;
  if (destination == L::level_area_list) return 520;
  if (destination == L::structure_records) return 35 * 80;
  if (destination == L::level_extra_area) return 2217;
  if (destination == get(c, L::temp_block_address)) return get(c, L::temp_block_size);
  return 0xFFFFFFFFu;
}

}  // namespace

void read_checked_block(CpuState& c) {
  constexpr recomp::Routine self = L::read_checked_block;
  recomp::function_entry(c, self);
  const u32 destination = c.edi;
  push32(c, c.edi);
  c.edi = L::block_header;
  c.ecx = 24;
  c.eax = 0;
  GUEST_CALL(c, L::read_level_data_block, return_point(self, 1));
  const u32 length = rd32(c, L::block_header + 4);
  // A body longer than its place is a damaged message: it is not read.
  bool damaged = length > block_capacity(c, destination);
  if (!damaged) {
    c.ecx = length;
    c.edi = rd32(c, c.esp);
    c.eax = 1;
    c.ecx = (c.ecx + 7) & ~7u;
    // The body comes padded to whole groups of 8; the padding is not data, so
    // the bytes it would cover behind the block are put back after the read.
    u8 behind[8];
    const u32 padding = c.ecx - length;
    for (u32 i = 0; i < padding; ++i) behind[i] = rd8(c, destination + length + i);
    GUEST_CALL(c, L::read_level_data_block, return_point(self, 2));
    for (u32 i = 0; i < padding; ++i) wr8(c, destination + length + i, behind[i]);
    c.esi = pop32(c);
    c.ecx = length;
    GUEST_CALL(c, L::crc16_block, return_point(self, 3));
    damaged = rd32(c, L::block_header) != c.edx;
  } else {
    c.esi = pop32(c);
  }
  if (!damaged) return recomp::guest_return(c);
  leave_on_failure(c, 88, return_point(self, 4));
}

}  // namespace kolv
