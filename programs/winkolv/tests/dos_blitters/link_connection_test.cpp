// The connection steps of the serial link: the modem command sender, the
// frame wait with its cancel, command mode and hang-up, the modem's dial and
// answer paths with their failures, and the driver link's opening over a
// stand-in of its communications library.
#include <functional>
#include <map>
#include <string>

#include "dos_blitters/driver_link_library.h"
#include "serial_fixture.h"

namespace kolv::testing {
namespace {

using namespace uart_register;

// The fixture runs the real link routines over stubbed callees. The stub bodies read the members
// below at call time, so a test sets its script after construction and before run. forget_calls
// empties only the harness's call log: a test that runs a routine twice must itself reset sent,
// searches, frame_waits and reply_waits.
class DosLinkConnectionTest : public ::testing::Test, public DosSerialMachine {
 protected:
  // Base of the message addresses. Message 3, for example, lies at 0x1190030. The tests compare
  // only addresses, so no text is written there.
  static constexpr u32 messages = 0x1190000;
  static constexpr u32 heading_text = 0x1191000;
  // A value that equals no message address, so a path that leaves link_failure_message alone can
  // be told from one that stores a message.
  static constexpr u32 untouched_failure = 0xDEAD;

  // What send_link_bytes was handed, read while it ran, with link_active.
  struct Sent {
    std::string bytes;
    u8 active;
  };
  std::vector<Sent> sent;
  // The reply search: whether the reply at `reply` is found on the n-th
  // search for it (from 1).
  std::function<bool(u32 reply, u32 n)> finds = [](u32, u32) { return false; };
  // Searches so far for each reply address. The count goes up before finds is asked, so the first
  // search is number 1.
  std::map<u32, u32> searches;
  // The frame wait: the player cancels on this pass (0: never).
  u32 cancel_on_pass = 0;
  // Counted up before it is compared with cancel_on_pass, which is why 0 there cancels on no pass.
  u32 frame_waits = 0;
  // The answers of the reply wait, in order (then CF = 1).
  std::vector<u8> reply_wait_answers;
  // Index of the next answer. It goes on counting once reply_wait_answers is used up, so an empty
  // list means that each wait succeeds.
  std::size_t reply_waits = 0;

  // Texts, message pointers and stubs are set for the plain case: a modem link on which each
  // command is accepted, no key is pressed and no reply is found. A test then changes just what it
  // is about.
  DosLinkConnectionTest() {
    write_text(L::modem_setup_command, "ATZ");
    write_text(L::modem_second_setup_command, "ATE0");
    write_text(L::modem_accepted_reply, "OK");
    write_text(L::modem_escape_command, "+++");
    write_text(L::modem_hang_up_command, "ATH0");
    write_text(L::modem_incoming_call_reply, "RING\r");
    write_text(L::modem_answer_command, "ATA");
    // The CR ends the prefix and is not dialled: the number takes its place, so "555" goes out as
    // ATDT555 and one CR.
    write_text(L::modem_dial_prefix, "ATDT\r");
    write_text(L::modem_line_failure_reply, "NO CARRIER\r");
    write_text(L::modem_second_failure_reply, "NO DIAL");
    write_text(L::modem_connect_reply, "CONNECT");
    write_text(heading_text, "Dialling the number");
    put(L::dial_status_heading, heading_text);
    // Each pointer gets an address of its own, so a wrong message shows up as a wrong address.
    for (const auto& [g, n] : message_pointers()) put(g, messages + 0x10 * n);
    put(L::link_failure_message, untouched_failure);
    put(L::link_mode, 1);

    for (recomp::Routine r : {L::show_message_line, L::run_link_session_step, L::wait_transmit_idle,
                              L::poll_hotspots, L::connect_driver_link})
      stub(r);
    // ECX comes back as 0, as from a count that ran out, and no register is promised to survive,
    // so the caller under test must not lean on one.
    stub(L::wait_display_frames, {.body = [](CpuState& c) { c.ecx = 0; }, .kept = serial_kept::none});
    stub(L::poll_key_dos, {.body = [](CpuState& c) { c.cf = 0; }, .kept = serial_kept::none});
    // The bytes are copied out during the call, because the routine may reuse its buffer and
    // restores link_active afterwards. Only the low 16 bits of ECX count as the length.
    stub(L::send_link_bytes, {.body = [this](CpuState&) {
                                const StubCall& call = t.calls().back();
                                std::string bytes;
                                for (u32 i = 0; i < (call.ecx & 0xFFFF); ++i)
                                  bytes.push_back(static_cast<char>(recomp::rd8(t.c, call.esi + i)));
                                sent.push_back({bytes, get(L::serial_link_active)});
                              },
                              .kept = serial_kept::none});
    // CF = 1 means that the modem replied as asked, CF = 0 that it did not.
    stub(L::wait_for_modem_reply, {.body = [this](CpuState& c) {
                                     c.cf = reply_waits < reply_wait_answers.size() ? reply_wait_answers[reply_waits] : 1;
                                     ++reply_waits;
                                   }});
    // ESI names the reply looked for. The search is counted first, so finds may itself look at
    // searches and see this one included.
    stub(L::process_link_messages, {.body = [this](CpuState& c) {
                                      const u32 reply = t.calls().back().esi;
                                      c.cf = finds(reply, ++searches[reply]) ? 1 : 0;
                                    }});
  }

  // The message pointers with a number each; the test messages lie at
  // `messages` + 16 x number.
  static std::vector<std::pair<recomp::Global<u32>, u32>> message_pointers() {
    return {{L::driver_link_start_message, 1},  {L::driver_link_kind_4_message, 2},
            {L::driver_link_connect_message, 3}, {L::modem_time_out_message, 4},
            {L::modem_setup_failed_message, 5}, {L::modem_failure_exit_message, 6},
            {L::modem_no_number_message, 7},    {L::modem_waiting_message, 8},
            {L::modem_line_failure_message, 9}};
  }
  // Looks a pointer up by its address. A pointer missing from the list gives 0, which is no test
  // message's address.
  static u32 message(recomp::Global<u32> g) {
    for (const auto& [h, n] : message_pointers())
      if (h.address == g.address) return messages + 0x10 * n;
    return 0;
  }

  // The frame wait as a stub, for the steps that call it.
  void stub_frame_wait() {
    // Kept out of the constructor because one test runs the real wait_frame_check_cancel. Tests of
    // connect_modem call this first, and cancel_on_pass may still be set after it.
    stub(L::wait_frame_check_cancel, {.body = [this](CpuState& c) {
                                        ++frame_waits;
                                        c.cf = frame_waits == cancel_on_pass ? 1 : 0;
                                      }});
  }
  std::vector<u32> shown() const {
    std::vector<u32> out;
    for (const StubCall& call : calls_of(L::show_message_line)) out.push_back(call.esi);
    return out;
  }
  std::vector<std::string> sent_bytes() const {
    std::vector<std::string> out;
    for (const Sent& s : sent) out.push_back(s.bytes);
    return out;
  }
  // The received text holds `text` from index `at` on (wrapping), and the
  // first player's match end points at it.
  void receive_after_connect(const std::string& text, u32 at) {
    // The received text is a ring of 1024 bytes: with at = 1020, the fifth character lands at
    // index 0.
    for (std::size_t i = 0; i < text.size(); ++i)
      recomp::wr8(t.c, L::received_link_text + ((at + i) & 0x3FF), static_cast<u8>(text[i]));
    recomp::wr32(t.c, L::reply_match_ends, L::received_link_text + at);
  }
  // A cleared answer flag selects the dialling path of connect_modem.
  void dial(const std::string& number) {
    put(L::modem_answer_flag, 0);
    write_text(L::modem_phone_number, number);
  }
};

// A NUL or a CR ends the command, each caret becomes a CR, and one more CR closes it: "ATZ^ATE0"
// gives 4 + 5 = 9 bytes.
TEST_F(DosLinkConnectionTest, ACommandIsCutAtItsEndAndSplitAtEachCaret) {
  const struct {
    std::string text, sent;
    u8 active;
  } cases[] = {
      {"ATZ", "ATZ\r", 0},
      {"ATZ^ATE0", "ATZ\rATE0\r", 1},
      {"ATH\rjunk", "ATH\r", 0},
      {"^", "\r\r", 0},
      {"", "\r", 1},
  };
  // The routine stores the length in the byte before the text, so the text starts one byte into
  // its area.
  const u32 text = 0x1192001;
  for (const auto& k : cases) {
    sent.clear();
    write_text(text, k.text);
    // Both starting values are tried, since a routine that merely cleared the flag afterwards
    // would pass with 0 alone.
    put(L::serial_link_active, k.active);
    t.c.edi = text;
    run(L::send_modem_command);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].bytes, k.sent) << k.text;
    EXPECT_EQ(sent[0].active, 1) << "the link is on for the send";
    EXPECT_EQ(get(L::serial_link_active), k.active) << "and as it was afterwards";
    // The length includes the closing CR: 4 for "ATZ", 1 for the empty text.
    EXPECT_EQ(static_cast<std::size_t>(recomp::rd8(t.c, text - 1)), k.sent.size()) << "the length before the text";
    EXPECT_EQ(recomp::rd8(t.c, text + static_cast<u32>(k.sent.size())), 0x0D) << "a CR after the end";
    EXPECT_EQ(calls_of(L::send_link_bytes).back().esi, text);
  }

  // A text with no end in sight stops where its length still fits a byte.
  sent.clear();
  // 400 letters also cover the terminators left by the cases above, so nothing but the length
  // limit can stop the scan.
  for (u32 i = 0; i < 400; ++i) recomp::wr8(t.c, text + i, 'A');
  t.c.edi = text;
  run(L::send_modem_command);
  ASSERT_EQ(sent.size(), 1u);
  // 254 letters and the closing CR, the largest length that the byte before the text can hold.
  EXPECT_EQ(sent[0].bytes.size(), 255u);
  EXPECT_EQ(recomp::rd8(t.c, text - 1), 255);
  EXPECT_EQ(recomp::rd8(t.c, text + 254), 0x0D);
  // The letter at offset 256 survives, so the routine does not write on past its limit.
  EXPECT_EQ(recomp::rd8(t.c, text + 256), 'A');
}

// Esc counts only with CF = 1 from the key poll; with CF = 0 a 27 in AL is stale. Esc also ends
// the wait before the hotspots are polled, while another key lets the poll go ahead.
TEST_F(DosLinkConnectionTest, TheFrameWaitEndsOnEscOrTheCancelSpot) {
  const struct {
    u8 key_cf, key;
    u8 cancel_flag;
    u8 cf;
    bool hotspots;
  } cases[] = {
      {0, 0, 0, 0, true}, {1, 27, 0, 1, false}, {1, 'a', 0, 0, true}, {0, 27, 0, 0, true}, {0, 0, 1, 1, true},
  };
  for (const auto& k : cases) {
    t.forget_calls();
    stub(L::poll_key_dos, {.body =
                               [k](CpuState& c) {
                                 c.cf = k.key_cf;
                                 recomp::set_al(c, k.key);
                               },
                           .kept = serial_kept::none});
    // Set before the run, because the stubbed poll_hotspots does not set it.
    put(L::link_cancel_flag, k.cancel_flag);
    t.poison_registers();
    // The key poll stub does not promise to keep ECX, so the routine has to save it itself.
    const u32 ecx = t.c.ecx;
    run(L::wait_frame_check_cancel);
    EXPECT_EQ(t.c.cf, k.cf) << int{k.key} << " " << int{k.cancel_flag};
    EXPECT_EQ(t.c.ecx, ecx);
    ASSERT_EQ(calls_of(show_screen_routine).size(), 1u);
    EXPECT_EQ(calls_of(show_screen_routine)[0].eax, 1u);
    EXPECT_EQ(calls_of(L::poll_hotspots).size(), k.hotspots ? 1u : 0u);
  }
}

// Mode 1 alone is the modem. 0x81 shows that the whole byte is compared and not just its low bits.
TEST_F(DosLinkConnectionTest, CommandModeAndHangUpActOnlyForAModem) {
  for (const u8 mode : {0, 2, 3, 0x81}) {
    put(L::link_mode, mode);
    run(L::enter_modem_command_mode);
    run(L::hang_up_modem);
    // The log is not emptied between modes, so one stray call also fails the modes after it.
    EXPECT_TRUE(t.calls().empty()) << int{mode};
  }

  put(L::link_mode, 1);
  // Framed mode is kept twice, in the global and in the low-memory copy, and hanging up must clear
  // both.
  put(L::link_framed_mode, 1);
  set_block8(L::framed_mode_copy, 1);
  run(L::hang_up_modem);
  EXPECT_EQ(get(L::link_framed_mode), 0);
  EXPECT_EQ(block8(L::framed_mode_copy), 0);
  std::vector<u32> order;
  for (const StubCall& call : t.calls()) order.push_back(call.address);
  // The first five calls are the way into command mode: finish the session step, let the
  // transmitter drain, pause, send the escape and wait for its reply. Only then does the hang-up
  // command go out.
  const std::vector<u32> expected = {L::run_link_session_step.address, L::wait_transmit_idle.address,
                                     L::wait_display_frames.address,   L::send_link_bytes.address,
                                     L::wait_for_modem_reply.address,  L::send_link_bytes.address,
                                     L::wait_transmit_idle.address,    L::wait_for_modem_reply.address};
  EXPECT_EQ(order, expected);
  EXPECT_EQ(calls_of(L::wait_display_frames)[0].ecx, 80u);
  EXPECT_EQ(sent_bytes(), (std::vector<std::string>{"+++\r", "ATH0\r"}));
  for (const StubCall& call : calls_of(L::wait_for_modem_reply)) EXPECT_EQ(call.esi, L::modem_accepted_reply);
}

// The 20-digit number is cut for the screen only. The status line takes 16 characters of the
// heading, " - ", 16 digits and 4 spaces, while the modem gets all 20 digits.
TEST_F(DosLinkConnectionTest, DiallingShowsACutNumberDialsItWholeAndShowsTheConnectLine) {
  stub_frame_wait();
  dial("01234567890123456789");
  finds = [](u32 reply, u32 n) { return reply == L::modem_connect_reply && n == 3; };
  receive_after_connect(" 14400\r\nrest", 7);
  // The pulse must keep the other bits: 0x0B with bit 2 set is 0x0F, then 0x0B is written back.
  script(modem_control, {0x0B});
  // Carry starts set, so the 0 expected below has to come from the routine.
  t.c.cf = 1;
  run(L::connect_modem);

  EXPECT_EQ(t.c.cf, 0);
  EXPECT_EQ(get(L::link_failure_message), untouched_failure);
  EXPECT_EQ(t.ports(), (std::vector<PortAccess>{in(modem_control, 0x0B), out(modem_control, 0x0F),
                                                out(modem_control, 0x0B)}));
  const std::vector<StubCall> screens = calls_of(show_screen_routine);
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(screens[0].eax, 10u) << "the OUT1 pulse";
  EXPECT_EQ(screens[1].eax, 140u);
  EXPECT_EQ(sent_bytes(),
            (std::vector<std::string>{"+++\r", "ATZ\r", "ATE0\r", "ATDT01234567890123456789\r"}));
  EXPECT_EQ(sent.back().active, 1);
  EXPECT_EQ(get(L::serial_link_active), 0);
  EXPECT_EQ(read_text(L::dial_status_line), "Dialling the num - 0123456789012345    ");
  // The text after the connect reply is copied up to its CR and padded with five spaces; "rest"
  // stays out.
  EXPECT_EQ(read_text(L::connect_status_line), " 14400     ");
  EXPECT_EQ(shown(), (std::vector<u32>{L::dial_status_line, L::connect_status_line}));
  EXPECT_EQ(frame_waits, 3u);
  // Each pass looks for the line failure, the second failure and the
  // connect reply, with their terminators; one more line-failure search
  // follows the connect.
  const std::vector<StubCall> search = calls_of(L::process_link_messages);
  // Three passes of three searches, and the final check of the line.
  ASSERT_EQ(search.size(), 10u);
  const std::pair<u32, u8> order[] = {
      {L::modem_line_failure_reply, 0x0D}, {L::modem_second_failure_reply, 'L'}, {L::modem_connect_reply, 'T'}};
  for (std::size_t i = 0; i < 9; ++i) {
    EXPECT_EQ(search[i].esi, order[i % 3].first) << i;
    // BL holds the last character of the reply sought: the CR of "NO CARRIER", the L of "NO DIAL",
    // the T of "CONNECT".
    EXPECT_EQ(search[i].ebx & 0xFF, order[i % 3].second) << i;
    EXPECT_EQ(search[i].edi, L::received_link_text);
    EXPECT_EQ(search[i].ecx, 1024u);
  }
  EXPECT_EQ(search[9].esi, L::modem_line_failure_reply);
  EXPECT_EQ(get(L::link_wait_counter), 0);
}

// Starting at index 1020, 54 characters run over the ring's end and stop at index 50, short of the
// CR at index 56. The limit ends the copy here, not the terminator.
TEST_F(DosLinkConnectionTest, TheConnectLineStopsAfterFiftyFourCharactersAcrossTheTextsEnd) {
  stub_frame_wait();
  dial("5551234");
  finds = [](u32 reply, u32) { return reply == L::modem_connect_reply; };
  receive_after_connect(std::string(60, 'x').append("\r"), 1020);
  run(L::connect_modem);
  EXPECT_EQ(t.c.cf, 0);
  EXPECT_EQ(read_text(L::connect_status_line), std::string(54, 'x').append(5, ' '));
  EXPECT_EQ(sent_bytes().back(), "ATDT5551234\r");
}

TEST_F(DosLinkConnectionTest, EachFailureLeavesItsMessage) {
  const struct {
    const char* what;
    std::string number;
    std::vector<u8> reply_waits;
    // An address that belongs to no reply, such as the 1 of the last case, means that nothing is
    // found. The cases with 0 fail before any search.
    u32 failing_reply;  // found from the first search on
    bool line_failure_after_connect;
    recomp::Global<u32> message;
    u32 frame_waits;
  } cases[] = {
      // The first reply wait is the escape's, whose answer doesn't count.
      {"first set-up unanswered", "555", {0, 0}, 0, false, L::modem_setup_failed_message, 0},
      {"second set-up unanswered", "555", {1, 1, 0}, 0, false, L::modem_setup_failed_message, 0},
      {"empty number", "", {}, 0, false, L::modem_no_number_message, 0},
      {"number starts with CR", "\r555", {}, 0, false, L::modem_no_number_message, 0},
      {"line failure", "555", {}, L::modem_line_failure_reply, false, L::modem_line_failure_message, 1},
      {"second failure", "555", {}, L::modem_second_failure_reply, false, L::modem_no_number_message, 1},
      {"line failure after the connect", "555", {}, L::modem_connect_reply, true, L::modem_line_failure_message, 1},
      {"no reply in time", "555", {}, 1, false, L::modem_time_out_message, 2800},
  };
  for (const auto& k : cases) {
    // All cases share one machine, so each counter and log starts afresh; otherwise the reply
    // answers would be read from the wrong index.
    t.forget_calls();
    sent.clear();
    searches.clear();
    frame_waits = 0;
    reply_waits = 0;
    reply_wait_answers = k.reply_waits;
    stub_frame_wait();
    dial(k.number);
    const u32 failing = k.failing_reply;
    const bool after = k.line_failure_after_connect;
    // A pass looks for the line failure before the connect reply. On the first pass the connect
    // count is still 0, so the line failure is found only by the check that follows the connect.
    finds = [this, failing, after](u32 reply, u32) {
      if (reply == failing) return true;
      return after && reply == L::modem_line_failure_reply && searches[L::modem_connect_reply] > 0;
    };
    put(L::link_failure_message, untouched_failure);
    run(L::connect_modem);
    EXPECT_EQ(t.c.cf, 1) << k.what;
    EXPECT_EQ(get(L::link_failure_message), message(k.message)) << k.what;
    // The message is handed back in ESI as well as stored.
    EXPECT_EQ(t.c.esi, message(k.message)) << k.what;
    EXPECT_EQ(frame_waits, k.frame_waits) << k.what;
    if (k.number.empty() || k.number[0] == '\r') {
      // The escape and both set-up commands go out before the number is looked at.
      EXPECT_EQ(sent.size(), 3u) << "nothing dialled";
    }
  }
}

TEST_F(DosLinkConnectionTest, ACancelLeavesTheFailureMessageAlone) {
  stub_frame_wait();
  cancel_on_pass = 5;
  dial("555");
  run(L::connect_modem);
  EXPECT_EQ(t.c.cf, 1);
  EXPECT_EQ(get(L::link_failure_message), untouched_failure);
  EXPECT_EQ(frame_waits, 5u);
  // The frame wait comes first in a pass, so the fifth pass is cancelled before its searches: 4 x
  // 3 = 12.
  EXPECT_EQ(calls_of(L::process_link_messages).size(), 12u);
}

TEST_F(DosLinkConnectionTest, AnsweringWaitsForTheCallAnswersItAndThenWaitsWithoutEnd) {
  stub_frame_wait();
  put(L::modem_answer_flag, 1);
  // The call is found on pass 3 and the connect on pass 2 of the second wait, which makes the 5
  // frame waits below.
  finds = [](u32 reply, u32 n) {
    return (reply == L::modem_incoming_call_reply && n == 3) || (reply == L::modem_connect_reply && n == 2);
  };
  receive_after_connect("\r", 0);
  run(L::connect_modem);
  EXPECT_EQ(t.c.cf, 0);
  EXPECT_EQ(shown().front(), message(L::modem_waiting_message));
  EXPECT_EQ(sent_bytes().back(), "ATA\r");
  EXPECT_EQ(calls_of(L::wait_display_frames).back().ecx, 10u);
  EXPECT_EQ(calls_of(L::process_link_messages)[0].ebx & 0xFF, 0x0Du);
  EXPECT_EQ(frame_waits, 5u);
  // The CR comes at once, so only the padding is left.
  EXPECT_EQ(read_text(L::connect_status_line), "     ");

  // No call within 8400 frames.
  t.forget_calls();
  sent.clear();
  frame_waits = 0;
  searches.clear();
  finds = [](u32, u32) { return false; };
  run(L::connect_modem);
  EXPECT_EQ(t.c.cf, 1);
  EXPECT_EQ(get(L::link_failure_message), message(L::modem_time_out_message));
  EXPECT_EQ(frame_waits, 8400u);
  EXPECT_EQ(sent_bytes(), (std::vector<std::string>{"+++\r", "ATZ\r", "ATE0\r"})) << "no answer";

  // A call that never connects: the wait outlasts the dial path's 2800
  // frames and ends only with the player's cancel.
  t.forget_calls();
  frame_waits = 0;
  searches.clear();
  // One pass finds the call, then 6000 passes wait for the connect, the last of them cancelled.
  cancel_on_pass = 1 + 6000;
  put(L::link_failure_message, untouched_failure);
  finds = [](u32 reply, u32) { return reply == L::modem_incoming_call_reply; };
  run(L::connect_modem);
  EXPECT_EQ(t.c.cf, 1);
  EXPECT_EQ(get(L::link_failure_message), untouched_failure);
  EXPECT_EQ(frame_waits, 6001u);
}

// Each exit is entered directly, and must set carry and give its message both in the global and in
// ESI.
TEST_F(DosLinkConnectionTest, TheFailureExitsThatNothingCalls) {
  for (const auto& [r, g] : {std::pair{L::modem_failure_exit_a, L::modem_failure_exit_message},
                             std::pair{L::modem_failure_exit_b, L::modem_no_number_message}}) {
    t.c.cf = 0;
    run(r);
    EXPECT_EQ(t.c.cf, 1);
    EXPECT_EQ(get(L::link_failure_message), message(g));
    EXPECT_EQ(t.c.esi, message(g));
  }
}

// A stand-in of the communications library that logs its calls.
struct LibraryLog {
  // The results and the log are static, because the library's entries are static functions with no
  // object to hold them. They outlive a test case, so each case sets the results again.
  static inline u32 initialise_result = 0, kind_result = 0;
  static inline std::vector<std::pair<char, u32>> calls;  // 'i' with its argument, 'k'
  static void initialise(CpuState& c) {
    // On entry the return address is at ESP, so the first argument lies at ESP + 4.
    calls.push_back({'i', recomp::rd32(c, c.esp + 4)});
    c.eax = initialise_result;
    recomp::guest_return(c);
  }
  static void kind(CpuState& c) {
    calls.push_back({'k', 0});
    c.eax = kind_result;
    recomp::guest_return(c);
  }
};

class LibraryStandIn {
 public:
  LibraryStandIn() : saved_(dos_blitters::driver_link_library_calls()) {
    dos_blitters::driver_link_library_calls() = {&LibraryLog::initialise, &LibraryLog::kind};
    LibraryLog::calls.clear();
  }
  ~LibraryStandIn() { dos_blitters::driver_link_library_calls() = saved_; }
  LibraryStandIn(const LibraryStandIn&) = delete;
  LibraryStandIn& operator=(const LibraryStandIn&) = delete;

 private:
  dos_blitters::DriverLinkLibraryCalls saved_;
};

// The three cases are a library that fails to start, one that starts and connects, and one that is
// already started but whose connection fails. Only the low byte of the start result counts: 0x101
// fails, 0x100 succeeds.
TEST_F(DosLinkConnectionTest, TheDriverLinkStartsItsLibraryOnceAndConnects) {
  // The library publishes its two parameters through two pointers.
  put(L::driver_link_param_pointer, 0x1193000);
  put(L::driver_link_param_pointer_second, 0x1193010);
  recomp::wr32(t.c, 0x1193000, 0x11112222);
  recomp::wr32(t.c, 0x1193010, 0x33334444);
  const struct {
    u8 ready;
    u32 init, kind;
    bool connect_fails;
    u8 cf, active, ready_after;
    std::vector<char> library;
    std::vector<u32> shown;
  } cases[] = {
      {0, 0x101, 0, false, 1, 0, 0, {'i'}, {message(L::driver_link_start_message)}},
      {0, 0x100, 4, false, 0, 1, 0xFF, {'i', 'k'},
       {message(L::driver_link_start_message), message(L::driver_link_kind_4_message)}},
      {0xFF, 1, 2, true, 1, 0, 0xFF, {'k'}, {message(L::driver_link_connect_message)}},
  };
  for (const auto& k : cases) {
    LibraryStandIn library;
    LibraryLog::initialise_result = k.init;
    LibraryLog::kind_result = k.kind;
    t.forget_calls();
    stub_carry(L::connect_driver_link, k.connect_fails);
    put(L::driver_link_ready, k.ready);
    // The flag starts as the opposite of what is expected, so the routine must write it in each
    // case.
    put(L::serial_link_active, 1 - k.active);
    // A state other than 0 and cleared parameters make the start's own writes visible.
    put(L::driver_link_state, 7);
    put(L::driver_link_params, 0);
    run(L::open_driver_link);
    EXPECT_EQ(t.c.cf, k.cf) << int{k.ready} << " " << k.init;
    EXPECT_EQ(get(L::serial_link_active), k.active);
    EXPECT_EQ(get(L::driver_link_ready), k.ready_after);
    std::vector<char> library_calls;
    for (const auto& [what, argument] : LibraryLog::calls) {
      library_calls.push_back(what);
      if (what == 'i') {
        EXPECT_EQ(argument, 16u);
      }
    }
    EXPECT_EQ(library_calls, k.library);
    EXPECT_EQ(shown(), k.shown);
    // These hold for the failed start as well: the parameters are copied and the state is cleared
    // whatever the library answers.
    if (k.ready == 0) {
      EXPECT_EQ(get(L::driver_link_params), 0x11112222u);
      EXPECT_EQ(get(L::driver_link_params_second), 0x33334444u);
      EXPECT_EQ(get(L::driver_link_state), 0u);
      ASSERT_EQ(calls_of(show_screen_routine).size(), 1u);
      EXPECT_EQ(calls_of(show_screen_routine)[0].eax & 0xFF, 0u);
    }
    // The connection is tried only after the kind was asked for, so a failed start does not reach
    // it.
    EXPECT_EQ(calls_of(L::connect_driver_link).size(), k.library.back() == 'k' ? 1u : 0u);
  }

  // Without a stand-in no driver answers: the start fails.
  put(L::driver_link_ready, 0);
  run(L::open_driver_link);
  EXPECT_EQ(t.c.cf, 1);
  EXPECT_EQ(get(L::serial_link_active), 0);
}

}  // namespace
}  // namespace kolv::testing
