/*
 * Joins the guest-side sound code to the Miles handlers that run in the host. One shared record
 * holds a function pointer for each library entry, and a call helper runs the chosen one with its
 * arguments laid out on the guest stack.
 */
#include "dos_sound/sound_library.h"

#include "cpu/calls.h"
#include "host/miles/miles.h"

namespace kolv::dos_sound {

SoundLibraryCalls& sound_library_calls() {
  // Filled by position, and all slots have the same pointer type, so a line out of the order of
  // the struct's members would still compile but call the wrong handler.
  static SoundLibraryCalls calls{
      &recomp::miles_install_driver_one,
      &recomp::miles_install_driver_two,
      &recomp::miles_report_three,
      &recomp::miles_set_digital_master_volume,
      &recomp::miles_set_midi_master_volume,
      &recomp::miles_allocate_sample,
      &recomp::miles_release_sample,
      &recomp::miles_init_sample,
      &recomp::miles_set_sample_address,
      &recomp::miles_set_sample_type,
      &recomp::miles_set_sample_playback_rate,
      &recomp::miles_set_sample_volume,
      &recomp::miles_set_sample_pan,
      &recomp::miles_set_sample_loop_count,
      &recomp::miles_start_sample,
      &recomp::miles_end_sample,
      &recomp::miles_sample_status,
      &recomp::miles_sample_buffer_ready,
      &recomp::miles_load_sample_buffer,
      &recomp::miles_sample_position,
      &recomp::miles_register_sample_callback,
      &recomp::miles_allocate_sequence,
      &recomp::miles_release_sequence,
      &recomp::miles_init_sequence,
      &recomp::miles_start_sequence,
      &recomp::miles_stop_sequence,
      &recomp::miles_end_sequence,
      &recomp::miles_sequence_status,
      &recomp::miles_set_sequence_volume,
      &recomp::miles_branch_sequence,
      &recomp::miles_register_sequence_callback,
  };
  return calls;
}

u32 call_sound_library(CpuState& c, SoundLibraryEntry entry, std::initializer_list<u32> arguments,
                       u32 return_address) {
  recomp::push_arguments(c, arguments);
  recomp::push32(c, return_address);
  entry(c);
  // The entry has already popped the return address, so only the arguments remain: three of them
  // take 12 bytes.
  c.esp += 4 * static_cast<u32>(arguments.size());
  return c.eax;
}

}  // namespace kolv::dos_sound
