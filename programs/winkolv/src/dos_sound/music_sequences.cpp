// The music: eight slots, each an XMIDI file loaded into the sound data area
// with the library's sequence made from it, played, stopped, faded and
// released, and moved between the sections of the file at once or at the
// next callback point that the music data marks.
#include "dos_library/kept_registers.h"
#include "dos_sound/sound_effects.h"
#include "dos_sound/sound_library.h"

namespace kolv::dos_sound {
namespace {

using L = Dos;
using recomp::get;
using recomp::put;
using recomp::rd32;
using recomp::return_point;
using recomp::wr32;
using recomp::wr8;

constexpr u32 file_not_loaded = static_cast<u32>(-2);
constexpr u32 no_sequence_error = static_cast<u32>(-8);
constexpr u32 first_sequence = 0;
constexpr i32 last_section = 127;
constexpr u32 sequence_playing = 4;
constexpr u32 silence = 0;
constexpr u32 milliseconds_per_second = 1000;

bool music(CpuState& c) { return get(c, L::sound_music_on) != 0; }

u32 slot_entry(u32 slot) { return L::music_slot_table + slot * music_slot::size; }

// The slot's entry when music is on and the slot holds a file, else 0.
u32 loaded_slot(CpuState& c, u32 slot) {
  if (!music(c)) return 0;
  const u32 entry = slot_entry(slot);
  return rd32(c, entry + music_slot::data) != 0 ? entry : 0;
}

u32 sequence_of(CpuState& c, u32 entry) { return rd32(c, entry + music_slot::sequence); }

void finish(CpuState& c, const DosKeptRegisters& kept, u32 result) {
  kept.restore_all_but_eax(c);
  c.eax = result;
  recomp::guest_return(c);
}

// Runs `routine` for slots 0 to 7 in order, passing the service point after
// each.
void for_every_slot(CpuState& c, recomp::Routine self, recomp::Routine routine) {
  const DosKeptRegisters kept(c);
  for (u32 slot = 0; slot < music_slot::count; ++slot) {
    c.eax = slot;
    GUEST_CALL(c, routine, return_point(self, 1));
    recomp::service_check(c);
  }
  kept.restore_all_but_eax(c);
  recomp::guest_return(c);
}

}  // namespace

void release_music_sequence_dos(CpuState& c) {
  constexpr recomp::Routine self = L::release_music_sequence_dos;
  recomp::function_entry(c, self);
  const DosKeptRegisters kept(c);
  const u32 entry = loaded_slot(c, c.eax);
  if (entry != 0) {
    const SoundLibraryCalls& library = sound_library_calls();
    call_sound_library(c, library.end_sequence, {sequence_of(c, entry)}, return_point(self, 1));
    call_sound_library(c, library.release_sequence, {sequence_of(c, entry)}, return_point(self, 2));
    c.eax = rd32(c, entry + music_slot::data);
    GUEST_CALL(c, L::free_sound_block_dos, return_point(self, 3));
    // The sequence word keeps the released handle.
    wr32(c, entry + music_slot::data, 0);
    wr32(c, entry + music_slot::length, 0);
  }
  kept.restore_all_but_eax(c);
  recomp::guest_return(c);
}

void release_all_music_sequences_dos(CpuState& c) {
  constexpr recomp::Routine self = L::release_all_music_sequences_dos;
  recomp::function_entry(c, self);
  for_every_slot(c, self, L::release_music_sequence_dos);
}

// EAX = slot, EDX = the file name, whose first byte gets the variant letter.
void start_music_sequence_dos(CpuState& c) {
  constexpr recomp::Routine self = L::start_music_sequence_dos;
  recomp::function_entry(c, self);
  const DosKeptRegisters kept(c);
  const u32 slot = c.eax, name = c.edx;
  if (!music(c)) return finish(c, kept, 0);
  const u32 entry = slot_entry(slot);
  if (rd32(c, entry + music_slot::data) != 0) {
    c.eax = slot;
    GUEST_CALL(c, L::stop_music_sequence_dos, return_point(self, 1));
    c.eax = slot;
    GUEST_CALL(c, L::release_music_sequence_dos, return_point(self, 2));
  }
  GUEST_CALL(c, L::music_variant_letter_dos, return_point(self, 3));
  wr8(c, name, c.eax & 0xFF);
  c.eax = name;
  c.edx = entry + music_slot::length;
  GUEST_CALL(c, L::load_sound_file_dos, return_point(self, 4));
  wr32(c, entry + music_slot::data, c.eax);
  if (rd32(c, entry + music_slot::data) == 0) return finish(c, kept, file_not_loaded);

  const SoundLibraryCalls& library = sound_library_calls();
  const u32 sequence =
      call_sound_library(c, library.allocate_sequence, {get(c, L::sound_midi_driver)}, return_point(self, 5));
  if (sequence == 0) {
    c.eax = no_sequence_error;
    GUEST_CALL(c, L::fatal_sound_error_dos, return_point(self, 6));
  }
  call_sound_library(c, library.init_sequence, {sequence, rd32(c, entry + music_slot::data), first_sequence},
                     return_point(self, 7));
  wr32(c, entry + music_slot::sequence, sequence);
  finish(c, kept, 0);
}

// Called by the library at a callback point of a playing sequence, with the
// sequence handle, the MIDI channel and the controller's value on the stack.
void music_sequence_callback_dos(CpuState& c) {
  constexpr recomp::Routine self = L::music_sequence_callback_dos;
  recomp::function_entry(c, self);
  const DosKeptRegisters kept(c);
  const u32 sequence = recomp::stack_argument(c, 1), value = recomp::stack_argument(c, 3);
  const SoundLibraryCalls& library = sound_library_calls();
  if (get(c, L::music_section_pending) != 0) {
    call_sound_library(c, library.branch_sequence, {sequence, get(c, L::music_pending_section)},
                       return_point(self, 1));
    put(c, L::music_section_pending, 0);
  } else if (value != 0) {
    call_sound_library(c, library.branch_sequence, {sequence, value}, return_point(self, 2));
  }
  kept.restore_all_but_eax(c);
  recomp::guest_return(c);
}

// EAX = slot, EDX = section 0..127 (any other cancels a posted one), EBX = 0
// to post it for the next callback point, else to branch there at once.
void select_music_section_dos(CpuState& c) {
  constexpr recomp::Routine self = L::select_music_section_dos;
  recomp::function_entry(c, self);
  const DosKeptRegisters kept(c);
  const u32 entry = loaded_slot(c, c.eax);
  const i32 section = static_cast<i32>(c.edx);
  if (entry != 0) {
    put(c, L::music_section_pending, 0);
    if (section >= 0 && section <= last_section) {
      if (kept.ebx != 0) {
        call_sound_library(c, sound_library_calls().branch_sequence,
                           {sequence_of(c, entry), static_cast<u32>(section)}, return_point(self, 1));
      } else {
        put(c, L::music_pending_section, static_cast<u32>(section) & 0xFF);
        put(c, L::music_section_pending, 1);
      }
    }
  }
  kept.restore_all_but_eax(c);
  recomp::guest_return(c);
}

void play_music_sequence_dos(CpuState& c) {
  constexpr recomp::Routine self = L::play_music_sequence_dos;
  recomp::function_entry(c, self);
  const DosKeptRegisters kept(c);
  const u32 entry = loaded_slot(c, c.eax);
  if (entry != 0) {
    put(c, L::music_section_pending, 0);
    const SoundLibraryCalls& library = sound_library_calls();
    call_sound_library(c, library.register_sequence_callback,
                       {sequence_of(c, entry), L::music_sequence_callback_dos.address}, return_point(self, 1));
    call_sound_library(c, library.start_sequence, {sequence_of(c, entry)}, return_point(self, 2));
  }
  finish(c, kept, 0);
}

void stop_music_sequence_dos(CpuState& c) {
  constexpr recomp::Routine self = L::stop_music_sequence_dos;
  recomp::function_entry(c, self);
  const DosKeptRegisters kept(c);
  const u32 entry = loaded_slot(c, c.eax);
  if (entry != 0) {
    if (get(c, L::stop_effects_with_music) != 0) GUEST_CALL(c, L::stop_all_sound_effects_dos, return_point(self, 1));
    call_sound_library(c, sound_library_calls().stop_sequence, {sequence_of(c, entry)}, return_point(self, 2));
  }
  kept.restore_all_but_eax(c);
  recomp::guest_return(c);
}

void stop_all_music_sequences_dos(CpuState& c) {
  constexpr recomp::Routine self = L::stop_all_music_sequences_dos;
  recomp::function_entry(c, self);
  for_every_slot(c, self, L::stop_music_sequence_dos);
}

void music_sequence_done_dos(CpuState& c) {
  constexpr recomp::Routine self = L::music_sequence_done_dos;
  recomp::function_entry(c, self);
  const DosKeptRegisters kept(c);
  const u32 entry = loaded_slot(c, c.eax);
  u32 done = 1;
  if (entry != 0) {
    const u32 status =
        call_sound_library(c, sound_library_calls().sequence_status, {sequence_of(c, entry)}, return_point(self, 1));
    done = status != sequence_playing ? 1 : 0;
  }
  finish(c, kept, done);
}

void set_music_volume_dos(CpuState& c) {
  constexpr recomp::Routine self = L::set_music_volume_dos;
  recomp::function_entry(c, self);
  const DosKeptRegisters kept(c);
  if (music(c))
    call_sound_library(c, sound_library_calls().set_midi_master_volume, {get(c, L::sound_midi_driver), c.eax},
                       return_point(self, 1));
  kept.restore_all_but_eax(c);
  recomp::guest_return(c);
}

// EAX = slot, EDX = seconds: the music fades to silence over that time.
void fade_music_sequence_dos(CpuState& c) {
  constexpr recomp::Routine self = L::fade_music_sequence_dos;
  recomp::function_entry(c, self);
  const DosKeptRegisters kept(c);
  const u32 entry = loaded_slot(c, c.eax);
  if (entry != 0) {
    // The low 32 bits of the signed product.
    const u32 milliseconds = c.edx * milliseconds_per_second;
    call_sound_library(c, sound_library_calls().set_sequence_volume, {sequence_of(c, entry), silence, milliseconds},
                       return_point(self, 1));
  }
  kept.restore_all_but_eax(c);
  recomp::guest_return(c);
}

}  // namespace kolv::dos_sound
