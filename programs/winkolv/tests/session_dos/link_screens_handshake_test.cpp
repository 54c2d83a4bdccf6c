// The DOS session's link handshakes over stubbed link routines: the other
// machine's messages are the test's (a message "arrives" when the test has
// put its address in `arrived`), and so are the keys and the serial line.
#include <gtest/gtest.h>

#include <deque>
#include <set>
#include <string>
#include <vector>

#include "../core_services/release_harness.h"
#include "panic_message.h"
#include "session_dos/link_screens.h"

namespace kolv {
namespace {

using namespace kolv::testing;
using namespace kolv::dos_session;
using namespace kolv::dos_session::link_screens;
using D = kolv::dos_session::LinkScreensLayout;

// Invented guest addresses for four render driver routines; the constructor puts them in the
// driver's table and stubs them, so a call through the table is recorded like a direct one.
constexpr u32 handshake_test_wait_frame = 0x3000000;
constexpr u32 handshake_test_wait_frame_2 = 0x3000010;
constexpr u32 handshake_test_page_control = 0x3000020;
constexpr u32 handshake_test_show_screen = 0x3000030;
constexpr u32 handshake_test_message = 0x2000000;
// The modem status register of the first PC serial port: base 0x3F8 plus register 6.
constexpr u16 handshake_test_msr_port = 0x3FE;

// Holds the other side of the link in queues and a set that the stubs consult while the guest code
// runs. A test fills them, runs one routine, then checks the recorded calls and guest variables.
// The defaults describe a connected link of mode 0 on which nothing is answered, nothing arrives
// and no abort key is down, so a test states only what differs.
class DosBodyLinkScreensHandshakeTest : public ReleaseHarness<Dos> {
 public:
  // Holds the guest addresses of message texts, not their contents: a listener matches when the
  // ESI it is called with is in the set.
  std::set<u32> arrived;             // messages that have come
  std::deque<bool> process_answers;  // CF of each process_link_messages (set: answered), then process_default
  bool process_default = false;
  std::deque<bool> poll_carries;     // CF of each poll_serial_link (then clear)
  std::deque<bool> abort_keys;       // CF of each check_abort_keys (then clear)
  // The sense is the reverse of process_answers: here a set CF means no answer came.
  std::deque<bool> send_answers;     // CF clear = answered, for the stubbed send_link_message_and_wait

  DosBodyLinkScreensHandshakeTest() {
    put(D::link_play_flag, 1);
    put(D::link_mode, 0);
    put(D::link_connected, 1);
    // Slots are four bytes each, so slot 25 lies 100 bytes into the table.
    set_dword(D::render_driver_table + 4 * 25, handshake_test_wait_frame);
    set_dword(D::render_driver_table + 4 * 21, handshake_test_wait_frame_2);
    set_dword(D::render_driver_table + 4 * 20, handshake_test_page_control);
    set_dword(D::render_driver_table + 4 * 23, handshake_test_show_screen);
    for (u32 a : {handshake_test_wait_frame, handshake_test_wait_frame_2, handshake_test_page_control,
                  handshake_test_show_screen})
      t.stub(a, {.body = {}, .kept = kept_registers::none});
    // Port numbers are words indexed by UART register, and register 6 is the modem status.
    set_word(D::uart_ports + 2 * 6, handshake_test_msr_port);
    write_text(handshake_test_message, "HANDSHAK");  // nine bytes with its 0

    // The stubs capture this and read the queue when they are called, not when they are installed,
    // so a test may fill or refill it at any time before a run.
    stub(D::process_link_messages, {.body = [this](CpuState& c) { c.cf = next(process_answers, process_default); },
                                    .kept = kept_registers::none});
    stub(D::poll_serial_link, {.body = [this](CpuState& c) { c.cf = next(poll_carries, false); }});
    stub(D::check_abort_keys, {.body = [this](CpuState& c) { c.cf = next(abort_keys, false); }});
    // The three listeners differ in the game but share one contract here: the wanted text comes in
    // ESI and the result goes to link_message_matched. The call is recorded before the body runs,
    // so calls().back() is the call being served.
    for (const recomp::Routine r : {D::reset_link_message_buffers, D::poll_link_messages, D::service_link_messages})
      stub(r, {.body = [this](CpuState& c) {
             put(D::link_message_matched, arrived.count(t.calls().back().esi) != 0 ? 1 : 0);
             (void)c;
           }});
    for (const recomp::Routine r :
         {D::run_link_session_step, D::wait_display_frames, D::close_serial_port, D::clear_link_messages,
          D::draw_wait_mark, D::clear_screen_and_centre_pointer, D::keep_view_width_test, D::clear_link_player_table,
          D::session_restart_point, D::session_restart_second})
      stub(r);
  }

  // Takes one scripted answer, or the default once the script has run out. With {false, true} the
  // third call already gets the default.
  static bool next(std::deque<bool>& q, bool otherwise) {
    if (q.empty()) return otherwise;
    const bool v = q.front();
    q.pop_front();
    return v;
  }
  void write_text(u32 at, const std::string& s) {
    // The loop runs one step past the last character to write the closing 0.
    for (u32 i = 0; i <= s.size(); ++i) set_byte(at + i, i < s.size() ? static_cast<u8>(s[i]) : 0);
  }
  size_t count(recomp::Routine r) const { return calls_of(r).size(); }
  // The session was left with `code` at `exit` (and only there).
  void expect_left(u32 code, recomp::Routine exit) {
    EXPECT_EQ(get(D::session_exit_code), code);
    // Picks the restart entry that must not have been used, so a leave through the wrong one fails
    // even if the exit code is right.
    const recomp::Routine other = exit.address == D::session_restart_point.address ? D::session_restart_second
                                                                                      : D::session_restart_point;
    ASSERT_EQ(count(exit), 1u);
    // The restart point finds the test's own return address on the stack, so it was reached by a
    // jump, with no frame of the routine left above it.
    EXPECT_EQ(calls_of(exit)[0].return_address, recomp::testing::sentinel_return_address);
    EXPECT_EQ(count(other), 0u);
  }
  void expect_stayed() {
    EXPECT_EQ(count(D::session_restart_point), 0u);
    EXPECT_EQ(count(D::session_restart_second), 0u);
  }
  // The order of the calls to the routines in `watched`.
  std::vector<u32> order_of(std::initializer_list<recomp::Routine> watched) const {
    // Drops the calls nobody asked about, such as frame waits, so that a test can pin the order of
    // a few routines without fixing the whole sequence.
    std::vector<u32> out;
    for (const StubCall& call : t.calls())
      for (const recomp::Routine r : watched)
        if (call.address == r.address) out.push_back(call.address);
    return out;
  }
};

// The link flag is the one thing changed, so an empty call list shows that each of these routines
// tests it before it sends, listens or waits.
TEST_F(DosBodyLinkScreensHandshakeTest, EveryHandshakeReturnsAtOnceWithoutLinkPlay) {
  put(D::link_play_flag, 0);
  for (const recomp::Routine r : {D::send_link_message_and_wait, D::check_peer_quit, D::answer_peer_quit,
                                  D::answer_peer_abort, D::send_link_quit, D::send_link_abort,
                                  D::sync_link_level_start}) {
    SCOPED_TRACE(r.address);
    t.forget_calls();
    t.c.cf = 1;
    run(r);
    EXPECT_TRUE(t.calls().empty());
  }
  // Callers take the unlinked send as answered.
  t.c.cf = 1;
  run(D::send_link_message_and_wait);
  EXPECT_EQ(t.c.cf, 0);
}

// --- send_link_message_and_wait

TEST_F(DosBodyLinkScreensHandshakeTest, SendGivesUpAfterTheCountdownPlusOnePasses) {
  // The line check has tests of its own; stubbed here, it adds one call per pass and none of its
  // inner calls.
  stub(D::check_link_alive);
  // The countdown is tested after the pass and then lowered: it runs at 10, 9 and so on down to 0,
  // which makes 11 passes, and the last step wraps it from 0 to 0xFFFF.
  put(D::link_wait_countdown, static_cast<u16>(10));
  put(D::link_step_before_send, 1);
  t.c.esi = handshake_test_message;
  // The low byte, 3, asks for repeats. The rest is a pattern that shows whether the whole of EAX
  // comes back to the caller.
  t.c.eax = 0x12345603;
  run(D::send_link_message_and_wait);
  EXPECT_EQ(t.c.cf, 1);
  EXPECT_EQ(t.c.eax, 0x12345603u);  // restored
  EXPECT_EQ(count(D::process_link_messages), 11u);
  EXPECT_EQ(count(D::check_link_alive), 11u);
  EXPECT_EQ(get(D::link_wait_countdown), 0xFFFF);
  // The step first, then the message with its length, the 0 counted.
  const std::vector<u32> order = calls();
  ASSERT_GE(order.size(), 2u);
  EXPECT_EQ(order[0], D::run_link_session_step.address);
  const StubCall send = calls_of(D::poll_serial_link).at(0);
  EXPECT_EQ(send.esi, handshake_test_message);
  EXPECT_EQ(send.ecx, 9u);
  EXPECT_EQ(send.eax, 9u);
  // The repeats belong to an answered message, so without an answer the text goes out once despite
  // the 3 in AL.
  EXPECT_EQ(count(D::poll_serial_link), 1u);
  // Each look for the answer must name the same buffers and size; the registers are set anew per
  // pass, since the stub keeps none of them.
  for (const StubCall& call : calls_of(D::process_link_messages)) {
    EXPECT_EQ(call.edi, D::link_message_buffers);
    EXPECT_EQ(call.ecx, 0x400u);
    EXPECT_EQ(call.ebx, 0u);
  }
  // The step, the send, and per pass the line check, the messages and the two frame waits.
  EXPECT_EQ(t.calls().size(), 2 + 11 * 4u);
}

TEST_F(DosBodyLinkScreensHandshakeTest, SendWithoutPassLimitWaitsUntilAnswered) {
  stub(D::check_link_alive);
  put(D::link_wait_countdown, link_screen_no_pass_limit);
  // Four passes without an answer and a fifth with one: the countdown must stay at its special
  // value through all of them, or a long wait would turn into a limited one.
  process_answers = {false, false, false, false, true};
  t.c.esi = handshake_test_message;
  t.c.eax = 0;
  run(D::send_link_message_and_wait);
  EXPECT_EQ(t.c.cf, 0);
  EXPECT_EQ(get(D::link_wait_countdown), link_screen_no_pass_limit);
  EXPECT_EQ(count(D::process_link_messages), 5u);
  EXPECT_EQ(count(D::check_link_alive), 5u);
  // The step flag was not set in this test, so the session step before the send is left out.
  EXPECT_EQ(count(D::run_link_session_step), 0u);
  // Each pass: the line check, the messages, and after an unanswered pass the two frame waits.
  EXPECT_EQ(t.called_addresses().size(), 1 + 5 * 2 + 4 * 2u);
}

// Once answered, the sender repeats its text as often as AL asks, which here is twice. A carry
// from the serial routine means that the send was refused, and that repeat is tried again without
// being counted.
TEST_F(DosBodyLinkScreensHandshakeTest, SendRepeatsTheMessageAfterTheAnswer) {
  stub(D::check_link_alive);
  put(D::link_wait_countdown, static_cast<u16>(5));
  process_answers = {false, true};
  // The first send, then the first repeat is refused once and sent again.
  poll_carries = {false, true, false, false};
  t.c.esi = handshake_test_message;
  t.c.eax = 2;
  run(D::send_link_message_and_wait);
  EXPECT_EQ(t.c.cf, 0);
  expect_stayed();
  // One first send, the refused repeat, its second try and the second repeat make four.
  EXPECT_EQ(count(D::poll_serial_link), 4u);
  // The abort keys are looked at before each of the three tries after the answer, not before the
  // first send.
  EXPECT_EQ(count(D::check_abort_keys), 3u);
  for (const StubCall& call : calls_of(D::poll_serial_link)) {
    EXPECT_EQ(call.esi, handshake_test_message);
    EXPECT_EQ(call.ecx, 9u);
  }
  EXPECT_EQ(recomp::dl(t.c), 2);
}

// Each row breaks one condition for the repeats: a mode below 2, a connected line and a count
// above 0. The first send and the answer still happen, so the call succeeds with a single send and
// no look at the abort keys.
TEST_F(DosBodyLinkScreensHandshakeTest, SendSkipsTheRepeats) {
  struct Case {
    const char* what;
    u8 mode, connected, repeats;
  };
  const Case cases[] = {
      {"driver link", 2, 1, 3},
      {"network link", 3, 1, 3},
      {"line not connected", 0, 0, 3},
      {"no repeats asked", 1, 1, 0},
  };
  stub(D::check_link_alive);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    t.forget_calls();
    put(D::link_mode, k.mode);
    put(D::link_connected, k.connected);
    put(D::link_wait_countdown, static_cast<u16>(5));
    process_answers = {true};
    t.c.esi = handshake_test_message;
    t.c.eax = k.repeats;
    run(D::send_link_message_and_wait);
    EXPECT_EQ(t.c.cf, 0);
    EXPECT_EQ(count(D::poll_serial_link), 1u);
    EXPECT_EQ(count(D::check_abort_keys), 0u);
  }
}

TEST_F(DosBodyLinkScreensHandshakeTest, AbortKeysDuringTheRepeatsLeaveWithCode13) {
  stub(D::check_link_alive);
  put(D::link_wait_countdown, static_cast<u16>(5));
  process_answers = {true};
  // The first look lets one repeat out and the second leaves before the next, so there are two
  // sends in all with the first one.
  abort_keys = {false, true};
  t.c.esi = handshake_test_message;
  t.c.eax = 3;
  // The result says whether control came back to the test's return address. It does even when the
  // session is left, because the restart point is a stub that returns.
  EXPECT_TRUE(t.run(D::send_link_message_and_wait.address));
  expect_left(link_screen_exit_abort_keys_resend, D::session_restart_point);
  EXPECT_EQ(count(D::poll_serial_link), 2u);
}

TEST_F(DosBodyLinkScreensHandshakeTest, MessageLengthStopsAt255Bytes) {
  put(D::link_wait_countdown, static_cast<u16>(0));
  // There is no 0 within the first 300 bytes, so the length scan must stop by its own limit; for a
  // shorter text the length includes the 0.
  for (u32 i = 0; i < 300; ++i) set_byte(handshake_test_message + i, 'x');
  t.c.esi = handshake_test_message;
  stub(D::check_link_alive);
  run(D::send_link_message_and_wait);
  EXPECT_EQ(calls_of(D::poll_serial_link).at(0).ecx, 255u);
  EXPECT_EQ(count(D::process_link_messages), 1u);  // countdown 0: one pass
}

// --- link_pause_wait

class DosBodyLinkScreensPauseTest : public DosBodyLinkScreensHandshakeTest {
 public:
  // Replaces the handshake routines, tested on their own above and below, so that these tests see
  // just the wait's decisions. An empty send_answers means CF set: unless a test says otherwise,
  // the resume message is never answered.
  DosBodyLinkScreensPauseTest() {
    stub(D::send_link_message_and_wait, {.body = [this](CpuState& c) { c.cf = next(send_answers, true); }});
    stub(D::answer_peer_quit);
    stub(D::answer_peer_abort);
    stub(D::send_link_abort);
    put(D::shared_step_word, static_cast<u16>(0));
    // The shown and the drawn page differ so that a test can tell whether the wait restores the
    // drawing page after putting its first mark in the shown one.
    put(D::shown_page_segment, static_cast<u16>(0xA000));
    put(D::draw_page_segment, static_cast<u16>(0xA400));
    // The keyboard block is displaced by 0x40, so the last key the wait must forget lies at the
    // table's address plus 0x40, where a key is placed below.
    put(D::interrupt_object_displacement, 0x40u);
    set_word(D::keyboard_last_key + 0x40, 0x1C0D);
  }
  // Messages arrive from poll number `n` of `message` on.
  void arrive_at(u32 message, u32 n) {
    // Takes over the poll stub of the base class. It counts the polls for the same text since the
    // calls were last forgotten, the current one included, so n = 3 means that the third poll
    // finds the message. Texts in arrived still match at once.
    stub(D::poll_link_messages, {.body = [this, message, n](CpuState&) {
           const u32 esi = t.calls().back().esi;
           u32 polls = 0;
           for (const StubCall& call : calls_of(D::poll_link_messages)) polls += call.esi == esi ? 1 : 0;
           put(D::link_message_matched, (esi == message && polls >= n) || arrived.count(esi) != 0 ? 1 : 0);
         }});
  }
};

// Three passes until the other player's message comes, then three resume attempts of which the
// last is answered. That fixes the counts below: four marks, one before the loop and one per pass,
// and a step word that has gone from 0 to 3.
TEST_F(DosBodyLinkScreensPauseTest, ResumesWhenTheOtherPlayerLeavesItsMenu) {
  put(D::high_resolution_flag, 0);
  arrive_at(D::link_announce_text, 3);
  send_answers = {true, true, false};
  run(D::link_pause_wait);
  expect_stayed();
  // The first mark in the shown page, then one per pass with the page put back.
  const std::vector<StubCall> marks = calls_of(D::draw_wait_mark);
  ASSERT_EQ(marks.size(), 4u);
  EXPECT_EQ(marks[0].ecx, 0u);
  for (const StubCall& m : marks) {
    // 120 and 90 are the low resolution's place; the high resolution test expects both doubled.
    // Just the low words are compared, since the upper halves are not part of what is checked.
    EXPECT_EQ(m.eax & 0xFFFF, 120u);
    EXPECT_EQ(m.ebx & 0xFFFF, 90u);
  }
  EXPECT_EQ(get(D::draw_page_segment), 0xA400);
  EXPECT_EQ(get(D::shared_step_word), 3);
  // Three resume attempts with their settings; the third is answered.
  const std::vector<StubCall> sends = calls_of(D::send_link_message_and_wait);
  ASSERT_EQ(sends.size(), 3u);
  for (const StubCall& s : sends) {
    EXPECT_EQ(s.esi, D::link_reply_text);
    EXPECT_EQ(s.eax, 7u);
    EXPECT_EQ(s.ecx, 7u);
  }
  // The send is a stub and doesn't count down, so this is the pass limit the wait gave to an
  // attempt.
  EXPECT_EQ(get(D::link_wait_countdown), 10);
  EXPECT_EQ(get(D::link_packet_kind), link_screen_handshake_packet);
  EXPECT_EQ(get(D::link_step_before_send), 0);
  // Both messages taken, the screen back, the last key forgotten.
  const std::vector<StubCall> cleared = calls_of(D::clear_link_messages);
  ASSERT_EQ(cleared.size(), 2u);
  EXPECT_EQ(cleared[0].esi, D::link_reply_text);
  EXPECT_EQ(cleared[1].esi, D::link_announce_text);
  EXPECT_EQ(get(D::screen_update_enabled), 1);
  EXPECT_EQ(get(D::game_suspended), 0);
  EXPECT_EQ(get(D::link_flush_flag), 0);
  // The key pressed during the wait is dropped, so the game doesn't act on it after resuming.
  EXPECT_EQ(word(D::keyboard_last_key + 0x40), 0);
  EXPECT_EQ(order_of({D::wait_display_frames, D::clear_screen_and_centre_pointer, D::draw_wait_mark}),
            (std::vector<u32>{D::wait_display_frames.address, D::clear_screen_and_centre_pointer.address,
                              D::draw_wait_mark.address, D::draw_wait_mark.address, D::draw_wait_mark.address,
                              D::draw_wait_mark.address}));
}

TEST_F(DosBodyLinkScreensPauseTest, MarkAnimatesAndMovesInHighResolution) {
  put(D::high_resolution_flag, 1);
  // Starting at 5 makes the step wrap within the test: it goes up before each mark and returns to
  // 0 after 7. The mark before the loop is number 0 whatever the step is.
  put(D::shared_step_word, static_cast<u16>(5));
  arrive_at(D::link_announce_text, 5);
  send_answers = {false};
  run(D::link_pause_wait);
  const std::vector<StubCall> marks = calls_of(D::draw_wait_mark);
  ASSERT_EQ(marks.size(), 6u);
  // Steps 6, 7, 0, 1, 2: marks 1, 1, 0, 0, 0.
  const u32 expected[] = {0, 1, 1, 0, 0, 0};
  for (size_t i = 0; i < marks.size(); ++i) {
    EXPECT_EQ(marks[i].ecx, expected[i]) << i;
    EXPECT_EQ(marks[i].eax & 0xFFFF, 240u);
    EXPECT_EQ(marks[i].ebx & 0xFFFF, 180u);
  }
}

// A quit and an abort request are told apart by their text, and each gets its own answer and exit
// code. Both leave through the second restart entry, unlike the same requests found by
// check_peer_quit.
TEST_F(DosBodyLinkScreensPauseTest, RequestsOfTheOtherPlayerEndTheSession) {
  struct Case {
    u32 message;
    recomp::Routine answer;
    u32 code;
  };
  const Case cases[] = {
      {D::peer_left_text, D::answer_peer_quit, link_screen_exit_pause_quit},
      {D::peer_stop_text, D::answer_peer_abort, link_screen_exit_pause_abort},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.code);
    t.forget_calls();
    arrived = {k.message};
    EXPECT_TRUE(t.run(D::link_pause_wait.address));
    EXPECT_EQ(count(k.answer), 1u);
    expect_left(k.code, D::session_restart_second);
  }
}

TEST_F(DosBodyLinkScreensPauseTest, WaitModeOneEndsOnEitherMenuMessage) {
  // In mode 1 a menu message ends the wait without the resume handshake. The first text also
  // clears the pending reply; the second, below, returns without clearing or sending anything.
  put(D::link_wait_mode, 1);
  arrived = {D::link_menu_left_text};
  run(D::link_pause_wait);
  ASSERT_EQ(count(D::clear_link_messages), 1u);
  EXPECT_EQ(calls_of(D::clear_link_messages)[0].esi, D::link_reply_text);
  EXPECT_EQ(get(D::game_suspended), 1);  // left as it was

  t.forget_calls();
  arrived = {D::link_menu_left_text_b};
  run(D::link_pause_wait);
  EXPECT_EQ(count(D::clear_link_messages), 0u);
  EXPECT_EQ(count(D::send_link_message_and_wait), 0u);

  // Mode 0 doesn't look for them.
  t.forget_calls();
  put(D::link_wait_mode, 0);
  // The menu texts are there from the start, but the announcement comes at the second poll, so a
  // wait that looked for them in mode 0 would show it in the polls checked below.
  arrive_at(D::link_announce_text, 2);
  arrived = {D::link_menu_left_text, D::link_menu_left_text_b};
  send_answers = {false};
  run(D::link_pause_wait);
  for (const StubCall& call : calls_of(D::poll_link_messages)) EXPECT_EQ(call.esi, D::link_announce_text);
}

TEST_F(DosBodyLinkScreensPauseTest, ResumeHandshakeGivesUpAfterTenAttempts) {
  // Without the quit flag the wait goes on: the next pass ends on the abort keys.
  arrive_at(D::link_announce_text, 1);
  // The first look lets the pass reach the ten unanswered attempts, and the second ends the wait
  // that went on after them. Without it the wait would not end, as nothing else is due to change.
  abort_keys = {false, true};
  put(D::link_quit_flag, 0);
  EXPECT_TRUE(t.run(D::link_pause_wait.address));
  EXPECT_EQ(count(D::send_link_message_and_wait), 10u);
  EXPECT_EQ(count(D::send_link_abort), 1u);
  EXPECT_EQ(count(D::clear_link_messages), 0u);

  // With it the handshake counts as done.
  t.forget_calls();
  // The attempts still run to ten; the flag just changes what their failure means, so both
  // messages are cleared and the game goes on.
  put(D::link_quit_flag, 1);
  run(D::link_pause_wait);
  EXPECT_EQ(count(D::send_link_message_and_wait), 10u);
  EXPECT_EQ(count(D::clear_link_messages), 2u);
  EXPECT_EQ(get(D::game_suspended), 0);
}

TEST_F(DosBodyLinkScreensPauseTest, AbortKeysSendTheAbortOrStopWhenOneIsUnderWay) {
  abort_keys = {true};
  // No abort is under way yet, so the wait may send one. The next test covers the other case,
  // where a second abort must not be sent.
  put(D::peer_quit_seen, 0);
  EXPECT_TRUE(t.run(D::link_pause_wait.address));
  ASSERT_EQ(count(D::send_link_abort), 1u);
  // A jump: the abort returns to the wait's caller.
  EXPECT_EQ(calls_of(D::send_link_abort)[0].return_address, recomp::testing::sentinel_return_address);

}

// With an abort under way the abort keys run the game's five bytes there,
// which go on into the wait's answer to a quit request: the answer, code 16,
// the restart's second entry, with the stack as the wait was called.
TEST_F(DosBodyLinkScreensPauseTest, AbortKeysWithAnAbortUnderWayRunTheGamesBytesIntoTheQuitAnswer) {
  constexpr recomp::Routine called_by_the_bytes{0x3000100};
  stub(called_by_the_bytes);
  const u32 at = D::pause_wait_abort_under_way.start;
  // A CALL's displacement counts from the end of the instruction, which is five bytes long, so it
  // is the target minus (at + 5); the bytes go in low byte first and the subtraction may wrap.
  const u32 d = called_by_the_bytes.address - (at + 5);
  struct Case {
    const char* what;
    std::vector<u8> bytes;
    bool calls;
  };
  const Case cases[] = {
      {"MOV EAX, imm32", {0xB8, 0x89, 0x68, 0x0C, 0x01}, false},
      {"CALL rel32", {0xE8, u8(d), u8(d >> 8), u8(d >> 16), u8(d >> 24)}, true},
  };
  // Nothing jumps to the answer: the five bytes run straight into it, so the test depends on the
  // two places touching.
  ASSERT_EQ(at + 5, D::pause_wait_quit_answer.address);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    t.forget_calls();
    for (u32 i = 0; i < k.bytes.size(); ++i) set_byte(at + i, k.bytes[i]);
    abort_keys = {true};
    put(D::peer_quit_seen, 1);
    // Cleared so that the code left by the previous case can't satisfy the check at the end.
    put(D::session_exit_code, 0);
    EXPECT_TRUE(t.run(D::link_pause_wait.address));
    ASSERT_EQ(count(D::answer_peer_quit), 1u);
    const StubCall answer = calls_of(D::answer_peer_quit)[0];
    if (k.calls) {
      ASSERT_EQ(count(called_by_the_bytes), 1u);
      EXPECT_EQ(calls_of(called_by_the_bytes)[0].return_address, at + 5);
    } else {
      EXPECT_EQ(count(called_by_the_bytes), 0u);
      // The immediate 89 68 0C 01 reads as 0x010C6889, and finding it in EAX at the answer proves
      // that the bytes ran and that nothing changed EAX in between.
      EXPECT_EQ(answer.eax, 0x10c6889u);
    }
    // The answer finds the wait's own return address above its own.
    EXPECT_EQ(answer.arguments[0], recomp::testing::sentinel_return_address);
    EXPECT_EQ(count(D::send_link_abort), 0u);
    expect_left(link_screen_exit_pause_quit, D::session_restart_second);
  }
}

// --- check_peer_quit and check_link_alive

TEST_F(DosBodyLinkScreensHandshakeTest, PeerQuitCheckAnswersEitherRequest) {
  stub(D::answer_peer_quit);
  stub(D::answer_peer_abort);
  run(D::check_peer_quit);
  // With no request waiting the routine returns 255 in AL and stays in the session, having asked
  // for both texts, each through a different listener.
  EXPECT_EQ(recomp::al(t.c), 255);
  expect_stayed();
  EXPECT_EQ(order_of({D::poll_link_messages, D::reset_link_message_buffers}),
            (std::vector<u32>{D::poll_link_messages.address, D::reset_link_message_buffers.address}));
  EXPECT_EQ(calls_of(D::poll_link_messages)[0].esi, D::peer_left_text);
  EXPECT_EQ(calls_of(D::reset_link_message_buffers)[0].esi, D::peer_stop_text);

  struct Case {
    u32 message;
    recomp::Routine answer;
    u32 code;
  };
  const Case cases[] = {
      {D::peer_left_text, D::answer_peer_quit, link_screen_exit_peer_quit},
      {D::peer_stop_text, D::answer_peer_abort, link_screen_exit_peer_abort},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.code);
    t.forget_calls();
    arrived = {k.message};
    EXPECT_TRUE(t.run(D::check_peer_quit.address));
    EXPECT_EQ(count(k.answer), 1u);
    // Found here, the requests lead to the first restart point; the pause wait sends the same ones
    // to the second.
    expect_left(k.code, D::session_restart_point);
  }
}

TEST_F(DosBodyLinkScreensHandshakeTest, LinkAliveWatchesTheLineOfItsKind) {
  stub(D::check_peer_quit);
  struct Case {
    const char* what;
    u8 mode, connected, modem_status;
    bool lost;
  };
  // Mode 0 needs clear to send, bit 0x10, and mode 1 needs carrier detect, bit 0x80. The two lost
  // cases set just the other mode's bit, so a check that mixed the two up would fail.
  const Case cases[] = {
      {"cable with clear to send", 0, 1, 0x10, false},
      {"cable without clear to send", 0, 1, 0x80, true},
      {"modem with carrier", 1, 1, 0x80, false},
      {"modem without carrier", 1, 1, 0x10, true},
      {"driver link: no check", 2, 1, 0x00, false},
      {"not connected: no check", 0, 0, 0x00, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    t.forget_calls();
    t.forget_ports();
    put(D::session_exit_code, 0u);
    put(D::link_mode, k.mode);
    put(D::link_connected, k.connected);
    t.script_port(handshake_test_msr_port, {k.modem_status});
    EXPECT_TRUE(t.run(D::check_link_alive.address));
    // The port is read for a connected line of mode 0 or 1; in the other cases even the read must
    // not happen.
    const bool read = k.mode < 2 && k.connected != 0;
    EXPECT_EQ(t.ports().size(), read ? 1u : 0u);
    if (read) {
      EXPECT_EQ(t.ports()[0].port, handshake_test_msr_port);
    }
    if (k.lost) {
      expect_left(link_screen_exit_line_lost, D::session_restart_point);
      // A lost line leaves at once, before the other player's requests are looked at.
      EXPECT_EQ(count(D::check_peer_quit), 0u);
    } else {
      expect_stayed();
      EXPECT_EQ(count(D::check_peer_quit), 1u);
      // The return has taken the return address off, so the stack is back where it was before the
      // call.
      EXPECT_EQ(t.c.esp, recomp::testing::initial_stack_pointer);
    }
  }
}

TEST_F(DosBodyLinkScreensHandshakeTest, LinkAliveTakesTheAbortKeysAndTheViewTest) {
  stub(D::check_peer_quit);
  // Without link play only the keys are looked at.
  put(D::link_play_flag, 0);
  // This toggle switches the view width test on, and the list below shows that it runs ahead of
  // the abort keys.
  put(D::ctrl_w_toggle_c, 1);
  run(D::check_link_alive);
  EXPECT_EQ(calls(), (std::vector<u32>{D::keep_view_width_test.address, D::check_abort_keys.address}));

  t.forget_calls();
  put(D::ctrl_w_toggle_c, 0);
  put(D::link_play_flag, 1);
  abort_keys = {true};
  EXPECT_TRUE(t.run(D::check_link_alive.address));
  expect_left(link_screen_exit_abort_keys, D::session_restart_point);
  EXPECT_EQ(count(D::keep_view_width_test), 0u);
  // The abort keys come before the line check, so leaving by them reads no port even though the
  // link is connected.
  EXPECT_TRUE(t.ports().empty());
}

// --- the answers and the requests

TEST_F(DosBodyLinkScreensHandshakeTest, QuitAnswerSendsTheReplyAndClosesThePort) {
  // The dword above the return address names the caller's caller.
  recomp::push32(t.c, 0x1075123);
  EXPECT_TRUE(t.run(D::answer_peer_quit.address));
  // On entry the pushed dword lies just above the return address, at ESP + 4. The routine keeps it
  // as a trace of where it was called from.
  EXPECT_EQ(get(D::link_trace_address), 0x1075123u);
  EXPECT_EQ(get(D::link_quit_flag), 1);
  EXPECT_EQ(get(D::link_packet_kind), link_screen_handshake_packet);
  EXPECT_EQ(get(D::link_wait_countdown), 60);
  EXPECT_EQ(get(D::link_step_before_send), 0);
  EXPECT_EQ(get(D::screen_update_enabled), 1);
  const StubCall send = calls_of(D::poll_serial_link).at(0);
  EXPECT_EQ(send.esi, D::link_quit_reply_text);
  EXPECT_EQ(send.ecx, 9u);
  EXPECT_EQ(send.eax, 7u);
  EXPECT_EQ(calls_of(D::wait_display_frames).at(0).ecx & 0xFFFF, 120u);
  // The order matters: the reply goes out and 120 frames pass before the port is closed, as a
  // closed port could not carry the reply.
  EXPECT_EQ(calls(), (std::vector<u32>{D::poll_serial_link.address, D::run_link_session_step.address,
                                       D::wait_display_frames.address, D::close_serial_port.address,
                                       D::session_restart_second.address}));
  expect_left(link_screen_exit_quit_answered, D::session_restart_second);
}

TEST_F(DosBodyLinkScreensHandshakeTest, AbortAnswerKeepsThePortOpen) {
  struct Case {
    u8 result_shown;
    u8 update_after;
  };
  // Normally the answer turns screen updates back on. If a result is being shown it leaves them
  // off and uses up the flag instead, so the flag is 0 after both cases.
  for (const Case k : {Case{0, 1}, Case{1, 0}}) {
    SCOPED_TRACE(k.result_shown);
    t.forget_calls();
    put(D::screen_update_enabled, 0);
    put(D::result_shown_flag, k.result_shown);
    EXPECT_TRUE(t.run(D::answer_peer_abort.address));
    EXPECT_EQ(get(D::screen_update_enabled), k.update_after);
    EXPECT_EQ(get(D::result_shown_flag), 0);
    EXPECT_EQ(calls_of(D::poll_serial_link).at(0).esi, D::link_abort_reply_text);
    EXPECT_EQ(calls_of(D::wait_display_frames).at(0).ecx & 0xFFFF, 60u);
    EXPECT_EQ(count(D::close_serial_port), 0u);
    EXPECT_EQ(count(D::run_link_session_step), 0u);
    expect_left(link_screen_exit_abort_answered, D::session_restart_second);
  }
}

// A request is sent again each round until its reply is seen or the rounds run out, 9 for a quit
// and 119 for an abort. The session is then left with the same code whether or not a reply came,
// so a silent partner can't hold this side.
TEST_F(DosBodyLinkScreensHandshakeTest, RequestsAreSentARoundsLimitedNumberOfTimes) {
  struct Case {
    const char* what;
    recomp::Routine sender;
    u32 request, reply;
    recomp::Routine listener;
    u32 answered_in_round;  // 0: never
    u32 rounds, code;
  };
  const Case cases[] = {
      {"quit, never answered", D::send_link_quit, D::peer_left_text, D::link_quit_reply_text,
       D::service_link_messages, 0, 9, link_screen_exit_quit_sent},
      {"quit, answered", D::send_link_quit, D::peer_left_text, D::link_quit_reply_text, D::service_link_messages, 3,
       3, link_screen_exit_quit_sent},
      {"abort, never answered", D::send_link_abort, D::peer_stop_text, D::link_abort_reply_text,
       D::reset_link_message_buffers, 0, 119, link_screen_exit_abort_sent},
      {"abort, answered", D::send_link_abort, D::peer_stop_text, D::link_abort_reply_text,
       D::reset_link_message_buffers, 1, 1, link_screen_exit_abort_sent},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    t.forget_calls();
    arrived.clear();
    const u32 answered = k.answered_in_round, reply = k.reply;
    // Replaces the listener that this request uses. It counts its own calls since the case began,
    // so with 3 the reply is seen in the third round, and with 0 it never is.
    stub(k.listener, {.body = [this, answered, reply](CpuState&) {
           const StubCall& call = t.calls().back();
           u32 rounds = 0;
           for (const StubCall& c : t.calls()) rounds += c.address == call.address ? 1 : 0;
           put(D::link_message_matched, call.esi == reply && answered != 0 && rounds >= answered ? 1 : 0);
         }});
    put(D::peer_quit_seen, 0);
    put(D::link_quit_flag, 0);
    EXPECT_TRUE(t.run(k.sender.address));
    const std::vector<StubCall> sends = calls_of(D::poll_serial_link);
    ASSERT_EQ(sends.size(), k.rounds);
    for (const StubCall& s : sends) {
      EXPECT_EQ(s.esi, k.request);
      EXPECT_EQ(s.ecx, 9u);
    }
    for (const StubCall& l : calls_of(k.listener)) EXPECT_EQ(l.esi, k.reply);
    EXPECT_EQ(get(D::link_step_before_send), 1);
    EXPECT_EQ(get(D::link_wait_countdown), 60);
    EXPECT_EQ(get(D::link_packet_kind), link_screen_handshake_packet);
    // One wait per round and a last one of 120 frames: 10 waits for the unanswered quit, 2 for the
    // abort answered in its first round.
    EXPECT_EQ(count(D::wait_display_frames), k.rounds + 1);
    EXPECT_EQ(calls_of(D::wait_display_frames).back().ecx & 0xFFFF, 120u);
    const bool quit = k.sender.address == D::send_link_quit.address;
    EXPECT_EQ(get(D::link_quit_flag), quit ? 1 : 0);
    EXPECT_EQ(get(D::peer_quit_seen), 0);  // the abort clears it again
    EXPECT_EQ(count(D::close_serial_port), quit ? 1u : 0u);
    EXPECT_EQ(count(D::run_link_session_step), quit ? 1u : 0u);
    expect_left(k.code, D::session_restart_second);
  }
}

TEST_F(DosBodyLinkScreensHandshakeTest, AbortRequestMarksItselfUnderWayWhileItRuns) {
  // The flag is sampled inside the frame waits because it is back to 0 by the time the routine
  // leaves, so looking afterwards would miss it.
  std::vector<u8> seen;
  stub(D::wait_display_frames, {.body = [this, &seen](CpuState&) { seen.push_back(get(D::peer_quit_seen)); }});
  arrived = {D::link_abort_reply_text};
  EXPECT_TRUE(t.run(D::send_link_abort.address));
  // The reply is there in the first round, so there are two waits, the round's and the closing
  // one, and the mark must be set during both.
  EXPECT_EQ(seen, (std::vector<u8>{1, 1}));
  EXPECT_EQ(get(D::peer_quit_seen), 0);
}

// --- sync_link_level_start

TEST_F(DosBodyLinkScreensHandshakeTest, LevelStartSyncGivesBothMachinesOneSeed) {
  // The seed and the trace index start at values the sync doesn't write, so the checks below can't
  // pass on leftovers. A fixed seed, 12345, lets both machines draw the same random numbers
  // without sending one across.
  put(D::random_seed, static_cast<u16>(999));
  put(D::random_trace_index, 17u);
  stub(D::send_link_message_and_wait, {.body = [](CpuState& c) { c.cf = 0; }});
  run(D::sync_link_level_start);
  EXPECT_EQ(get(D::random_seed), 12345);
  EXPECT_EQ(get(D::random_trace_index), 0u);
  const StubCall send = calls_of(D::send_link_message_and_wait).at(0);
  EXPECT_EQ(send.esi, D::link_level_sync_text);
  // The low byte is the repeat count for the send, so the sync text goes out up to six more times
  // after the answer.
  EXPECT_EQ(send.eax & 0xFF, 6u);
  EXPECT_EQ(get(D::link_wait_countdown), 0xFFFF);
  EXPECT_EQ(get(D::link_step_before_send), 0);
  EXPECT_EQ(get(D::session_exit_code), link_screen_exit_no_sync);  // stored either way
  EXPECT_EQ(calls_of(D::clear_link_messages).at(0).esi, D::link_level_sync_text);
  EXPECT_EQ(get(D::link_tick), 129);
  EXPECT_EQ(count(D::clear_link_player_table), 1u);
  expect_stayed();

  t.forget_calls();
  // Now CF is set, so the sync was not answered: the exit code stored beforehand takes effect, and
  // the session is left before the player table is cleared.
  stub(D::send_link_message_and_wait, {.body = [](CpuState& c) { c.cf = 1; }});
  EXPECT_TRUE(t.run(D::sync_link_level_start.address));
  expect_left(link_screen_exit_no_sync, D::session_restart_point);
  EXPECT_EQ(count(D::clear_link_player_table), 0u);
}

}  // namespace
}  // namespace kolv
