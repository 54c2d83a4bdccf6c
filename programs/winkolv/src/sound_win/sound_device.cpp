// The sound device: DirectSound opened once for the game window, with the
// primary buffer set playing in a loop and let go of. Sound is optional:
// when a step fails the game runs on without sound effects.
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

// Opens the DirectSound device for the game window and keeps its interface pointer in
// L::SoundDevice, where zero stands for no sound. start_up_sound_win calls create_direct_sound
// first and then tests that pointer, not the returned value, before it builds the primary buffer.
// A device that refuses its cooperative level goes through release_direct_sound, which puts the
// pointer back to zero, so a failed start looks the same to later routines as no device at all.
void create_direct_sound(CpuState& c) {
  constexpr Routine self = L::create_direct_sound;
  recomp::function_entry(c, self);
  const u32 window = stack_argument(c, 1);
  if (get(c, L::SoundDevice) != 0) {
    GUEST_CALL_CDECL(c, L::empty_hook, return_point(self, 1), L::text_sound_device_ready);
    c.eax = 1;
    return recomp::guest_return(c);
  }
  // DirectSoundCreate writes the new interface pointer straight into L::SoundDevice; the first
  // zero asks for the default device.
  GUEST_CALL_IMPORT(c, L::import_DirectSoundCreate, return_point(self, 2), 0, L::SoundDevice.address, 0);
  if (c.eax != 0) {
    GUEST_CALL_CDECL(c, L::empty_hook, return_point(self, 3), L::text_sound_device_failed);
    c.eax = 0;
    return recomp::guest_return(c);
  }
  // DirectSound wants the cooperative level set before buffers are played, so this comes directly
  // after the device is created.
  GUEST_COM_CALL(c, get(c, L::SoundDevice), direct_sound_method::set_cooperative_level, return_point(self, 4), window,
                 sound_cooperation_normal);
  if (c.eax != 0) {
    GUEST_CALL(c, L::release_direct_sound, return_point(self, 5));
    GUEST_CALL_CDECL(c, L::empty_hook, return_point(self, 6), L::text_sound_cooperation_failed);
    c.eax = 0;
    return recomp::guest_return(c);
  }
  c.eax = 1;
  recomp::guest_return(c);
}

void release_direct_sound(CpuState& c) {
  constexpr Routine self = L::release_direct_sound;
  recomp::function_entry(c, self);
  if (const u32 device = get(c, L::SoundDevice); device != 0) {
    GUEST_COM_CALL(c, device, direct_sound_method::release, return_point(self, 1));
    // Zeroing the pointer keeps later routines off the released device and lets a second call pass
    // without effect.
    put(c, L::SoundDevice, 0);
  }
  c.eax = 1;
  recomp::guest_return(c);
}

void start_up_sound_win(CpuState& c) {
  constexpr Routine self = L::start_up_sound_win;
  recomp::function_entry(c, self);
  GUEST_CALL_CDECL(c, L::create_direct_sound, return_point(self, 1), stack_argument(c, 1));
  if (get(c, L::SoundDevice) != 0) {
    // Locals: the primary buffer and its description (no format: the
    // primary buffer keeps the device's own).
    constexpr u32 locals = 4 + sound_buffer_description::size;
    // Takes 24 bytes of guest stack, 4 for the buffer pointer and 20 for the description. Both
    // branches below have to reach the matching add before guest_return.
    c.esp -= locals;
    const u32 primary = c.esp, description = c.esp + 4;
    wr32(c, primary, 0);
    wr32(c, description + 0, sound_buffer_description::size);
    wr32(c, description + sound_buffer_description::flags, primary_buffer_flags);
    // DirectSound requires a size of zero and a null format for a primary buffer.
    wr32(c, description + sound_buffer_description::buffer_bytes, 0);
    wr32(c, description + sound_buffer_description::reserved, 0);
    wr32(c, description + sound_buffer_description::format, 0);
    GUEST_COM_CALL(c, get(c, L::SoundDevice), direct_sound_method::create_sound_buffer, return_point(self, 2),
                   description, primary, 0);
    if (failed(c.eax)) {
      GUEST_CALL_CDECL(c, L::empty_hook, return_point(self, 3), L::text_primary_buffer_failed);
    } else {
      const u32 buffer = rd32(c, primary);
      // A primary buffer can only be played with the looping flag.
      GUEST_COM_CALL(c, buffer, sound_buffer_method::play, return_point(self, 4), 0, 0, sound_play_looping);
      if (failed(c.eax)) GUEST_CALL_CDECL(c, L::empty_hook, return_point(self, 5), L::text_primary_play_failed);
      GUEST_COM_CALL(c, buffer, sound_buffer_method::release, return_point(self, 6));
    }
    c.esp += locals;
  }
  // The result is 1 with or without a device, so it does not tell a caller whether there is sound.
  c.eax = 1;
  recomp::guest_return(c);
}

}  // namespace kolv
