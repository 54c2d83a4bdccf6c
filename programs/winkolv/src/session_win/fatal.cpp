// Fatal-error exits: an impossible state stops the running game, records the
// registers and a code, shows the error report on the session's stack, waits
// for a key and goes on at the end of the session pass.
#include "session_win/fatal.h"

#include "session_win/session_body.h"

namespace kolv {
namespace {

using L = Win;

// What every entry does first: the registers at the error, ESP as on entry.
void dump_registers(CpuState& c) {
  const u32 values[] = {c.eax, c.ebx, c.ecx, c.edx, c.esi, c.edi, c.ebp, c.esp};
  for (u32 i = 0; i < 8; ++i) recomp::wr32(c, L::fatal_error_dump + 4 * i, values[i]);
}

void reload_session_stack(CpuState& c) { c.esp = get(c, L::session_stack_pointer); }

void report(CpuState& c, u8 code) {
  put(c, L::fatal_error_code, code);
  jump_to_session(c, L::report_fatal_error.address);
}

}  // namespace

void fatal_error_exit_20(CpuState& c) {
  recomp::function_entry(c, L::fatal_error_exit_20);
  dump_registers(c);
  reload_session_stack(c);
  report(c, 20);
}

void fatal_error_exit_13(CpuState& c) {
  recomp::function_entry(c, L::fatal_error_exit_13);
  dump_registers(c);
  put(c, L::fatal_error_13_marker, 1);
  report(c, 13);
}

void fatal_error_exit_14(CpuState& c) {
  recomp::function_entry(c, L::fatal_error_exit_14);
  dump_registers(c);
  report(c, 14);
}

void fatal_error_exit_15(CpuState& c) {
  recomp::function_entry(c, L::fatal_error_exit_15);
  dump_registers(c);
  reload_session_stack(c);
  report(c, 15);
}

void fatal_error_exit_16(CpuState& c) {
  recomp::function_entry(c, L::fatal_error_exit_16);
  dump_registers(c);
  c.eax = recomp::rd32(c, c.esp + 12);
  put(c, L::fatal_error_address, c.eax);
  reload_session_stack(c);
  report(c, 16);
}

void fatal_error_exit_17(CpuState& c) {
  recomp::function_entry(c, L::fatal_error_exit_17);
  dump_registers(c);
  reload_session_stack(c);
  report(c, get(c, L::fatal_error_code) == 0 ? 17 : get(c, L::fatal_error_code));
}

namespace session {

u32 report_fatal_error(CpuState& c) {
  static constexpr recomp::Routine self = L::report_fatal_error;
  const auto at = [](u32 n) { return recomp::return_point(self, n); };
  reload_session_stack(c);
  GUEST_CALL_OR(c, L::release_memory_block, at(1), recomp::body_leave);
  put(c, L::structure_draw_byte_4e15b7, 0);
  GUEST_CALL_OR(c, L::prepare_error_screen, at(2), recomp::body_leave);
  recomp::push_all_registers(c);
  recomp::push32(c, 0);
  GUEST_CALL_OR(c, L::stop_music_win_2, at(3), recomp::body_leave);
  c.esp += 4;
  GUEST_CALL_OR(c, L::stop_all_sound_effects_win, at(4), recomp::body_leave);
  recomp::pop_all_registers(c);
  GUEST_CALL_OR(c, L::draw_error_screen_frame, at(5), recomp::body_leave);
  GUEST_CALL_OR(c, L::empty_routine_46c838, at(6), recomp::body_leave);
  GUEST_CALL_OR(c, L::show_fatal_error_report, at(7), recomp::body_leave);
  for (;;) {
    GUEST_CALL_OR(c, L::read_game_key, at(8), recomp::body_leave);
    if (c.cf) break;
    recomp::service_check(c);
  }
  return L::finish_session_pass.address;
}

}  // namespace session
}  // namespace kolv
