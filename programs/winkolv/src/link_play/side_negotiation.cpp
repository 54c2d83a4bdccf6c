// The side negotiation of a two-player serial link (DOS). Each machine
// sends a 23-byte record with a draw made from the timer and the pointer,
// its pick from the table of side assignments and its player's name. The
// machine with the larger draw becomes player 0, and both take the pick of
// the machine with the smaller draw. Equal draws, a silent peer or a pick
// from the peer that names no side fail with CF set; the caller tries
// again.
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

using L = Dos;

// The side record.
namespace side_record {
constexpr u32 pick = 4;
constexpr u32 draw = 8;
constexpr u32 name = 12;
constexpr u32 end_marker = 19;
constexpr u32 size = 23;
}  // namespace side_record

constexpr u32 name_bytes = 5;
constexpr u32 seven_bit_bytes = 0x7F7F7F7F;
constexpr u32 assignment_index_mask = 31;
constexpr u32 unused_pair_sides = 0xFFFF0000;
constexpr u32 end_marker_polls = 100;
constexpr u32 ring_mask = 0x3FF;
constexpr u32 wait_driver_slot = 23;
constexpr u8 last_side = 3;

enum Site : u32 { send = 1, find_end = 2, service = 3, wait_slot = 4, find_start = 5 };

void fail(CpuState& c) {
  c.cf = 1;
  recomp::guest_return(c);
}

}  // namespace

void negotiate_link_sides(CpuState& c) {
  constexpr recomp::Routine self = L::negotiate_link_sides;
  recomp::function_entry(c, self);
  const u32 local = L::local_side_record;
  const u32 remote = L::remote_side_record;

  const u32 elapsed = get(c, L::timer_tick_count) - get(c, L::link_tick_base);
  wr32(c, local + side_record::pick,
       rd32(c, L::link_side_assignments + 4 * (elapsed & assignment_index_mask)) & seven_bit_bytes);
  const u32 draw = (elapsed << 16) | ((get(c, L::mouse_x) & 0xFFu) << 8) | (get(c, L::mouse_y) & 0xFFu);
  wr32(c, local + side_record::draw, draw & seven_bit_bytes);

  u32 copied = 0;
  for (; copied < name_bytes; ++copied) {
    const u8 b = rd8(c, L::player_name_setting + copied);
    if (b == 0) break;
    wr8(c, local + side_record::name + copied, b);
  }
  wr8(c, local + side_record::name + copied, 0);
  for (u32 i = 0; i < name_bytes; ++i) wr8(c, L::local_name_copy + i, rd8(c, L::player_name_setting + i));

  c.esi = local;
  c.ecx = side_record::size;
  GUEST_CALL(c, L::poll_serial_link, return_point(self, send));

  for (u32 poll = 0;; ++poll) {
    if (poll == end_marker_polls) return fail(c);
    c.esi = local + side_record::end_marker;
    GUEST_CALL(c, L::poll_link_messages, return_point(self, find_end));
    if (get(c, L::link_found_count) != 0) break;
    GUEST_CALL(c, L::service_link, return_point(self, service));
    recomp::set_ax(c, 1);
    GUEST_CALL_INDIRECT(c, rd32(c, L::render_driver_table + 4 * wait_driver_slot), return_point(self, wait_slot));
    recomp::service_check(c);
  }
  c.esi = local;
  GUEST_CALL(c, L::poll_link_messages, return_point(self, find_start));
  if (get(c, L::link_found_count) == 0) return fail(c);

  const u32 ring = L::link_message_buffers;
  u32 from = rd32(c, L::link_found_ptrs);
  for (u32 i = 0; i < side_record::size; ++i) {
    wr8(c, remote + i, rd8(c, from));
    from = ring + ((from - ring + 1) & ring_mask);
    recomp::service_check(c);
  }
  for (u32 i = 0; i < name_bytes; ++i) wr8(c, L::remote_name_copy + i, rd8(c, remote + side_record::name + i));

  const u32 local_draw = rd32(c, local + side_record::draw);
  const u32 remote_draw = rd32(c, remote + side_record::draw);
  if (local_draw == remote_draw) return fail(c);
  const u32 index = local_draw > remote_draw ? 0 : 1;
  const u32 pick = rd32(c, (index == 0 ? remote : local) + side_record::pick);
  // The peer's pick must name a side for each of the two players.
  if (index == 0 && ((pick & 0xFF) > last_side || ((pick >> 8) & 0xFF) > last_side)) return fail(c);

  put(c, L::link_index, index);
  const u32 pair = pick | unused_pair_sides;
  put(c, L::link_side_pair, pair);
  const u8 side = static_cast<u8>(pair >> (8 * index));
  const bool local_first = side == 0;
  wr32(c, L::link_name_ptrs, local_first ? L::local_name_copy : L::remote_name_copy);
  wr32(c, L::link_name_ptrs + 4, local_first ? L::remote_name_copy : L::local_name_copy);
  put(c, L::link_side_number, static_cast<u8>(side + 1));
  c.cf = 0;
  recomp::guest_return(c);
}

}  // namespace kolv
