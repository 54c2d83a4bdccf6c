// The music's track events: reading a track of the song in memory event by
// event, and writing the events into the stream buffers as stream events.
#pragma once

#include "layout/layout.h"

namespace kolv {

// The fields of a track's record (37 bytes, packed) that the event reader
// works on.
namespace midi_reader_track {
inline constexpr u32 flags = 0;            // u32, bit 0: finished
inline constexpr u32 buffered_left = 8;    // u32
inline constexpr u32 buffer = 12;          // u32, the 2048-byte window
inline constexpr u32 read_ptr = 16;        // u32
inline constexpr u32 next_event_tick = 20; // u32
inline constexpr u32 running_status = 24;  // u8
inline constexpr u32 file_offset = 29;     // u32, unaligned
inline constexpr u32 file_left = 33;       // u32, unaligned
inline constexpr u32 finished = 1;
inline constexpr u32 window_size = 2048;
}  // namespace midi_reader_track

// One event read from a track (16 bytes).
namespace midi_track_event {
inline constexpr u32 tick = 0;    // u32
inline constexpr u32 status = 4;  // u8
inline constexpr u32 data1 = 5;   // u8: a meta event's type
inline constexpr u32 data2 = 6;   // u8
inline constexpr u32 length = 8;  // u32
inline constexpr u32 data = 12;   // u32, the data block or 0
inline constexpr u32 size = 16;
}  // namespace midi_track_event

// The fields of a stream buffer that the writers fill (after the 64-byte
// header).
namespace midi_writer_buffer {
inline constexpr u32 lp_data = 0;
inline constexpr u32 fill_offset = 64;
inline constexpr u32 fill_capacity = 68;
inline constexpr u32 bytes_filled = 72;
inline constexpr u32 first_tick = 76;
inline constexpr u32 span_mark = 80;
}  // namespace midi_writer_buffer

// A stream event as placed: delta, stream id, event word.
namespace midi_writer_event {
inline constexpr u32 size = 12;
inline constexpr u32 tempo_type = 0x01000000;
inline constexpr u32 callback_flag = 0x40000000;
}  // namespace midi_writer_event

// The writers' results.
namespace midi_writer_result {
inline constexpr u32 done = 0;
inline constexpr u32 buffer_finished = static_cast<u32>(-104);
inline constexpr u32 meta_dropped = static_cast<u32>(-105);
inline constexpr u32 section_reached = static_cast<u32>(-106);
}  // namespace midi_writer_result

void read_midi_track_byte(CpuState& c);
void refill_midi_track_buffer(CpuState& c);
void read_midi_varlen(CpuState& c);
void read_midi_track_event(CpuState& c);
void write_midi_stream_event(CpuState& c);
void write_midi_chase_event(CpuState& c);

}  // namespace kolv
