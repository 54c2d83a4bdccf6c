// A movie frame's chunk split as its index entry describes it: the sound
// bytes recorded where they lie, the palette copied, the picture drawn into
// the movie target by its coding.
#pragma once

#include "layout/layout.h"
#include "movies/movie_fades.h"
#include "movies/movie_file.h"

namespace kolv {

// What a frame brought (`movie_frame_flags`).
namespace movie_frame_flag {
inline constexpr u32 picture = 1;
inline constexpr u32 palette = 2;
inline constexpr u32 sound = 4;
inline constexpr u32 bad_dos = 0x80000000u;
inline constexpr u32 bad_win = 0x80;
}  // namespace movie_frame_flag

// DOS: EAX = chunk, every other register kept. Windows: stack (chunk).
template <class L>
void decode_movie_frame_chunks(CpuState& c);

}  // namespace kolv
