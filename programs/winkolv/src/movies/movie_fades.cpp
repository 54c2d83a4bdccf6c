// A movie's colours change at once (a fade of 0 steps, shown at the next
// step) or fade linearly over n steps from the colours shown when the fade
// started to the palette received last: step p shows from + (to - from) * p
// / n, so a fade of n steps takes n + 1 steps and then goes idle (-1). The
// DOS copy sends every step to the colour registers; the Windows picture
// output sends the shown palette with every frame it presents.
#include "movies/movie_fades.h"

#include "movies/movie_file.h"

namespace kolv {
namespace {

using recomp::i32;
using recomp::return_point;

constexpr i32 fade_idle = -1;

}  // namespace

template <class L>
void start_movie_palette_fade(CpuState& c) {
  recomp::function_entry(c, L::start_movie_palette_fade);
  const i32 steps = static_cast<i32>(L::is_dos ? c.eax : recomp::stack_argument(c, 1));
  if (steps == 0) {
    recomp::move_within_guest(c, L::movie_shown_palette, L::movie_pending_palette, movie_palette_bytes);
  } else {
    recomp::move_within_guest(c, L::movie_fade_from, L::movie_shown_palette, movie_palette_bytes);
    recomp::move_within_guest(c, L::movie_fade_to, L::movie_pending_palette, movie_palette_bytes);
    put(c, L::movie_fade_position, 0);
  }
  put(c, L::movie_fade_steps, steps);
  recomp::guest_return(c);
}

template <class L>
void step_movie_palette_fade(CpuState& c) {
  constexpr recomp::Routine self = L::step_movie_palette_fade;
  recomp::function_entry(c, self);
  const u32 ebx = c.ebx, ecx = c.ecx, edx = c.edx, esi = c.esi, edi = c.edi, ebp = c.ebp;
  const i32 n = get(c, L::movie_fade_steps);
  if (n == fade_idle) return recomp::guest_return(c);
  if (n == 0) {
    if constexpr (L::is_dos) {
      c.eax = L::movie_shown_palette;
      GUEST_CALL(c, L::set_movie_palette_dos, return_point(self, 1));
    }
    put(c, L::movie_fade_steps, fade_idle);
    return recomp::guest_return(c);
  }
  const i32 p = get(c, L::movie_fade_position);
  for (u32 i = 0; i < movie_palette_bytes; ++i) {
    const u8 from_byte = recomp::rd8(c, L::movie_fade_from + i);
    const u8 to_byte = recomp::rd8(c, L::movie_fade_to + i);
    // The DOS copy reads the levels unsigned, the Windows copy signed.
    const i32 from = L::is_dos ? from_byte : static_cast<recomp::i8>(from_byte);
    const i32 to = L::is_dos ? to_byte : static_cast<recomp::i8>(to_byte);
    const i32 product = static_cast<i32>(static_cast<u32>(to - from) * static_cast<u32>(p));
    c.eax = static_cast<u32>(product);
    c.edx = product < 0 ? 0xFFFFFFFFu : 0;
    recomp::divide_i32(c, static_cast<u32>(n));
    recomp::wr8(c, L::movie_shown_palette + i, static_cast<u32>(from) + c.eax);
    recomp::service_check(c);
  }
  c.ebx = ebx, c.ecx = ecx, c.edx = edx, c.esi = esi, c.edi = edi, c.ebp = ebp;
  if constexpr (L::is_dos) {
    c.eax = L::movie_shown_palette;
    GUEST_CALL(c, L::set_movie_palette_dos, return_point(self, 2));
  }
  const i32 next = static_cast<i32>(static_cast<u32>(p) + 1);
  put(c, L::movie_fade_position, next);
  if (next > n) put(c, L::movie_fade_steps, fade_idle);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(start_movie_palette_fade)
KOLV_FOR_BOTH_RELEASES(step_movie_palette_fade)

}  // namespace kolv
