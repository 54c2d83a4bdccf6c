// The DOS sound layer's start-up and shut-down with the library's timer
// services they use, the stream queries, the music driver's letter, the
// fatal sound error and the sound-on query.
#pragma once

#include "layout/layout.h"

namespace kolv::dos_sound {

// The library's own routines in the game's image: start-up, numbered
// settings and shut-down (which have nothing to do here), and its timers.
void start_sound_library(CpuState& c);
void set_sound_library_setting(CpuState& c);
void shut_down_sound_library(CpuState& c);
void register_library_timer(CpuState& c);
void set_library_timer_rate(CpuState& c);
void start_library_timer(CpuState& c);
void library_timer_divisor(CpuState& c);
void release_library_timer(CpuState& c);

// The library keeps this many timers; handles are 1 to 16.
inline constexpr u32 library_timer_count = 16;
// What the register answers when every timer is taken.
inline constexpr u32 no_library_timer = 0xFFFFFFFFu;
// The timer chip's input clock in Hz; a timer at rate r needs the divisor
// library_timer_clock / r.
inline constexpr u32 library_timer_clock = 1193182;

// The start-up and the shut-down.
void start_up_sound_dos(CpuState& c);
void shut_down_sound_dos(CpuState& c);

// The movie stream's queries.
void stream_sample_done_dos(CpuState& c);
void stream_sample_position_dos(CpuState& c);

// The music file's driver letter.
void music_driver_variant_letter(CpuState& c);
void classify_midi_driver_file(CpuState& c);
// (record, file name) on the stack, left for the caller: EAX = 0, nothing
// filled.
void miles_fill_driver_record(CpuState& c);

// The fatal sound error (its entry and the blocks its table names) and the
// sound-on query.
void report_fatal_sound_error(CpuState& c);
// The report entered at one of the blocks of its table.
void report_fatal_sound_error_from(CpuState& c, u32 block);
template <const recomp::Routine& block>
void report_fatal_sound_error_at(CpuState& c) {
  report_fatal_sound_error_from(c, block.address);
}
void is_sound_on_dos(CpuState& c);

}  // namespace kolv::dos_sound
