// The event log: the recording routines of the player's structure choices
// and panel actions, the playback step that feeds logged entries back into
// the game, and the director that moves the view while a log plays back.
#pragma once

#include "layout/layout.h"

namespace kolv {

// A 25-byte entry of the log, from the log's first entry on.
namespace EventLogEntry {
inline constexpr u32 code = 0;        // u8: 124, 125, 126, 127 or an order's kind
inline constexpr u32 seed = 1;        // u16: the random seed when an order was logged
inline constexpr u32 point_x = 3;     // u16: the order's point
inline constexpr u32 point_y = 5;
inline constexpr u32 point_z = 7;
inline constexpr u32 record = 9;      // u32: offset of the object (orders) or structure (126)
inline constexpr u32 scroll_x = 13;   // u32: code 127, the point the view scrolls to
inline constexpr u32 scroll_y = 17;
inline constexpr u32 tick = 21;       // s32: the game tick, -1 = end of the log
}  // namespace EventLogEntry
inline constexpr u32 EVENT_LOG_ENTRY_SIZE = 25;
inline constexpr u32 EVENT_LOG_CAPACITY = 2048;
inline constexpr u32 event_log_end_marker = 0xFFFFFFFFu;

// The log's states.
inline constexpr u8 event_log_off = 0;
inline constexpr u8 event_log_recording = 1;
inline constexpr u8 event_log_playing = 2;
inline constexpr u8 event_log_played = 3;

// The codes other than order kinds.
inline constexpr u8 event_code_panel_action_b = 124;
inline constexpr u8 event_code_panel_action_a = 125;
inline constexpr u8 event_code_structure = 126;
inline constexpr u8 event_code_scroll = 127;

template <class L> void log_structure_selection(CpuState& c);
template <class L> void log_event_code126(CpuState& c);
template <class L> void log_event_code125(CpuState& c);
template <class L> void log_event_code124(CpuState& c);
template <class L> void replay_due_log_entries(CpuState& c);

template <class L> void run_playback_director(CpuState& c);
void run_playback_director_pending_group(CpuState& c);
template <class L> void empty_marked_point_table(CpuState& c);
template <class L> void cycle_director_collectors(CpuState& c);
template <class L> void check_playback_end_delay(CpuState& c);

}  // namespace kolv
