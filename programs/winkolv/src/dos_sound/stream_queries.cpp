// The movie stream's two queries: whether its sample still plays, and the
// bytes played so far. Neither tests whether sound is on or a stream runs:
// the library answers a handle of 0 as a sample that is done, at position 0.
#include "dos_sound/sound_library.h"
#include "dos_sound/sound_start.h"

namespace kolv::dos_sound {

namespace {
inline constexpr u32 stream_sample_playing = 4;
}

// EAX = 0 while the stream's sample plays, else 1; keeps every other
// register.
void stream_sample_done_dos(CpuState& c) {
  constexpr recomp::Routine self = Dos::stream_sample_done_dos;
  recomp::function_entry(c, self);
  const u32 status = call_sound_library(c, sound_library_calls().sample_status, {get(c, Dos::stream_sample_handle)},
                                        recomp::return_point(self, 1));
  c.eax = status == stream_sample_playing ? 0 : 1;
  recomp::guest_return(c);
}

// EAX = the bytes the refills handed on plus the sample's play position;
// keeps every other register.
void stream_sample_position_dos(CpuState& c) {
  constexpr recomp::Routine self = Dos::stream_sample_position_dos;
  recomp::function_entry(c, self);
  const u32 position = call_sound_library(c, sound_library_calls().sample_position,
                                          {get(c, Dos::stream_sample_handle)}, recomp::return_point(self, 1));
  c.eax = get(c, Dos::stream_base_count) + position;
  recomp::guest_return(c);
}

}  // namespace kolv::dos_sound
