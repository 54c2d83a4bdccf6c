// The link messages between the copies of a linked game: the one-message
// send queue and the message kinds, the sync bytes of every tick, the DOS
// release's serial transmit ring, the command messages received from the
// other players, the carrying out of the commands due at a tick, and the
// small routines kept with them (display-frame waits, the notice box, the
// set-up's status texts, the point marker).
#pragma once

#include "layout/layout.h"
#include "link_play/link_state.h"

namespace kolv {

// The message kinds and the states of the send queue.
inline constexpr u8 link_text_message = 0;
inline constexpr u8 link_command_message = 2;
inline constexpr u8 link_send_waiting_for_tick = 254;
inline constexpr u8 link_send_free = 255;
inline constexpr u32 link_marker_entry_bytes = 5;

// Sending link messages.
template <class L> void request_link_send(CpuState& c);
template <class L> void send_pending_link_message(CpuState& c);
template <class L> void send_link_packet(CpuState& c);
template <class L> void send_link_tick_sync(CpuState& c);
template <class L> void send_link_tick_sync_only(CpuState& c);
template <class L> void append_pending_command_message(CpuState& c);
void queue_uart_transmit(CpuState& c);       // DOS
void wait_link_transmit_idle(CpuState& c);   // DOS
void send_link_packet_step(CpuState& c);     // DOS

// Receiving command messages.
template <class L> void receive_link_commands(CpuState& c);
template <class L> void process_link_command_ring(CpuState& c);
void discard_link_command_ring(CpuState& c);  // DOS

// Carrying out the commands due at the current tick.
template <class L> void execute_due_link_command(CpuState& c);
template <class L> void set_order_point_and_describe_object(CpuState& c);
template <class L> void take_structure_queue_entry(CpuState& c);
template <class L> void reset_link_player_tables(CpuState& c);

// Display-frame waits and the notice box.
template <class L> void wait_display_frames(CpuState& c);
void show_link_notice_box(CpuState& c);  // DOS

// The link set-up's status texts.
template <class L> void compose_player_status_text(CpuState& c);
void compose_station_status_text(CpuState& c);  // DOS
void centring_offset_for_text(CpuState& c);     // DOS

// The point marker.
template <class L> void start_point_marker(CpuState& c);
void draw_point_marker(CpuState& c);  // DOS

}  // namespace kolv
