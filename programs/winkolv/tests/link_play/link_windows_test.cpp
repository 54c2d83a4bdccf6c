// The Windows link transport (send, poll, the session step's send-and-wait
// against simulated players, leaving link play), the restart of a network
// game and the display-mode switch of a linked game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../core_services/release_harness.h"
#include "link_play/link_windows.h"

namespace kolv {
namespace {

using namespace kolv::testing;
using L = Win;

// These two addresses are entered in the driver table and stubbed. They are plain addresses and
// not Routine values, so their calls are counted with count_at.
constexpr u32 frame_wait_routine = 0x3200000;
constexpr u32 frame_finish_routine = 0x3200100;
constexpr u32 text_at = 0x3100000;

class WindowsLinkHarness : public ReleaseHarness<Win> {
 public:
  void write_text(u32 at, const std::string& s) {
    // Writes the terminating zero too, so a short text put over a longer one ends in the right
    // place.
    for (u32 i = 0; i <= s.size(); ++i) set_byte(at + i, i < s.size() ? static_cast<u8>(s[i]) : 0);
  }
  size_t count(recomp::Routine r) const { return calls_of(r).size(); }
  // For calls through the driver table, which calls_of cannot look up because there is no Routine
  // for them.
  size_t count_at(u32 address) const {
    size_t n = 0;
    for (const StubCall& call : t.calls()) n += call.address == address;
    return n;
  }
};

// --- Send and poll -----------------------------------------------------

class WindowsLinkSendPoll : public WindowsLinkHarness {
 public:
  WindowsLinkSendPoll() {
    // The network send reports failure. The clear carry that the test expects can then only come
    // from link_send_message itself.
    stub(L::send_network_link_bytes, {.body = [](CpuState& c) { c.cf = 1; }});
    stub(L::receive_link_messages, {.body = {}, .kept = kept_registers::none});
  }
};

TEST_F(WindowsLinkSendPoll, NothingGoesOutOrComesInWhileLinkPlayIsOff) {
  put(L::link_play_active, 0);
  // Set beforehand, so that a routine that leaves the carry alone does not pass for one that
  // reports success.
  t.c.cf = 1;
  run(L::link_send_message);
  EXPECT_EQ(t.c.cf, 0);
  run(L::link_poll_messages);
  EXPECT_TRUE(t.calls().empty());
}

TEST_F(WindowsLinkSendPoll, TheBytesArePassedToTheNetworkAndTheSendAlwaysSucceeds) {
  put(L::link_play_active, 1);
  t.c.esi = text_at;
  // The upper half is filled to show that ecx reaches the network routine whole and not as a
  // 16-bit length.
  t.c.ecx = 0x77770009;
  run(L::link_send_message);
  ASSERT_EQ(count(L::send_network_link_bytes), 1u);
  EXPECT_EQ(calls_of(L::send_network_link_bytes)[0].esi, text_at);
  EXPECT_EQ(calls_of(L::send_network_link_bytes)[0].ecx, 0x77770009u);
  EXPECT_EQ(t.c.cf, 0);
  run(L::link_poll_messages);
  EXPECT_EQ(count(L::receive_link_messages), 1u);
}

// --- The session step --------------------------------------------------

class NetworkSessionStep : public WindowsLinkHarness {
 public:
  // The search pass at which every other player's text is there (0 =
  // never).
  u32 answer_at = 0;
  // Goes up with each call of process_link_messages, which the step makes once per pass, so it is
  // also the number of the current pass.
  u32 searches = 0;
  // Far above the 40 passes of the longest case. A wait that runs on gets here, is reported as a
  // failure and is then ended, so that the test does not hang.
  static constexpr u32 endless = 3000;

  NetworkSessionStep() {
    put(L::link_play_active, 1);
    put(L::reset_queues_before_wait, 0);
    write_text(text_at, "ready");
    // The step reaches both frame routines through the driver table, whose entries are four bytes
    // each.
    set_dword(L::render_driver_table + 4 * link_frame_wait_slot, frame_wait_routine);
    set_dword(L::render_driver_table + 4 * link_frame_finish_slot, frame_finish_routine);
    for (const u32 a : {frame_wait_routine, frame_finish_routine}) t.stub(a, {.body = {}, .kept = kept_registers::none});
    // The log takes its arguments from the stack, which is where log_codes reads them, and only
    // the callee-saved registers survive the call.
    stub(L::log_debug_text, {.body = {}, .kept = kept_registers::callee_saved});
    for (const recomp::Routine r : {L::link_send_message, L::run_link_session_step, L::check_quit_and_link,
                                    L::read_waiting_key})
      stub(r, {.body = {}, .kept = kept_registers::none});
    stub(L::process_link_messages, {.body =
                                        [this](CpuState& c) {
                                          ++searches;
                                          // Set in one pass only. The passes are counted from 1,
                                          // so an answer_at of 0 never matches and the wait runs
                                          // to its limit.
                                          c.cf = searches == answer_at;
                                          if (searches == endless) {
                                            ADD_FAILURE() << "the wait does not end";
                                            c.cf = 1;
                                          }
                                        },
                                    .kept = kept_registers::none});
  }
  // The codes of the debug log calls, in order.
  std::vector<u32> log_codes() const {
    std::vector<u32> out;
    for (const StubCall& call : calls_of(L::log_debug_text)) {
      // Each log call must carry the text being sent, so reading the codes checks the first
      // argument as well.
      EXPECT_EQ(call.arguments[0], text_at);
      out.push_back(call.arguments[1]);
    }
    return out;
  }
  void step() {
    t.c.esi = text_at;
    t.poison_registers();
    // Has to follow the poisoning, which would otherwise leave the step without its text pointer.
    t.c.esi = text_at;
    run(L::run_network_session_step);
  }
};

TEST_F(NetworkSessionStep, WithLinkPlayOffItSucceedsWithoutSending) {
  put(L::link_play_active, 0);
  t.c.cf = 1;
  step();
  EXPECT_EQ(t.c.cf, 0);
  // Code 3 is logged even when link play is off; code 1, which the tests with a send also see, is
  // missing here.
  EXPECT_EQ(log_codes(), (std::vector<u32>{3}));
  EXPECT_EQ(count(L::link_send_message), 0u);
  EXPECT_EQ(searches, 0u);
}

TEST_F(NetworkSessionStep, ALimitOfTenGivesUpAfterElevenFrames) {
  // The fixture leaves answer_at at 0, so nothing but this limit can end the wait.
  put(L::link_wait_limit, 10);
  step();
  EXPECT_EQ(t.c.cf, 1);
  // The limit goes down once per pass and the wait ends when it drops below 0: ten passes bring it
  // from 10 to 0, and the eleventh takes it to 0xFFFF.
  EXPECT_EQ(searches, 11u);
  EXPECT_EQ(count_at(frame_wait_routine), 11u);
  EXPECT_EQ(count_at(frame_finish_routine), 11u);
  EXPECT_EQ(count(L::check_quit_and_link), 11u);
  EXPECT_EQ(count(L::read_waiting_key), 11u);
  // The limit is used up: it is left below 0.
  EXPECT_EQ(get(L::link_wait_limit), 0xFFFF);
  // The text is sent once before the wait; the passes only listen and do not repeat it.
  EXPECT_EQ(count(L::link_send_message), 1u);
}

TEST_F(NetworkSessionStep, AnAnswerEndsTheWaitAfterThirtyOneFurtherFrames) {
  struct Case {
    u16 limit;
    u32 answer_at;
  };
  // The last two cases are the edges: with a limit of 10 an answer in pass 11 still counts, and a
  // limit of 0 allows one search.
  for (const Case k : {Case{0xFFFF, 1}, Case{0xFFFF, 40}, Case{10, 11}, Case{0, 1}}) {
    t.forget_calls();
    searches = 0;
    answer_at = k.answer_at;
    // Set anew for each case, because a limit below 0xFFFF is used up by the wait.
    put(L::link_wait_limit, k.limit);
    step();
    EXPECT_EQ(t.c.cf, 0) << k.answer_at;
    EXPECT_EQ(searches, k.answer_at);
    // Every pass without an answer waits one frame, and the pass that finds it goes straight on to
    // the 31 further frames: an answer in pass 40 makes 39 + 31 = 70.
    EXPECT_EQ(count_at(frame_wait_routine), k.answer_at - 1 + 31u);
    EXPECT_EQ(count_at(frame_finish_routine), k.answer_at - 1 + 31u);
    // 0xFFFF means no limit and is not counted down, even over 40 passes.
    if (k.limit == 0xFFFF) {
      EXPECT_EQ(get(L::link_wait_limit), 0xFFFF);
    }
  }
}

TEST_F(NetworkSessionStep, EachPassServicesTheGameThenSearchesEveryRawRingForTheText) {
  // An answer in the second pass gives one complete pass with its frame and one that ends in the
  // answer, enough to see the order of both.
  answer_at = 2;
  put(L::link_wait_limit, 0xFFFF);
  step();
  const std::vector<u32> expected = {L::log_debug_text.address,
                                     L::log_debug_text.address,
                                     L::link_send_message.address,
                                     L::check_quit_and_link.address,
                                     L::read_waiting_key.address,
                                     L::process_link_messages.address,
                                     frame_wait_routine,
                                     frame_finish_routine,
                                     L::check_quit_and_link.address,
                                     L::read_waiting_key.address,
                                     L::process_link_messages.address,
                                     frame_wait_routine};
  const std::vector<u32> all = calls();
  // The next line builds a range of this length from the start of the list, which must not reach
  // past its end.
  ASSERT_GE(all.size(), expected.size());
  // Only the start is compared; the rest of the list is the further frames after the answer.
  EXPECT_EQ(std::vector<u32>(all.begin(), all.begin() + static_cast<long>(expected.size())), expected);
  EXPECT_EQ(log_codes(), (std::vector<u32>{3, 1}));
  for (const StubCall& search : calls_of(L::process_link_messages)) {
    EXPECT_EQ(search.esi, text_at);
    EXPECT_EQ(search.edi, L::link_message_buffers);
    // The search gets the start of the ring buffers in edi and the size of one ring, 1024 bytes,
    // in ecx.
    EXPECT_EQ(search.ecx, 1024u);
    EXPECT_EQ(search.ebx, 0u);
  }
  // The service routines run with the registers saved: the stack is one
  // PUSHAD deeper there.
  EXPECT_EQ(calls_of(L::check_quit_and_link)[0].esp + 32, calls_of(L::process_link_messages)[0].esp);
  // Frames are slot 25 then slot 21, in every pass.
  for (size_t i = 0; i + 1 < all.size(); ++i) {
    if (all[i] == frame_wait_routine) {
      EXPECT_EQ(all[i + 1], frame_finish_routine);
    }
  }
}

TEST_F(NetworkSessionStep, TheTextGoesOutWithItsZeroOrCutAt255Bytes) {
  struct Case {
    std::string text;
    // The terminating zero counts: "ready" is 6 bytes and an empty text 1. At 254 characters the
    // zero is just byte 255; with 400 the first 255 characters go out without one.
    u32 length;
  };
  const Case cases[] = {{"ready", 6}, {"", 1}, {std::string(253, 'x'), 254}, {std::string(254, 'x'), 255},
                        {std::string(400, 'x'), 255}};
  answer_at = 1;
  put(L::link_wait_limit, 0xFFFF);
  for (const Case& k : cases) {
    t.forget_calls();
    searches = 0;
    write_text(text_at, k.text);
    step();
    ASSERT_EQ(count(L::link_send_message), 1u);
    EXPECT_EQ(calls_of(L::link_send_message)[0].esi, text_at);
    EXPECT_EQ(calls_of(L::link_send_message)[0].ecx, k.length) << k.text.size();
  }
}

TEST_F(NetworkSessionStep, TheResetFlagEmptiesTheReceiveRingsBeforeTheSend) {
  put(L::reset_queues_before_wait, 1);
  answer_at = 1;
  put(L::link_wait_limit, 0);
  step();
  // Codes 4 and 5 are logged on either side of the emptying of the rings, between the first code 3
  // and the code 1 that comes before the send.
  EXPECT_EQ(log_codes(), (std::vector<u32>{3, 4, 5, 1}));
  const std::vector<u32> all = calls();
  const std::vector<u32> head(all.begin(), all.begin() + 6);
  EXPECT_EQ(head, (std::vector<u32>{L::log_debug_text.address, L::log_debug_text.address,
                                    L::run_link_session_step.address, L::log_debug_text.address,
                                    L::log_debug_text.address, L::link_send_message.address}));
  // The step reads the flag but does not clear it, so while it stays set each further step empties
  // the rings again.
  EXPECT_EQ(get(L::reset_queues_before_wait), 1);
}

// --- Leaving link play -------------------------------------------------

class LeaveLinkPlay : public WindowsLinkHarness {};

TEST_F(LeaveLinkPlay, TablesResetLinkOffRingsEmptiedThenTheBareReturn) {
  put(L::link_play_active, 1);
  // A value other than 0, so that the check for 0 shows the byte was cleared.
  put(L::link_session_byte, 7);
  stub(L::reset_link_player_tables, {.body = {}, .kept = kept_registers::none});
  stub(L::run_link_session_step, {.body =
                                        [](CpuState& c) {
                                          // Checked inside the stub because the end state does not
                                          // show the order: both values must already be 0 when the
                                          // rings are emptied.
                                          EXPECT_EQ(recomp::get(c, L::link_play_active), 0);
                                          EXPECT_EQ(recomp::get(c, L::link_session_byte), 0);
                                        },
                                    .kept = kept_registers::none});
  stub(L::link_play_bare_return, {.body = {}, .kept = kept_registers::none});
  run(L::leave_link_play);
  EXPECT_EQ(calls(), (std::vector<u32>{L::reset_link_player_tables.address, L::run_link_session_step.address,
                                         L::link_play_bare_return.address}));
  EXPECT_EQ(get(L::link_play_active), 0);
  EXPECT_EQ(get(L::link_session_byte), 0);
}

// --- Restarting a network game -----------------------------------------

class RestartLinkSession : public WindowsLinkHarness {
 public:
  RestartLinkSession() {
    put(L::player_count, 3);
    // Only the low byte, 07, may reach the three places the level is copied to; the filled upper
    // bytes would show up in a copy that is too wide.
    put(L::agreed_level, 0x12345607u);
    // The player count routine is not stubbed here, because the second test runs the built one.
    for (const recomp::Routine r : {L::run_link_session_step, L::set_local_side_from_link_slot})
      stub(r, {.body = {}, .kept = kept_registers::none});
  }
};

TEST_F(RestartLinkSession, SetsTheCountResetsTheRingsTakesThePlayerAndCopiesTheLevel) {
  stub(L::set_link_player_count, {.body = {}, .kept = kept_registers::none});
  t.poison_registers();
  // Taken after the poisoning, so that the comparison at the end is made with values the routine
  // could not restore by chance.
  const CpuState before = t.c;
  run(L::restart_link_session);
  EXPECT_EQ(calls(), (std::vector<u32>{L::set_link_player_count.address, L::run_link_session_step.address,
                                       L::set_local_side_from_link_slot.address}));
  // Only the low word of eax is checked, as the upper half is not part of the count.
  EXPECT_EQ(calls_of(L::set_link_player_count)[0].eax & 0xFFFF, 3u);
  EXPECT_EQ(get(L::current_world_type), 0x07);
  EXPECT_EQ(get(L::agreed_level_byte), 0x07);
  EXPECT_EQ(get(L::link_level_number), 0x07);
  // All three stubs keep no registers, so the values can survive only if the routine saves and
  // restores them itself.
  expect_registers_kept(before);
}

TEST_F(RestartLinkSession, ThePlayerCountSetsThePresenceOfTheFirstPlayersOnly) {
  // The built player count routine: players 0..N-1 present, the others as
  // they were.
  set_dword(L::link_player_active, 0x00000000);
  set_byte(L::link_player_active + 3, 1);
  // Replaces the 3 set by the fixture. With two players, flags 0 and 1 become 1, flag 2 stays 0
  // and flag 3 keeps its 1.
  put(L::player_count, 2);
  run(L::restart_link_session);
  EXPECT_EQ(get(L::link_players_left), 2);
  EXPECT_EQ(get(L::player_count), 2);
  EXPECT_EQ(byte(L::link_player_active + 0), 1);
  EXPECT_EQ(byte(L::link_player_active + 1), 1);
  EXPECT_EQ(byte(L::link_player_active + 2), 0);
  EXPECT_EQ(byte(L::link_player_active + 3), 1);
}

// --- The display-mode switch -------------------------------------------

class ResyncDisplayMode : public WindowsLinkHarness {
 public:
  // Everything the switch calls. All of it is stubbed, so the recorded calls give the whole
  // sequence.
  static constexpr recomp::Routine callees[] = {
      L::stop_sounds_and_reset_flags, L::clear_mouse_flag,         L::present_frame_twice,
      L::clear_screen_and_centre_pointer, L::restore_display_if_lost, L::switch_to_low_resolution,
      L::switch_to_high_resolution,   L::reload_palette_and_fade_in, L::check_quit_and_link,
      L::run_link_start_barrier,      L::set_mouse_flag,           L::set_game_screen_hotspots};
  // The hold and the display byte as the resolution switch saw them.
  std::vector<std::pair<u32, u8>> at_switch;

  ResyncDisplayMode() {
    for (const recomp::Routine r : callees) {
      // The two resolution switches are left out here, because the loop below gives them a body
      // that records the flags.
      if (r.address != L::switch_to_low_resolution.address && r.address != L::switch_to_high_resolution.address)
        stub(r, {.body = {}, .kept = kept_registers::none});
    }
    for (const recomp::Routine r : {L::switch_to_low_resolution, L::switch_to_high_resolution})
      stub(r, {.body =
                   [this](CpuState& c) {
                     // Both flags are back at their starting values when the routine returns, so
                     // what they are during the switch can be seen only from here.
                     at_switch.emplace_back(recomp::get(c, L::menu_active_flag), recomp::get(c, L::display_live_flag));
                   },
               .kept = kept_registers::none});
    // The flags start at values that the routine has to change: the screen and quit flags must go
    // from 1 to 0, while the display flag goes to 0 and back to 1 and the menu flag to 1 and back
    // to 0.
    put(L::display_live_flag, 1);
    put(L::screen_taken_flag, 1);
    put(L::link_quit_request, 1);
    put(L::local_quit_request, 1);
    put(L::menu_active_flag, 0u);
  }
};

TEST_F(ResyncDisplayMode, SwitchesTheResolutionOfTheOrderThenRunsTheStartBarrier) {
  struct Case {
    u8 linked;
    u16 word;
    recomp::Routine switch_to;
  };
  // The order's word picks the resolution: 0 is low, anything else here is high. 0x100 has a low
  // byte of 0, so it shows that the whole word is tested.
  for (const Case k : {Case{1, 0, L::switch_to_low_resolution}, Case{1, 1, L::switch_to_high_resolution},
                       Case{0, 0x100, L::switch_to_high_resolution}}) {
    t.forget_calls();
    at_switch.clear();
    put(L::link_play_active, k.linked);
    put(L::order_args_y, k.word);
    run(L::resync_display_mode);
    std::vector<u32> expected = {L::stop_sounds_and_reset_flags.address, L::clear_mouse_flag.address,
                                 L::present_frame_twice.address, L::clear_screen_and_centre_pointer.address};
    // The display is restored only when no link is active, between the clearing of the screen and
    // the switch.
    if (k.linked == 0) expected.push_back(L::restore_display_if_lost.address);
    for (const recomp::Routine r : {k.switch_to, L::reload_palette_and_fade_in, L::check_quit_and_link,
                                    L::run_link_start_barrier, L::set_mouse_flag, L::set_game_screen_hotspots})
      expected.push_back(r.address);
    EXPECT_EQ(calls(), expected) << int{k.linked} << " " << k.word;
    ASSERT_EQ(at_switch.size(), 1u);
    // During the switch the menu flag is held at 1 and the display is marked as not live.
    EXPECT_EQ(at_switch[0], (std::pair<u32, u8>{1, 0}));
    EXPECT_EQ(get(L::display_live_flag), 1);
    EXPECT_EQ(get(L::menu_active_flag), 0u);
    EXPECT_EQ(get(L::screen_taken_flag), 0);
    EXPECT_EQ(get(L::link_quit_request), 0);
    EXPECT_EQ(get(L::local_quit_request), 0);
  }
}

TEST_F(ResyncDisplayMode, TheMouseFlagCallsRunWithTheRegistersSaved) {
  put(L::link_play_active, 1);
  put(L::order_args_y, 0);
  run(L::resync_display_mode);
  // The stack level of a call made without saved registers, against which the others are measured.
  const u32 esp_plain = calls_of(L::stop_sounds_and_reset_flags)[0].esp;
  // The stack grows downward, so the 32 bytes of saved registers make esp smaller here and have to
  // be added back.
  EXPECT_EQ(calls_of(L::clear_mouse_flag)[0].esp + 32, esp_plain);
  EXPECT_EQ(calls_of(L::present_frame_twice)[0].esp + 32, esp_plain);
  EXPECT_EQ(calls_of(L::set_mouse_flag)[0].esp + 32, esp_plain);
  // The barrier runs at the plain level, so no registers are saved around it.
  EXPECT_EQ(calls_of(L::run_link_start_barrier)[0].esp, esp_plain);
}

}  // namespace
}  // namespace kolv
