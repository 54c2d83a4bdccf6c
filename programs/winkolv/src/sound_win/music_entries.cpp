// The music entry points: the file to play, its start, the move to a
// section of the song, the stop and the music volume; and the hand-over of
// a posted section to the stream filling.
#include "sound_win/music_device.h"

namespace kolv {
namespace {

using L = Win;
using recomp::get;
using recomp::put;
using recomp::return_point;
using recomp::stack_argument;

constexpr u32 music_on_bit = 0x100;
constexpr u32 no_section_posted = static_cast<u32>(-1);

}  // namespace

// The argument is passed on; the callee doesn't look at it.
void stop_music_win(CpuState& c) {
  constexpr recomp::Routine self = L::stop_music_win;
  recomp::function_entry(c, self);
  GUEST_CALL_CDECL(c, L::stop_and_unload_music, return_point(self, 1), stack_argument(c, 1));
  recomp::guest_return(c);
}

// The music folder's path and the selected name, started to repeat.
void play_selected_music_win(CpuState& c) {
  constexpr recomp::Routine self = L::play_selected_music_win;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::build_third_category_path, return_point(self, 1));
  GUEST_CALL_CDECL(c, L::append_file_name_to_path, return_point(self, 2), get(c, L::selected_music_file));
  GUEST_CALL_CDECL(c, L::play_midi_file, return_point(self, 3), L::music_path, 1);
  recomp::guest_return(c);
}

void select_music_file_win(CpuState& c) {
  recomp::function_entry(c, L::select_music_file_win);
  put(c, L::selected_music_file, stack_argument(c, 2));
  recomp::guest_return(c);
}

// A section posted for the filling's next branch point, or, with `now`, made
// the filling's target at once.
void select_music_section_win(CpuState& c) {
  recomp::function_entry(c, L::select_music_section_win);
  const u32 section = stack_argument(c, 2), now = stack_argument(c, 3);
  put(c, L::pending_music_section, section == no_section_posted ? 0u : section);
  if (now != 0) {
    put(c, L::section_chase_started, 0);
    put(c, L::section_target, get(c, L::pending_music_section));
    put(c, L::pending_music_section, 0);
  }
  recomp::guest_return(c);
}

// The stop, then the unload, whose return goes back to this routine's caller.
void stop_and_unload_music(CpuState& c) {
  constexpr recomp::Routine self = L::stop_and_unload_music;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::stop_midi_playback, return_point(self, 1));
  recomp::enter_guest_function(c, L::unload_midi_file.address);
}

// Levels 0..127 in 16 volume steps; nothing while the music is off.
void set_music_volume_win(CpuState& c) {
  constexpr recomp::Routine self = L::set_music_volume_win;
  recomp::function_entry(c, self);
  const u32 level = stack_argument(c, 1);
  if ((get(c, L::audio_settings) & music_on_bit) != 0) {
    GUEST_CALL_CDECL(c, L::set_midi_volume, return_point(self, 1), ((level & 0x78) << 9) + 0xFFF);
    put(c, L::audio_settings, (level & 0x7F) | music_on_bit);
  }
  recomp::guest_return(c);
}

void take_pending_music_section(CpuState& c) {
  recomp::function_entry(c, L::take_pending_music_section);
  c.eax = get(c, L::pending_music_section);
  if (c.eax != 0) put(c, L::pending_music_section, 0);
  recomp::guest_return(c);
}

}  // namespace kolv
