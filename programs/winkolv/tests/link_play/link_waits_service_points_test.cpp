// The service points that the link's waits and retries pass: the flush and
// the handshake exchange, the side negotiation, the receipt of a data block,
// the connection session, the transmitter wait, the display-frame wait and
// the wait for every player's text.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "../core_services/release_harness.h"
#include "../core_services/service_point_counts.h"

namespace kolv {
namespace {

using namespace kolv::testing;

// A loop of `passes` passes that checks at its back-edge passes one service
// point fewer than a loop that checks once per pass.
void write_text(GuestHarness& t, u32 at, const std::string& s) {
  // The bound is `<=` so that the pass after the last character writes the terminating zero: "Ada"
  // takes four bytes, at to at + 3.
  for (u32 i = 0; i <= s.size(); ++i) recomp::wr8(t.c, at + i, i < s.size() ? static_cast<u8>(s[i]) : 0);
}

// Runs once for each release in Releases. The constants pick the routine and the flag by release,
// and since a conditional expression is compiled whole, either release must declare both names of
// each pair. Members of the base need `this->`, because the base depends on L.
template <class L>
class LinkRetryServicePoints : public ReleaseHarness<L> {
 public:
  // The handshake test stubs this routine so that no try reaches a real send; on the DOS release
  // it is the serial poll.
  static constexpr recomp::Routine send = L::is_dos ? L::poll_serial_link : L::link_send_message;
  static constexpr auto exchange_flag = L::is_dos ? L::link_quit_flag : L::link_quit_request;
  // Stops before it clears, so that every case starts its count from zero. The first call of a
  // test finds no count running, and the stop has to be harmless then.
  void restart_count() {
    this->t.stop_counting_service_points();
    this->t.forget_service_points();
    this->t.count_service_points();
  }
};
TYPED_TEST_SUITE(LinkRetryServicePoints, Releases);

TYPED_TEST(LinkRetryServicePoints, TheFlushPassesOneBetweenTwoSends) {
  using L = TypeParam;
  this->put(L::link_play_active, 1);
  // The refusals still to come. The stub holds it by reference, so each case sets up a new script
  // by assigning to it.
  u32 left = 0;
  this->stub(L::send_link_packet, {.body =
                                       [&left](CpuState& c) {
                                         // Carry set means refused. The carry is taken before the
                                         // count goes down: with left = 1 the first call is
                                         // refused and the second goes through.
                                         c.cf = left > 0 ? 1 : 0;
                                         if (left > 0) --left;
                                       },
                                   .kept = kept_registers::none});
  for (const u32 refused : {0u, 1u, 4u}) {
    SCOPED_TRACE(refused);
    left = refused;
    this->restart_count();
    this->run(L::flush_link_packet);
    // Four refusals make five sends, and only the four returns to the send pass a service point; a
    // send accepted at once passes none.
    EXPECT_EQ(this->t.service_points(), refused);
  }
}

TYPED_TEST(LinkRetryServicePoints, EveryUnansweredTryThatGoesOnPassesOne) {
  using L = TypeParam;
  this->put(L::link_play_active, 1);
  // One entry for each try of the exchange, taken from the front; true is an answer.
  std::deque<bool> answers;
  this->stub(TestFixture::send, {.kept = kept_registers::none});
  this->stub(L::erase_text_from_link_buffers, {.kept = kept_registers::none});
  this->stub(L::run_network_session_step, {.body =
                                               [&answers](CpuState& c) {
                                                 // The step reports an unanswered try by setting the
                                                 // carry. That is also the result once the script is
                                                 // used up, so a case that should end unanswered
                                                 // needs no further entries.
                                                 c.cf = 1;
                                                 if (!answers.empty()) {
                                                   c.cf = answers.front() ? 0 : 1;
                                                   answers.pop_front();
                                                 }
                                               },
                                           .kept = kept_registers::none});
  // Every unanswered try goes back to the next try or to the start of the
  // exchange; the tenth of a row may pass one more before it leaves the
  // tries, whether it starts over or ends the exchange.
  struct Case {
    // Value of the release's quit flag during the exchange. With 1 the tenth unanswered try in a
    // row ends the exchange; with 0 the tries start over.
    u8 flag;
    u32 unanswered;  // tries without an answer before the answered one
    bool answered;
    // Starting over counts as going back, so all 24 tries of the last case are in it, while the
    // tenth try that ends the exchange is not.
    u32 going_back;  // unanswered tries that go back to another try
    u32 rows_of_ten;
  };
  const Case cases[] = {
      {1, 0, true, 0, 0},
      {1, 3, true, 3, 0},
      {1, 9, true, 9, 0},
      {1, 10, false, 9, 1},  // the tenth ends the exchange
      {0, 24, true, 24, 2},  // two starts over among them
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.flag) + " " + std::to_string(k.unanswered));
    this->put(TestFixture::exchange_flag, k.flag);
    // Replaces whatever the case before left over, then appends the answer if one is due: three
    // unanswered tries give false, false, false, true.
    answers.assign(k.unanswered, false);
    if (k.answered) answers.push_back(true);
    this->restart_count();
    this->run(L::send_link_handshake);
    // The bounds differ only by the rows of ten: 3 to 3 for three unanswered tries, 9 to 10 for
    // the exchange that ends, 24 to 26 for the two starts over.
    EXPECT_GE(this->t.service_points(), k.going_back);
    EXPECT_LE(this->t.service_points(), k.going_back + k.rows_of_ten);
  }
}

TYPED_TEST(LinkRetryServicePoints, TheDisplayFrameWaitPassesOnePerFrame) {
  using L = TypeParam;
  // The wait calls the display driver through a table of 4-byte entries, so slot 25 lies 100 bytes
  // in and slot 21 lies 84 bytes in. The two addresses must differ for the calls to be told apart
  // below.
  constexpr u32 frame_slot = 0x10ff125, frame_end_slot = 0x10ff121;
  this->set_dword(L::render_driver_table + 4 * 25, frame_slot);
  this->set_dword(L::render_driver_table + 4 * 21, frame_end_slot);
  this->t.stub(frame_slot, {.kept = kept_registers::none});
  this->t.stub(frame_end_slot, {.kept = kept_registers::none});
  struct Case {
    u32 ecx, frames;
  };
  // The expected frames fit a count in the low ten bits that is tested after it goes down: 0xFC03
  // & 0x3FF is 3, and 0 wraps round to 1024 frames instead of none.
  for (const Case k : {Case{1, 1}, Case{2, 2}, Case{6, 6}, Case{0x0000FC03, 3}, Case{0, 1024}}) {
    SCOPED_TRACE(k.ecx);
    // The call list grows over the whole test, so without this the frames of earlier cases would
    // be counted again.
    this->t.forget_calls();
    this->t.c.ecx = k.ecx;
    this->restart_count();
    this->run(L::wait_display_frames);
    std::size_t frames = 0;
    // Counts slot 25 alone; calls to the frame-end slot are in the same list and would spoil the
    // number of frames.
    for (const StubCall& call : this->t.calls()) frames += call.address == frame_slot;
    EXPECT_EQ(frames, k.frames);
    expect_back_edges(this->t.service_points(), k.frames);
  }
}

// Plays the peer through the one stub of poll_link_messages: the text being searched for tells
// which wait of the negotiation is running, and the two poll counters let the service-point
// callback sort each point by phase.
class SideNegotiationServicePoints : public ReleaseHarness<Dos> {
 public:
  using L = Dos;
  static constexpr u32 local = L::local_side_record;
  static constexpr u32 ring = L::link_message_buffers;
  static constexpr u32 slot_23_routine = 0x10ff100;
  // Polls of the end marker that miss before one finds it. peer_silent overrides it, so that no
  // poll ever finds the marker.
  u32 silent_polls = 0;
  bool peer_silent = false;
  // How often each of the two texts was searched for. Both must be zero before a run, since the
  // sorting of the service points depends on them.
  u32 end_polls = 0, identifier_polls = 0;
  // The service points passed while the routine waits for the peer's end
  // marker, and elsewhere.
  std::size_t in_wait = 0, elsewhere = 0;

  SideNegotiationServicePoints() {
    write_text(t, L::player_name_setting, "Ada");
    set_dword(L::render_driver_table + 4 * 23, slot_23_routine);
    for (const recomp::Routine r : {L::poll_serial_link, L::service_link}) stub(r, {.kept = kept_registers::none});
    t.stub(slot_23_routine, {.kept = kept_registers::none});
    stub(L::poll_link_messages, {.body =
                                     [this](CpuState& c) {
                                       // The call in progress is already the last one in the call
                                       // list when the body runs, so its esi is the text searched
                                       // for now.
                                       const u32 text = t.calls().back().esi;
                                       u8 found = 0;
                                       // The end marker is searched for at 19 bytes into the local
                                       // record, the identifier at its start. A search for other
                                       // text reports nothing found.
                                       if (text == local + 19) {
                                         ++end_polls;
                                         // The counter has already gone up here: with silent_polls
                                         // = 4 the polls 1 to 4 miss and the fifth finds the
                                         // marker.
                                         found = !peer_silent && end_polls > silent_polls ? 1 : 0;
                                       } else if (text == local) {
                                         ++identifier_polls;
                                         found = 1;
                                         // Reports the match 100 bytes into the ring, which is the
                                         // position the routine gets for the peer's record.
                                         recomp::wr32(c, L::link_found_ptrs, ring + 100);
                                       }
                                       // Written on every poll, so that a miss also clears the
                                       // count left by an earlier find.
                                       recomp::put(c, L::link_found_count, found);
                                     },
                                 .kept = kept_registers::none});
  }
  void negotiate() {
    end_polls = identifier_polls = 0;
    in_wait = elsewhere = 0;
    // A point belongs to the wait from the first poll of the end marker until the first poll of
    // the identifier. Points before and after that go to elsewhere and cannot disturb the exact
    // count of misses.
    t.count_service_points([this](CpuState&) { (end_polls > 0 && identifier_polls == 0 ? in_wait : elsewhere) += 1; });
    run(L::negotiate_link_sides);
    t.stop_counting_service_points();
  }
};

// The peer's record is copied byte by byte out of the ring, wrapping at its
// end.
TEST_F(SideNegotiationServicePoints, TheCopyOfThePeersRecordPassesOnePerByte) {
  std::size_t after_identifier = 0;
  // Counting starts with the identifier's poll, the last search before the copy, which leaves out
  // the points of the end-marker wait.
  t.count_service_points([this, &after_identifier](CpuState&) { after_identifier += identifier_polls > 0; });
  run(L::negotiate_link_sides);
  t.stop_counting_service_points();
  ASSERT_EQ(identifier_polls, 1u);
  // A lower bound only, because points passed after the copy are counted as well.
  EXPECT_GE(after_identifier, 22u);
}

TEST_F(SideNegotiationServicePoints, EachMissedPollOfTheEndMarkerPassesOne) {
  // All four values stay below the hundred polls at which the wait gives up, so each of these runs
  // ends with the marker found.
  for (const u32 misses : {0u, 1u, 4u, 60u}) {
    SCOPED_TRACE(misses);
    silent_polls = misses;
    negotiate();
    EXPECT_EQ(end_polls, misses + 1);
    // The poll that finds the marker leaves the loop without a service point: four misses give
    // five polls and four points.
    EXPECT_EQ(in_wait, misses);
  }
  // A peer that never answers: a hundred polls, the last miss ends the wait.
  peer_silent = true;
  negotiate();
  EXPECT_EQ(end_polls, 100u);
  expect_back_edges(in_wait, 100);
}

// Feeds the receive ring by hand: bytes are either there before the call or are delivered by the
// stubbed poll, as many at each poll as arrivals says. Comparing the two ways separates the points
// of the waits from those of the copy.
class BlockReceiveServicePoints : public ReleaseHarness<Win> {
 public:
  using L = Win;
  static constexpr u32 ring = 0x3400000;
  static constexpr u32 destination = 0x3500000;
  // How many bytes reach the ring at each poll of the wait.
  std::deque<u32> arrivals;
  // Runs on from block to block and wraps after 255. Only the low seven bits are written to the
  // ring, so the top bit of each ring byte is clear.
  u8 next_byte = 1;
  // Counts the calls of check_quit_and_link, which the routine makes once for each wait and not at
  // all when the data is already there.
  u32 wait_steps = 0;

  BlockReceiveServicePoints() {
    // Read and write positions both start at the base of the ring, which means that the ring is
    // empty.
    put(L::receive_ring_base, ring);
    set_dword(L::link_ring_write_pointers, ring);
    put(L::receive_new_read_position, ring);
    put(L::link_mode, 2);  // a network link: the ring bytes are the data
    stub(L::link_poll_messages, {.body = [this](CpuState& c) { deliver(c); }, .kept = kept_registers::none});
    stub(L::check_quit_and_link, {.body = [this](CpuState&) { ++wait_steps; }, .kept = kept_registers::none});
    stub(L::draw_progress_bar, {.kept = kept_registers::none});
    stub(L::link_send_message, {.kept = kept_registers::none});
  }
  // Appends n bytes at the write position without looking at the read position, so a caller must
  // not add more than the ring has room for. The largest block here is 64 bytes.
  void arrive(CpuState& c, u32 n) {
    u32 write = recomp::rd32(c, L::link_ring_write_pointers);
    for (; n != 0; --n) {
      recomp::wr8(c, write, next_byte++ & 0x7F);
      // The write position is an address, so the base comes off before the mask is applied: after
      // offset 1023 the next byte goes to offset 0.
      write = ring + ((write - ring + 1) & 0x3FF);
    }
    recomp::wr32(c, L::link_ring_write_pointers, write);
  }
  void deliver(CpuState& c) {
    u32 n = 0;
    // A poll after the end of the script delivers nothing, and the routine goes on waiting.
    if (!arrivals.empty()) {
      n = arrivals.front();
      arrivals.pop_front();
    }
    arrive(c, n);
  }
  // Receives one block and returns the service points it passed. The read position is left where
  // the block ended, so blocks received one after another in a test move on through the ring.
  std::size_t receive(u32 length) {
    t.c.edi = destination;
    t.c.ecx = length;
    t.c.eax = 0;
    t.forget_service_points();
    t.count_service_points();
    run(L::receive_link_block_bytes);
    t.stop_counting_service_points();
    // edi has to end just behind the block, which shows that the full length was stored however
    // many pieces it came in.
    EXPECT_EQ(t.c.edi, destination + length);
    return t.service_points();
  }
};

TEST_F(BlockReceiveServicePoints, EachWaitForDataPassesOne) {
  for (const u32 length : {1u, 5u, 64u}) {
    SCOPED_TRACE(length);
    // Everything there at once: only the copy's own passes.
    arrive(t.c, length);
    wait_steps = 0;
    // Measured, not computed: the later runs of the same length are compared with this number, so
    // they hold whether the copy checks at its back-edge or once per pass.
    const std::size_t copy = receive(length);
    EXPECT_EQ(wait_steps, 0u);
    expect_back_edges(copy, length);
    // The same block after empty polls: one more per wait.
    for (const u32 waits : {1u, 3u}) {
      SCOPED_TRACE(waits);
      // Three waits give the script 0, 0, length: two polls bring nothing and the third brings the
      // block.
      arrivals.assign(waits - 1, 0);
      arrivals.push_back(length);
      wait_steps = 0;
      const std::size_t counted = receive(length);
      EXPECT_EQ(wait_steps, waits);
      EXPECT_EQ(counted, copy + waits);
    }
  }
}

// On the two-player link each group of ten ring bytes is eight data bytes
// copied and their eight top bits set.
TEST_F(BlockReceiveServicePoints, EachGroupOfTheTwoPlayerLinkPassesOnePerByteAndBit) {
  put(L::link_mode, 1);
  for (const u32 groups : {1u, 3u}) {
    SCOPED_TRACE(groups);
    // Ten ring bytes for every eight data bytes, so the length asked for below is 8 * groups and
    // the ring is used up exactly.
    arrive(t.c, 10 * groups);
    wait_steps = 0;
    const std::size_t counted = receive(8 * groups);
    EXPECT_EQ(wait_steps, 0u);
    // Each loop of eight passes gives 7 points if it checks at its back-edge and 8 if it checks
    // once per pass, plus the returns to the next group: 14 to 17 for one group, 44 to 51 for
    // three.
    EXPECT_GE(counted, groups * (7u + 7u) + (groups - 1));
    EXPECT_LE(counted, groups * (8u + 8u) + groups);
  }
}

TEST_F(BlockReceiveServicePoints, ABlockInPiecesGoesBackForEachPiece) {
  // Three pieces of 6 bytes, each after a wait: three waits, two returns to
  // the poll after a piece, and the copies of the pieces.
  arrivals = {6, 6, 6};
  const std::size_t counted = receive(18);
  EXPECT_EQ(wait_steps, 3u);
  // Six bytes copied are 5 or 6 points, so the three pieces with their waits and returns come to
  // between 20 and 23.
  EXPECT_GE(counted, 3u + 2u + 3u * 5u);
  EXPECT_LE(counted, 3u + 2u + 3u * 6u);
}

class TransmitIdleServicePoints : public ReleaseHarness<Dos> {
 public:
  using L = Dos;
  // The busy byte is addressed relative to keyboard_block_offset. A value other than 0 makes the
  // test depend on the offset really being added.
  static constexpr u32 offset = 0x40;
  TransmitIdleServicePoints() { put(L::keyboard_block_offset, offset); }
  static constexpr u32 busy_byte() { return offset + L::serial_interrupt_busy; }
};

TEST_F(TransmitIdleServicePoints, EachStepOfTheDelayPassesOne) {
  // Service points of one full delay. The transmitter is looked at again only after a whole delay,
  // which is why the counts come in multiples of it.
  constexpr std::size_t step = 65535;
  put(L::link_mode, 0);
  struct Case {
    // Idle after 10 points still costs the whole first delay; idle after 65635 falls into the
    // second, so two passes are due. A transmitter that stays busy is given up after 99.
    std::size_t idle_after;  // service points until the transmitter is idle; 0 = never
    std::size_t passes;
  };
  for (const Case k : {Case{10, 1}, Case{step + 100, 2}, Case{0, 99}}) {
    SCOPED_TRACE(k.idle_after);
    // The case before may have cleared the byte, so it is set busy again.
    set_byte(busy_byte(), 1);
    t.forget_service_points();
    std::size_t seen = 0;
    t.count_service_points([k, &seen](CpuState& c) {
      // Clears the byte from inside the delay, as an interrupt would. The count is 1 at the first
      // point, so an idle_after of 0 never matches.
      if (++seen == k.idle_after) recomp::wr8(c, busy_byte(), 0);
    });
    run(L::wait_link_transmit_idle);
    t.stop_counting_service_points();
    // Each pass's delay, and the returns to the next pass.
    EXPECT_GE(t.service_points(), k.passes * (step - 1) + (k.passes - 1));
    EXPECT_LE(t.service_points(), k.passes * step + k.passes);
  }
  // Over the network it waits display frames instead.
  stub(L::wait_display_frames, {.kept = kept_registers::none});
  put(L::link_mode, 2);
  t.forget_service_points();
  t.count_service_points();
  run(L::wait_link_transmit_idle);
  // The frame wait is stubbed, so its own points do not appear; zero shows that none of the delay
  // loop ran.
  EXPECT_EQ(t.service_points(), 0u);
}

class MarkerWaitServicePoints : public ReleaseHarness<Dos> {
 public:
  using L = Dos;
  static constexpr u32 show_screen = 0x10ff100;
  // One entry for each search, true when every player's marker is there. An empty script means not
  // found, which is how the endless case is made.
  std::deque<bool> found;
  MarkerWaitServicePoints() {
    set_dword(L::render_driver_table + 4 * 23, show_screen);
    t.stub(show_screen, {.kept = kept_registers::none});
    stub(L::redraw_link_screen_buttons, {.kept = kept_registers::none});
    stub(L::poll_hotspots, {.body = [](CpuState& c) { c.cf = 0; }, .kept = kept_registers::none});
    stub(L::erase_marker_from_player_rings, {.body =
                                                 [this](CpuState& c) {
                                                   c.cf = 0;
                                                   if (!found.empty()) {
                                                     c.cf = found.front() ? 1 : 0;
                                                     found.pop_front();
                                                   }
                                                 },
                                             .kept = kept_registers::none});
  }
};

TEST_F(MarkerWaitServicePoints, EachPassAfterTheFirstPassesOne) {
  struct Case {
    u32 found_in_pass;  // 0 = never
    u32 passes;
  };
  // Found in the first pass there is no return to the loop at all; never found, the wait gives up
  // after 139 passes.
  for (const Case k : {Case{1, 1}, Case{3, 3}, Case{0, 139}}) {
    SCOPED_TRACE(k.found_in_pass);
    // For a marker found in pass 3 the script is false, false, true.
    found.assign(k.found_in_pass == 0 ? 0 : k.found_in_pass - 1, false);
    if (k.found_in_pass != 0) found.push_back(true);
    t.c.esi = 0x61000000;
    t.forget_service_points();
    t.count_service_points();
    run(L::wait_for_all_link_markers);
    t.stop_counting_service_points();
    // Here a set carry means found, the opposite of the handshake's step, where it means no
    // answer.
    EXPECT_EQ(t.c.cf, k.found_in_pass != 0 ? 1 : 0);
    expect_back_edges(t.service_points(), k.passes);
  }
}

// The connection session against a scripted other side: the greeting heard
// in the third attempt, the reply in the fifth handshake pass, the
// transmitter idle after the fourth drain.
class LinkConnectServicePoints : public ReleaseHarness<Dos> {
 public:
  using L = Dos;
  // Every driver slot gets an address of its own, slot_base plus its number, so the address of a
  // recorded call names the slot: the pause is 0x10ff217, the frame 0x10ff219 and the frame end
  // 0x10ff215.
  static constexpr u32 slot_base = 0x10ff200;
  static constexpr u32 channel_offset = 0x40;
  static constexpr u32 pause_slot = slot_base + 23;
  static constexpr u32 frame_slot = slot_base + 25;
  static constexpr u32 frame_end_slot = slot_base + 21;
  static constexpr u32 greeting_found_at_attempt = 3;
  static constexpr u32 reply_found_at_pass = 5;
  static constexpr u32 busy_drains = 4;
  u32 attempts = 0, passes = 0, drains = 0;
  // For each service point, how many stubbed calls had been made when it was passed. This places
  // the point between two calls, and from that the test works out which loop it came from.
  std::vector<std::size_t> calls_before;

  LinkConnectServicePoints() {
    for (u32 k = 0; k < 32; ++k) set_dword(L::render_driver_table + 4 * k, slot_base + k);
    put(L::keyboard_block_offset, channel_offset);
    put(L::link_mode, 0);
    put(L::player_count, 2);
    write_text(t, L::link_greeting_text, "KOLVLINK!\nrest");
    write_text(t, L::link_handshake_reply, "REPLY");
    for (const u32 slot : {pause_slot, frame_slot, frame_end_slot}) t.stub(slot, {.kept = kept_registers::none});
    stub(L::run_link_session_step, {.kept = kept_registers::all});
    stub(L::open_serial_port, {.body = [](CpuState& c) { c.cf = 0; }, .kept = kept_registers::none});
    // The panel is presented once per attempt, so its calls number the attempts and decide when
    // the greeting is heard.
    stub(L::present_reply_panel, {.body = [this](CpuState&) { ++attempts; }, .kept = kept_registers::none});
    stub(L::poll_hotspots, {.kept = kept_registers::none});
    stub(L::read_waiting_key, {.body =
                                   [](CpuState& c) {
                                     c.cf = 1;
                                     recomp::set_al(c, 'x');
                                   },
                               .kept = kept_registers::none});
    stub(L::poll_serial_link, {.kept = kept_registers::all & ~kept_registers::edx});
    stub(L::add_point, {.kept = kept_registers::all});
    stub(L::pump_and_search_player_rings,
         {.body = [this](CpuState& c) { c.cf = attempts == greeting_found_at_attempt; }, .kept = kept_registers::all});
    stub(L::take_text_from_peers, {.body =
                                       [this](CpuState& c) {
                                         ++passes;
                                         // Written on every pass, so that the count is 1 in the
                                         // fifth pass and 0 in the ones before it.
                                         recomp::put(c, L::link_match_count, passes == reply_found_at_pass ? 1 : 0);
                                       },
                                   .kept = kept_registers::none});
    stub(L::set_link_player_count, {.kept = kept_registers::all});
    stub(L::drain_link_receive_ring, {.body =
                                          [this](CpuState& c) {
                                            ++drains;
                                            // The test sets the busy byte before the run, and it
                                            // stays set through three drains; the fourth clears it
                                            // and ends the wait.
                                            if (drains >= busy_drains)
                                              recomp::wr8(c, L::serial_interrupt_busy + channel_offset, 0);
                                          },
                                      .kept = kept_registers::none});
    for (const recomp::Routine r : {L::reset_reliable_link, L::reset_link_ring, L::negotiate_link_sides,
                                    L::finish_link_line, L::close_serial_port})
      stub(r, {.body = [](CpuState& c) { c.cf = 0; }, .kept = kept_registers::none});
  }
};

TEST_F(LinkConnectServicePoints, EveryWaitingLoopPassesOnePerPass) {
  set_byte(L::serial_interrupt_busy + channel_offset, 1);
  t.count_service_points([this](CpuState&) { calls_before.push_back(t.calls().size()); });
  run(L::establish_link);
  t.stop_counting_service_points();
  // The sorting below relies on the script having run as planned, so a different course stops the
  // test here.
  ASSERT_EQ(t.c.cf, 0);
  ASSERT_EQ(attempts, greeting_found_at_attempt);
  ASSERT_EQ(passes, reply_found_at_pass);
  const std::vector<StubCall>& order = t.calls();
  // The size of the list stands for "not seen yet", which also makes the loop keep the first match
  // only.
  std::size_t first_pass = order.size(), first_settling = order.size();
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (order[i].address == L::take_text_from_peers.address && first_pass == order.size()) first_pass = i;
    // A pause of 20 marks the settling that follows the transmitter wait, whose own pauses are 5.
    // Only the low word of eax is compared.
    if (order[i].address == pause_slot && (order[i].eax & 0xFFFF) == 20 && first_settling == order.size())
      first_settling = i;
  }
  std::size_t announcing = 0, handshake = 0, transmitter = 0;
  for (const std::size_t before : calls_before) {
    // A point passed ahead of the first call has no call to look back to, and before - 1 would
    // wrap round.
    if (before == 0) continue;
    const StubCall& last = order[before - 1];
    // The index of a call equals the number of calls made before it, so `<=` takes in a point
    // passed directly ahead of the first handshake pass.
    if (before <= first_pass) {
      ++announcing;
    } else if (last.address == L::take_text_from_peers.address || last.address == frame_slot ||
               last.address == frame_end_slot) {
      ++handshake;
    } else if (before <= first_settling &&
               (last.address == L::drain_link_receive_ring.address ||
                (last.address == pause_slot && (last.eax & 0xFFFF) == 5))) {
      ++transmitter;
    }
  }
  // Before each later attempt: the three pauses and the return to the
  // attempt.
  EXPECT_GE(announcing, greeting_found_at_attempt - 1);
  // Three attempts mean two returns, so between 2 and 8 points: at least the return itself, at
  // most the three pauses with it.
  EXPECT_LE(announcing, 4 * (greeting_found_at_attempt - 1));
  expect_back_edges(handshake, reply_found_at_pass);
  expect_back_edges(transmitter, busy_drains);
}

}  // namespace
}  // namespace kolv
