// Order submission and the order frames of a linked game.
#pragma once

#include "layout/layout.h"

namespace kolv {

// Sides of a linked game, and the 59 ticks of its order schedule.
inline constexpr u32 SIDE_COUNT = 4;
inline constexpr u32 SCHEDULE_ENTRIES = 59;
inline constexpr u32 SCHEDULE_TABLE_SIZE = 4 * SCHEDULE_ENTRIES;
inline constexpr u8 FIRST_DUE_TICK = 129;
inline constexpr u8 LAST_DUE_TICK = 187;
inline constexpr u32 ORDER_RECORD_SIZE = 34;

// The order codes submit_order tells apart.
inline constexpr u8 ORDER_CODE_MEMBER = 5;
inline constexpr u8 ORDER_CODE_EXTRA = 254;
inline constexpr u8 FIRST_GAME_COMMAND = 128;

// The payload lengths of an order packet: without and with the six extra
// dwords.
inline constexpr u8 PACKET_PAYLOAD = 10;
inline constexpr u8 PACKET_PAYLOAD_EXTRA = 34;

template <class L> void submit_order(CpuState& c);
template <class L> void run_link_sync(CpuState& c);
template <class L> void build_order_packet(CpuState& c);
template <class L> void encode_link_frame(CpuState& c);
template <class L> void decode_link_frame(CpuState& c);
template <class L> void run_order_schedules(CpuState& c);

}  // namespace kolv
