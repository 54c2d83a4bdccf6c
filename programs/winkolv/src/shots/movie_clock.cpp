// The DOS release's movie clock. With sound it follows the bytes of the
// stream played so far; the product of bytes and byte rate is formed in 64
// bits, as 32 would overflow after a few seconds of sound. Without sound it
// follows the game's tick count at 70 ticks a second.
#include "shots/movie_clock.h"

#include <cstdint>

#include "cpu/instructions.h"

namespace kolv {

namespace {

using L = Dos;

inline constexpr u32 ms_per_second = 1000;
inline constexpr u32 sound_clock_divisor = 486;
inline constexpr u32 ticks_per_second = 70;

// The frame the game's own routines keep: EBP on the saved EBP, EDX kept
// across the divisions.
void open_frame(CpuState& c) {
  recomp::push32(c, c.ebp);
  c.ebp = c.esp;
  recomp::push32(c, c.edx);
}
void close_frame(CpuState& c) {
  c.edx = recomp::pop32(c);
  c.ebp = recomp::pop32(c);
}

// EAX = EDX:EAX / divisor, signed, through the runtime's division.
void divide_product(CpuState& c, std::int64_t product, u32 divisor) {
  c.eax = static_cast<u32>(static_cast<u64>(product));
  c.edx = static_cast<u32>(static_cast<u64>(product) >> 32);
  recomp::divide_i32(c, divisor);
}

std::int64_t sign_extended(u32 v) { return static_cast<i32>(v); }

}  // namespace

void movie_sound_clock_dos(CpuState& c) {
  constexpr recomp::Routine self = L::movie_sound_clock_dos;
  recomp::function_entry(c, self);
  open_frame(c);
  GUEST_CALL(c, L::sound_stream_position, recomp::return_point(self, 1));
  u32 rate = get(c, L::movie_sound_rate);
  if (get(c, L::movie_sound_flag) != 0) rate *= 2;
  divide_product(c, sign_extended(c.eax) * sign_extended(rate), ms_per_second);
  divide_product(c, sign_extended(c.eax), sound_clock_divisor);
  close_frame(c);
  recomp::guest_return(c);
}

void movie_tick_clock_dos(CpuState& c) {
  recomp::function_entry(c, L::movie_tick_clock_dos);
  open_frame(c);
  const u32 ticks = get(c, L::timer_tick_count) - get(c, L::movie_start_tick);
  divide_product(c, sign_extended(ticks * ms_per_second), ticks_per_second);
  divide_product(c, sign_extended(c.eax * get(c, L::movie_time_scale)), ms_per_second);
  close_frame(c);
  recomp::guest_return(c);
}

void movie_clock(CpuState& c) {
  constexpr recomp::Routine self = L::movie_clock;
  recomp::function_entry(c, self);
  if (get(c, L::movie_sound_clock_on) != 0) {
    GUEST_CALL(c, L::movie_sound_clock_dos, recomp::return_point(self, 1));
  } else {
    GUEST_CALL(c, L::movie_tick_clock_dos, recomp::return_point(self, 2));
  }
  recomp::guest_return(c);
}

}  // namespace kolv
