// What the load and save menus share: the keys they act on, the test of a
// frame button, and the steps around their question boxes.
#pragma once

#include "layout/layout.h"

namespace kolv::load_save {

inline constexpr u8 key_escape = 27, key_enter = 13, key_quit = 113;
inline constexpr u8 scan_up = 72, scan_down = 80;
inline constexpr u8 first_frames_ignored = 2;
inline constexpr u32 frame_x = 72, frame_y = 41;

// A button acts once its countdown has come down to a value with bits 1-3
// clear.
inline bool button_acts(u8 countdown) { return countdown != 0 && (countdown & 0x0E) == 0; }

// The key that ended a question box is forgotten, so that it is not read
// again: the DOS keyboard state's entry of the last key, the Windows
// release's last character.
template <class L>
void forget_last_key(CpuState& c) {
  if constexpr (L::is_dos) {
    recomp::push32(c, c.edi);
    c.edi = get(c, L::keyboard_block_offset);
    recomp::wr16(c, L::keyboard_last_key + c.edi, 0);
    c.edi = recomp::pop32(c);
  } else {
    put(c, L::last_key_character, 0);
  }
}

// The hot-spot list of the main menu (one list; the releases name it by
// their own declarations).
template <class L>
constexpr u32 main_menu_list() {
  if constexpr (L::is_dos)
    return L::main_menu_hotspots;
  else
    return L::front_end_hotspot_source;
}

// Whether "q" opens the quit box in this frame: in the DOS release always,
// in the Windows release while a Control key is down (all registers saved
// around the question). `ctrl` comes back false also when the call came back
// elsewhere; `goes_on` tells which.
template <class L>
[[nodiscard]] bool quit_key_counts(CpuState& c, u32 return_address, bool& ctrl) {
  if constexpr (L::is_dos) {
    ctrl = true;
    return true;
  } else {
    recomp::push_all_registers(c);
    GUEST_CALL_OR(c, L::is_ctrl_down, return_address, false);
    ctrl = c.eax != 0;
    recomp::pop_all_registers(c);
    return true;
  }
}

}  // namespace kolv::load_save
