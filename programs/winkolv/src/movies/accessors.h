// The movie player's state accessors: each changes no register but EAX.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void take_movie_error(CpuState& c);
template <class L>
void take_movie_frame_flags(CpuState& c);
template <class L>
void movie_has_ended(CpuState& c);
void get_movie_header_address(CpuState& c);  // DOS only

}  // namespace kolv
