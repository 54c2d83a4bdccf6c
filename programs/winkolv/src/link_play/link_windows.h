// The Windows release's side of link play: the transport over its network
// layer, leaving link play, the restart of a network game, the display-mode
// switch of a linked game, and the notices and pop-ups that tell the local
// player about the orders of the others.
#pragma once

#include "layout/layout.h"

namespace kolv {

// Transport.
void link_send_message(CpuState& c);
void link_poll_messages(CpuState& c);
void run_network_session_step(CpuState& c);
void leave_link_play(CpuState& c);

// Starting and re-synchronising a network game.
void restart_link_session(CpuState& c);
void resync_display_mode(CpuState& c);

// Notices and the value order.
void notify_if_local_target(CpuState& c);
void append_short_name(CpuState& c);
void run_notice_popup_queue(CpuState& c);
void notify_changed_entry(CpuState& c);
void notify_if_in_player_mask(CpuState& c);
void submit_value_order(CpuState& c);

// The longest text the session step sends, its terminating zero included.
constexpr u32 session_step_text_limit = 255;
// The frames waited after every other player has answered.
constexpr u32 session_step_settle_frames = 31;
// The render-driver slots of one display frame, in the order called.
constexpr u32 link_frame_wait_slot = 25;
constexpr u32 link_frame_finish_slot = 21;
// The wait limit that never runs out.
constexpr u16 session_step_no_limit = 0xFFFF;
// The codes the session step passes to the debug log.
constexpr u32 session_step_log_start = 3;
constexpr u32 session_step_log_reset = 4;
constexpr u32 session_step_log_reset_done = 5;
constexpr u32 session_step_log_send = 1;
// The search of the raw rings: the whole receive area of each player.
constexpr u32 session_step_search_bytes = 1024;

// Notices: where the screen messages go, the pop-up's life and place, the
// order of a value choice.
constexpr u16 link_notice_x = 64;
constexpr u16 link_notice_y = 64;
constexpr u32 notice_popup_life = 340;
constexpr u32 notice_popup_x = 100;
constexpr u32 notice_popup_y = 100;
constexpr u32 notice_queue_places = 4;
constexpr u8 notice_queue_empty = 255;
constexpr u8 no_player_entry = 255;
constexpr u32 short_name_characters = 5;
constexpr u8 value_order_code = 234;

}  // namespace kolv
