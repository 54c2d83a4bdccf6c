// The options screens of the two releases: the DOS release's single panel
// and the Windows release's three pages. Both work on copies of the
// settings (the brightness alone acts at once) and take them over on OK or
// Enter; Cancel and Esc put the settings and the brightness back. CF = 1:
// the player backed out; CF = 0: taken over, quit confirmed, or closed on
// the menu's exit request.
#pragma once

#include "layout/layout.h"

namespace kolv {

void run_options_screen_dos(CpuState& c);
void run_options_screen_win(CpuState& c);

namespace options_screen {

// The option byte that no row of the DOS screen shows: one byte in each
// release, under the DOS settings file's name and the Windows pages' name.
template <class L>
constexpr u32 extra_option_flag_address() {
  if constexpr (L::is_dos)
    return L::option_byte_1125281.address;
  else
    return L::extra_option_flag.address;
}

// The three settings a screen can undo, copied in this order; EDI is left
// behind the copy, the other registers as they were.
template <class L>
void keep_option_bytes(CpuState& c) {
  recomp::wr8(c, L::saved_option_bytes, recomp::rd8(c, extra_option_flag_address<L>()));
  recomp::wr8(c, L::saved_option_bytes + 1, get(c, L::scroll_speed));
  recomp::wr8(c, L::saved_option_bytes + 2, get(c, L::presentation_option_flag));
  c.edi = L::saved_option_bytes + 3;
}

template <class L>
void restore_option_bytes(CpuState& c) {
  recomp::wr8(c, extra_option_flag_address<L>(), recomp::rd8(c, L::saved_option_bytes));
  put(c, L::scroll_speed, recomp::rd8(c, L::saved_option_bytes + 1));
  put(c, L::presentation_option_flag, recomp::rd8(c, L::saved_option_bytes + 2));
}

}  // namespace options_screen
}  // namespace kolv
