// The song that the music stream plays: its Standard MIDI File read whole
// into one memory block and served to file-style seek and read calls, the
// header check, and one 37-byte track record per track chunk with a window
// of the track's bytes.
#pragma once

#include "layout/layout.h"

namespace kolv {

// The packed 37-byte record of one track of the loaded song (the dwords at
// +25, +29 and +33 are unaligned).
namespace song_track_field {
inline constexpr u32 size = 37;
inline constexpr u32 flags = 0;            // u32, bit 0: the track is finished
inline constexpr u32 length = 4;           // u32, bytes of the chunk's body
inline constexpr u32 buffered_left = 8;    // u32, bytes of the window not consumed
inline constexpr u32 buffer = 12;          // u32, the window's block
inline constexpr u32 read_ptr = 16;        // u32, the next unconsumed byte
inline constexpr u32 next_event_tick = 20; // u32, ticks from the start of the song
inline constexpr u32 running_status = 24;  // u8
inline constexpr u32 data_offset = 25;     // u32, the body's first byte in the file
inline constexpr u32 file_offset = 29;     // u32, the first byte not yet in the window
inline constexpr u32 file_left = 33;       // u32, body bytes not yet in the window
}  // namespace song_track_field

inline constexpr u32 song_track_finished = 1;
// Bytes of a track's window.
inline constexpr u32 song_track_window_size = 2048;
// The part of the header body that the song uses: format, track count and
// division, each a big-endian word.
inline constexpr u32 song_header_used_bytes = 6;
// The handle of the in-memory file after a failed open and after a free.
inline constexpr u32 midi_file_closed = 0xFFFFFFFFu;

void midi_file_seek(CpuState& c);
void midi_file_read(CpuState& c);
void midi_file_open(CpuState& c);
void midi_file_read_exact(CpuState& c);
void load_midi_song(CpuState& c);
void rewind_midi_tracks(CpuState& c);
void free_midi_song(CpuState& c);

}  // namespace kolv
