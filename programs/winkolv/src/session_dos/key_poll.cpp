// The DOS session's key poll and the title screen's quit requests.
#include "session_dos/key_poll.h"

#include "front_end_screens/stereo_pairs.h"

namespace kolv {
namespace {

using D = Dos;
using recomp::return_point;

// The session's exit reason when the abort keys end it.
constexpr u32 exit_by_abort_keys = 32;
// The quit count: a request sets it, the program ends when it reaches the end.
constexpr u8 quit_request_pending = 2;
constexpr u8 quit_request_done = 20;
// The sounds of a quit request.
constexpr u32 quit_sound_left = 7, quit_sound_right = 8;

// The end of the count: leaves the game's sequence and the program.
void leave_program(CpuState& c, recomp::Routine self, u32 site) {
  GUEST_CALL(c, D::leave_game_sequence, return_point(self, site));
  GUEST_CALL(c, D::exit_to_dos, return_point(self, site + 1));
  recomp::guest_return(c);
}

// A request inside the count does nothing; otherwise the count starts and
// the title's buttons are cleared.
void start_quit_count(CpuState& c, recomp::Routine self, bool with_sound) {
  const u8 count = get(c, D::quit_request_counter);
  recomp::set_compare_flags(c, count, quit_request_pending, 1);
  if (static_cast<i8>(count) >= static_cast<i8>(quit_request_pending)) return recomp::guest_return(c);
  if (with_sound && !play_kept_stereo_pair<D>(c, self, 3, quit_sound_left, quit_sound_right)) return;
  put(c, D::quit_request_counter, quit_request_pending);
  GUEST_CALL(c, D::clear_front_end_buttons, return_point(self, 8));
  GUEST_CALL(c, D::empty_front_end_step, return_point(self, 9));
  recomp::guest_return(c);
}

}  // namespace

void poll_key(CpuState& c) {
  constexpr recomp::Routine self = D::poll_key;
  recomp::function_entry(c, self);
  if (get(c, D::key_read_flag) == 0) {
    GUEST_CALL(c, D::check_abort_keys, return_point(self, 1));
    put(c, D::session_exit_code, exit_by_abort_keys);
    if (c.cf) return recomp::enter_guest_function(c, D::session_restart_point.address);
  }
  put(c, D::key_read_flag, 0);
  const u32 key_word = D::keyboard_last_key + get(c, D::keyboard_block_offset);
  c.eax = recomp::rd16(c, key_word);
  recomp::wr16(c, key_word, 0);
  recomp::set_logic_flags(c, c.eax, 2);
  c.cf = c.eax != 0;
  recomp::guest_return(c);
}

void quit_request(CpuState& c) {
  constexpr recomp::Routine self = D::quit_request;
  recomp::function_entry(c, self);
  if (get(c, D::quit_request_counter) == quit_request_done) {
    // The low resolution's path runs the game's own bytes and joins the end
    // of the count after them.
    if (get(c, D::high_resolution_chosen) == 0)
      return recomp::enter_guest_function(c, D::quit_in_low_resolution.start);
    put(c, D::high_resolution_flag, 1);
    return leave_program(c, self, 1);
  }
  start_quit_count(c, self, true);
}

void quit_request_end(CpuState& c) {
  constexpr recomp::Routine self = D::quit_request_end;
  recomp::function_entry(c, self);
  leave_program(c, self, 1);
}

void quit_request_alt(CpuState& c) {
  constexpr recomp::Routine self = D::quit_request_alt;
  recomp::function_entry(c, self);
  if (get(c, D::quit_request_counter) == quit_request_done) return leave_program(c, self, 1);
  start_quit_count(c, self, false);
}

}  // namespace kolv
