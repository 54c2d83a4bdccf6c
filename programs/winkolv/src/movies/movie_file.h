// The JV movie file and its streaming: the layout of the header and of the
// frame index, and the routines that open a movie, keep its read-ahead ring
// filled, hand out each frame's chunk and close it again.
#pragma once

#include "layout/layout.h"

namespace kolv {

// The 104-byte header at the start of a movie file (all numbers
// little-endian); the player reads it whole into `movie_header_copy`.
namespace jv_movie {
inline constexpr u32 header_size = 104;
inline constexpr u32 magic = 0x00;              // the letters J and V
inline constexpr u32 start_colour = 0x02;       // u8, 'W': start from white
inline constexpr u32 end_colour = 0x03;         // u8, 'W': end fade to white
inline constexpr u32 width = 0x50;              // i16
inline constexpr u32 height = 0x52;             // i16
inline constexpr u32 frame_count = 0x54;        // i16
inline constexpr u32 frame_period = 0x56;       // i16, milliseconds
inline constexpr u32 chunk_buffer_size = 0x58;  // u32
inline constexpr u32 sound_rate = 0x5c;         // u32, 0 = 11025
inline constexpr u32 sound_flags = 0x60;        // u8: bit 0 stereo, bits 1-7 volume
inline constexpr u32 fade_bits = 0x67;          // u8
inline constexpr u8 magic_first = 'J';
inline constexpr u8 magic_second = 'V';
inline constexpr u8 white = 'W';
}  // namespace jv_movie

// One 16-byte entry of the frame index that follows the header.
namespace jv_movie_index_entry {
inline constexpr u32 size = 16;
inline constexpr u32 chunk_size = 0;      // u32
inline constexpr u32 sound_size = 4;      // i32
inline constexpr u32 picture_size = 8;    // i32
inline constexpr u32 palette_flag = 12;   // u8
inline constexpr u32 sound_skip = 13;     // u8
inline constexpr u32 picture_coding = 14; // u8
}  // namespace jv_movie_index_entry

// The codes `movie_error` takes.
namespace movie_error_code {
inline constexpr u32 no_file = 2;
inline constexpr u32 bad_header = 3;
inline constexpr u32 no_movie_open = 4;
inline constexpr u32 short_read = 5;
inline constexpr u32 no_memory = 7;
inline constexpr u32 ring_short = 10;
}  // namespace movie_error_code

// The sound buffer the frame loop writes each frame's sound into.
inline constexpr u32 movie_sound_buffer_size = 0x40000;
// The largest picture either release decodes into.
inline constexpr u32 movie_picture_bytes = 65536;
// The DOS release decodes straight into the screen window.
inline constexpr u32 movie_screen_window_dos = 0xA0000;
// The largest read-ahead ring a movie may ask for.
inline constexpr u32 movie_ring_limit = 16 * 1024 * 1024;

template <class L>
void read_movie_bytes(CpuState& c);
template <class L>
void reset_movie_read_buffer(CpuState& c);
template <class L>
void fill_movie_read_buffer(CpuState& c);
template <class L>
void take_movie_bytes(CpuState& c);
template <class L>
void open_movie_file(CpuState& c);
template <class L>
void close_movie_file(CpuState& c);

}  // namespace kolv
