// The sound library's entry points as the DOS sound layer reaches them. The
// library itself is carried out in the host (the runtime's handlers); the
// layer calls each entry by name through one slot of this record, so that
// tests can put a logging stand-in in any slot and put the old one back.
//
// Every entry takes dword arguments on the guest stack, the first at ESP+4,
// returns by popping the return address and leaves the arguments for the
// caller to remove; the result is in EAX and no other register or flag
// changes.
#pragma once

#include <initializer_list>

#include "layout/layout.h"

namespace kolv::dos_sound {

using SoundLibraryEntry = void (*)(CpuState& c);

struct SoundLibraryCalls {
  // Drivers and master volumes.
  SoundLibraryEntry install_driver_one;
  SoundLibraryEntry install_driver_two;
  SoundLibraryEntry report_three;
  SoundLibraryEntry set_digital_master_volume;
  SoundLibraryEntry set_midi_master_volume;
  // Samples.
  SoundLibraryEntry allocate_sample;
  SoundLibraryEntry release_sample;
  SoundLibraryEntry init_sample;
  SoundLibraryEntry set_sample_address;
  SoundLibraryEntry set_sample_type;
  SoundLibraryEntry set_sample_playback_rate;
  SoundLibraryEntry set_sample_volume;
  SoundLibraryEntry set_sample_pan;
  SoundLibraryEntry set_sample_loop_count;
  SoundLibraryEntry start_sample;
  SoundLibraryEntry end_sample;
  SoundLibraryEntry sample_status;
  SoundLibraryEntry sample_buffer_ready;
  SoundLibraryEntry load_sample_buffer;
  SoundLibraryEntry sample_position;
  SoundLibraryEntry register_sample_callback;
  // Sequences.
  SoundLibraryEntry allocate_sequence;
  SoundLibraryEntry release_sequence;
  SoundLibraryEntry init_sequence;
  SoundLibraryEntry start_sequence;
  SoundLibraryEntry stop_sequence;
  SoundLibraryEntry end_sequence;
  SoundLibraryEntry sequence_status;
  SoundLibraryEntry set_sequence_volume;
  SoundLibraryEntry branch_sequence;
  SoundLibraryEntry register_sequence_callback;
};

// The record the sound layer calls through; it starts with the runtime's
// handlers.
SoundLibraryCalls& sound_library_calls();

// A call of one entry from the code at `return_address`: pushes the
// arguments (the first ends at ESP+4) and the return address, runs the
// entry, removes the arguments and returns EAX.
u32 call_sound_library(CpuState& c, SoundLibraryEntry entry, std::initializer_list<u32> arguments,
                       u32 return_address);

}  // namespace kolv::dos_sound
