// The requested random sound, which the session core asks for once and
// this routine plays and forgets, and the blink image of the Windows
// release's picture screens.
#include "display_driver/frame_routines.h"

#include "display_driver/driver.h"

namespace kolv {

using recomp::return_point;

namespace {
constexpr u32 first_random_sound = 90, random_sound_range = 10;
constexpr u32 blinking_image = 49;
}  // namespace

// While sound is on and a sound was asked for: one of the effects 90-100,
// the request cleared. The Windows copy keeps every register across the
// sound call but EAX, its result.
template <class L>
void play_requested_random_sound(CpuState& c) {
  constexpr recomp::Routine self = L::play_requested_random_sound;
  recomp::function_entry(c, self);
  if (get(c, L::music_on_flag) == 0 || get(c, L::pending_sound_flag) == 0) return recomp::guest_return(c);
  c.ebx = 0;
  c.ecx = random_sound_range;
  GUEST_CALL(c, L::random_range_second_stream, return_point(self, 1));
  c.eax = (c.eax & 0x0F) + first_random_sound;
  if constexpr (L::is_dos) {
    GUEST_CALL(c, L::play_sound_effect_dos, return_point(self, 2));
  } else {
    recomp::push_all_registers(c);
    GUEST_CALL_CDECL(c, L::play_sound_effect_win, return_point(self, 2), c.eax);
    put(c, L::random_sound_result, c.eax);
    recomp::pop_all_registers(c);
    c.eax = get(c, L::random_sound_result);
  }
  put(c, L::pending_sound_flag, 0);
  recomp::guest_return(c);
}

void set_blink_image(CpuState& c) {
  recomp::function_entry(c, Win::set_blink_image);
  put(c, Win::blink_image_number, blinking_image);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(play_requested_random_sound)

}  // namespace kolv
