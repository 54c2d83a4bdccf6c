// The Windows release's music: the entry points the game calls, the MIDI
// stream device under them and the section hand-over of the stream filling.
#pragma once

#include "layout/layout.h"

namespace kolv {

// A stream buffer record: a winmm MIDIHDR (64 bytes) and the five dwords of
// the filling.
namespace midi_stream_buffer {
inline constexpr u32 size = 84;
inline constexpr u32 count = 2;
inline constexpr u32 data = 0;             // lpData: the event block
inline constexpr u32 buffer_length = 4;    // dwBufferLength
inline constexpr u32 bytes_recorded = 8;   // dwBytesRecorded
inline constexpr u32 flags = 16;           // dwFlags, winmm's
inline constexpr u32 event_offset = 28;    // dwOffset of a position callback
inline constexpr u32 fill_offset = 64;
inline constexpr u32 fill_capacity = 68;
inline constexpr u32 bytes_filled = 72;
inline constexpr u32 first_tick = 76;
inline constexpr u32 span_mark = 80;
inline constexpr u32 header_size = 64;     // the size passed to winmm
inline constexpr u32 block_size = 2048;    // bytes of an event block
}  // namespace midi_stream_buffer

// A stream event: delta ticks, stream id, event word.
inline constexpr u32 midi_stream_event_size = 12;
inline constexpr u32 midi_stream_event_word = 8;

// The callback kinds and winmm's values the device uses.
inline constexpr u32 midi_callback_done = 969;      // MOM_DONE
inline constexpr u32 midi_callback_position = 970;  // MOM_POSITIONCB
inline constexpr u32 midi_callback_function = 0x30000;
inline constexpr u32 midi_set_time_division = 0x80000001;  // MIDIPROP_SET | MIDIPROP_TIMEDIV
inline constexpr u32 midi_caps_size = 52;
inline constexpr u32 midi_caps_support = 48;
inline constexpr u32 midi_caps_volume = 1;
inline constexpr u32 midi_stop_wait_ms = 2000;
inline constexpr u32 midi_wait_timeout = 258;
inline constexpr u32 midi_channel_count = 16;
inline constexpr u32 midi_default_channel_volume = 100;

// The callback's status word.
inline constexpr u32 midi_status_playing = 0;
inline constexpr u32 midi_status_stop_requested = 100;
inline constexpr u32 midi_status_finished = 200;
inline constexpr u32 midi_status_song_ended = 300;

// The music routines' results.
inline constexpr u32 music_song_ended = static_cast<u32>(-103);
inline constexpr u32 music_restart_failed = 0xDEAD;

// The music entry points.
void stop_music_win(CpuState& c);
void play_selected_music_win(CpuState& c);
void select_music_file_win(CpuState& c);
void select_music_section_win(CpuState& c);
void stop_and_unload_music(CpuState& c);
void set_music_volume_win(CpuState& c);
void take_pending_music_section(CpuState& c);

// The stream device.
void open_midi_device(CpuState& c);
void close_midi_device(CpuState& c);
void play_midi_file(CpuState& c);
void load_and_prime_midi_stream(CpuState& c);
void stop_midi_playback(CpuState& c);
void unload_midi_file(CpuState& c);
void pause_music(CpuState& c);
void resume_music(CpuState& c);
void set_midi_volume(CpuState& c);
void alloc_stream_buffers(CpuState& c);
void free_stream_buffers(CpuState& c);
void reset_stream_buffers(CpuState& c);
void midi_stream_callback(CpuState& c);

}  // namespace kolv
