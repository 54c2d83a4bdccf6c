// A cut-scene from the DOS layer: the movie file must be there (a missing
// one ends the session like a missing data file), sound and music are
// stopped and released, the player opens the movie, and the frames play in
// VGA mode 13h before the display driver and the mouse come back.
#include "dos_startup/movie_entry.h"

namespace kolv {
namespace {

using L = Dos;
using recomp::return_point;

constexpr u32 current_folder_category = 6;
constexpr u32 file_missing = 0xFFFF;
constexpr u32 frames_before_movie = 4;
constexpr u32 vga_256_colour_mode = 0x13;
constexpr u32 movie_time_scale = 1000;
constexpr u32 initialise_slot = 24;
constexpr u8 video_bios = 0x10;

}  // namespace

// Passes the caller's EAX and ECX on to set_up_movie unchanged but exchanges EBX and EDX. The
// existence check runs between a push and a pop of the registers, so it cannot disturb these
// arguments.
void play_movie_dos(CpuState& c) {
  constexpr recomp::Routine self = L::play_movie_dos;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  put(c, L::movie_playing_flag, 0);
  put(c, L::movie_existence_test, 1);
  c.edx = current_folder_category;
  GUEST_CALL(c, L::data_file_exists_dos, return_point(self, 1));
  put(c, L::movie_existence_test, 0);
  recomp::set_compare_flags(c, recomp::ax(c), file_missing, 2);
  // Kept in a local because the pop below replaces AX with the caller's value.
  const bool missing = recomp::ax(c) == file_missing;
  recomp::pop_all_registers(c);
  // Control moves to the exit routine instead of calling it, so that routine finds the caller's
  // registers and stack as they were on entry here.
  if (missing) return recomp::enter_guest_function(c, L::exit_missing_data_file_dos.address);
  put(c, L::movie_playing_flag, 1);
  put(c, L::movie_caller_ecx, c.ecx);
  put(c, L::movie_caller_edx, c.edx);
  recomp::push32(c, c.eax);
  recomp::push32(c, c.ebx);
  recomp::push32(c, c.ecx);
  GUEST_CALL(c, L::stop_all_music_sequences_dos, return_point(self, 2));
  GUEST_CALL(c, L::stop_all_sound_effects_dos, return_point(self, 3));
  GUEST_CALL(c, L::release_all_music_sequences_dos, return_point(self, 4));
  GUEST_CALL(c, L::release_all_sound_requests, return_point(self, 5));
  c.ecx = recomp::pop32(c);
  c.ebx = recomp::pop32(c);
  c.eax = recomp::pop32(c);
  c.edx = c.ebx;
  // EDX was not pushed with the other three registers, so its saved variable is the only copy left
  // after the sound calls.
  c.ebx = get(c, L::movie_caller_edx);
  c.ecx = get(c, L::movie_caller_ecx);
  GUEST_CALL(c, L::set_up_movie, return_point(self, 6));
  // With 0 from set_up_movie the screen and mouse are left alone, but music and sound effects have
  // by then been stopped and released.
  if (c.eax != 0) {
    put(c, L::mouse_handler_blocked, 1);
    put(c, L::display_live_flag, 0);
    c.ecx = frames_before_movie;
    GUEST_CALL(c, L::wait_display_frames, return_point(self, 7));
    GUEST_CALL(c, L::save_video_mode, return_point(self, 8));
    recomp::set_ax(c, vga_256_colour_mode);
    recomp::raise_software_interrupt(c, video_bios);
    GUEST_CALL(c, L::set_black_palette, return_point(self, 9));
    c.eax = 0;
    c.edx = movie_time_scale;
    GUEST_CALL(c, L::run_movie_frames, return_point(self, 10));
    // Cleared before the display driver and mouse are initialised, so both run with the flag at 0.
    // The store at the end serves the path on which set_up_movie gave 0.
    put(c, L::movie_playing_flag, 0);
    // Entry 24 of a table of 4-byte addresses lies 96 bytes in; the address is read at the time of
    // the call.
    GUEST_CALL_INDIRECT(c, recomp::rd32(c, L::render_driver_table + 4 * initialise_slot), return_point(self, 11));
    GUEST_CALL(c, L::init_mouse_dos, return_point(self, 12));
  }
  put(c, L::movie_playing_flag, 0);
  recomp::guest_return(c);
}

// clear_planar_page works on the page named by `draw_page_segment`, so that variable is pointed at
// the shown page for the first call and put back for the second. The caller gets its EAX and the
// draw page back unchanged.
void clear_both_video_pages(CpuState& c) {
  constexpr recomp::Routine self = L::clear_both_video_pages;
  recomp::function_entry(c, self);
  recomp::push32(c, c.eax);
  // A segment is 16 bits wide, so the slot is two bytes, and the same two come off again before
  // EAX is popped.
  c.esp -= 2;
  recomp::wr16(c, c.esp, get(c, L::draw_page_segment));
  put(c, L::draw_page_segment, get(c, L::shown_page_segment));
  GUEST_CALL(c, L::clear_planar_page, return_point(self, 1));
  put(c, L::draw_page_segment, recomp::rd16(c, c.esp));
  c.esp += 2;
  GUEST_CALL(c, L::clear_planar_page, return_point(self, 2));
  c.eax = recomp::pop32(c);
  recomp::guest_return(c);
}

}  // namespace kolv
