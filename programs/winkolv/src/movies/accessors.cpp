// The movie player's state words, read (and two of them cleared) by the
// frame loop in one call each, so every failure code and every frame's flags
// reach it once.
#include "movies/accessors.h"

namespace kolv {

namespace {

// Hands out a state word and clears it.
template <class L>
void take_word(CpuState& c, recomp::Routine self, recomp::Global<u32> word) {
  recomp::function_entry(c, self);
  c.eax = get(c, word);
  put(c, word, 0);
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void take_movie_error(CpuState& c) {
  take_word<L>(c, L::take_movie_error, L::movie_error);
}

template <class L>
void take_movie_frame_flags(CpuState& c) {
  take_word<L>(c, L::take_movie_frame_flags, L::movie_frame_flags);
}

template <class L>
void movie_has_ended(CpuState& c) {
  recomp::function_entry(c, L::movie_has_ended);
  c.eax = get(c, L::movie_finished);
  recomp::guest_return(c);
}

void get_movie_header_address(CpuState& c) {
  recomp::function_entry(c, Dos::get_movie_header_address);
  c.eax = Dos::movie_header_copy;
  recomp::guest_return(c);
}

template void take_movie_error<Dos>(CpuState&);
template void take_movie_error<Win>(CpuState&);
template void take_movie_frame_flags<Dos>(CpuState&);
template void take_movie_frame_flags<Win>(CpuState&);
template void movie_has_ended<Dos>(CpuState&);
template void movie_has_ended<Win>(CpuState&);

}  // namespace kolv
