// Steps of the DOS link set-up screen that the game session's body runs
// (the screen's entry is one of the body's labels): the confirmation by
// which two machines on a serial or modem link make sure that both are
// there, and the link settings button's sub-screen.
#pragma once

#include "layout/layout.h"

namespace kolv {

inline constexpr u32 confirmation_frames = 700;
inline constexpr u32 confirmation_resend_mask = 31;
inline constexpr u32 link_exit_timed_out = 34;

// How the confirmation ended. On `timed_out` link_exit_code is 34 and
// EAX = 1: the screen is left to the session's link exit.
enum class LinkConfirmation : u8 { confirmed, timed_out, unwound };

// Both machines send hello_text every 32nd frame; the one that first sees
// the other's hello sends it twice more and switches to ready_text; seeing
// ready_text from a peer ends the confirmation (after one more send of the
// current text), then the serial interrupt's received bytes are drained.
// The calls return to `self` + `first_site` and the sites after it.
LinkConfirmation confirm_link_peers(CpuState& c, recomp::Routine self, u32 first_site);

// How the link settings sub-screen ended: the link set-up screen opens
// again, or is cancelled because the sub-screen quit.
enum class LinkSettingsEnd : u8 { reopen, cancel, unwound };

// The link set-up fields stored, then by link_mode: 0 the serial port
// screen, 2 the link options screen, any other value the modem set-up
// screen.
LinkSettingsEnd open_link_settings_screen(CpuState& c, recomp::Routine self, u32 first_site);

}  // namespace kolv
