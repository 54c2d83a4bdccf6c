// The sound system's start-up and shut-down: the library, its two drivers
// through the host's sound library, the availability flags and the game's
// timer routine on the library's timer service.
#include "dos_sound/sound_start.h"

#include "dos_sound/sound_library.h"

namespace kolv::dos_sound {

using recomp::return_point;

namespace {

// Result codes of the start-up.
inline constexpr u32 sound_started = 0;
// The codes are negative numbers held in a u32 because they go out through EAX: -3 is 0xFFFFFFFD
// there, so a caller has to read EAX as signed to see a value below zero.
inline constexpr u32 no_sound_data_area = static_cast<u32>(-3);
inline constexpr u32 digital_driver_failed = static_cast<u32>(-6);
inline constexpr u32 midi_driver_failed = static_cast<u32>(-7);
// What a driver install answers: 0 installed, 1 no such device.
inline constexpr u32 driver_installed = 0;
// An absent device does not fail the start-up: its flags become 0 and the work goes on. An answer
// other than 0 or 1 makes the start-up fail.
inline constexpr u32 driver_absent = 1;
// The library's settings the start-up sets: the data's rate, and 7 to 1.
inline constexpr u32 sound_setting_rate = 1;
inline constexpr u32 sound_setting_7 = 7;

// The start-up's call sites.
enum StartUpSite : u32 {
  // The numbers run on from 1 to 14, one for each call in the start-up, and return_point pairs
  // them with the routine. A new call needs a number of its own.
  start_folder = 1,
  start_clear_channels,
  start_clear_slots,
  start_library,
  start_rate_setting,
  start_setting_7,
  start_digital_install,
  start_digital_failed,
  start_midi_install,
  start_midi_failed,
  start_register_timer,
  start_timer_rate,
  start_timer,
  start_timer_divisor,
};

// The shut-down's call sites.
enum ShutDownSite : u32 {
  stop_music = 1,
  stop_effects,
  stop_timer,
  stop_library,
  stop_release_music,
  stop_release_requests,
  stop_clear_blocks,
};

// The start-up keeps ECX, ESI, EDI and EBP on the guest stack while it runs.
void push_start_up_registers(CpuState& c) {
  // return_from_start_up pops these in the reverse order, so the two lists must change together.
  // EBX and EDX are not saved.
  recomp::push32(c, c.ecx);
  recomp::push32(c, c.esi);
  recomp::push32(c, c.edi);
  recomp::push32(c, c.ebp);
}
void return_from_start_up(CpuState& c, u32 result) {
  c.ebp = recomp::pop32(c);
  c.edi = recomp::pop32(c);
  c.esi = recomp::pop32(c);
  c.ecx = recomp::pop32(c);
  // The result goes in after the pops, which must first bring the stack back to where it stood
  // before the pushes.
  c.eax = result;
  recomp::guest_return(c);
}

}  // namespace

// AX = the data's rate, DX = the timer's rate (both signed), EBX = the timer
// routine or 0: EAX = 0, or -3, -6 or -7 when the start-up failed.
void start_up_sound_dos(CpuState& c) {
  constexpr recomp::Routine self = Dos::start_up_sound_dos;
  recomp::function_entry(c, self);
  // Only the low 16 bits count, and the sign is extended: AX = 11025 stays 11025, while 0xFFFF
  // becomes 0xFFFFFFFF. All three arguments are read before the first call, since the calls use
  // the same registers.
  const u32 data_rate = static_cast<u32>(static_cast<i32>(static_cast<i16>(recomp::ax(c))));
  const u32 timer_rate = static_cast<u32>(static_cast<i32>(static_cast<i16>(recomp::dx(c))));
  const u32 timer_routine = c.ebx;
  push_start_up_registers(c);
  // This test comes before any library call, so this exit has only the registers to restore.
  if (get(c, Dos::sound_data_area_base) == 0) {
    return_from_start_up(c, no_sound_data_area);
    return;
  }
  GUEST_CALL(c, Dos::change_to_game_folder_dos, return_point(self, start_folder));
  GUEST_CALL(c, Dos::clear_effect_channels_dos, return_point(self, start_clear_channels));
  GUEST_CALL(c, Dos::clear_music_slots_dos, return_point(self, start_clear_slots));
  GUEST_CALL(c, Dos::start_sound_library, return_point(self, start_library));
  // Set as soon as the library runs, because shut_down_sound_dos shuts the library down only when
  // it finds 1 here.
  put(c, Dos::sound_library_started, 1);
  GUEST_CALL_CDECL(c, Dos::set_sound_library_setting, return_point(self, start_rate_setting), sound_setting_rate,
                   data_rate);
  GUEST_CALL_CDECL(c, Dos::set_sound_library_setting, return_point(self, start_setting_7), sound_setting_7, 1);

  // The install gets the address of the driver variable, not its value; start_sample_stream_dos
  // later reads that variable to allocate its sample.
  const u32 digital = call_sound_library(c, sound_library_calls().install_driver_one,
                                         {Dos::sound_digital_driver.address},
                                         return_point(self, start_digital_install));
  // An answer of 0 gives digital_on = 1, an answer of 1 gives 0, and an answer of 2 ends here with
  // -6.
  if (digital != driver_installed && digital != driver_absent) {
    GUEST_CALL(c, Dos::shut_down_sound_library, return_point(self, start_digital_failed));
    // The library is already down at this point, and the cleared flag keeps a later
    // shut_down_sound_dos from shutting it down again.
    put(c, Dos::sound_library_started, 0);
    return_from_start_up(c, digital_driver_failed);
    return;
  }
  const u32 digital_on = digital == driver_installed ? 1 : 0;
  // The movie stream's routines test this flag and leave the library alone while it is 0.
  put(c, Dos::digital_sound_on, digital_on);
  put(c, Dos::digital_sound_available, digital_on);

  const u32 midi = call_sound_library(c, sound_library_calls().install_driver_two, {Dos::sound_midi_driver.address},
                                      return_point(self, start_midi_install));
  if (midi != driver_installed && midi != driver_absent) {
    GUEST_CALL(c, Dos::shut_down_sound_library, return_point(self, start_midi_failed));
    put(c, Dos::sound_library_started, 0);
    return_from_start_up(c, midi_driver_failed);
    return;
  }
  const u32 music_on = midi == driver_installed ? 1 : 0;
  put(c, Dos::sound_music_on, music_on);
  put(c, Dos::midi_music_available, music_on);

  // With no routine given, none of the timer variables is written and the start-up still succeeds.
  if (timer_routine != 0) {
    GUEST_CALL_CDECL(c, Dos::register_library_timer, return_point(self, start_register_timer), timer_routine);
    const u32 handle = c.eax;
    put(c, Dos::sound_timer_handle, handle);
    // The rate needs the handle from the registration, and it is set before the timer starts so
    // that the timer does not begin without it.
    GUEST_CALL_CDECL(c, Dos::set_library_timer_rate, return_point(self, start_timer_rate), handle, timer_rate);
    GUEST_CALL_CDECL(c, Dos::start_library_timer, return_point(self, start_timer), get(c, Dos::sound_timer_handle));
    put(c, Dos::sound_timer_on, 1);
    GUEST_CALL(c, Dos::library_timer_divisor, return_point(self, start_timer_divisor));
    // The divisor comes back in EAX. By the header's formula a timer at 100 Hz needs 1193182 /
    // 100, about 11932.
    put(c, Dos::sound_system_timer_divisor, c.eax);
  }
  return_from_start_up(c, sound_started);
}

// Keeps every register but EAX.
void shut_down_sound_dos(CpuState& c) {
  constexpr recomp::Routine self = Dos::shut_down_sound_dos;
  recomp::function_entry(c, self);
  recomp::push32(c, c.ebx);
  recomp::push32(c, c.ecx);
  recomp::push32(c, c.edx);
  recomp::push32(c, c.esi);
  recomp::push32(c, c.edi);
  recomp::push32(c, c.ebp);
  // Music and effects stop first, while the library is still up, and their data is released only
  // at the end.
  GUEST_CALL(c, Dos::stop_all_music_sequences_dos, return_point(self, stop_music));
  GUEST_CALL(c, Dos::stop_all_sound_effects_dos, return_point(self, stop_effects));
  if (get(c, Dos::sound_timer_on) != 0) {
    GUEST_CALL_CDECL(c, Dos::release_library_timer, return_point(self, stop_timer), get(c, Dos::sound_timer_handle));
    // Clearing the flag keeps a second shut-down from releasing the same handle twice.
    put(c, Dos::sound_timer_on, 0);
  }
  if (get(c, Dos::sound_library_started) == 1)
    GUEST_CALL(c, Dos::shut_down_sound_library, return_point(self, stop_library));
  // These three calls depend on no flag, so they also run when the library was never started.
  GUEST_CALL(c, Dos::release_all_music_sequences_dos, return_point(self, stop_release_music));
  GUEST_CALL(c, Dos::release_all_sound_requests, return_point(self, stop_release_requests));
  GUEST_CALL(c, Dos::clear_sound_block_table_dos, return_point(self, stop_clear_blocks));
  c.ebp = recomp::pop32(c);
  c.edi = recomp::pop32(c);
  c.esi = recomp::pop32(c);
  c.edx = recomp::pop32(c);
  c.ecx = recomp::pop32(c);
  c.ebx = recomp::pop32(c);
  recomp::guest_return(c);
}

}  // namespace kolv::dos_sound
