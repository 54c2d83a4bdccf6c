// The letter of the music file's name that the MIDI driver chooses: the
// library's answer for the driver, or, when it answers 0, the kind that the
// driver's description file names.
#include "dos_sound/sound_library.h"
#include "dos_sound/sound_start.h"

namespace kolv::dos_sound {

using recomp::rd8;
using recomp::return_point;

namespace {

inline constexpr u8 library_answer_three = 3;
inline constexpr u8 variant_of_answer_three = 5;
inline constexpr u32 first_variant_letter = 'A';

// The description record the library fills, in the classifier's frame.
inline constexpr u32 driver_record_frame = 412;    // EBP-412
inline constexpr u32 driver_file_name_frame = 132;  // EBP-132
inline constexpr u32 driver_record_second_text = 128;

// The pushes of the registers both routines keep, and their pops.
void open_kept_frame(CpuState& c, u32 local_bytes) {
  recomp::push32(c, c.ebx);
  recomp::push32(c, c.ecx);
  recomp::push32(c, c.edx);
  recomp::push32(c, c.esi);
  recomp::push32(c, c.edi);
  recomp::push32(c, c.ebp);
  c.ebp = c.esp;
  c.esp -= local_bytes;
}
void close_kept_frame_and_return(CpuState& c) {
  c.esp = c.ebp;
  c.ebp = recomp::pop32(c);
  c.edi = recomp::pop32(c);
  c.esi = recomp::pop32(c);
  c.edx = recomp::pop32(c);
  c.ecx = recomp::pop32(c);
  c.ebx = recomp::pop32(c);
  recomp::guest_return(c);
}

bool letter_is(u8 byte, char upper) { return byte == static_cast<u8>(upper) || byte == static_cast<u8>(upper + 32); }

// The driver's kind from the first letters of the record's two texts.
u32 driver_kind(CpuState& c, u32 record) {
  const u8 first = rd8(c, record);
  const u8 second = rd8(c, record + 1);
  if (letter_is(first, 'C')) return 0;
  if (letter_is(first, 'Y')) return 7;
  if (letter_is(first, 'G')) {
    if (letter_is(second, 'R')) return 3;
    if (letter_is(second, 'E')) return 4;
  }
  if (letter_is(first, 'E')) return 5;
  if (letter_is(first, 'R')) {
    const bool mt = letter_is(rd8(c, record + driver_record_second_text), 'M') &&
                    letter_is(rd8(c, record + driver_record_second_text + 1), 'T');
    return mt ? 6 : 0;
  }
  return 0;
}

}  // namespace

// EAX = 'A' plus the driver's variant; keeps every other register.
void music_driver_variant_letter(CpuState& c) {
  constexpr recomp::Routine self = Dos::music_driver_variant_letter;
  recomp::function_entry(c, self);
  open_kept_frame(c, 8);
  const u32 answer = call_sound_library(c, sound_library_calls().report_three, {get(c, Dos::midi_driver_handle)},
                                        return_point(self, 1));
  recomp::wr8(c, c.ebp - 4, static_cast<u8>(answer));
  if (rd8(c, c.ebp - 4) == library_answer_three) recomp::wr8(c, c.ebp - 4, variant_of_answer_three);
  if (rd8(c, c.ebp - 4) == 0) {
    GUEST_CALL(c, Dos::classify_midi_driver_file, return_point(self, 2));
    recomp::wr8(c, c.ebp - 4, static_cast<u8>(rd8(c, c.ebp - 4) + recomp::al(c)));
  }
  c.eax = rd8(c, c.ebp - 4) + first_variant_letter;
  recomp::wr32(c, c.ebp - 8, c.eax);
  c.eax = recomp::rd32(c, c.ebp - 8);
  close_kept_frame_and_return(c);
}

// EAX = 0, 3, 4, 5, 6 or 7; keeps every other register.
void classify_midi_driver_file(CpuState& c) {
  constexpr recomp::Routine self = Dos::classify_midi_driver_file;
  recomp::function_entry(c, self);
  open_kept_frame(c, driver_record_frame);
  const u32 record = c.ebp - driver_record_frame;
  const u32 file_name = c.ebp - driver_file_name_frame;
  recomp::push_arguments(c, {file_name, Dos::midi_driver_file_format, Dos::start_folder_path});
  GUEST_CALL(c, Dos::sprintf, return_point(self, 1));
  c.esp += 8;
  recomp::wr32(c, c.esp, file_name);
  recomp::push32(c, record);
  GUEST_CALL(c, Dos::miles_fill_driver_record, return_point(self, 2));
  c.esp += 8;
  const u32 kind = c.eax == 0 ? 0 : driver_kind(c, record);
  recomp::wr32(c, c.ebp - 4, kind);
  c.eax = recomp::rd32(c, c.ebp - 4);
  close_kept_frame_and_return(c);
}

// The library's reading of a driver's description file into the record.
// The runtime's library names every driver's kind itself (its answer is
// never 0), so no description is read: the record stays as it is, EAX = 0
// (nothing filled), the two arguments stay for the caller and every other
// register is kept.
void miles_fill_driver_record(CpuState& c) {
  recomp::function_entry(c, Dos::miles_fill_driver_record);
  c.eax = 0;
  recomp::guest_return(c);
}

}  // namespace kolv::dos_sound
