// The frame step. A movie that has ended is left alone: nothing is read,
// decoded or shown. A failed read-ahead or a chunk that isn't buffered
// closes the movie; the step that failed has set the error. The Windows
// release polls the input and shows the picture after every frame.
#include "movies/frame_stepping.h"

#include "movies/frame_chunks.h"

namespace kolv {
namespace {

using recomp::return_point;

constexpr u32 no_movie_error = 4;
constexpr u32 header_frame_count = 0x54;  // i16 in the header copy

enum Site : u32 { fill = 1, take, close_after_fill, close_after_take, decode, show };

// A call with one argument: EAX in the DOS release, the stack in the
// Windows release.
template <class L>
[[nodiscard]] bool call_with(CpuState& c, recomp::Routine callee, u32 argument, u32 return_address) {
  if constexpr (L::is_dos) {
    c.eax = argument;
    return recomp::call_guest(c, callee, return_address);
  } else {
    return recomp::call_guest_cdecl(c, callee, {argument}, return_address);
  }
}

// The step; EAX is the result. Returns whether the routine goes on.
template <class L>
[[nodiscard]] bool step(CpuState& c, recomp::Routine self) {
  if (get(c, L::movie_file) == 0) {
    put(c, L::movie_error, no_movie_error);
    c.eax = 0;
    return true;
  }
  if (get(c, L::movie_finished) != 0) {
    c.eax = 1;
    return true;
  }
  GUEST_GO_ON_OR(call_with<L>(c, L::fill_movie_read_buffer, get(c, L::movie_read_rate), return_point(self, fill)),
                 false);
  if (c.eax == 0) {
    GUEST_CALL_OR(c, L::close_movie_file, return_point(self, close_after_fill), false);
    c.eax = 0;
    return true;
  }
  const u32 entry = get(c, L::movie_index) + jv_movie_index_entry::size * get(c, L::movie_frame_number);
  GUEST_GO_ON_OR(call_with<L>(c, L::take_movie_bytes, recomp::rd32(c, entry + jv_movie_index_entry::chunk_size),
                              return_point(self, take)),
                 false);
  if (c.eax == 0) {
    GUEST_CALL_OR(c, L::close_movie_file, return_point(self, close_after_take), false);
    c.eax = 0;
    return true;
  }
  GUEST_GO_ON_OR(call_with<L>(c, L::decode_movie_frame_chunks, c.eax, return_point(self, decode)), false);
  put(c, L::movie_frame_number, get(c, L::movie_frame_number) + 1);
  if constexpr (!L::is_dos) GUEST_CALL_OR(c, L::poll_and_show_movie_win, return_point(self, show), false);
  const i32 frame_count = static_cast<i16>(recomp::rd16(c, L::movie_header_copy + header_frame_count));
  if (static_cast<i32>(get(c, L::movie_frame_number)) >= frame_count) put(c, L::movie_finished, 1);
  c.eax = 1;
  return true;
}

}  // namespace

template <class L>
void next_movie_frame(CpuState& c) {
  constexpr recomp::Routine self = L::next_movie_frame;
  recomp::function_entry(c, self);
  if constexpr (L::is_dos) {
    // Every register but EAX comes back.
    recomp::push_all_registers(c);
    if (!step<L>(c, self)) return;
    const u32 result = c.eax;
    recomp::pop_all_registers(c);
    c.eax = result;
  } else {
    if (!step<L>(c, self)) return;
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(next_movie_frame)

}  // namespace kolv
