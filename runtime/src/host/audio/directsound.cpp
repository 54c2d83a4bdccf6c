/*
 * Gives the game DirectSound objects whose methods only read and change records; the sound itself
 * is made when the pump mixes those records. `DirectSoundCreate` builds the method tables on first
 * use, and `CreateSoundBuffer` then makes an object, its sample memory in the guest and a
 * `SoundBufferState` keyed by the object's address. The buffer methods find that record through
 * their first argument. Each handler ends with `finish_import`, giving its argument count and
 * result.
 */
#include "host/audio/directsound.h"

#include <algorithm>
#include <cmath>

#include "cpu/import_rule.h"
#include "host/audio/audio_output.h"
#include "host/com/guest_com.h"
#include "host/guest_heap.h"
#include "host/machine_state.h"

namespace recomp {
namespace {

// DSBUFFERDESC and WAVEFORMATEX fields.
constexpr u32 desc_flags = 4;
// Byte offsets into the guest's structures, added to the address the game passes.
constexpr u32 desc_bytes = 8;
constexpr u32 desc_format = 16;
constexpr u32 format_channels = 2;
constexpr u32 format_rate = 4;
constexpr u32 format_bits = 14;
constexpr u32 dsbcaps_primarybuffer = 1;
constexpr u32 dsbplay_looping = 1;
constexpr u32 dsbstatus_playing = 1;
constexpr u32 dsbstatus_looping = 4;

// The record of a buffer method's object; a method on an object without a
// record acts on a zero record made for it.
SoundBufferState& this_buffer(CpuState& c) { return c.machine->directsound.sound_buffers[stdcall_argument(c, 1)]; }

// Clamping lets not-a-number through, and converting that or an out-of-range value to an integer
// is undefined, hence both steps.
i32 saturate_i32(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<i32>(std::clamp(v, -2147483648.0, 2147483647.0));
}
u32 saturate_u32(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<u32>(std::clamp(v, 0.0, 4294967295.0));
}

// ---- IDirectSound ----

void ds_add_ref(CpuState& c) { finish_import(c, 1, 1); }

void ds_create_sound_buffer(CpuState& c) {
  const u32 descriptor = stdcall_argument(c, 2);
  const u32 out = stdcall_argument(c, 3);
  const u32 flags = rd32(c, descriptor + desc_flags);
  const u32 length = rd32(c, descriptor + desc_bytes);
  const u32 format = rd32(c, descriptor + desc_format);

  const u32 object = new_guest_com_object(c, c.machine->directsound.sound_buffer_vtable);
  // Used when the descriptor has no format: 16-bit stereo at 22,050 Hz.
  u32 channels = 2, rate = 22050, bits = 16;
  if (format != 0) {
    channels = rd16(c, format + format_channels);
    rate = rd32(c, format + format_rate);
    bits = rd16(c, format + format_bits);
  }
  u32 memory = 0;
  // A primary buffer gets no samples; its memory of 0 keeps it out of the mix.
  if ((flags & dsbcaps_primarybuffer) == 0) {
    memory = guest_heap_alloc(c, std::max(length, 1u));
    // Silence is 0x80 for unsigned 8-bit samples and 0 for signed 16-bit ones.
    fill_guest(c, memory, bits == 8 ? 0x80 : 0, length);
  }
  // Fields not named here take their defaults, so a new buffer inherits nothing from an earlier
  // record under the same address.
  c.machine->directsound.sound_buffers[object] = {
      .frequency = static_cast<double>(rate),
      .memory = memory,
      .length = length,
      .channels = channels,
      .bits = bits,
      .references = 1,
  };
  wr32(c, out, object);
  finish_import(c, 4, 0);
}

// ---- IDirectSoundBuffer ----

void dsb_add_ref(CpuState& c) { finish_import(c, 1, ++this_buffer(c).references); }

void dsb_release(CpuState& c) {
  auto& buffers = c.machine->directsound.sound_buffers;
  const u32 object = stdcall_argument(c, 1);
  SoundBufferState& b = buffers[object];
  // Stops at 0 instead of wrapping. The count is kept in a local because the record may be erased
  // before it is returned.
  const u32 count = b.references == 0 ? 0 : b.references - 1;
  b.references = count;
  // The object and its samples stay in guest memory.
  if (count == 0) buffers.erase(object);
  finish_import(c, 1, count);
}

void dsb_get_current_position(CpuState& c) {
  // Play and write cursors are both reported as the mixer's position, cut to a whole byte; either
  // pointer may be null.
  const u32 cursor = saturate_u32(this_buffer(c).position);
  for (const unsigned argument : {2u, 3u})
    if (const u32 out = stdcall_argument(c, argument)) wr32(c, out, cursor);
  finish_import(c, 3, 0);
}

void dsb_get_volume(CpuState& c) {
  wr32(c, stdcall_argument(c, 2), static_cast<u32>(saturate_i32(this_buffer(c).volume)));
  finish_import(c, 2, 0);
}

void dsb_get_pan(CpuState& c) {
  wr32(c, stdcall_argument(c, 2), static_cast<u32>(saturate_i32(this_buffer(c).pan)));
  finish_import(c, 2, 0);
}

void dsb_get_frequency(CpuState& c) {
  wr32(c, stdcall_argument(c, 2), saturate_u32(this_buffer(c).frequency));
  finish_import(c, 2, 0);
}

void dsb_get_status(CpuState& c) {
  const SoundBufferState& b = this_buffer(c);
  // Looping is reported only while the buffer plays, though the flag itself outlasts a stop.
  const u32 status = b.playing ? dsbstatus_playing | (b.looping ? dsbstatus_looping : 0) : 0;
  wr32(c, stdcall_argument(c, 2), status);
  finish_import(c, 2, 0);
}

// Nothing is locked: the game writes straight into the buffer's samples at
// the addresses handed out, and Unlock has nothing to do.
void dsb_lock(CpuState& c) {
  const SoundBufferState& b = this_buffer(c);
  const u32 length = b.length;
  // The range may wrap around the end. With a length of 1000, offset 900 and 300 bytes wanted,
  // `rest` and `first` are 100: the first part is 100 bytes at 900, the second 200 bytes at the
  // buffer's start.
  const u32 wanted = std::min(length, stdcall_argument(c, 3));
  const u32 offset = stdcall_argument(c, 2) % std::max(length, 1u);
  const u32 rest = length - offset;
  const u32 first = std::min(rest, wanted);
  wr32(c, stdcall_argument(c, 4), b.memory + offset);
  wr32(c, stdcall_argument(c, 5), first);
  // When everything fits before the end, the second address is 0 and its size 0; both pointers may
  // be null.
  if (const u32 second = stdcall_argument(c, 6)) wr32(c, second, rest < wanted ? b.memory : 0);
  if (const u32 second_size = stdcall_argument(c, 7)) wr32(c, second_size, wanted - first);
  finish_import(c, 8, 0);
}

void dsb_play(CpuState& c) {
  SoundBufferState& b = this_buffer(c);
  // The position is left alone, so a stopped buffer resumes where it was.
  b.playing = true;
  b.looping = (stdcall_argument(c, 4) & dsbplay_looping) != 0;
  finish_import(c, 4, 0);
}

void dsb_set_current_position(CpuState& c) {
  // Taken as a byte offset without a range check; the mixer ends a buffer played once if it lies
  // past the end.
  this_buffer(c).position = stdcall_argument(c, 2);
  finish_import(c, 2, 0);
}

void dsb_set_volume(CpuState& c) {
  // The argument arrives unsigned; the cast brings back the sign, so 0xFFFFFDA8 is -600, 6 dB
  // down.
  this_buffer(c).volume = static_cast<i32>(stdcall_argument(c, 2));
  finish_import(c, 2, 0);
}

void dsb_set_pan(CpuState& c) {
  this_buffer(c).pan = static_cast<i32>(stdcall_argument(c, 2));
  finish_import(c, 2, 0);
}

void dsb_set_frequency(CpuState& c) {
  SoundBufferState& b = this_buffer(c);
  // A frequency of 0 leaves the current rate in place.
  if (const u32 frequency = stdcall_argument(c, 2)) b.frequency = frequency;
  finish_import(c, 2, 0);
}

void dsb_stop(CpuState& c) {
  // Only the flag changes; the position stays for the next Play.
  this_buffer(c).playing = false;
  finish_import(c, 1, 0);
}

// IDirectSound::Release, IDirectSoundBuffer::Restore and mixerClose.
constexpr HostFunction release_nothing = constant_stub<0, 1>;

// Each entry is the method's byte offset in the table, its argument count with the object
// included, and its handler. The offsets go by 4, so 0xc is the fourth method. The count must
// agree with the one the handler gives to `finish_import`.
constexpr ComMethod direct_sound_methods[] = {
    {0x4, 1, ds_add_ref},
    {0x8, 1, release_nothing},
    {0xc, 4, ds_create_sound_buffer},
    {0x18, 3, constant_stub<0, 3>},  // SetCooperativeLevel
};

// The same layout as above, with argument 1 of every method being the buffer object.
constexpr ComMethod sound_buffer_methods[] = {
    {0x4, 1, dsb_add_ref},
    {0x8, 1, dsb_release},
    {0x10, 3, dsb_get_current_position},
    {0x18, 2, dsb_get_volume},
    {0x1c, 2, dsb_get_pan},
    {0x20, 2, dsb_get_frequency},
    {0x24, 2, dsb_get_status},
    {0x2c, 8, dsb_lock},
    {0x30, 4, dsb_play},
    {0x34, 2, dsb_set_current_position},
    {0x3c, 2, dsb_set_volume},
    {0x40, 2, dsb_set_pan},
    {0x44, 2, dsb_set_frequency},
    {0x48, 1, dsb_stop},
    {0x4c, 5, constant_stub<0, 5>},  // Unlock
    {0x50, 1, release_nothing},      // Restore
};

// GUID pointer, out-pointer for the object, aggregation pointer.
void direct_sound_create(CpuState& c) {
  DirectSoundState& ds = c.machine->directsound;
  // A zero table address marks the first call; later calls make new objects on the same tables and
  // share the one set of buffer records.
  if (ds.direct_sound_vtable == 0) {
    ds.direct_sound_vtable = build_com_vtable(c, "IDirectSound", 11, direct_sound_methods);
    ds.sound_buffer_vtable = build_com_vtable(c, "IDirectSoundBuffer", 21, sound_buffer_methods);
    // Opens the output as soon as the game asks for DirectSound, without waiting for a pump; if it
    // was tried before, this does nothing.
    open_audio_output(*c.machine);
  }
  wr32(c, stdcall_argument(c, 2), new_guest_com_object(c, ds.direct_sound_vtable));
  finish_import(c, 3, 0);
}

}  // namespace

// The comparison is exact and case-sensitive; null says that the name has no handler here.
HostFunction match_dsound_name(std::string_view name) {
  return name == "DirectSoundCreate" ? direct_sound_create : nullptr;
}

}  // namespace recomp
