// The host machine behind the processor: one record owned by the game thread
// for the life of the process, reached by every handler through the CpuState.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "host/audio/audio_output.h"
#include "host/audio/audio_services.h"
#include "host/audio/cd_tracks.h"
#include "host/audio/directsound.h"
#include "host/ddraw/directdraw_state.h"
#include "host/dinput/directinput_state.h"
#include "host/dos/dos.h"
#include "host/dos/dos_state.h"
#include "host/dos/mouse.h"
#include "host/glide/glide_state.h"
#include "host/kernel32/kernel32_state.h"
#include "host/kernel32/files/dos_paths.h"
#include "host/kernel32/files/file_search.h"
#include "host/kernel32/files/host_file.h"
#include "host/miles/miles.h"
#include "host/pc/pc_devices.h"
#include "host/registry/registry_store.h"
#include "host/script/script_state.h"
#include "host/timers/timers.h"
#include "host/user32/windows/menu_state.h"
#include "host/user32/windows/open_dialogs.h"
#include "host/user32/windows/window_state.h"
#include "host/vga/vga.h"
#include "host/video/display_clock.h"
#include "host/video/display_services.h"
#include "host/video/input_state.h"
#include "host/winmm/midi_stream.h"
#include "loader/loaded_image.h"
#include "host/guest_heap.h"

namespace recomp {

struct MachineState {
  // When the machine was built: the PC timer and the BIOS tick start here,
  // and the VGA's retrace is timed from it.
  MonotonicClock::time_point machine_start = MonotonicClock::now();

  std::filesystem::path game_folder;
  std::vector<GuestModule> modules;  // in load order

  // Multimedia timers and the service point's guard.
  TimerList timers;
  bool timers_running = false;
  bool dos_release_running = false;
  // Where set, the service point comes here instead of running the timers
  // and the device tick, and leaves the service flag as it is. Tests count
  // the service points of a loop with it (GuestHarness::count_service_points).
  void (*service_point_stand_in)(CpuState& c) = nullptr;
  // Where set, every IN of translated code is answered here instead of by
  // the ports, and every OUT is shown here before the ports take it. Tests
  // record the ports and script their answers with them
  // (GuestHarness::ports, GuestHarness::script_port).
  u32 (*port_read_stand_in)(CpuState& c, u16 port, unsigned width) = nullptr;
  void (*port_write_watcher)(CpuState& c, u16 port, unsigned width, u32 value) = nullptr;

  // The DOS machine: its own record, the PC devices, the mouse driver and the
  // VGA adapter; the time spent waiting for the VGA's retrace, which the
  // script reads and clears.
  DosState dos;
  PcDevices pc = new_pc_devices(machine_start);
  MouseDriver mouse;
  VgaState vga = new_vga_state();
  double retrace_wait_seconds = 0.0;
  // Where set, INT n of translated code comes here before the interrupt
  // services; it answers whether it served the interrupt. Tests stand in for
  // a service with it (GuestHarness::interrupt).
  bool (*interrupt_stand_in)(CpuState& c, u8 vector) = nullptr;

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
  FileTable file_table;      // guest handle -> open host file
  // While set, every create that empties or makes a file replaces it, even
  // one that another handle has open (see `ReplacingCreates`).
  bool replace_created_files = false;
  // The host folders cleared of replacing files that a process left behind
  // (see `sweep_replacement_leftovers`).
  std::set<std::string> swept_folders;
  SearchTable search_table;  // guest handle -> file search
  DosDriveState dos_drives;

  // The game's window, its message queue and timers; its menus and
  // accelerators; the open dialogs.
  WindowState window;
  MenuState menu;
  std::vector<OpenDialog> open_dialogs;  // in order of opening
  // The game window; none until the game window exists, and none in a
  // headless run.
  std::optional<HostVideo> video;
  // The shared key and button state, the game pad, the presentation's
  // figures and the sound peaks.
  InputState input;
  GamepadState gamepad;
  PresentationStatistics presentation;
  SoundPeaks sound_peaks;
  // DirectDraw's surfaces and palettes, the frames built for the window
  // (with DrawDibDraw's still picture) and the pacing instants; the display
  // mode that SetDisplayMode sets.
  DirectDrawState directdraw = new_directdraw_state(display_clock.now());
  u32 display_width = 640;
  u32 display_height = 480;
  DirectInputState directinput;

  // Glide: absent until the game first opens it, then open for the rest of
  // the run.
  std::optional<GlideState> glide;

  // The winmm MIDI stream (closed at start) and midiOutSetVolume's gains.
  MidiStreamState midi_stream;
  MidiOutVolume midi_volume;

  // The sound output and its recording, the DirectSound buffers, the CD-audio
  // track with the music volume, and the DOS release's Miles samples and
  // sequences.
  AudioState audio;
  DirectSoundState directsound;
  CdAudioState cd_audio;
  MilesState miles;
};

}  // namespace recomp
