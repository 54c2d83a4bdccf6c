// What kernel32 keeps for the game between calls: the last-error value, the
// one counter behind every guest handle, thread-local slots, the command line
// and environment blocks, the clock of GetTickCount and the bump region of
// VirtualAlloc.
#pragma once

#include <vector>

#include "cpu/types.h"
#include "host/timers/timers.h"

namespace recomp {

struct Kernel32State {
  u32 last_error = 0;
  // The last guest handle given out. Every kind of handle (files, searches,
  // mutexes, events, windows, menus, registry keys, ...) comes from here, so
  // handles are multiples of 4 from 0x104 up and never reused.
  u32 next_handle = 0x100;
  std::vector<u32> tls_slots;

  // Guest blocks built at the first GetCommandLine or GetEnvironmentStrings
  // call; 0 until then.
  u32 command_line_ansi = 0;
  u32 command_line_wide = 0;
  u32 environment_ansi = 0;
  u32 environment_wide = 0;

  // The origin of GetTickCount, and its record of repeated readings.
  MonotonicClock::time_point start_instant = MonotonicClock::now();
  u32 last_tick = 0;
  u32 tick_repeats = 0;

  // Where VirtualAlloc places its next region; always a multiple of 64 KiB.
  u32 next_virtual_address = 0x60000000u;
};

// A new guest handle of any kind.
inline u32 new_guest_handle(Kernel32State& k) {
  k.next_handle += 4;
  return k.next_handle;
}

}  // namespace recomp
