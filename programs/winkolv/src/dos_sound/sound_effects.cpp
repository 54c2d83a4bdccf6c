// Sound effects on up to 16 channels: a new effect takes a free channel, or
// displaces the lowest-numbered effect of equal or lower priority, and plays
// in a fresh sample of the library set up from its numbered sound.
#include "dos_sound/sound_effects.h"

#include <algorithm>

#include "dos_library/kept_registers.h"
#include "dos_sound/sound_library.h"

namespace kolv::dos_sound {
namespace {

using L = Dos;
using recomp::get;
using recomp::put;
using recomp::rd32;
using recomp::return_point;
using recomp::wr32;

// As a signed number this is -1, so the range tests of the stop, pan and volume routines turn it
// away when a caller passes a failed start's result on.
constexpr u32 no_channel = 0xFFFFFFFFu;
constexpr u32 centre_pan = 64;
constexpr u32 mono_format = 0, stereo_format = 2;
constexpr u32 no_sample_error = static_cast<u32>(-8);
constexpr i32 sample_done = 2;

bool digital_sound(CpuState& c) { return get(c, L::digital_sound_on) != 0; }

// The channels the loops walk: those below the count, and never past the
// table's 16 entries (the count holds the image's value before it is set).
i32 channels_in_use(CpuState& c) {
  // The comparison is signed, so a negative count makes the loops run zero times.
  return std::min(get(c, L::effect_channel_count), static_cast<i32>(effect_channel::count));
}

u32 channel_entry(u32 channel) { return L::effect_channel_table + channel * effect_channel::size; }

// The pan and volume setters take a channel that the game got from a start;
// one outside the table does nothing.
bool channel_in_table(u32 channel) { return channel < effect_channel::count; }

// Common exit of the routines that return a value: EAX carries the result, the other kept
// registers get their entry values back.
void finish(CpuState& c, const DosKeptRegisters& kept, u32 result) {
  kept.restore_all_but_eax(c);
  c.eax = result;
  recomp::guest_return(c);
}

}  // namespace

void sound_noop_dos(CpuState& c) {
  recomp::function_entry(c, L::sound_noop_dos);
  recomp::guest_return(c);
}

// Takes the new effect's priority in EAX and returns a channel or no_channel. It only chooses; the
// caller stops what still plays there. With all channels busy at priorities 5, 3 and 2, a new
// effect of priority 3 gets channel 1, the first that does not outrank it, although channel 2
// ranks lower.
void find_effect_channel_dos(CpuState& c) {
  constexpr recomp::Routine self = L::find_effect_channel_dos;
  recomp::function_entry(c, self);
  const DosKeptRegisters kept(c);
  const i32 priority = static_cast<i32>(c.eax);
  // A free channel first; then a channel freed meanwhile, or one whose
  // effect does not outrank the new one.
  for (i32 ch = 0; ch < channels_in_use(c); ++ch) {
    c.eax = static_cast<u32>(ch);
    GUEST_CALL(c, L::effect_channel_free_dos, return_point(self, 1));
    if (c.eax == 1) return finish(c, kept, static_cast<u32>(ch));
    recomp::service_check(c);
  }
  for (i32 ch = 0; ch < channels_in_use(c); ++ch) {
    c.eax = static_cast<u32>(ch);
    GUEST_CALL(c, L::effect_channel_free_dos, return_point(self, 2));
    if (c.eax == 1) return finish(c, kept, static_cast<u32>(ch));
    // Signed comparison; on equal priority the newer effect wins.
    if (static_cast<i32>(rd32(c, channel_entry(static_cast<u32>(ch)) + effect_channel::priority)) <= priority)
      return finish(c, kept, static_cast<u32>(ch));
    recomp::service_check(c);
  }
  finish(c, kept, no_channel);
}

// Takes a sound number in EAX and returns the channel it plays on, or no_channel if digital sound
// is off, the number is out of range, its request holds no data or every channel outranks it. The
// request supplies the data address and settings, and the channel entry keeps the sample handle
// and priority for later calls.
void play_sound_effect_dos(CpuState& c) {
  constexpr recomp::Routine self = L::play_sound_effect_dos;
  recomp::function_entry(c, self);
  const DosKeptRegisters kept(c);
  const i32 number = static_cast<i32>(c.eax);
  if (!digital_sound(c) || number < 0 || number >= static_cast<i32>(sound_request::count))
    return finish(c, kept, no_channel);
  const u32 request = sound_request_address(static_cast<u32>(number));
  if (rd32(c, request + sound_request::data) == 0) return finish(c, kept, no_channel);

  c.eax = rd32(c, request + sound_request::priority);
  GUEST_CALL(c, L::find_effect_channel_dos, return_point(self, 1));
  const u32 ch = c.eax;
  if (ch == no_channel) return finish(c, kept, no_channel);
  c.eax = ch;
  // Needed even when the chosen channel counts as free: a finished effect still has its handle in
  // the entry, and overwriting it would lose a sample that was never released.
  GUEST_CALL(c, L::stop_sound_effect_dos, return_point(self, 2));

  const SoundLibraryCalls& library = sound_library_calls();
  const u32 sample =
      call_sound_library(c, library.allocate_sample, {get(c, L::sound_digital_driver)}, return_point(self, 3));
  if (sample == 0) {
    c.eax = no_sample_error;
    GUEST_CALL(c, L::fatal_sound_error_dos, return_point(self, 4));
  }
  // Comes before the settings because initialising a Miles sample puts it back to its defaults.
  call_sound_library(c, library.init_sample, {sample}, return_point(self, 5));
  const u32 entry = channel_entry(ch);
  wr32(c, entry + effect_channel::handle, sample);
  wr32(c, entry + effect_channel::priority, rd32(c, request + sound_request::priority));
  call_sound_library(c, library.set_sample_address,
                     {sample, rd32(c, request + sound_request::data), rd32(c, request + sound_request::length)},
                     return_point(self, 6));
  call_sound_library(c, library.set_sample_pan, {sample, centre_pan}, return_point(self, 7));
  call_sound_library(c, library.set_sample_volume, {sample, rd32(c, request + sound_request::volume)},
                     return_point(self, 8));
  call_sound_library(c, library.set_sample_playback_rate, {sample, rd32(c, request + sound_request::rate)},
                     return_point(self, 9));
  const u32 format = rd32(c, request + sound_request::stereo) != 0 ? stereo_format : mono_format;
  call_sound_library(c, library.set_sample_type, {sample, format, 0}, return_point(self, 10));
  // The request counts repeats after the first play, the library counts plays: 2 repeats become a
  // loop count of 3. With 0 the call is left out and the sample keeps its initial count.
  const u32 repeats = rd32(c, request + sound_request::repeat_count);
  if (repeats != 0)
    call_sound_library(c, library.set_sample_loop_count, {sample, repeats + 1}, return_point(self, 11));
  // Started last, when address, volume, rate and format are all in place.
  call_sound_library(c, library.start_sample, {sample}, return_point(self, 12));
  finish(c, kept, ch);
}

// Takes the channel in EAX and gives all kept registers back. A channel outside the count in use
// or without a sample is left alone, so stopping twice does no harm.
void stop_sound_effect_dos(CpuState& c) {
  constexpr recomp::Routine self = L::stop_sound_effect_dos;
  recomp::function_entry(c, self);
  const DosKeptRegisters kept(c);
  const i32 ch = static_cast<i32>(c.eax);
  if (digital_sound(c) && ch >= 0 && ch < channels_in_use(c)) {
    const u32 entry = channel_entry(static_cast<u32>(ch));
    const u32 sample = rd32(c, entry + effect_channel::handle);
    if (sample != 0) {
      const SoundLibraryCalls& library = sound_library_calls();
      call_sound_library(c, library.end_sample, {sample}, return_point(self, 1));
      call_sound_library(c, library.release_sample, {sample}, return_point(self, 2));
      // A zero handle marks the channel as free and keeps a later stop from releasing the same
      // sample again.
      wr32(c, entry + effect_channel::handle, 0);
      wr32(c, entry + effect_channel::priority, 0);
    }
  }
  kept.restore(c);
  recomp::guest_return(c);
}

void stop_all_sound_effects_dos(CpuState& c) {
  constexpr recomp::Routine self = L::stop_all_sound_effects_dos;
  recomp::function_entry(c, self);
  const DosKeptRegisters kept(c);
  if (digital_sound(c)) {
    for (i32 ch = 0; ch < channels_in_use(c); ++ch) {
      c.eax = static_cast<u32>(ch);
      GUEST_CALL(c, L::stop_sound_effect_dos, return_point(self, 1));
      recomp::service_check(c);
    }
  }
  kept.restore_all_but_eax(c);
  recomp::guest_return(c);
}

// Returns 0 in EAX when all channels are free and 1 when at least one still plays; with digital
// sound off the answer is also 1.
void effect_channels_busy_dos(CpuState& c) {
  constexpr recomp::Routine self = L::effect_channels_busy_dos;
  recomp::function_entry(c, self);
  const DosKeptRegisters kept(c);
  if (!digital_sound(c)) return finish(c, kept, 1);
  i32 free_channels = 0;
  for (i32 ch = 0; ch < channels_in_use(c); ++ch) {
    c.eax = static_cast<u32>(ch);
    GUEST_CALL(c, L::effect_channel_free_dos, return_point(self, 1));
    // The callee answers 1 for a free channel and 0 for a busy one, so the sum is the number of
    // free channels.
    free_channels += static_cast<i32>(c.eax);
    recomp::service_check(c);
  }
  finish(c, kept, free_channels == get(c, L::effect_channel_count) ? 0 : 1);
}

// Takes the wanted count in EAX and returns the one set, held to 0..16: 20 becomes 16 and -3
// becomes 0. With digital sound off it returns 0 and leaves the stored count alone.
void set_effect_channel_count_dos(CpuState& c) {
  constexpr recomp::Routine self = L::set_effect_channel_count_dos;
  recomp::function_entry(c, self);
  const DosKeptRegisters kept(c);
  if (!digital_sound(c)) return finish(c, kept, 0);
  const i32 wanted = static_cast<i32>(c.eax);
  // Must run before the new count is stored, since stopping skips channels at or above the count.
  // Going from 8 to 4 the other way round would leave channels 4 to 7 playing out of reach.
  GUEST_CALL(c, L::stop_all_sound_effects_dos, return_point(self, 1));
  const i32 count = std::clamp(wanted, 0, static_cast<i32>(effect_channel::count));
  put(c, L::effect_channel_count, count);
  finish(c, kept, static_cast<u32>(count));
}

void get_effect_channel_count_dos(CpuState& c) {
  recomp::function_entry(c, L::get_effect_channel_count_dos);
  c.eax = digital_sound(c) ? static_cast<u32>(get(c, L::effect_channel_count)) : 0;
  recomp::guest_return(c);
}

// Returns 1 in EAX if the channel can take a new effect: it has no sample, or its sample has
// finished. A finished sample stays allocated until the channel is stopped. The channel number is
// not checked here, so callers must pass one inside the table.
void effect_channel_free_dos(CpuState& c) {
  constexpr recomp::Routine self = L::effect_channel_free_dos;
  recomp::function_entry(c, self);
  const DosKeptRegisters kept(c);
  if (!digital_sound(c)) return finish(c, kept, 1);
  const u32 sample = rd32(c, channel_entry(c.eax) + effect_channel::handle);
  if (sample == 0) return finish(c, kept, 1);
  const u32 status = call_sound_library(c, sound_library_calls().sample_status, {sample}, return_point(self, 1));
  finish(c, kept, static_cast<i32>(status) == sample_done ? 1 : 0);
}

// Takes the channel in EAX and the volume in EDX, which goes to the library unchanged. The playing
// sample alone is altered; the request keeps its own volume for the next start.
void set_effect_channel_volume_dos(CpuState& c) {
  constexpr recomp::Routine self = L::set_effect_channel_volume_dos;
  recomp::function_entry(c, self);
  const DosKeptRegisters kept(c);
  if (digital_sound(c) && channel_in_table(c.eax)) {
    const u32 sample = rd32(c, channel_entry(c.eax) + effect_channel::handle);
    if (sample != 0)
      call_sound_library(c, sound_library_calls().set_sample_volume, {sample, c.edx}, return_point(self, 1));
  }
  kept.restore(c);
  recomp::guest_return(c);
}

void set_sound_effect_pan_dos(CpuState& c) {
  constexpr recomp::Routine self = L::set_sound_effect_pan_dos;
  recomp::function_entry(c, self);
  const DosKeptRegisters kept(c);
  if (digital_sound(c) && channel_in_table(c.eax)) {
    const u32 sample = rd32(c, channel_entry(c.eax) + effect_channel::handle);
    // 0..255 becomes the library's 0..127.
    const u32 pan = static_cast<u32>(static_cast<i32>(c.edx) >> 1);
    if (sample != 0) call_sound_library(c, sound_library_calls().set_sample_pan, {sample, pan}, return_point(self, 1));
  }
  kept.restore(c);
  recomp::guest_return(c);
}

// Takes the volume in EAX and sets it on the digital driver as a whole, so no channel entry is
// read or changed.
void set_sound_effects_volume_dos(CpuState& c) {
  constexpr recomp::Routine self = L::set_sound_effects_volume_dos;
  recomp::function_entry(c, self);
  const DosKeptRegisters kept(c);
  if (digital_sound(c))
    call_sound_library(c, sound_library_calls().set_digital_master_volume, {get(c, L::sound_digital_driver), c.eax},
                       return_point(self, 1));
  kept.restore_all_but_eax(c);
  recomp::guest_return(c);
}

}  // namespace kolv::dos_sound
