// The movie's sound buffer: one long 22050 Hz 8-bit mono buffer that the
// movie player fills itself through the address of its memory, found once,
// and plays in a loop at the effect volume.
#include "display_win/directx.h"
#include "sound_win/sound_effects.h"

namespace kolv {
namespace {

using L = Win;
using recomp::i32;
using recomp::Routine;
using recomp::return_point;
using recomp::stack_argument;

}  // namespace

// Takes the length in bytes as its stack argument and returns the buffer in EAX, or 0 when there
// is no sound device or the creation fails.
void create_stream_buffer(CpuState& c) {
  constexpr Routine self = L::create_stream_buffer;
  recomp::function_entry(c, self);
  const u32 bytes = stack_argument(c, 1);
  c.eax = 0;
  if (get(c, L::SoundDevice) == 0) return recomp::guest_return(c);
  // Locals: the new buffer, the description and its format.
  constexpr u32 locals = 4 + sound_buffer_description::size + sound_wave_format::size + 2;
  // The locals lie on the guest stack because the COM call takes guest addresses; they stay
  // reserved until the result has been read back.
  c.esp -= locals;
  const u32 result = c.esp, description = c.esp + 4;
  wr32(c, result, 0);
  build_sound_buffer_description(c, description, stream_buffer_rate, stream_buffer_flags, bytes);
  GUEST_COM_CALL(c, get(c, L::SoundDevice), direct_sound_method::create_sound_buffer, return_point(self, 1),
                 description, result, 0);
  const u32 buffer = failed(c.eax) ? 0 : rd32(c, result);
  c.esp += locals;
  c.eax = buffer;
  recomp::guest_return(c);
}

// Learns the address by locking one byte at offset 0 and unlocking it at once; EAX is 0 for a null
// buffer or a failed lock.
void get_sound_buffer_memory(CpuState& c) {
  constexpr Routine self = L::get_sound_buffer_memory;
  recomp::function_entry(c, self);
  const u32 buffer = stack_argument(c, 1);
  c.eax = 0;
  if (buffer == 0) return recomp::guest_return(c);
  // Locals: the two parts of the locked byte and their lengths.
  constexpr u32 locals = 16;
  c.esp -= locals;
  const u32 first = c.esp, first_length = c.esp + 4, second = c.esp + 8, second_length = c.esp + 12;
  // A single byte cannot wrap round the buffer's end, so the second part stays empty, and unlock
  // gets back the values lock left here.
  for (u32 i = 0; i < locals; i += 4) wr32(c, c.esp + i, 0);
  GUEST_COM_CALL(c, buffer, sound_buffer_method::lock, return_point(self, 1), 0, 1, first, first_length, second,
                 second_length, 0);
  u32 memory = 0;
  if (!failed(c.eax)) {
    // Kept outside EAX, which the unlock call overwrites with its own result.
    memory = rd32(c, first);
    GUEST_COM_CALL(c, buffer, sound_buffer_method::unlock, return_point(self, 2), memory, rd32(c, first_length),
                   rd32(c, second), rd32(c, second_length));
  }
  c.esp += locals;
  c.eax = memory;
  recomp::guest_return(c);
}

// EAX is 0xffffffff without a device or buffer or when play does not return 0. It is 0 both when
// the loop starts and when effects are switched off, so 0 alone does not mean that sound is
// playing.
void start_stream_buffer(CpuState& c) {
  constexpr Routine self = L::start_stream_buffer;
  recomp::function_entry(c, self);
  const u32 buffer = stack_argument(c, 1);
  if (get(c, L::SoundDevice) == 0 || buffer == 0) {
    c.eax = 0xffffffff;
    return recomp::guest_return(c);
  }
  const u32 setting = get(c, L::effects_settings);
  if ((setting & sound_effects_on_bit) == 0) {
    c.eax = 0;
    return recomp::guest_return(c);
  }
  GUEST_COM_CALL(c, buffer, sound_buffer_method::set_volume, return_point(self, 1),
                 sound_effect_volume(setting, stream_sample_volume));
  // Rewinds first, so that a buffer used before starts again from its first byte; this result and
  // the volume call's are ignored.
  GUEST_COM_CALL(c, buffer, sound_buffer_method::set_current_position, return_point(self, 2), 0);
  GUEST_COM_CALL(c, buffer, sound_buffer_method::play, return_point(self, 3), 0, 0, sound_play_looping);
  // Stricter than failed(): any nonzero result of play, even a success code, becomes 0xffffffff.
  c.eax = c.eax == 0 ? 0 : 0xffffffff;
  recomp::guest_return(c);
}

// Does nothing without a device or a buffer, and sets no status of its own in EAX.
void release_sound_buffer(CpuState& c) {
  constexpr Routine self = L::release_sound_buffer;
  recomp::function_entry(c, self);
  const u32 buffer = stack_argument(c, 1);
  if (get(c, L::SoundDevice) != 0 && buffer != 0)
    GUEST_COM_CALL(c, buffer, sound_buffer_method::release, return_point(self, 1));
  recomp::guest_return(c);
}

}  // namespace kolv
