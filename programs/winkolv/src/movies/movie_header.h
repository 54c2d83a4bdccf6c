// The accessors of the loaded movie's header and frame counter.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void get_movie_frame_number(CpuState& c);
template <class L>
void get_movie_frame_count(CpuState& c);
template <class L>
void get_movie_frame_period(CpuState& c);
template <class L>
void get_movie_sound_rate(CpuState& c);
template <class L>
void get_movie_sound_flag(CpuState& c);
void get_movie_width(CpuState& c);              // DOS only
void get_movie_chunk_buffer_size(CpuState& c);  // DOS only

}  // namespace kolv
