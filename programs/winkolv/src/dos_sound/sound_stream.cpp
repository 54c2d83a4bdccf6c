// The movie's sound as one stream: the movie player's ring goes to the
// library chunk by chunk through the two buffers of a streamed sample, and
// the library's callback hands over the next chunk each time a buffer has
// played out, counting the bytes handed over for the movie clock.
#include "dos_library/kept_registers.h"
#include "dos_sound/sound_effects.h"
#include "dos_sound/sound_library.h"

namespace kolv::dos_sound {
namespace {

using L = Dos;
using recomp::get;
using recomp::put;
using recomp::return_point;

constexpr i32 no_buffer = -1;
constexpr u32 centre_pan = 64, full_volume = 127;
constexpr u32 mono_format = 0, stereo_format = 2;
constexpr u32 no_sample_error = static_cast<u32>(-8);

bool digital_sound(CpuState& c) { return get(c, L::digital_sound_on) != 0; }

}  // namespace

// Called by the library with the sample's handle on the stack (not read).
void refill_stream_buffer_dos(CpuState& c) {
  constexpr recomp::Routine self = L::refill_stream_buffer_dos;
  recomp::function_entry(c, self);
  const DosKeptRegisters kept(c);
  const i32 buffer = get(c, L::stream_buffer_index);
  call_sound_library(c, sound_library_calls().load_sample_buffer,
                     {get(c, L::stream_sample_handle), static_cast<u32>(buffer), get(c, L::stream_read_pointer),
                      sound_stream_chunk},
                     return_point(self, 1));
  put(c, L::stream_bytes_handed_over, get(c, L::stream_bytes_handed_over) + sound_stream_chunk);
  const u32 next = get(c, L::stream_read_pointer) + sound_stream_chunk;
  // Back to the start at the end of the ring, or past it for a ring that
  // is not a whole number of chunks.
  put(c, L::stream_read_pointer, next >= get(c, L::stream_ring_end) ? get(c, L::stream_ring_start) : next);
  const i32 other = 1 - buffer;
  put(c, L::stream_buffer_index, other);
  kept.restore_callee_saved(c);
  c.eax = static_cast<u32>(other);
  recomp::guest_return(c);
}

void prepare_sample_stream_dos(CpuState& c) {
  constexpr recomp::Routine self = L::prepare_sample_stream_dos;
  recomp::function_entry(c, self);
  const DosKeptRegisters kept(c);
  if (!digital_sound(c)) {
    kept.restore_all_but_eax(c);
    c.eax = 0;
    return recomp::guest_return(c);
  }
  GUEST_CALL(c, L::stop_sample_stream_dos, return_point(self, 1));
  put(c, L::stream_playback_rate, kept.eax);
  put(c, L::stream_stereo_flag, kept.edx);
  put(c, L::stream_buffer_index, 0);
  kept.restore_all_but_eax(c);
  c.eax = sound_stream_chunk;
  recomp::guest_return(c);
}

void start_sample_stream_dos(CpuState& c) {
  constexpr recomp::Routine self = L::start_sample_stream_dos;
  recomp::function_entry(c, self);
  const DosKeptRegisters kept(c);
  const u32 start = c.eax, end = c.edx;
  if (!digital_sound(c) || start == 0 || end == 0) {
    kept.restore_all_but_eax(c);
    return recomp::guest_return(c);
  }
  // An earlier stream that was not stopped keeps playing in its own sample,
  // and its refills go to this one.
  const SoundLibraryCalls& library = sound_library_calls();
  const u32 sample =
      call_sound_library(c, library.allocate_sample, {get(c, L::sound_digital_driver)}, return_point(self, 1));
  put(c, L::stream_sample_handle, sample);
  if (sample == 0) {
    c.eax = no_sample_error;
    GUEST_CALL(c, L::fatal_sound_error_dos, return_point(self, 2));
  }
  call_sound_library(c, library.init_sample, {sample}, return_point(self, 3));
  const u32 format = get(c, L::stream_stereo_flag) != 0 ? stereo_format : mono_format;
  call_sound_library(c, library.set_sample_type, {sample, format, 0}, return_point(self, 4));
  call_sound_library(c, library.set_sample_playback_rate, {sample, get(c, L::stream_playback_rate)},
                     return_point(self, 5));
  call_sound_library(c, library.set_sample_pan, {sample, centre_pan}, return_point(self, 6));
  call_sound_library(c, library.set_sample_volume, {sample, full_volume}, return_point(self, 7));
  call_sound_library(c, library.register_sample_callback, {sample, L::refill_stream_buffer_dos.address},
                     return_point(self, 8));
  put(c, L::stream_ring_start, start);
  put(c, L::stream_read_pointer, start);
  put(c, L::stream_ring_end, end);
  put(c, L::stream_buffer_index, no_buffer);
  for (;;) {
    GUEST_CALL(c, L::poll_stream_buffer_dos, return_point(self, 9));
    if (c.eax != 0) break;
    recomp::service_check(c);
  }
  call_sound_library(c, library.load_sample_buffer,
                     {get(c, L::stream_sample_handle), static_cast<u32>(get(c, L::stream_buffer_index)),
                      get(c, L::stream_read_pointer), sound_stream_chunk},
                     return_point(self, 10));
  put(c, L::stream_bytes_handed_over, 0);
  put(c, L::stream_read_pointer, get(c, L::stream_read_pointer) + sound_stream_chunk);
  kept.restore_all_but_eax(c);
  recomp::guest_return(c);
}

void stop_sample_stream_dos(CpuState& c) {
  constexpr recomp::Routine self = L::stop_sample_stream_dos;
  recomp::function_entry(c, self);
  const DosKeptRegisters kept(c);
  const u32 sample = get(c, L::stream_sample_handle);
  if (digital_sound(c) && sample != 0) {
    const SoundLibraryCalls& library = sound_library_calls();
    call_sound_library(c, library.register_sample_callback, {sample, 0}, return_point(self, 1));
    call_sound_library(c, library.release_sample, {sample}, return_point(self, 2));
    put(c, L::stream_sample_handle, 0);
    put(c, L::stream_buffer_index, no_buffer);
  }
  kept.restore_all_but_eax(c);
  recomp::guest_return(c);
}

void poll_stream_buffer_dos(CpuState& c) {
  constexpr recomp::Routine self = L::poll_stream_buffer_dos;
  recomp::function_entry(c, self);
  const DosKeptRegisters kept(c);
  u32 result = 1;
  const u32 sample = get(c, L::stream_sample_handle);
  if (digital_sound(c) && sample != 0 && get(c, L::stream_buffer_index) == no_buffer) {
    const i32 ready = static_cast<i32>(
        call_sound_library(c, sound_library_calls().sample_buffer_ready, {sample}, return_point(self, 1)));
    put(c, L::stream_buffer_index, ready);
    result = ready != no_buffer ? 1 : 0;
  }
  kept.restore_all_but_eax(c);
  c.eax = result;
  recomp::guest_return(c);
}

}  // namespace kolv::dos_sound
