// The host machine behind the processor: one record owned by the game thread
// for the life of the process, reached by every handler through the CpuState.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/dos/dos.h"
#include "host/registry/registry_store.h"
#include "host/script/script_state.h"
#include "host/timers/timers.h"
#include "host/vga/vga.h"
#include "loader/loaded_image.h"
#include "sys/guest_heap.h"
#include "sys/program_description.h"

namespace recomp {

// Stand-in for kernel32's process state until its services land: the one
// counter every kind of guest handle is taken from (plus 4 each time, so
// handles are multiples of 4 from 0x104 up), and the last-error value.
struct Kernel32State {
  u32 last_error = 0;
  u32 next_handle = 0x100;
};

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

  ScriptState script;
  RegistryStore registry;

  // Names of the mods switched off, in description order.
  std::vector<std::string> mods_off;

  // What the program description and start-up hand to the machine.
  std::string title;
  std::string command_line;
  std::span<const u8> icon_rgba;
  std::span<const AudioTrackSource> audio_tracks;
  std::string cd_volume_label;

  // The disc folder of a DOS copy installed to a hard disk.
  std::optional<std::filesystem::path> disc_folder;

  Kernel32State kernel32;
};

}  // namespace recomp
