// The Windows release's session body: the session entry, the front-end return
// point, the level start-up and level start, the in-game loop with its frame
// and keys, the in-game screens that leave the level, the end of a mission
// and the fatal-error report. The game jumps between these labels with the
// stack as it is and resets ESP from `session_stack_pointer` whenever it
// abandons nested calls; the body is held as pieces between labels, turned by
// one loop (cpu/body.h).
#pragma once

#include "cpu/body.h"
#include "layout/layout.h"

namespace kolv {

extern const recomp::Body windows_session_body;

// A jump from outside the body's pieces (a routine called from the body, any
// number of calls deep) to one of its labels: through the label's entry in
// the function table, which unwinds to the body.
inline void jump_to_session(CpuState& c, u32 label) { recomp::enter_guest_function(c, label); }

namespace session {

using L = Win;
using recomp::body_leave;

// The pieces, by label.
u32 session_entry(CpuState& c);
u32 front_end_return(CpuState& c);
u32 front_end_return_second(CpuState& c);
u32 finish_session_pass(CpuState& c);
u32 start_level_sequence(CpuState& c);
u32 load_session_level(CpuState& c);
u32 level_startup_after_load(CpuState& c);
u32 start_level_in_session(CpuState& c);
u32 game_loop_top(CpuState& c);
u32 frame_sequence(CpuState& c);
u32 end_of_frame_checks(CpuState& c);
u32 game_key_commands(CpuState& c);
u32 chat_escape_to_loop(CpuState& c);
u32 m_command(CpuState& c);
u32 pause_key(CpuState& c);
u32 ctrl_r_command(CpuState& c);
u32 ctrl_r_order(CpuState& c);
u32 delete_command(CpuState& c);
u32 load_screen(CpuState& c);
u32 save_screen(CpuState& c);
u32 restart_question(CpuState& c);
u32 end_mission(CpuState& c);
u32 report_fatal_error(CpuState& c);

// Leaves the level: stores the exit-path code and goes to the front-end
// return point.
inline u32 leave_level(CpuState& c, u32 exit_code) {
  put(c, L::exit_path_code, exit_code);
  return L::return_to_front_end.address;
}

}  // namespace session
}  // namespace kolv
