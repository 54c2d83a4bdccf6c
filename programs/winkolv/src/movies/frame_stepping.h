// One step of a playing movie: top up the read-ahead, take the frame's
// chunk, decode it, count the frame and notice the end.
#pragma once

#include "layout/layout.h"

namespace kolv {

// EAX = 1 when a frame was decoded or the movie had ended, 0 on failure
// (the reason in `movie_error`; the movie is then closed).
template <class L>
void next_movie_frame(CpuState& c);

}  // namespace kolv
