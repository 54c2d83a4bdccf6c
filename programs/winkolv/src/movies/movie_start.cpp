// Starting a movie: the file is opened, the brightness table built for the
// player's brightness level, and the playback settings copied out of the
// header for the frame loop. The Windows release's entry also builds the
// file's path, hides the pointer and blanks the screen around the frame loop.
#include "movies/movie_start.h"

#include "movies/movie_file.h"

namespace kolv {
namespace {

using recomp::return_point;
using recomp::stack_argument;

// Puts guest registers and header bytes into the settings the frame loop plays by. On Windows,
// play_movie_from_file_win builds the path, runs set_up_movie and then the frame loop, while DOS
// has no such wrapper here. set_up_movie must open the file before it calls the header routines,
// and it reports 0 when the open fails or 1 once the settings are stored. Arguments arrive in
// registers on DOS and on the stack on Windows, so each routine reads them by release first.
constexpr u32 volume_from_file = 0xFFFFFFFFu;
constexpr u32 mouse_pointer_flag_request = 4;
constexpr u32 movie_loop_options = 0;
constexpr u32 movie_loop_time_scale = 1000;

}  // namespace

template <class L>
void set_up_movie(CpuState& c) {
  constexpr recomp::Routine self = L::set_up_movie;
  recomp::function_entry(c, self);
  const u32 ebx = c.ebx, ecx = c.ecx, edx = c.edx, esi = c.esi, edi = c.edi, ebp = c.ebp;
  u32 name, rate, brightness, volume;
  if constexpr (L::is_dos) {
    name = c.eax, rate = c.edx, brightness = c.ebx, volume = c.ecx;
  } else {
    name = stack_argument(c, 1), rate = stack_argument(c, 2), brightness = stack_argument(c, 3),
    volume = stack_argument(c, 4);
  }
  // Both exits pass through here, so the caller gets back all six saved registers whatever the
  // guest calls did to them, and EAX alone carries the result.
  const auto leave_with = [&](u32 result) {
    c.ebx = ebx, c.ecx = ecx, c.edx = edx, c.esi = esi, c.edi = edi, c.ebp = ebp;
    c.eax = result;
    recomp::guest_return(c);
  };
  if constexpr (L::is_dos) {
    c.eax = name, c.edx = rate, c.ebx = movie_screen_window_dos;
    GUEST_CALL(c, L::open_movie_file, return_point(self, 3));
    if (c.eax == 0) return leave_with(0);
    c.eax = brightness;
    GUEST_CALL(c, L::build_brightness_table, return_point(self, 4));
  } else {
    // The frame buffer has to exist before the open, which takes its address as the third
    // argument; DOS passes the screen window there instead.
    GUEST_CALL(c, L::allocate_frame_buffer, return_point(self, 1));
    GUEST_CALL(c, L::start_game_timer, return_point(self, 2));
    GUEST_CALL_CDECL(c, L::open_movie_file, return_point(self, 3), name, rate, get(c, L::frame_buffer));
    if (c.eax == 0) return leave_with(0);
    GUEST_CALL_CDECL(c, L::build_brightness_table, return_point(self, 4), brightness);
  }
  GUEST_CALL(c, L::get_movie_frame_period, return_point(self, 5));
  put(c, L::movie_frame_period, static_cast<recomp::i32>(c.eax));
  GUEST_CALL(c, L::get_movie_sound_rate, return_point(self, 6));
  put(c, L::movie_sound_rate, c.eax != 0 ? c.eax : movie_default_sound_rate);
  GUEST_CALL(c, L::get_movie_sound_flag, return_point(self, 7));
  put(c, L::movie_sound_flag, c.eax);
  // Only the all-ones value asks for the header's volume; any other argument, zero included, is
  // stored unchanged.
  if (volume == volume_from_file) {
    GUEST_CALL(c, L::movie_volume_from_header, return_point(self, 8));
    volume = c.eax;
  }
  put(c, L::movie_volume, volume);
  // The order must match the order in which unpack_movie_flags stores its six values.
  const u32 results[] = {L::movie_fade_in_steps.address,      L::movie_end_fade_frames.address,
                         L::movie_fade_after_end.address,     L::movie_volume_fade_enable.address,
                         L::movie_start_colour.address,       L::movie_end_colour.address};
  if constexpr (L::is_dos) {
    // The fifth and sixth on the stack, the fifth pushed last; the routine
    // removes them.
    c.eax = results[0], c.edx = results[1], c.ebx = results[2], c.ecx = results[3];
    // Pushed in reverse, so that results[4] is stack argument 1 and results[5] is stack argument 2
    // in the callee.
    recomp::push32(c, results[5]);
    recomp::push32(c, results[4]);
    GUEST_CALL(c, L::unpack_movie_flags, return_point(self, 9));
  } else {
    GUEST_CALL_CDECL(c, L::unpack_movie_flags, return_point(self, 9), results[0], results[1], results[2], results[3],
                     results[4], results[5]);
  }
  leave_with(1);
}

// The volume is the upper seven bits of the byte, and zero stands for full volume: 0x81 gives 64,
// while 0x01 gives 0 and so becomes 127.
template <class L>
void movie_volume_from_header(CpuState& c) {
  recomp::function_entry(c, L::movie_volume_from_header);
  const u32 v = recomp::rd8(c, L::movie_header_copy + jv_movie::sound_flags) >> 1;
  c.eax = v == 0 ? 127 : v;
  recomp::guest_return(c);
}

template <class L>
void unpack_movie_flags(CpuState& c) {
  recomp::function_entry(c, L::unpack_movie_flags);
  u32 to[6];
  if constexpr (L::is_dos) {
    to[0] = c.eax, to[1] = c.edx, to[2] = c.ebx, to[3] = c.ecx;
    to[4] = stack_argument(c, 1), to[5] = stack_argument(c, 2);
  } else {
    for (unsigned i = 0; i < 6; ++i) to[i] = stack_argument(c, i + 1);
  }
  // For example, 0xD3 unpacks to 3 from the low three bits, 2 from the next three, then 1 from bit
  // 6 and 1 from bit 7.
  const u32 b = recomp::rd8(c, L::movie_header_copy + jv_movie::fade_bits);
  recomp::wr32(c, to[0], b & 7);
  recomp::wr32(c, to[1], (b >> 3) & 7);
  recomp::wr32(c, to[2], (b >> 6) & 1);
  recomp::wr32(c, to[3], b >> 7);
  recomp::wr32(c, to[4], recomp::rd8(c, L::movie_header_copy + jv_movie::start_colour));
  recomp::wr32(c, to[5], recomp::rd8(c, L::movie_header_copy + jv_movie::end_colour));
  // DOS removes the two stacked pointers, 8 bytes; on Windows the caller cleans up.
  recomp::guest_return(c, L::is_dos ? 8 : 0);
}

void play_movie_from_file_win(CpuState& c) {
  using L = Win;
  constexpr recomp::Routine self = L::play_movie;
  recomp::function_entry(c, self);
  const u32 ebx = c.ebx, esi = c.esi, edi = c.edi, ebp = c.ebp;
  const u32 name = stack_argument(c, 1), rate = stack_argument(c, 2), volume = stack_argument(c, 3),
            brightness = stack_argument(c, 4);
  const auto leave_with = [&](u32 result) {
    c.ebx = ebx, c.esi = esi, c.edi = edi, c.ebp = ebp;
    c.eax = result;
    recomp::guest_return(c);
  };
  GUEST_CALL(c, L::build_sixth_category_path, return_point(self, 1));
  GUEST_CALL_CDECL(c, L::append_file_name_to_path, return_point(self, 2), name);
  // Brightness and volume change places here: this routine takes volume third, set_up_movie takes
  // brightness third.
  GUEST_CALL_CDECL(c, L::set_up_movie, return_point(self, 3), L::data_file_path, rate, brightness, volume);
  if (c.eax == 0) return leave_with(0);
  GUEST_CALL_CDECL(c, L::query_mouse, return_point(self, 4), mouse_pointer_flag_request);
  // Saved before the flag is cleared, so that the pointer comes back after the movie only if it
  // was on before.
  const u32 pointer_flag = c.eax;
  GUEST_CALL(c, L::clear_mouse_flag, return_point(self, 5));
  GUEST_CALL(c, L::clear_display_surfaces, return_point(self, 6));
  GUEST_CALL_CDECL(c, L::run_movie_frames, return_point(self, 7), movie_loop_options, movie_loop_time_scale);
  const u32 result = c.eax;
  if (pointer_flag != 0) GUEST_CALL(c, L::set_mouse_flag, return_point(self, 8));
  leave_with(result);
}

void fill_bytes(CpuState& c) {
  recomp::function_entry(c, Win::fill_bytes);
  const u32 address = stack_argument(c, 1);
  const u8 value = static_cast<u8>(stack_argument(c, 2));
  const recomp::i32 count = static_cast<recomp::i32>(stack_argument(c, 3));
  if (count >= 4) recomp::fill_guest(c, address, value, (static_cast<u32>(count) >> 2) * 4u);
  // The result is the fill byte repeated four times, so 0x12 returns 0x12121212, even when a small
  // or negative count writes nothing.
  c.eax = value * 0x01010101u;
  recomp::guest_return(c);
}

// The template bodies are visible only in this file, so both releases must be instantiated here
// for the registration tables to link.
KOLV_FOR_BOTH_RELEASES(set_up_movie)
KOLV_FOR_BOTH_RELEASES(movie_volume_from_header)
KOLV_FOR_BOTH_RELEASES(unpack_movie_flags)

}  // namespace kolv
