// What the menus and the level end of the DOS session share: the jumps that
// start the session over, and the display's settle step.
#pragma once

#include "display_driver/driver.h"
#include "session_dos/menus_end.h"

namespace kolv::dos_session::menus_end {

// The frames the display is given to settle before a screen takes it over.
inline constexpr u16 menu_settle_frames = 3;

// A jump to a label where the session starts over (the restart points, the
// level start): it resumes at the outermost activation of the body, also
// from a menu that the order executor called some calls deep.
inline u32 menu_jump_to_restart(CpuState& c, u32 label) {
  jump_to_dos_session(c, label);
  return body_leave;
}


// PUSH CX; CX = 3: the settle step's set-up.
inline void menu_push_settle_count(CpuState& c) {
  c.esp -= 2;
  recomp::wr16(c, c.esp, recomp::cx(c));
  recomp::set_cx(c, menu_settle_frames);
}

// The rest of the settle step: wait the frames, POP CX, the driver's page
// control, and the pointer's background is no longer kept. Return points
// `site` and `site + 1` of `self`.
[[nodiscard]] inline bool menu_settle_display(CpuState& c, recomp::Routine self, u32 site) {
    DOS_BODY_CALL_OR(c, L::wait_display_frames, recomp::return_point(self, site), false);
  recomp::set_cx(c, recomp::rd16(c, c.esp));
  c.esp += 2;
  if (!body_call_slot(c, slot::pointer_background, recomp::return_point(self, site + 1))) return false;
  put(c, L::screen_switch_flag, 0);
  return true;
}

}  // namespace kolv::dos_session::menus_end
