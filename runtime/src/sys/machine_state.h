// The host machine behind the processor: one record owned by the game thread
// for the life of the process, reached by every handler through the CpuState.
#pragma once

#include <filesystem>
#include <vector>

#include "host/dos/dos.h"
#include "host/timers/timers.h"
#include "host/vga/vga.h"
#include "loader/loaded_image.h"
#include "sys/guest_heap.h"

namespace recomp {

struct MachineState {
  std::filesystem::path game_folder;
  std::vector<GuestModule> modules;  // in load order

  // Multimedia timers and the service point's guard.
  TimerList timers;
  bool timers_running = false;
  bool dos_release_running = false;

  DosSelectorTable dos_selectors;
  VgaState vga = new_vga_state();

  // Seconds the game thread spent sleeping; the script player reads and
  // clears it.
  double idle_seconds = 0.0;

  GuestHeap heap;
};

}  // namespace recomp
