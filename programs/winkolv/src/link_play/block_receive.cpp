// Receiving a block of data over the link (Windows). The bytes come from
// the first player's receive ring; after every portion of the transfer an
// acknowledgement goes back, so the sender can pace itself, and the
// progress bar is drawn when asked for. On the two-player link the data
// travel in groups of ten ring bytes: eight data bytes with bit 7 clear,
// then the eight top bits in two nibbles. While nothing has arrived the
// routine polls the link and runs the session core's wait step.
#include "cpu/instructions.h"
#include "link_play/lockstep.h"

namespace kolv {

using recomp::get;
using recomp::put;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr32;
using recomp::wr8;

namespace {

using L = Win;

constexpr u32 ring_bytes = 1024;
constexpr u32 ring_mask = ring_bytes - 1;
constexpr i8 first_network_link_kind = 2;
constexpr u32 two_player_portion = 72;
constexpr u32 network_portion = 400;
constexpr u32 group_data_bytes = 8;
constexpr u32 group_ring_bytes = 10;
constexpr u32 message_length = 9;
constexpr u8 sequence_mask = 0x7F;
constexpr u32 largest_group_count = 0xFFFFFFF8u;

enum Site : u32 { acknowledge = 1, progress, done, poll, wait_step };

u8 next_sequence(u8 q) {
  q = static_cast<u8>((q + 1) & sequence_mask);
  return q == 0 ? u8{1} : q;
}

// The transfer's state between its steps.
struct BlockReceive {
  u32 destination;
  u32 portion;
  u32 portion_left;
};

// One data byte to the destination; after every portion an acknowledgement
// and, when asked for, the progress bar.
[[nodiscard]] bool store_data_byte(CpuState& c, BlockReceive& r, u8 b) {
  constexpr recomp::Routine self = L::receive_link_block_bytes;
  wr8(c, r.destination++, b);
  if (--r.portion_left != 0) return true;
  c.esi = L::block_ack_message;
  c.ecx = message_length;
  GUEST_CALL_OR(c, L::link_send_message, return_point(self, acknowledge), false);
  if (get(c, L::block_progress_flag) != 0) {
    const u64 scaled = u64{get(c, L::block_bytes_left)} * 100u;
    c.eax = static_cast<u32>(scaled);
    c.edx = static_cast<u32>(scaled >> 32);
    recomp::divide_u32(c, get(c, L::block_bytes_total));
    const u32 percent = static_cast<u16>(100u - c.eax);
    c.eax = percent;
    c.ebx = percent;
    recomp::push_all_registers(c);
    GUEST_CALL_OR(c, L::draw_progress_bar, return_point(self, progress), false);
    recomp::pop_all_registers(c);
  }
  put(c, L::block_ack_sequence, next_sequence(get(c, L::block_ack_sequence)));
  r.portion_left = r.portion;
  return true;
}

}  // namespace

void receive_link_block_bytes(CpuState& c) {
  constexpr recomp::Routine self = L::receive_link_block_bytes;
  recomp::function_entry(c, self);
  if (c.ecx == 0) return recomp::guest_return(c);
  const bool two_player = static_cast<i8>(get(c, L::link_mode)) < first_network_link_kind;
  // Groups of eight on the two-player link: a count that is no multiple of
  // eight would run the bytes left past zero.
  if (two_player) c.ecx = c.ecx > largest_group_count ? largest_group_count : (c.ecx + 7) & ~7u;
  put(c, L::block_progress_flag, recomp::al(c));
  put(c, L::block_bytes_left, c.ecx);
  put(c, L::block_bytes_total, c.ecx);

  BlockReceive r{c.edi, two_player ? two_player_portion : network_portion, 0};
  r.portion_left = r.portion;
  c.eax = recomp::cx(c);
  c.edx = 0;
  recomp::divide_u16(c, r.portion);
  u8 q = recomp::al(c);
  if (q == 0) q = 1;
  q &= sequence_mask;
  if (q == 0) q = 1;
  put(c, L::block_ack_sequence, q);

  for (;;) {
    c.interrupts_disabled = 1;
    const u32 base = get(c, L::receive_ring_base);
    const u32 write = rd32(c, L::link_ring_write_pointers);
    const u32 read = get(c, L::receive_new_read_position);
    i32 waiting = static_cast<i32>((write - base) - (read - base));
    if (waiting < 0) waiting += static_cast<i32>(ring_bytes);
    const u32 available = static_cast<u32>(waiting) & ring_mask;
    const bool enough = two_player ? available >= group_ring_bytes : available != 0;
    if (!enough) {
      c.interrupts_disabled = 0;
      recomp::push_all_registers(c);
      GUEST_CALL(c, L::link_poll_messages, return_point(self, poll));
      GUEST_CALL(c, L::check_quit_and_link, return_point(self, wait_step));
      recomp::pop_all_registers(c);
      // Only the peer's data end this wait.
      recomp::service_check(c);
      continue;
    }
    u32 taken;
    u32 new_read;
    const u32 left = get(c, L::block_bytes_left);
    if (two_player) {
      put(c, L::block_bytes_left, left - group_data_bytes);
      taken = group_data_bytes;
      new_read = base + ((read - base + group_ring_bytes) & ring_mask);
    } else if (static_cast<i32>(left - available) < 0) {
      put(c, L::block_bytes_left, 0u);
      taken = left;
      new_read = base + ((read - base + left) & ring_mask);
    } else {
      put(c, L::block_bytes_left, left - available);
      taken = available;
      new_read = write;
    }
    put(c, L::receive_new_read_position, new_read);
    c.interrupts_disabled = 0;

    const u32 group_start = r.destination;
    for (u32 i = 0; i < taken; ++i) {
      if (!store_data_byte(c, r, rd8(c, base + ((read - base + i) & ring_mask)))) return;
      recomp::service_check(c);
    }
    if (two_player) {
      const u8 high = rd8(c, base + ((read - base + group_data_bytes) & ring_mask));
      const u8 low = rd8(c, base + ((read - base + group_data_bytes + 1) & ring_mask));
      const u8 top_bits = static_cast<u8>((high << 4) | low);
      for (u32 i = 0; i < group_data_bytes; ++i) {
        if ((top_bits >> (7 - i)) & 1) wr8(c, group_start + i, rd8(c, group_start + i) | 0x80u);
        recomp::service_check(c);
      }
    }
    if (get(c, L::block_bytes_left) == 0) break;
    recomp::service_check(c);
  }
  c.esi = L::block_done_message;
  c.ecx = message_length;
  GUEST_CALL(c, L::link_send_message, return_point(self, done));
  c.edi = r.destination;
  recomp::guest_return(c);
}

}  // namespace kolv
