// The DOS link set-up screen's confirmation handshake and its link settings
// sub-screen.
#include "front_end_screens/link_handshake.h"

#include "display_driver/driver.h"

namespace kolv {

using L = Dos;
using recomp::return_point;

namespace {

constexpr u32 waiting_show_mode = 2, drain_show_mode = 5, drained_show_mode = 40;
constexpr u32 no_link_table = 0xFFFFFFFF;
constexpr u8 serial_link = 0, options_link = 2;

// The calls of the confirmation, after its first site.
enum Site : u32 {
  // The order is part of the contract: each name's value is added to the caller's first site to
  // form a return point. With a first site of 3, service returns at site 5. The 16 names take 16
  // consecutive sites, so inserting or moving one shifts those after it.
  session_step,
  first_hello,
  service,
  resend,
  find_hello,
  hello_again,
  hello_once_more,
  first_ready,
  find_ready,
  last_send,
  show_waiting,
  drain_service,
  drain_ring,
  show_drain,
  show_drained,
  final_session_step,
};

// Wraps the guest calls of the handshake. Each method returns false when the call did not go on,
// and the caller must then leave at once with unwound.
struct Confirmation {
  CpuState& c;
  recomp::Routine self;
  u32 first_site;

  [[nodiscard]] bool call(recomp::Routine callee, Site at) {
    return recomp::call_guest(c, callee, return_point(self, first_site + at));
  }
  [[nodiscard]] bool send(u32 text, Site at) {
    c.esi = text;
    return call(L::send_link_setup_text, at);
  }
  // Whether a peer's copy of `text` came (and was taken from the rings).
  [[nodiscard]] bool found(u32 text, Site at, bool& seen) {
    // The return value tells only whether the call went on; the search result is in seen, which
    // stays untouched when it did not.
    c.esi = text;
    GUEST_GO_ON_OR(call(L::take_text_from_peers, at), false);
    seen = get(c, L::peer_found_count) != 0;
    return true;
  }
  [[nodiscard]] bool show(u32 mode, Site at) {
    c.eax = mode;
    return call_slot<L>(c, slot::show_screen, return_point(self, first_site + at));
  }
};

}  // namespace

// Each side sends hello until it finds a hello from a peer, then sends ready until it finds a
// ready. Finding ready ends the wait, and the receive ring is drained before the last session
// step.
LinkConfirmation confirm_link_peers(CpuState& c, recomp::Routine self, u32 first_site) {
  Confirmation k{c, self, first_site};
  constexpr LinkConfirmation unwound = LinkConfirmation::unwound;
  put(c, L::side_reply_marks, no_link_table);
  GUEST_GO_ON_OR(k.call(L::run_link_session_step, session_step), unwound);
  u32 current = L::hello_text;
  GUEST_GO_ON_OR(k.send(current, first_hello), unwound);
  for (u32 frames = confirmation_frames;; ) {
    c.ecx = frames;
    c.esi = current;
    // ECX and ESI mirror the locals frames and current; saving the registers keeps both values
    // across the service call.
    recomp::push_all_registers(c);
    GUEST_GO_ON_OR(k.call(L::hotspot_prepoll, service), unwound);
    recomp::pop_all_registers(c);
    if ((frames & confirmation_resend_mask) == 0) GUEST_GO_ON_OR(k.send(current, resend), unwound);
    bool seen = false;
    bool frame_ends = false;
    if (current == L::hello_text) {
      GUEST_GO_ON_OR(k.found(L::hello_text, find_hello, seen), unwound);
      if (seen) {
        // Hello goes out twice more before the switch, since from here on resends carry only ready
        // and a peer may still be looking for hello.
        GUEST_GO_ON_OR(k.send(L::hello_text, hello_again), unwound);
        GUEST_GO_ON_OR(k.send(L::hello_text, hello_once_more), unwound);
        current = L::ready_text;
        GUEST_GO_ON_OR(k.send(current, first_ready), unwound);
        frame_ends = true;
      }
    }
    // The frame that finds hello skips this search, so ready is looked for from the next frame on.
    // Ready also counts when no hello was found; the last send is then still hello.
    if (!frame_ends) {
      GUEST_GO_ON_OR(k.found(L::ready_text, find_ready, seen), unwound);
      if (seen) {
        GUEST_GO_ON_OR(k.send(current, last_send), unwound);
        break;
      }
    }
    GUEST_GO_ON_OR(k.show(waiting_show_mode, show_waiting), unwound);
    c.esi = current;
    c.ecx = --frames;
    // Counted after the searches, so the frame that starts with a count of 1 can still confirm
    // before the time-out.
    if (frames == 0) {
      put(c, L::link_exit_code, link_exit_timed_out);
      c.eax = 1;
      return LinkConfirmation::timed_out;
    }
    recomp::service_check(c);
  }
  // The bytes the serial interrupt still holds go to the rings; the wait
  // passes the service point so that the interrupt's tick runs.
  const auto busy = [&c] { return recomp::rd8(c, get(c, L::keyboard_block_offset) + L::serial_interrupt_busy) != 0; };
  // The body runs before the busy test, so the ring is drained at least once even when the
  // interrupt is already idle.
  do {
    GUEST_GO_ON_OR(k.call(L::hotspot_prepoll, drain_service), unwound);
    GUEST_GO_ON_OR(k.call(L::drain_link_receive_ring, drain_ring), unwound);
    GUEST_GO_ON_OR(k.show(drain_show_mode, show_drain), unwound);
    recomp::service_check(c);
  } while (busy());
  GUEST_GO_ON_OR(k.show(drained_show_mode, show_drained), unwound);
  GUEST_GO_ON_OR(k.call(L::run_link_session_step, final_session_step), unwound);
  return LinkConfirmation::confirmed;
}

// Uses two return points, first_site and the one after it. The working copies are stored before
// the sub-screen opens.
LinkSettingsEnd open_link_settings_screen(CpuState& c, recomp::Routine self, u32 first_site) {
  constexpr LinkSettingsEnd unwound = LinkSettingsEnd::unwound;
  GUEST_GO_ON_OR(recomp::call_guest(c, L::store_link_setup_fields, return_point(self, first_site)), unwound);
  put(c, L::message_line_active, 0);
  const u8 mode = get(c, L::link_mode);
  const recomp::Routine screen = mode == options_link  ? L::run_link_options_screen
                                 : mode == serial_link ? L::run_serial_port_screen
                                                       : L::run_modem_setup_screen;
  GUEST_GO_ON_OR(recomp::call_guest(c, screen, return_point(self, first_site + 1)), unwound);
  // Reset on both ordinary ways out, before the quit flag decides between cancel and reopen; an
  // unwound call skips it.
  put(c, L::link_settings_button_state, 0);
  return get(c, L::screen_quit_flag) != 0 ? LinkSettingsEnd::cancel : LinkSettingsEnd::reopen;
}

}  // namespace kolv
