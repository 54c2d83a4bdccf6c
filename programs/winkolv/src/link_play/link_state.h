// The shared state of link play: the byte stream between the copies, the
// players' receive areas, the command record, the seed trace of the ticks,
// and the routines that fill and search the receive rings.
#pragma once

#include "layout/layout.h"

namespace kolv {

// The byte stream: 0x00-0x7F message bytes, 0x80-0xFC sync bytes, 0xFD and
// 0xFE fillers, 0xFF the end of a command message.
inline constexpr u8 link_sync_byte_bit = 0x80;
inline constexpr u8 link_text_end_filler = 0xFD;
inline constexpr u8 link_filler_byte = 0xFE;
inline constexpr u8 link_command_end_byte = 0xFF;
// Bit 6 of a sync byte: bit 6 of the random seed when its tick began.
inline constexpr u8 link_sync_seed_bit = 0x40;
// Ticks run through the 59 values 129..187.
inline constexpr u8 link_first_tick = 0x81;
inline constexpr u8 link_last_tick = 0xBB;
inline constexpr u32 link_tick_count = 59;
// The trace entries that clear_link_seed_trace empties: t = 128..191.
inline constexpr u32 link_seed_trace_cleared_from = 0x80;
inline constexpr u32 link_seed_trace_cleared_bytes = 64;

inline constexpr u32 link_receive_areas = 4;

// One player's receive area: the raw ring keeps every received byte, the
// splitter files them by value into the sync and message rings.
namespace LinkMessageArea {
inline constexpr u32 raw_ring = 0x000;
inline constexpr u32 sync_ring = 0x400;
inline constexpr u32 message_ring = 0x480;
inline constexpr u32 size = 0x580;
}  // namespace LinkMessageArea
inline constexpr u32 link_raw_ring_bytes = 1024;
inline constexpr u32 link_raw_ring_mask = link_raw_ring_bytes - 1;
inline constexpr u32 link_sync_ring_bytes = 128;
inline constexpr u32 link_message_ring_bytes = 256;
// The DOS release's serial driver rings: 1024 bytes, indexes in ten bits.
inline constexpr u32 uart_ring_mask = 0x3FF;

// A scheduled order: one record per player and tick value.
namespace LinkCommandRecord {
inline constexpr u32 tick = 0;              // u8, 129..187; 0 = empty
inline constexpr u32 order_code = 1;        // u8
inline constexpr u32 subject = 2;           // u16: group index or operand
inline constexpr u32 parameter_words = 4;   // 3 x u16
inline constexpr u32 extra_parameters = 10; // 6 x u32, order code 254 only
inline constexpr u32 size = 34;
}  // namespace LinkCommandRecord
// Each player's table of 59 record pointers, one per tick value.
inline constexpr u32 link_command_slot_table_bytes = 4 * link_tick_count;

// What a player's ring descriptor points to.
namespace RingDescriptor {
inline constexpr u32 raw_ring = 0;
inline constexpr u32 sync_ring = 4;
inline constexpr u32 raw_write_pointer_cell = 8;
inline constexpr u32 raw_read_pointer_cell = 12;
inline constexpr u32 sync_write_index_cell = 16;
}  // namespace RingDescriptor

// Player k's receive area.
template <class L>
constexpr u32 link_message_area(u32 k) {
  return L::LinkMessageBuffer + k * LinkMessageArea::size;
}
// A pointer into a raw ring moved on by one byte, staying inside the ring.
constexpr u32 next_in_link_raw_ring(u32 base, u32 p) { return base + ((p - base + 1) & link_raw_ring_mask); }

// Sync bytes and the seed trace.
template <class L> void make_link_sync_byte(CpuState& c);
template <class L> void record_link_seed(CpuState& c);
template <class L> void clear_link_seed_trace(CpuState& c);

// The link pump (DOS) and the splitter.
void service_link(CpuState& c);
void drain_link_receive_ring(CpuState& c);
void append_to_link_receive_ring(CpuState& c);
template <class L> void split_link_receive_streams(CpuState& c);
template <class L> void update_link_channels(CpuState& c);

// The marker search.
template <class L> void search_ring_for_marker(CpuState& c);
template <class L> void search_buffer_for_marker(CpuState& c);
template <class L> void search_player_rings_for_marker(CpuState& c);
template <class L> void pump_and_search_player_rings(CpuState& c);
void search_player_rings_without_pump(CpuState& c);  // Windows
void wait_for_all_link_markers(CpuState& c);         // DOS

// The ring resets.
template <class L> void reset_link_receive_rings(CpuState& c);
template <class L> void reset_all_player_rings(CpuState& c);
template <class L> void reset_player_rings(CpuState& c);
template <class L> void clear_message_byte_rings(CpuState& c);

}  // namespace kolv
