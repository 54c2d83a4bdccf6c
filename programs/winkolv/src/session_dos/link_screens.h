// The DOS session body: the front end's picture, slot-list and link set-up screens and the link handshakes.
#pragma once

#include "front_end_screens/link_setup_screen.h"
#include "session_dos/body.h"

namespace kolv::dos_session {

// This topic's names, declared in its .def files, are part of the release's
// layout.
using LinkScreensLayout = Dos;

namespace link_screens {

using L = LinkScreensLayout;

// The link handshakes: routines of the session code that the body, the link
// and the front end call. Every one returns at once while link play is off;
// most of them end the session with a reason in `session_exit_code` and go
// on at the restart point (0x1003ae4) or its second entry (0x1003b1c).
//
// ESI = a 0-terminated message, AL = how often to send it again after the
// answer, `link_wait_countdown` = the pass limit (0xFFFF: none). CF clear:
// answered (or no link play); CF set: the limit ran out.
void send_link_message_and_wait(CpuState& c);
// The waiting screen while the other player is in a menu.
void link_pause_wait(CpuState& c);
// Its answer to a quit request, where the game's own bytes of the abort keys
// run on to: `answer_peer_quit`, then code 16 and the restart's second entry.
void pause_wait_quit_answer(CpuState& c);
// AL = 255 when neither a quit nor an abort request came.
void check_peer_quit(CpuState& c);
// The abort keys, the serial line and the other player's requests.
void check_link_alive(CpuState& c);
void answer_peer_quit(CpuState& c);
void answer_peer_abort(CpuState& c);
void send_link_quit(CpuState& c);
void send_link_abort(CpuState& c);
// Both machines start the level with the same random seed.
void sync_link_level_start(CpuState& c);

// The handshakes' numbers.
inline constexpr u32 link_screen_message_bytes = 9;
inline constexpr u8 link_screen_handshake_packet = 246;
inline constexpr u16 link_screen_no_pass_limit = 0xFFFF;
inline constexpr u32 link_screen_exit_abort_keys_resend = 13, link_screen_exit_pause_quit = 16,
                     link_screen_exit_pause_abort = 17, link_screen_exit_peer_abort = 19,
                     link_screen_exit_peer_quit = 20, link_screen_exit_abort_keys = 21,
                     link_screen_exit_quit_answered = 22, link_screen_exit_abort_answered = 23,
                     link_screen_exit_quit_sent = 24, link_screen_exit_abort_sent = 25,
                     link_screen_exit_no_sync = 34, link_screen_exit_line_lost = 121;

// The front end's screens: pieces of the body.
u32 picture_info_screen_piece(CpuState& c);
u32 slot_list_screen_a_piece(CpuState& c);
u32 slot_list_screen_b_piece(CpuState& c);
u32 link_setup_screen_piece(CpuState& c);
// Where the body goes on after the link set-up screen ended as `end`.
u32 link_setup_screen_label_after(LinkSetupEnd end);

}  // namespace link_screens

// The labels of this topic and their pieces.
inline constexpr std::array<recomp::BodyLabel, 4> link_screen_labels{{
    {LinkScreensLayout::picture_info_screen.address, &link_screens::picture_info_screen_piece},
    {LinkScreensLayout::slot_list_screen_a.address, &link_screens::slot_list_screen_a_piece},
    {LinkScreensLayout::slot_list_screen_b.address, &link_screens::slot_list_screen_b_piece},
    {LinkScreensLayout::link_setup_screen.address, &link_screens::link_setup_screen_piece},
}};

}  // namespace kolv::dos_session
