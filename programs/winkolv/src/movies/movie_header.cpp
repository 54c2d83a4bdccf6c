// The loaded movie's header fields and frame counter, one routine per value:
// each leaves its value in EAX and changes nothing else. The 16-bit fields
// come sign-extended.
#include "movies/movie_header.h"

#include "movies/movie_file.h"

namespace kolv {
namespace {

// The argument is evaluated before the call, so the guest memory behind `value` is read before
// `function_entry` runs.
void answer(CpuState& c, recomp::Routine self, u32 value) {
  recomp::function_entry(c, self);
  c.eax = value;
  recomp::guest_return(c);
}

template <class L>
u32 header_i16(CpuState& c, u32 field) {
  // The i16 cast must come first: 0xFFFE becomes 0xFFFFFFFE (-2), where widening the unsigned word
  // would give 65534.
  return static_cast<u32>(static_cast<recomp::i32>(static_cast<recomp::i16>(recomp::rd16(c, L::movie_header_copy + field))));
}

}  // namespace

template <class L>
void get_movie_frame_number(CpuState& c) {
  // Counts decoded frames: 0 after opening, 1 once frame 0 is decoded, so it is also the index of
  // the next frame.
  answer(c, L::get_movie_frame_number, static_cast<u32>(get(c, L::movie_frame_number)));
}

template <class L>
void get_movie_frame_count(CpuState& c) {
  // At least 1 after a successful open, which refuses smaller counts.
  answer(c, L::get_movie_frame_count, header_i16<L>(c, jv_movie::frame_count));
}

template <class L>
void get_movie_frame_period(CpuState& c) {
  answer(c, L::get_movie_frame_period, header_i16<L>(c, jv_movie::frame_period));
}

template <class L>
void get_movie_sound_rate(CpuState& c) {
  // A stored 0 is returned as 0; the 11025 it stands for is not filled in here.
  answer(c, L::get_movie_sound_rate, recomp::rd32(c, L::movie_header_copy + jv_movie::sound_rate));
}

template <class L>
void get_movie_sound_flag(CpuState& c) {
  // The mask drops the volume bits: 0x81 gives 1, 0x80 gives 0.
  answer(c, L::get_movie_sound_flag, recomp::rd8(c, L::movie_header_copy + jv_movie::sound_flags) & 1u);
}

// Bound to the DOS layout, so it is no template and is absent from the list below.
void get_movie_width(CpuState& c) { answer(c, Dos::get_movie_width, header_i16<Dos>(c, jv_movie::width)); }

void get_movie_chunk_buffer_size(CpuState& c) {
  answer(c, Dos::get_movie_chunk_buffer_size, recomp::rd32(c, Dos::movie_header_copy + jv_movie::chunk_buffer_size));
}

KOLV_FOR_BOTH_RELEASES(get_movie_frame_number)
KOLV_FOR_BOTH_RELEASES(get_movie_frame_count)
KOLV_FOR_BOTH_RELEASES(get_movie_frame_period)
KOLV_FOR_BOTH_RELEASES(get_movie_sound_rate)
KOLV_FOR_BOTH_RELEASES(get_movie_sound_flag)

}  // namespace kolv
