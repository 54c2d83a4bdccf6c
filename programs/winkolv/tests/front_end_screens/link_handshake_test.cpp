// The DOS link set-up screen's confirmation handshake over a fake link
// (peers whose texts arrive in chosen frames, or never), the drain of the
// serial interrupt's bytes, and the link settings button's choice of
// sub-screen by the kind of link.
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "../core_services/release_harness.h"
#include "display_driver/driver.h"
#include "front_end_screens/link_handshake.h"

namespace kolv::testing {
namespace {

using L = Dos;

constexpr u32 slot_base = 0x00F00000;
constexpr u32 show_screen_slot = slot_base + slot::show_screen;
constexpr recomp::Routine screen_routine{0x10f0000};

// The routines installed in the guest take a CpuState and return nothing, so the result of the
// code under test reaches the test through these two globals.
LinkConfirmation last_confirmation;
LinkSettingsEnd last_settings_end;
void run_confirmation(CpuState& c) {
  recomp::function_entry(c, screen_routine);
  last_confirmation = confirm_link_peers(c, screen_routine, 1);
  // The guest return is made for every end except unwound; there the wrapper leaves the CPU state
  // as it received it.
  if (last_confirmation != LinkConfirmation::unwound) recomp::guest_return(c);
}
void run_settings(CpuState& c) {
  recomp::function_entry(c, screen_routine);
  last_settings_end = open_link_settings_screen(c, screen_routine, 1);
  if (last_settings_end != LinkSettingsEnd::unwound) recomp::guest_return(c);
}

// Time here is the number of hotspot prepolls, one for each waiting frame, so an arrival at frame
// 3 can be taken from the third prepoll on. A test fills arrivals and busy_drains before confirm()
// and reads the logs after it.
class FakeLink : public ReleaseHarness<Dos> {
 public:
  void TestBody() override {}
  FakeLink() {
    set_dword(L::render_driver_table + 4 * slot::show_screen, show_screen_slot);
    // The newest entry in the call log is this very call, so its EAX is the value the caller
    // passed: 2 in a waiting frame, 5 in a drain pass, 40 at the end.
    t.stub(show_screen_slot, {.body = [this](CpuState&) { shows.push_back(t.calls().back().eax); },
                              .kept = kept_registers::none});
    stub(L::hotspot_prepoll, {.body = [this](CpuState&) { ++frame; }, .kept = kept_registers::none});
    stub(L::run_link_session_step, {.body = {}, .kept = kept_registers::none});
    stub(L::drain_link_receive_ring, {.body =
                                          [this](CpuState&) {
                                            // The wait ends through this stub: with busy_drains at
                                            // 3, drains 1 and 2 leave the flag up and drain 3
                                            // lowers it.
                                            if (++drains >= busy_drains) set_byte(L::serial_interrupt_busy, 0);
                                          },
                                      .kept = kept_registers::none});
    stub(L::send_link_setup_text, {.body = [this](CpuState& c) { sent.push_back(c.esi); },
                                   .kept = kept_registers::esi | kept_registers::ecx});
    // A text from a peer counts from its frame on, until it is taken.
    stub(L::take_text_from_peers, {.body =
                                       [this](CpuState& c) {
                                         // Logged before the arrival is judged, so misses are
                                         // recorded too. A hit erases the arrival, which makes a
                                         // second look for the same text miss.
                                         looked_for.push_back(c.esi);
                                         const auto it = arrivals.find(c.esi);
                                         const bool there = it != arrivals.end() && frame >= it->second;
                                         if (there) arrivals.erase(it);
                                         put(L::peer_found_count, there ? 1 : 0);
                                       },
                                   .kept = kept_registers::all});
    put(L::keyboard_block_offset, 0);
  }
  LinkConfirmation confirm() {
    t.install(screen_routine.address, &run_confirmation);
    run(screen_routine);
    return last_confirmation;
  }
  u32 frame = 0, drains = 0, busy_drains = 1;
  std::map<u32, u32> arrivals;  // text -> frame it arrives in
  std::vector<u32> sent, shows, looked_for;
};

constexpr u32 hello = L::hello_text, ready = L::ready_text;

TEST(LinkConfirmation, PeerAnswersHelloThenReady) {
  FakeLink h;
  // Frames 1 and 2 look for both texts and miss. Frame 3 finds hello and ends without a look for
  // ready, frame 4 misses ready and frame 5 takes it. The four frames that go on show 2 each; the
  // 5 and the 40 follow once ready is in.
  h.arrivals = {{hello, 3}, {ready, 5}};
  h.put(L::side_reply_marks, 7);
  EXPECT_EQ(h.confirm(), LinkConfirmation::confirmed);
  // One hello goes out at the start, two more and the first ready when the peer's hello is seen,
  // and the last ready when the peer's ready is seen. Five frames are too few to reach a timed
  // repeat.
  EXPECT_EQ(h.sent, (std::vector<u32>{hello, hello, hello, ready, ready}));
  EXPECT_EQ(h.shows, (std::vector<u32>{2, 2, 2, 2, 5, 40}));
  EXPECT_EQ(h.get(L::side_reply_marks), 0xFFFFFFFFu);
  // A run that times out makes one such step, so the second belongs to the confirmed end.
  EXPECT_EQ(h.calls_of(L::run_link_session_step).size(), 2u);
  EXPECT_EQ(h.drains, 1u);
  // Hello is no longer looked for once this machine has switched to ready.
  EXPECT_EQ(h.looked_for, (std::vector<u32>{hello, ready, hello, ready, hello, ready, ready}));
}

TEST(LinkConfirmation, ReadyFromThePeerEndsItEvenWithoutItsHello) {
  FakeLink h;
  h.arrivals = {{ready, 2}};
  EXPECT_EQ(h.confirm(), LinkConfirmation::confirmed);
  EXPECT_EQ(h.sent, (std::vector<u32>{hello, hello}));  // its own text once more
  EXPECT_EQ(h.shows, (std::vector<u32>{2, 5, 40}));
}

TEST(LinkConfirmation, HelloAndReadyInOneFrameTakeTwoFrames) {
  FakeLink h;
  h.arrivals = {{hello, 1}, {ready, 1}};
  EXPECT_EQ(h.confirm(), LinkConfirmation::confirmed);
  // The frame that sees hello ends after the switch; ready is seen next.
  EXPECT_EQ(h.sent, (std::vector<u32>{hello, hello, hello, ready, ready}));
  EXPECT_EQ(h.frame, 2u + 1u);  // two waiting frames, then the drain's service step
}

TEST(LinkConfirmation, NoAnswerTimesOutAfter700Frames) {
  FakeLink h;
  // A start value other than 1 shows that the time-out itself writes EAX. The repeats counted
  // below fall on 32, 64 and so on up to 672, which is 21 sends within 700 frames.
  h.t.c.eax = 0x55;
  EXPECT_EQ(h.confirm(), LinkConfirmation::timed_out);
  EXPECT_EQ(h.frame, 700u);
  // Sent once at the start, then again in each frame whose count is a multiple of 32.
  EXPECT_EQ(h.sent.size(), 1u + 21u);
  EXPECT_EQ(h.get(L::link_exit_code), 34u);
  EXPECT_EQ(h.t.c.eax, 1u);
  EXPECT_EQ(h.drains, 0u);
  EXPECT_EQ(h.calls_of(L::run_link_session_step).size(), 1u);
}

TEST(LinkConfirmation, DrainWaitsForTheSerialInterrupt) {
  FakeLink h;
  h.arrivals = {{ready, 1}};
  h.set_byte(L::serial_interrupt_busy, 1);
  // The flag falls in the third drain, so the wait makes three passes, each showing 5, before the
  // single 40.
  h.busy_drains = 3;
  EXPECT_EQ(h.confirm(), LinkConfirmation::confirmed);
  EXPECT_EQ(h.drains, 3u);
  EXPECT_EQ(h.shows, (std::vector<u32>{5, 5, 5, 40}));
}

TEST(LinkSettingsButton, TheKindOfLinkChoosesTheSubScreen) {
  struct Case {
    u8 mode;
    recomp::Routine screen;
  };
  // Modes 0 and 2 have screens of their own; 1 and the values beyond 2 share the modem screen.
  const Case cases[] = {{0, L::run_serial_port_screen},
                        {1, L::run_modem_setup_screen},
                        {2, L::run_link_options_screen},
                        {3, L::run_modem_setup_screen},
                        {255, L::run_modem_setup_screen}};
  for (const Case& k : cases) {
    for (bool quit : {false, true}) {
      // A new link for each run keeps the call log down to that run's two calls.
      FakeLink h;
      h.stub(L::store_link_setup_fields, {.body = {}, .kept = kept_registers::none});
      for (recomp::Routine r : {L::run_serial_port_screen, L::run_modem_setup_screen, L::run_link_options_screen})
        h.stub(r, {.body = [&h, quit](CpuState&) { h.put(L::screen_quit_flag, quit ? 1 : 0); },
                   .kept = kept_registers::none});
      h.put(L::link_mode, k.mode);
      // Both start non-zero, so the zeros checked below must have been written by the button's
      // code.
      h.put(L::message_line_active, 1);
      h.put(L::link_settings_button_state, 8);
      h.t.install(screen_routine.address, &run_settings);
      h.run(screen_routine);
      // The order matters: the set-up fields are stored before the sub-screen runs. The unary plus
      // makes the byte print as a number instead of a character.
      EXPECT_EQ(h.calls(), (std::vector<u32>{L::store_link_setup_fields.address, k.screen.address})) << +k.mode;
      EXPECT_EQ(h.get(L::message_line_active), 0);
      EXPECT_EQ(h.get(L::link_settings_button_state), 0);
      EXPECT_EQ(last_settings_end, quit ? LinkSettingsEnd::cancel : LinkSettingsEnd::reopen);
    }
  }
}

}  // namespace
}  // namespace kolv::testing
