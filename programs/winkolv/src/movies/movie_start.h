// The movie start-up and the Windows release's movie entry, with the small
// routines that turn header bytes into playback settings.
#pragma once

#include "layout/layout.h"

namespace kolv {

// The sound rate of a movie whose header gives none.
inline constexpr u32 movie_default_sound_rate = 11025;

template <class L>
void set_up_movie(CpuState& c);
template <class L>
void movie_volume_from_header(CpuState& c);
template <class L>
void unpack_movie_flags(CpuState& c);
void play_movie_from_file_win(CpuState& c);  // Windows only
void fill_bytes(CpuState& c);                // Windows only

}  // namespace kolv
