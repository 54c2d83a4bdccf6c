// The filling of the music stream's buffers: the song's tracks merged by
// time into stream events, the song's end (reported, or a rewind when the
// music loops) and the chase that moves the music to the start of a
// section.
#pragma once

#include "layout/layout.h"

namespace kolv {

// The 16-byte event that the track event reader fills and the writers take.
namespace merge_event_field {
inline constexpr u32 size = 16;
inline constexpr u32 tick = 0;     // u32
inline constexpr u32 status = 4;   // u8
inline constexpr u32 data1 = 5;    // u8, a meta event's type
inline constexpr u32 data = 12;    // u32, the event's data block, 0 = none
}  // namespace merge_event_field

// The stream buffer's count of the bytes that a fill placed.
inline constexpr u32 stream_buffer_bytes_filled = 72;

// Bits of `fill_state` and `chase_state`.
namespace merge_state {
inline constexpr u32 ended = 1;
inline constexpr u32 broken = 2;
inline constexpr u32 pending = 4;
}  // namespace merge_state

// Bit 0 of the fill's flags: the first fill after the song was loaded.
inline constexpr u32 fill_flag_restart = 1;

// The results of the filling and of the writers.
namespace music_result {
inline constexpr u32 done = 0;
inline constexpr u32 track_unreadable = static_cast<u32>(-101);
inline constexpr u32 merge_broken = static_cast<u32>(-102);
inline constexpr u32 song_ended = static_cast<u32>(-103);
inline constexpr u32 buffer_finished = static_cast<u32>(-104);
inline constexpr u32 meta_consumed = static_cast<u32>(-105);
inline constexpr u32 section_reached = static_cast<u32>(-106);
inline constexpr u32 writer_failed = 1;
}  // namespace music_result

inline constexpr u8 midi_meta_status = 0xFF;
inline constexpr u8 midi_end_of_track = 0x2F;

void fill_midi_stream_buffer(CpuState& c);
void chase_music_section(CpuState& c);

}  // namespace kolv
