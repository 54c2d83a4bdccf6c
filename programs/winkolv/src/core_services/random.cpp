// The game's random numbers: one 16-bit state word per stream, and a
// 1024-byte ring in guest memory that records every draw (who drew, at which
// tick, some game state and, while the event log records, the value).
#include "core_services/random.h"

namespace kolv {
namespace {

using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

constexpr u32 ring_size = 1024;
constexpr u32 ring_mask = ring_size - 1;

// Entries near the end of the ring continue at its start, so nothing is ever
// written past the ring (the game's own code would run over into the
// globals behind it).
template <class L>
void ring_write32(CpuState& c, u32 offset, u32 value) {
  if (offset <= ring_size - 4) return wr32(c, L::random_trace_ring + offset, value);
  for (u32 k = 0; k < 4; ++k) wr8(c, L::random_trace_ring + ((offset + k) & ring_mask), value >> (8 * k));
}

template <class L>
u32 ring_read32(CpuState& c, u32 offset) {
  if (offset <= ring_size - 4) return rd32(c, L::random_trace_ring + offset);
  u32 value = 0;
  for (u32 k = 0; k < 4; ++k) value |= u32{rd8(c, L::random_trace_ring + ((offset + k) & ring_mask))} << (8 * k);
  return value;
}

template <class L>
void advance_ring(CpuState& c, u32 by) {
  put(c, L::random_trace_index, (get(c, L::random_trace_index) + by) & ring_mask);
}

// The shared tail of random_between and random_range: AX = a drawn value,
// BX and CX = the bounds in either order.
template <class L>
void reduce_to_range(CpuState& c) {
  const u32 drawn_eax = c.eax;
  if (recomp::bx(c) >= recomp::cx(c)) {
    const u32 lower = recomp::cx(c);
    recomp::set_cx(c, recomp::bx(c));
    recomp::set_bx(c, lower);
  }
  recomp::set_cx(c, recomp::cx(c) - recomp::bx(c) + 1);  // span
  recomp::set_dx(c, 0);
  recomp::set_ax(c, 0xFFFF);
  recomp::divide_u16(c, recomp::cx(c));  // 0xFFFF / span
  recomp::set_cx(c, recomp::ax(c) + 1u);  // the step; 0x10000 for a span of 1 leaves 0
  c.eax = drawn_eax;
  c.edx = 0;
  recomp::divide_u16(c, recomp::cx(c));
  recomp::set_ax(c, recomp::ax(c) + recomp::bx(c));
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void random_next(CpuState& c) {
  recomp::function_entry(c, L::random_next);
  const u32 at = get(c, L::random_trace_index);
  const u32 tick = get(c, L::current_tick);
  const bool side_flag = rd8(c, L::side_flag_bytes) != 0;
  ring_write32<L>(c, at, side_flag ? tick | 0x80000000u : tick);
  ring_write32<L>(c, at + 4, rd32(c, c.esp) - L::main_routine_entry);
  ring_write32<L>(c, at + 8, rd32(c, L::side_unit_counts));
  const u32 marker = get(c, L::trace_marker);
  ring_write32<L>(c, at + 12, marker);
  advance_ring<L>(c, 16);

  const u16 drawn = random_step(get(c, L::random_seed));
  put(c, L::random_seed, drawn);
  c.eax = (marker & 0xFFFF0000u) | drawn;

  if (get(c, L::random_side_draw) == 0 && get(c, L::event_log_state) == 1) {
    wr16(c, L::random_trace_ring + get(c, L::random_trace_index), drawn);
    advance_ring<L>(c, 2);
  }
  recomp::guest_return(c);
}

template <class L>
void random_second_stream(CpuState& c) {
  recomp::function_entry(c, L::random_second_stream);
  const u32 edi = c.edi;
  const u32 at = get(c, L::random_trace_index);
  const u32 ring_dword = ring_read32<L>(c, at);
  put(c, L::random_side_draw, 1);
  const u16 first_seed = get(c, L::random_seed);
  put(c, L::random_seed, get(c, L::random_second_seed));

  GUEST_CALL(c, L::random_next, recomp::return_point(L::random_second_stream, 1));

  put(c, L::random_second_seed, recomp::ax(c));
  put(c, L::random_seed, first_seed);
  put(c, L::random_side_draw, 0);
  put(c, L::random_trace_index, at);
  ring_write32<L>(c, at, ring_dword);
  c.edi = edi;
  recomp::guest_return(c);
}

template <class L>
void random_between(CpuState& c) {
  recomp::function_entry(c, L::random_between);
  // The call is random_between's last instruction: its return address is
  // random_range's entry, where the code runs on.
  GUEST_CALL(c, L::random_next, L::random_range.address);
  random_range<L>(c);
}

template <class L>
void random_range(CpuState& c) {
  recomp::function_entry(c, L::random_range);
  reduce_to_range<L>(c);
}

template <class L>
void random_range_second_stream(CpuState& c) {
  recomp::function_entry(c, L::random_range_second_stream);
  GUEST_CALL(c, L::random_second_stream, recomp::return_point(L::random_range_second_stream, 1));
  GUEST_CALL(c, L::random_range, recomp::return_point(L::random_range_second_stream, 2));
  c.eax &= 0xFFFFu;
  recomp::guest_return(c);
}

void write_object_trace_entry(CpuState& c) {
  using L = Dos;
  recomp::function_entry(c, L::write_object_trace_entry);
  const u32 at = get(c, L::random_trace_index);
  ring_write32<L>(c, at, get(c, L::current_tick));
  ring_write32<L>(c, at + 4, rd32(c, c.esp) - L::main_routine_entry);
  ring_write32<L>(c, at + 8, c.ebp - L::object_table);
  ring_write32<L>(c, at + 12, get(c, L::trace_marker));
  advance_ring<L>(c, 16);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(random_next)
KOLV_FOR_BOTH_RELEASES(random_second_stream)
KOLV_FOR_BOTH_RELEASES(random_between)
KOLV_FOR_BOTH_RELEASES(random_range)
KOLV_FOR_BOTH_RELEASES(random_range_second_stream)

}  // namespace kolv
