// The DOS link set-up's connection session against a scripted other side:
// the ring search finds the greeting (or never does, as over ports that
// read 0xFF), the reply turns up in a chosen handshake pass, the network
// side joins, the player cancels, the transport is absent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../core_services/release_harness.h"

namespace kolv {
namespace {

using namespace kolv::testing;
using L = Dos;

// Made-up routine addresses, not code: the constructor puts slot_base + k into entry k of the
// driver table, so a call through an entry shows which slot was used. Slots 21, 23 and 25 have
// stubs.
constexpr u32 slot_base = 0x10ff200;
constexpr u32 channel_offset = 0x40;
constexpr u32 pause_slot = slot_base + 23;
constexpr u32 frame_slot = slot_base + 25;
constexpr u32 frame_end_slot = slot_base + 21;

// Runs establish_link with the routines around it stubbed. A test sets the script fields, calls
// establish(), then reads the counters, the recorded calls and the variables left in memory. The
// stub of present_reply_panel moves the clock: it counts attempts, and the greeting, join, Escape
// and cancel stubs compare their scripted number with that count.
class LinkSession : public ReleaseHarness<L> {
 public:
  // The scripted other side.
  bool open_fails = false;
  // Attempts count from 1, because the redraw stub increments before the greeting search compares.
  // That is why 0 can stand for an attempt that does not come.
  u32 greeting_found_at_attempt = 1;  // 0: never
  u32 joined_at_attempt = 0;          // network links
  u32 reply_found_at_pass = 1;        // 0: never
  u32 escape_at_attempt = 0;
  u32 cancel_at_attempt = 0;
  // 0 and 1 act alike: the stub counts the drain first, so the first one already satisfies drains
  // >= busy_drains and clears the busy byte.
  u32 busy_drains = 0;                // drains until the transmitter is idle
  bool sync_fails = false;

  u32 attempts = 0, passes = 0, drains = 0;
  std::vector<u32> pauses;  // AX of each slot-23 call
  // Starts true and is only ever ANDed, so a single reset made with interrupts enabled leaves it
  // false for the rest of the test.
  bool interrupts_held_at_resets = true;

  LinkSession() {
    for (u32 k = 0; k < 32; ++k) set_dword(L::render_driver_table + 4 * k, slot_base + k);
    // busy_byte() and link_up_byte() add the same channel_offset to their bases. Changing one
    // without the other would make the tests watch the wrong bytes.
    put(L::keyboard_block_offset, channel_offset);
    put(L::link_mode, 0);
    put(L::player_count, 2);
    // Nine characters stand before the newline, and the whole text is 14 characters plus its zero.
    // The two lengths sent, 9 and 15, let a test tell an announcement from the greeting resent as
    // a text.
    write_text(L::link_greeting_text, "KOLVLINK!\nrest");
    write_text(L::link_handshake_reply, "REPLY");
    put(L::network_link_text_pointer, 0x10c7000);
    put(L::link_failure_text, 0x5555);

    // The call being handled is already the last one in the list when its body runs, so back()
    // gives the registers of this very pause.
    t.stub(pause_slot, {.body = [this](CpuState&) { pauses.push_back(t.calls().back().eax & 0xFFFF); },
                        .kept = kept_registers::none});
    t.stub(frame_slot, {.body = {}, .kept = kept_registers::none});
    t.stub(frame_end_slot, {.body = {}, .kept = kept_registers::none});
    stub(L::run_link_session_step, {.body = {}, .kept = kept_registers::all});
    // Carry set means failure here, as in the result of establish_link that establish() reads.
    stub(L::open_serial_port, {.body = [this](CpuState& c) { c.cf = open_fails; }, .kept = kept_registers::none});
    stub(L::present_reply_panel, {.body =
                                      [this](CpuState& c) {
                                        // Must come before the comparison: a join scripted for
                                        // attempt 3 then shows up during the third redraw and not
                                        // the fourth.
                                        ++attempts;
                                        if (joined_at_attempt != 0 && attempts == joined_at_attempt)
                                          recomp::put(c, L::link_session_players, 2);
                                      },
                                  .kept = kept_registers::none});
    stub(L::poll_hotspots, {.body =
                                [this](CpuState& c) {
                                  if (attempts == cancel_at_attempt) recomp::put(c, L::link_wait_cancel_flag, 1);
                                },
                            .kept = kept_registers::none});
    // Carry is set at each call, so a key is always waiting. Except at the scripted attempt it is
    // an 'x', which also shows that an ordinary key does not cancel.
    stub(L::read_waiting_key, {.body =
                                   [this](CpuState& c) {
                                     const bool escape = attempts == escape_at_attempt;
                                     // Other keys are ignored.
                                     c.cf = 1;
                                     recomp::set_al(c, escape ? 27 : 'x');
                                   },
                               .kept = kept_registers::none});
    // edx is left out of the kept registers because the body sets it. The first test looks for its
    // low word, 0x0DD0, in the edx that add_point receives.
    stub(L::poll_serial_link,
         {.body = [](CpuState& c) { c.edx = 0x5A5A0DD0u; }, .kept = kept_registers::all & ~kept_registers::edx});
    stub(L::add_point, {.body = {}, .kept = kept_registers::all});
    // The search reports a find through carry, and only in the one scripted attempt. With
    // greeting_found_at_attempt at 0 it finds nothing during the announcements.
    stub(L::pump_and_search_player_rings,
         {.body =
              [this](CpuState& c) { c.cf = attempts == greeting_found_at_attempt; },
          .kept = kept_registers::all});
    stub(L::take_text_from_peers, {.body =
                                       [this](CpuState& c) {
                                         ++passes;
                                         // Written in each pass, so a count of 1 does not linger
                                         // into the next one.
                                         recomp::put(c, L::link_match_count, passes == reply_found_at_pass ? 1 : 0);
                                       },
                                   .kept = kept_registers::none});
    stub(L::set_link_player_count, {.body = {}, .kept = kept_registers::all});
    stub(L::drain_link_receive_ring, {.body =
                                          [this](CpuState& c) {
                                            ++drains;
                                            // The busy byte is raised by establish() and lowered
                                            // only here, so the wait for the transmitter ends only
                                            // because the link was drained.
                                            if (drains >= busy_drains) recomp::wr8(c, busy_byte(), 0);
                                          },
                                      .kept = kept_registers::none});
    for (const recomp::Routine r : {L::reset_reliable_link, L::reset_link_ring})
      stub(r, {.body = [this](CpuState& c) { interrupts_held_at_resets &= c.interrupts_disabled != 0; },
               .kept = kept_registers::none});
    stub(L::negotiate_link_sides, {.body = [this](CpuState& c) { c.cf = sync_fails; }, .kept = kept_registers::none});
    stub(L::finish_link_line, {.body = {}, .kept = kept_registers::none});
    stub(L::close_serial_port, {.body = {}, .kept = kept_registers::none});
  }

  // A network link: the joins are seen in the announcement loop itself.
  void network(u8 mode, u32 joined_at) {
    // With the greeting search switched off, the player count written by the redraw stub is the
    // only way such a session can succeed.
    put(L::link_mode, mode);
    greeting_found_at_attempt = 0;
    joined_at_attempt = joined_at;
  }
  static constexpr u32 busy_byte() { return L::serial_interrupt_busy + channel_offset; }
  static constexpr u32 link_up_byte() { return L::uart_link_up + channel_offset; }
  void write_text(u32 at, const std::string& s) {
    // Runs one step past the text to write its terminating zero.
    for (u32 i = 0; i <= s.size(); ++i) set_byte(at + i, i < s.size() ? s[i] : 0);
  }
  // The texts sent, by their addresses.
  u32 sends_of(u32 text) {
    u32 n = 0;
    // Compares the address only, so the greeting's short announcements and its full-length resends
    // are counted together.
    for (const StubCall& call : calls_of(L::poll_serial_link)) n += call.esi == text;
    return n;
  }
  // For driver slots, which have a bare address and no Routine to pass to calls_of.
  u32 hits(u32 address) {
    u32 n = 0;
    for (const u32 a : calls()) n += a == address;
    return n;
  }
  u32 count(u32 pause) {
    u32 n = 0;
    for (const u32 p : pauses) n += p == pause;
    return n;
  }
  bool establish() {
    // Must be set before each run. Otherwise the transmitter would look idle from the start and
    // the drain counts would mean nothing.
    set_byte(busy_byte(), 1);
    run(L::establish_link);
    return t.c.cf == 0;
  }
};

// A second session in one test, for tables of cases.
struct Scene : LinkSession {
  // The test base class leaves TestBody pure virtual, so an empty one is needed to create a Scene
  // directly. The framework does not run SetUp on such an object, which is why all preparation
  // belongs in the constructor.
  void TestBody() override {}
};

TEST_F(LinkSession, AnswerOnTheFirstAttemptStartsTheHandshakeAtOnce) {
  // The previous session's leftovers.
  put(L::link_setup_byte_10fd3e9, 4);
  put(L::link_wait_cancel_flag, 0);
  put(L::link_session_players, 3);
  EXPECT_TRUE(establish());

  // No pause before the attempt: the first calls are the reset, the open
  // and the attempt's redraw.
  const std::vector<u32> order = calls();
  // An assertion and not an expectation, since the indexing below would run past the end of a
  // shorter list.
  ASSERT_GE(order.size(), 3u);
  EXPECT_EQ(order[0], L::run_link_session_step.address);
  EXPECT_EQ(order[1], L::open_serial_port.address);
  EXPECT_EQ(order[2], L::present_reply_panel.address);
  EXPECT_EQ(attempts, 1u);

  const auto greeting = calls_of(L::poll_serial_link).front();
  EXPECT_EQ(greeting.esi, L::link_greeting_text);
  // Nine bytes: the announcement stops before the newline, though the stored text goes on.
  EXPECT_EQ(greeting.ecx, 9u);
  const auto search = calls_of(L::pump_and_search_player_rings);
  ASSERT_EQ(search.size(), 1u);
  EXPECT_EQ(search[0].esi, L::link_greeting_text);
  EXPECT_EQ(search[0].ebx & 0xFF, 10u);
  // 120 is a multiple of 4: the screen item of the first attempt.
  const auto items = calls_of(L::add_point);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].eax & 0xFFFF, 0u);
  EXPECT_EQ(items[0].ebx & 0xFFFF, 120u);
  EXPECT_EQ(items[0].edx & 0xFFFF, 0x0DD0u);

  // Two replies, one pass, two more replies; then the player count.
  EXPECT_EQ(sends_of(L::link_handshake_reply), 4u);
  EXPECT_EQ(passes, 1u);
  EXPECT_EQ(calls_of(L::set_link_player_count).at(0).eax & 0xFFFF, 2u);
  EXPECT_TRUE(interrupts_held_at_resets);
  // The resets ran with interrupts held, so this shows that they were enabled again before the
  // return.
  EXPECT_EQ(t.c.interrupts_disabled, 0);

  EXPECT_EQ(get(L::link_play_active), 1u);
  EXPECT_EQ(get(L::reliable_mode), 1u);
  EXPECT_EQ(byte(link_up_byte()), 1u);
  EXPECT_EQ(get(L::link_setup_byte_10fd3e9), 0u);
  EXPECT_EQ(get(L::session_link_word_10e3e5f), 55u);
  EXPECT_EQ(get(L::session_link_word_10e3e61), 177u);
  EXPECT_EQ(get(L::session_link_dword_10e3fdc), 30u);
  EXPECT_EQ(get(L::link_session_players), 0u);
  for (u32 k = 0; k < 4; ++k) EXPECT_EQ(byte(L::side_colour_table + k), k);
  // Both pointers at the start of the buffer: the first ring is empty.
  EXPECT_EQ(dword(L::raw_ring_write_pointers), L::link_message_buffers);
  EXPECT_EQ(dword(L::raw_ring_read_pointers), L::link_message_buffers);
  EXPECT_EQ(get(L::link_failure_text), 0x5555u) << "only a type-2 link sets the status text";
  EXPECT_EQ(calls().back(), L::run_link_session_step.address) << "the rings are reset on the way out";
  EXPECT_TRUE(calls_of(L::close_serial_port).empty());
  // The pauses: one after the announcement, the drains' and the settling.
  EXPECT_EQ(count(1), 1u);
  EXPECT_EQ(count(20), 2u);
}

// The attempt counter runs down from 120, so attempts 1 to 6 see 120 to 115, and the multiples of
// 4 among them are 120 and 116. One-unit pauses come to 6 + 3 * 5 = 21, as the first attempt has
// no wait before it.
TEST_F(LinkSession, LaterAttemptsWaitThreePausesAndEveryFourthAddsAScreenItem) {
  greeting_found_at_attempt = 6;
  EXPECT_TRUE(establish());
  EXPECT_EQ(attempts, 6u);
  EXPECT_EQ(calls_of(L::pump_and_search_player_rings).size(), 6u);
  // One after each announcement, three before each later attempt.
  EXPECT_EQ(count(1), 6u + 3u * 5u);
  std::vector<u32> items;
  for (const StubCall& call : calls_of(L::add_point)) items.push_back(call.ebx & 0xFFFF);
  EXPECT_EQ(items, (std::vector<u32>{120, 116}));
  // link_active is raised only around each announcement.
  EXPECT_EQ(get(L::link_pause_counter), 3u);
}

// The third redraw reports two players, equal to player_count, and the third announcement is still
// sent. The whole handshake is skipped, so reliable_mode and the link-up byte stay 0 although
// link_play_active becomes 1. Only mode 2 copies network_link_text_pointer into link_failure_text.
TEST_F(LinkSession, NetworkLinkSucceedsWhenThePlayersHaveJoinedWithoutReplies) {
  for (const u8 mode : {2, 3}) {
    SCOPED_TRACE(static_cast<int>(mode));
    Scene s;
    s.network(mode, 3);
    EXPECT_TRUE(s.establish());
    EXPECT_EQ(s.attempts, 3u);
    EXPECT_TRUE(s.calls_of(L::pump_and_search_player_rings).empty());
    EXPECT_EQ(s.sends_of(L::link_handshake_reply), 0u);
    EXPECT_EQ(s.sends_of(L::link_greeting_text), 3u);
    EXPECT_EQ(s.passes, 0u);
    EXPECT_TRUE(s.calls_of(L::reset_reliable_link).empty());
    EXPECT_TRUE(s.calls_of(L::negotiate_link_sides).empty());
    EXPECT_EQ(s.get(L::reliable_mode), 0u);
    EXPECT_EQ(s.byte(link_up_byte()), 0u);
    EXPECT_EQ(s.get(L::link_play_active), 1u);
    EXPECT_EQ(s.get(L::link_failure_text), mode == 2 ? 0x10c7000u : 0x5555u);
  }
}

TEST_F(LinkSession, ReplyFoundInALaterPassWithThePeriodicResends) {
  struct Case {
    u32 found_at_pass;  // 1 = R 350
    u32 periodic;       // resends at R = 336, 320, ...
  };
  // Pass p runs with R = 351 - p. Pass 11 has R = 340, before the first resend; pass 15 has 336
  // and pass 31 has 320, and the resend due in the finding pass is counted too.
  for (const Case k : {Case{11, 0}, Case{15, 1}, Case{31, 2}}) {
    SCOPED_TRACE(k.found_at_pass);
    Scene s;
    s.reply_found_at_pass = k.found_at_pass;
    EXPECT_TRUE(s.establish());
    EXPECT_EQ(s.passes, k.found_at_pass);
    EXPECT_EQ(s.sends_of(L::link_handshake_reply), 4u + k.periodic);
    // The greeting as a text: up to its zero byte.
    u32 greeting_texts = 0;
    // 15 is the 14 characters and the zero, which leaves out the nine-byte announcement that also
    // starts at this address.
    for (const StubCall& call : s.calls_of(L::poll_serial_link))
      greeting_texts += call.esi == L::link_greeting_text && call.ecx == 15u;
    EXPECT_EQ(greeting_texts, k.periodic);
    EXPECT_EQ(s.calls_of(L::take_text_from_peers).at(0).esi, L::link_handshake_reply);
    EXPECT_EQ(s.hits(frame_slot), k.found_at_pass);
    EXPECT_EQ(s.hits(frame_end_slot), k.found_at_pass);
  }
}

TEST_F(LinkSession, SilentOtherSideFailsAfterAllAttemptsAndClosesThePort) {
  // Ports that read 0xFF: nothing ever comes back.
  greeting_found_at_attempt = 0;
  // Set beforehand so that the 0 expected below shows the flag being cleared, not just left alone.
  put(L::reliable_mode, 1);
  EXPECT_FALSE(establish());
  EXPECT_EQ(attempts, 120u);
  EXPECT_EQ(sends_of(L::link_greeting_text), 120u);
  EXPECT_EQ(calls_of(L::add_point).size(), 30u);
  // 120 pauses after announcements and 3 * 119 between attempts, 477 in all; the last attempt has
  // no further wait behind it.
  EXPECT_EQ(count(1), 120u + 3u * 119u);
  EXPECT_EQ(get(L::link_play_active), 0u);
  EXPECT_EQ(get(L::reliable_mode), 0u);
  EXPECT_EQ(byte(link_up_byte()), 0u);
  EXPECT_EQ(calls_of(L::finish_link_line).size(), 1u);
  EXPECT_EQ(calls_of(L::close_serial_port).size(), 1u);
  EXPECT_EQ(calls().back(), L::run_link_session_step.address);
  EXPECT_EQ(get(L::link_failure_text), 0x5555u);
}

TEST_F(LinkSession, AbsentTransportFailsBeforeAnyAnnouncement) {
  // The network probe answers absent: the open reports failure.
  network(2, 1);
  // The script would let the players join at attempt 1, so the failure can come only from the
  // open. The closing steps run all the same, even though no port was opened.
  open_fails = true;
  EXPECT_FALSE(establish());
  EXPECT_EQ(attempts, 0u);
  EXPECT_TRUE(calls_of(L::poll_serial_link).empty());
  EXPECT_EQ(calls_of(L::finish_link_line).size(), 1u);
  EXPECT_EQ(calls_of(L::close_serial_port).size(), 1u);
  EXPECT_EQ(get(L::link_play_active), 0u);
}

// Attempt 4 is cancelled before its announcement, hence three greetings. One more redraw follows,
// with reply_button_state at 2, which brings the count to 5, and a single pause of 32 goes with
// it.
TEST_F(LinkSession, EscapeOrTheCancelButtonCancelsTheAnnouncements) {
  for (const bool by_escape : {true, false}) {
    for (const u8 mode : {0, 1}) {
      SCOPED_TRACE(by_escape ? "Esc" : "button");
      SCOPED_TRACE(static_cast<int>(mode));
      Scene s;
      s.put(L::link_mode, mode);
      s.greeting_found_at_attempt = 0;
      (by_escape ? s.escape_at_attempt : s.cancel_at_attempt) = 4;
      EXPECT_FALSE(s.establish());
      EXPECT_EQ(s.attempts, 5u) << "the cancelled redraw";
      EXPECT_EQ(s.sends_of(L::link_greeting_text), 3u);
      EXPECT_EQ(s.get(L::reply_button_state), 2u);
      EXPECT_EQ(s.count(32), 1u);
      // The line-closing sequence runs before the port is closed; it acts
      // for type 1 only.
      std::vector<u32> tail;
      // Keeps only the two closing calls, in the order made, so that the comparison checks their
      // order and that each happens once.
      for (const u32 a : s.calls())
        if (a == L::finish_link_line.address || a == L::close_serial_port.address) tail.push_back(a);
      EXPECT_EQ(tail, (std::vector<u32>{L::finish_link_line.address, L::close_serial_port.address}));
      EXPECT_EQ(s.get(L::link_play_active), 0u);
    }
  }
}

TEST_F(LinkSession, NoReplyWithinTheHandshakeFails) {
  reply_found_at_pass = 0;
  EXPECT_FALSE(establish());
  EXPECT_EQ(passes, 350u);
  // Two replies open the handshake, and one more goes out at each multiple of 16 from 336 down to
  // 16, which is 21. The two closing replies are sent only after a find.
  EXPECT_EQ(sends_of(L::link_handshake_reply), 2u + 21u);
  EXPECT_TRUE(calls_of(L::reset_reliable_link).empty());
  EXPECT_EQ(calls_of(L::close_serial_port).size(), 1u);
  EXPECT_EQ(get(L::link_play_active), 0u);
}

// The nth drain clears the busy byte, with one pause of 5 for each drain of the wait. One further
// drain follows with interrupts held, so 7 busy drains give 8 in total.
TEST_F(LinkSession, TransmitterWaitDrainsUntilIdleWithoutALimit) {
  struct Case {
    u32 busy_drains;
    u32 drains;  // in the wait, before the one with interrupts held
  };
  for (const Case k : {Case{1, 1}, Case{7, 7}, Case{250, 250}}) {
    SCOPED_TRACE(k.busy_drains);
    Scene s;
    s.busy_drains = k.busy_drains;
    EXPECT_TRUE(s.establish());
    EXPECT_EQ(s.drains, k.drains + 1);
    EXPECT_EQ(s.count(5), k.drains);
  }
}

TEST_F(LinkSession, FailedSyncCheckLeavesTheLinkDownAndASecondCallStartsClean) {
  sync_fails = true;
  EXPECT_FALSE(establish());
  EXPECT_EQ(get(L::reliable_mode), 0u);
  EXPECT_EQ(byte(link_up_byte()), 0u);
  EXPECT_EQ(get(L::link_play_active), 0u);
  EXPECT_EQ(calls_of(L::close_serial_port).size(), 1u);

  sync_fails = false;
  // The stubs compare these counts with the script. If attempts went on from 1, the next redraw
  // would make it 2 and the greeting due at attempt 1 would be missed.
  attempts = passes = drains = 0;
  put(L::reliable_mode, 1);
  set_byte(link_up_byte(), 1);
  put(L::link_play_active, 1);
  // Checks from inside the open that the three flags raised above are already down by then. A look
  // after the session could not tell, since success raises them again.
  stub(L::open_serial_port, {.body =
                                 [](CpuState& c) {
                                   EXPECT_EQ(recomp::get(c, L::reliable_mode), 0u);
                                   EXPECT_EQ(recomp::rd8(c, link_up_byte()), 0u);
                                   EXPECT_EQ(recomp::get(c, L::link_play_active), 0u);
                                   c.cf = 0;
                                 },
                             .kept = kept_registers::none});
  EXPECT_TRUE(establish());
  EXPECT_EQ(get(L::reliable_mode), 1u);
}

TEST_F(LinkSession, SendLinkTextSendsUpToTheZeroByteAndKeepsEsiAndEcx) {
  struct Case {
    std::string text;
    u32 sent;
  };
  // "REPLY" goes out as 6 bytes with its zero, and the empty text as 1, the zero alone. The 300
  // characters are cut at 255, and no zero is among those sent.
  for (const Case& k : {Case{"REPLY", 6}, Case{"", 1}, Case{std::string(300, 'z'), 255}}) {
    SCOPED_TRACE(k.text.size());
    Scene s;
    const u32 at = 0x2300000;
    s.write_text(at, k.text);
    s.t.c.esi = at;
    // An arbitrary value that the routine has to bring back, although it passes the length in ecx
    // to the poll.
    s.t.c.ecx = 0x12345678;
    s.run(L::send_link_text);
    const auto sends = s.calls_of(L::poll_serial_link);
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].esi, at);
    EXPECT_EQ(sends[0].ecx, k.sent);
    EXPECT_EQ(s.t.c.esi, at);
    EXPECT_EQ(s.t.c.ecx, 0x12345678u);
  }
}

TEST_F(LinkSession, EmptySessionRoutineOnlyReturns) {
  // With recognisable junk in the registers, a routine that changes one of them cannot match the
  // saved state by chance.
  t.poison_registers();
  const CpuState before = t.c;
  run(L::empty_session_routine);
  expect_registers_kept(before);
  EXPECT_TRUE(calls().empty());
}

}  // namespace
}  // namespace kolv
