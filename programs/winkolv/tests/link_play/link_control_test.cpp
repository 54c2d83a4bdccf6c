// The packet flush, the handshake, the out-of-sync alarm, the session
// core's small services and the link set-up resets, over both releases
// where both have them.
#include <gtest/gtest.h>

#include "../core_services/release_harness.h"

namespace kolv {
namespace {

using namespace kolv::testing;

// Runs the handshake and flush routines against a scripted link. The send and the send-and-wait
// routine are stubs, so a test decides through `answers` which try is answered and afterwards
// reads the recorded calls. The stubs keep no register, so the routines under test have to reload
// whatever they pass at each try.
template <class L>
class LinkExchange : public ReleaseHarness<L> {
 public:
  static constexpr recomp::Routine send = L::is_dos ? L::poll_serial_link : L::link_send_message;
  // The two releases hold this flag in different globals; the test of unanswered tries sets it
  // through this one name.
  static constexpr auto exchange_flag = L::is_dos ? L::link_quit_flag : L::link_quit_request;
  // The answers of the send-and-wait routine: true = answered (then none).
  std::deque<bool> answers;
  // The reply timeout as each send and each send-and-wait saw it.
  std::vector<u16> timeouts;

  LinkExchange() {
    this->put(L::link_play_active, 1);
    // Reads the timeout at the moment of the call, because the routine changes it between the send
    // and the wait.
    const auto note_timeout = [this](CpuState& c) { timeouts.push_back(recomp::get(c, L::link_reply_timeout)); };
    this->stub(send, {.body = note_timeout, .kept = kept_registers::none});
    // Answers through the carry flag: clear for an answer, set for none. It also expects the
    // desync count to be 246 already at each try, so the handshake has to set the count before it
    // waits.
    this->stub(L::run_network_session_step, {.body =
                                                 [this, note_timeout](CpuState& c) {
                                                   note_timeout(c);
                                                   EXPECT_EQ(recomp::get(c, L::link_desync_count), 246);
                                                   c.cf = 1;
                                                   // With the queue empty CF stays 1, so a try beyond
                                                   // the scripted answers counts as unanswered.
                                                   if (!answers.empty()) {
                                                     c.cf = answers.front() ? 0 : 1;
                                                     answers.pop_front();
                                                   }
                                                 },
                                             .kept = kept_registers::none});
    this->stub(L::erase_text_from_link_buffers, {.body = {}, .kept = kept_registers::none});
  }
  size_t count(recomp::Routine r) const { return this->calls_of(r).size(); }
};
TYPED_TEST_SUITE(LinkExchange, Releases);

// The flag and the count start at 7 and 3, values that differ from the 1 and 246 which these
// routines leave in a linked game, so a write outside the link check would show.
TYPED_TEST(LinkExchange, NothingHappensOutsideALinkedGame) {
  using L = TypeParam;
  this->put(L::link_play_active, 0);
  this->put(L::link_flush_flag, 7);
  this->put(L::link_desync_count, 3);
  this->stub(L::send_link_packet);
  for (const recomp::Routine r : {L::flush_link_packet, L::send_link_handshake, L::discard_link_text}) this->run(r);
  EXPECT_TRUE(this->calls().empty());
  EXPECT_EQ(this->get(L::link_flush_flag), 7);
  EXPECT_EQ(this->get(L::link_desync_count), 3);
}

// CF set by the packet routine means that the link did not take the message. With two refusals the
// flush calls it three times and returns after the first call with CF clear.
TYPED_TEST(LinkExchange, TheFlushSendsTheSignalMessageUntilTheLinkTakesIt) {
  using L = TypeParam;
  u32 refusals = 2;
  this->stub(L::send_link_packet, {.body = [&refusals](CpuState& c) { c.cf = refusals-- > 0 ? 1 : 0; },
                                   .kept = kept_registers::none});
  this->run(L::flush_link_packet);
  EXPECT_EQ(this->get(L::link_flush_flag), 1);
  const auto sends = this->calls_of(L::send_link_packet);
  ASSERT_EQ(sends.size(), 3u);
  // The stub keeps no register, so AL = 1 at all three calls shows that the flush loads it again
  // for each retry. The Windows release also passes -1 in ESI.
  for (const StubCall& s : sends) {
    EXPECT_EQ(s.eax & 0xFF, 1u);
    if constexpr (!L::is_dos) {
      EXPECT_EQ(s.esi, 0xFFFFFFFFu);
    }
  }
}

// One exchange in order: announce, wait for the reply, then erase the reply text and the announce
// text from the buffers, in that order.
TYPED_TEST(LinkExchange, AnAnswerAtTheFirstTryEndsTheExchange) {
  using L = TypeParam;
  this->answers = {true};
  this->run(L::send_link_handshake);
  EXPECT_EQ(this->calls(), (std::vector<u32>{TestFixture::send.address, L::run_network_session_step.address,
                                             L::erase_text_from_link_buffers.address,
                                             L::erase_text_from_link_buffers.address}));
  const StubCall announce = this->calls_of(TestFixture::send)[0];
  EXPECT_EQ(announce.esi, L::link_announce_text);
  EXPECT_EQ(announce.ecx, 9u);
  const StubCall reply = this->calls_of(L::run_network_session_step)[0];
  EXPECT_EQ(reply.esi, L::link_reply_text);
  EXPECT_EQ(reply.ecx, 7u);
  EXPECT_EQ(reply.eax, 7u);
  const auto erased = this->calls_of(L::erase_text_from_link_buffers);
  EXPECT_EQ(erased[0].esi, L::link_reply_text);
  EXPECT_EQ(erased[1].esi, L::link_announce_text);
  // The announcement is sent under a timeout of 60 and the wait runs under 10, so the routine
  // stores a new timeout between the two calls.
  EXPECT_EQ(this->timeouts, (std::vector<u16>{60, 10}));
  // As a signed byte 246 is -10. The alarm tests below show that this value raises no alarm, so
  // the count has room to rise after a handshake.
  EXPECT_EQ(this->get(L::link_desync_count), 246);
  EXPECT_EQ(this->get(L::link_step_request), 0);
}

// After each ten unanswered tries the routine looks at the flag: 1 gives up, while 0 and 2
// announce again and go on. With flag 0 and an answer at try 25 the announcements come before
// tries 1, 11 and 21, three in all; with flag 2 and an answer at try 11 there are two.
TYPED_TEST(LinkExchange, TenUnansweredTriesEndTheExchangeOnlyWhenTheFlagIsOne) {
  using L = TypeParam;
  struct Case {
    u8 flag;
    size_t announcements, tries;
  };
  for (const Case k : {Case{1, 1, 10}, Case{0, 3, 25}, Case{2, 2, 11}}) {
    this->t.forget_calls();
    this->put(TestFixture::exchange_flag, k.flag);
    // Answered at the try after the given number of failures, if any.
    this->answers.assign(k.tries - 1, false);
    // For flag 1 only nine failures are queued; the tenth try finds the queue empty, which the
    // stub also reports as unanswered.
    if (k.flag != 1) this->answers.push_back(true);
    this->run(L::send_link_handshake);
    EXPECT_EQ(this->count(TestFixture::send), k.announcements) << int{k.flag};
    EXPECT_EQ(this->count(L::run_network_session_step), k.tries) << int{k.flag};
    // Both texts are erased whether the exchange was answered or given up.
    EXPECT_EQ(this->count(L::erase_text_from_link_buffers), 2u);
  }
}

TYPED_TEST(LinkExchange, DiscardingATextPassesItOn) {
  using L = TypeParam;
  this->t.c.esi = 0x3200123;
  this->run(L::discard_link_text);
  ASSERT_EQ(this->count(L::erase_text_from_link_buffers), 1u);
  EXPECT_EQ(this->calls_of(L::erase_text_from_link_buffers)[0].esi, 0x3200123u);
}

// Starts from a state in which the alarm is due: linked, both countdowns at 0, phase 2, the local
// side equal to the lead side and a desync count of 5. The tests then change single values of this
// state, so a new condition in the routine needs its passing value set here too.
template <class L>
class OutOfSyncAlarm : public ReleaseHarness<L> {
 public:
  static constexpr u32 page_slot_routine = L::is_dos ? 0x10ff000 : 0x4ff000;
  OutOfSyncAlarm() {
    this->put(L::link_play_active, 1);
    this->put(L::out_of_sync_countdown, 0);
    this->put(L::alarm_end_countdown, 0);
    this->put(L::link_phase, 2);
    this->put(L::local_player_side, 2);
    this->put(L::lead_side, 2);
    this->put(L::link_desync_count, 5);
    this->put(L::out_of_sync_flag, 0);
    this->put(L::pointer_image_changed, 1);
    this->put(L::pointer_held_seen, 0);
    // The alarm reaches this routine through entry 20 of the driver table, 80 bytes in, and not by
    // a fixed address. The entry therefore has to name an address that is stubbed below.
    this->set_dword(L::render_driver_table + 4 * 20, page_slot_routine);
    // The list covers both releases; a routine that one of them lacks is skipped.
    for (const recomp::Routine r :
         {L::set_background_colour, L::send_link_packet_step, L::wait_display_frames, L::clear_mouse_flag,
          L::present_frame_twice})
      if (r.exists()) this->stub(r, {.body = {}, .kept = kept_registers::none});
    this->t.stub(page_slot_routine, {.body = {}, .kept = kept_registers::none});
    // Three scripted random words, one for each colour component. `draws` counts how many were
    // taken.
    this->script_stream(L::random_second_stream, {0x01FF, 0x8040, 0x003F}, stream_, draws, stubbed_);
  }
  u32 draws = 0;

 private:
  std::deque<u16> stream_;
  bool stubbed_ = false;
};
TYPED_TEST_SUITE(OutOfSyncAlarm, Releases);

TYPED_TEST(OutOfSyncAlarm, APositiveCountOnTheLeadMachineRaisesTheAlarm) {
  using L = TypeParam;
  if constexpr (L::is_dos) this->put(L::pointer_background_saved, 1);
  this->run(L::raise_out_of_sync_alarm);
  EXPECT_EQ(this->draws, 3u);
  // Each component is the low six bits of its random word: 0x01FF gives 0x3F, 0x8040 gives 0 and
  // 0x003F gives 0x3F.
  EXPECT_EQ(this->byte(L::alarm_colour + 0), 0x3F);
  EXPECT_EQ(this->byte(L::alarm_colour + 1), 0x00);
  EXPECT_EQ(this->byte(L::alarm_colour + 2), 0x3F);
  const auto colour = this->calls_of(L::set_background_colour);
  ASSERT_EQ(colour.size(), 1u);
  EXPECT_EQ(colour[0].eax & 0xFF, 0u);
  EXPECT_EQ(colour[0].ebx & 0xFFFF, 0x3F00u);
  EXPECT_EQ(colour[0].ecx & 0xFF, 0x3Fu);
  // The raised alarm uses up the count and starts both countdowns. A nonzero out-of-sync countdown
  // holds back a further alarm, and the 6 is what later calls count down to the end of the link.
  EXPECT_EQ(this->get(L::link_desync_count), 0);
  EXPECT_EQ(this->get(L::alarm_end_countdown), 6);
  EXPECT_EQ(this->get(L::out_of_sync_countdown), 255);
  EXPECT_EQ(this->get(L::out_of_sync_flag), 2);
  EXPECT_EQ(this->get(L::pointer_image_changed), 0);
  EXPECT_EQ(this->get(L::pointer_held_seen), 1);
  // The releases finish differently. DOS waits three frames and ends with the driver table's
  // routine; Windows ends by clearing the mouse flag and presenting the frame twice.
  if constexpr (L::is_dos) {
    const auto frames = this->calls_of(L::wait_display_frames);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].ecx & 0xFFFF, 3u);
    EXPECT_EQ(this->calls().back(), TestFixture::page_slot_routine);
    EXPECT_EQ(this->get(L::pointer_background_saved), 0);
  } else {
    const std::vector<u32> calls = this->calls();
    EXPECT_EQ(std::vector<u32>(calls.end() - 2, calls.end()),
              (std::vector<u32>{L::clear_mouse_flag.address, L::present_frame_twice.address}));
  }
}

// Each case spoils one condition of the ready state and puts it back afterwards, so each one alone
// is enough to hold the alarm back. The count is read as a signed byte: 246 is -10 and 128 is
// -128, neither of them positive.
TYPED_TEST(OutOfSyncAlarm, NoAlarmWithoutAPositiveCountOnTheLeadMachineInPlay) {
  using L = TypeParam;
  struct Case {
    const char* what;
    recomp::Global<u8> global;
    u8 value;
  };
  for (const Case k : {Case{"not linked", L::link_play_active, 0}, Case{"message running", L::out_of_sync_countdown, 1},
                       Case{"phase", L::link_phase, 1}, Case{"other side", L::local_player_side, 1},
                       Case{"count 0", L::link_desync_count, 0}, Case{"after the handshake", L::link_desync_count, 246},
                       Case{"count -128", L::link_desync_count, 128}}) {
    const u8 before = this->get(k.global);
    this->put(k.global, k.value);
    this->t.forget_calls();
    this->run(L::raise_out_of_sync_alarm);
    EXPECT_TRUE(this->calls().empty()) << k.what;
    EXPECT_EQ(this->get(L::alarm_end_countdown), 0) << k.what;
    this->put(k.global, before);
  }
  // A count of 127 still raises it.
  this->put(L::link_desync_count, 127);
  this->run(L::raise_out_of_sync_alarm);
  EXPECT_EQ(this->get(L::alarm_end_countdown), 6);
}

// While the end countdown runs, a call only takes one off it: no colour is drawn and the count of
// 5 stays, although it would otherwise raise the alarm. Both releases count down to 0, but only
// DOS then calls the packet step. The calls are not forgotten between rounds, so the sizes are
// running totals.
TYPED_TEST(OutOfSyncAlarm, AfterTheMessageTheDosGameEndsTheLinkAtTheSixthCall) {
  using L = TypeParam;
  this->put(L::alarm_end_countdown, 6);
  for (int call = 1; call <= 6; ++call) {
    this->run(L::raise_out_of_sync_alarm);
    EXPECT_EQ(this->get(L::alarm_end_countdown), 6 - call);
    EXPECT_EQ(this->calls_of(L::send_link_packet_step).size(), L::is_dos && call == 6 ? 1u : 0u);
  }
  EXPECT_EQ(this->draws, 0u);
  EXPECT_EQ(this->get(L::link_desync_count), 5);
}

// The block is 8024 bytes long. Six more bytes are filled so that a clear running too far would
// show at offset 8024. The length does not come from the caller, since the 0x9999 in ECX has no
// effect.
TYPED_TEST(OutOfSyncAlarm, TheWorkBlockIsClearedByteByByte) {
  using L = TypeParam;
  for (u32 i = 0; i < 8030; ++i) this->set_byte(L::core_work_block + i, 0xAA);
  this->t.c.eax = 0x12345678;
  this->t.c.ecx = 0x9999;
  this->run(L::clear_core_work_block);
  for (u32 i = 0; i < 8024; i += 997) EXPECT_EQ(this->byte(L::core_work_block + i), 0) << i;
  EXPECT_EQ(this->byte(L::core_work_block + 8023), 0);
  EXPECT_EQ(this->byte(L::core_work_block + 8024), 0xAA);
  // The registers end as a byte-wise string store leaves them: EDI just past the block, ECX at 0,
  // and only AL cleared in EAX.
  EXPECT_EQ(this->t.c.edi, L::core_work_block + 8024);
  EXPECT_EQ(this->t.c.ecx, 0u);
  EXPECT_EQ(this->t.c.eax, 0x12345600u);
}

TYPED_TEST(OutOfSyncAlarm, TheScreenEntriesSetTheirFlagsAndShowTheScreen) {
  using L = TypeParam;
  struct Case {
    recomp::Routine entry;
    u8 flag, choice;
  };
  // The stub copies the flag into the link tick, used here as a spare cell. This shows that an
  // entry sets its flag before it calls the screen, which a look at the flag afterwards could not
  // tell.
  this->stub(L::show_core_screen, {.body = [](CpuState& c) {
                                     recomp::put(c, L::link_tick, recomp::get(c, L::core_screen_flag));
                                   }});
  // Only the reset entry changes the choice, to 255; the other two leave the 7 that was there.
  for (const Case k : {Case{L::open_core_screen_1, 1, 7}, Case{L::open_core_screen_reset, 0, 255},
                       Case{L::open_core_screen_0, 0, 7}}) {
    this->put(L::core_screen_flag, 9);
    this->put(L::core_screen_choice, 7);
    this->put(L::link_tick, 9);
    this->t.forget_calls();
    this->run(k.entry);
    EXPECT_EQ(this->calls(), std::vector<u32>{L::show_core_screen.address});
    EXPECT_EQ(this->get(L::link_tick), k.flag);  // as the screen saw it
    EXPECT_EQ(this->get(L::core_screen_choice), k.choice);
  }
}

template <class L>
class LinkSetUp : public ReleaseHarness<L> {};
TYPED_TEST_SUITE(LinkSetUp, Releases);

// The routine marks a player, takes one off AL and stops when AL reaches 0, with at most three
// decrements before the fourth player. A count of 3 ends at 0 with three marked, 4 leaves 1, and 9
// leaves 6. A count of 0 wraps to 255, 254 and 253, so it marks all four.
TYPED_TEST(LinkSetUp, ThePlayerCountMarksTheFirstPlayersPresent) {
  using L = TypeParam;
  struct Case {
    u16 count;
    u8 present[4];
    u8 al_after;
  };
  for (const Case k : {Case{1, {1, 7, 7, 7}, 0}, Case{2, {1, 1, 7, 7}, 0}, Case{3, {1, 1, 1, 7}, 0},
                       Case{4, {1, 1, 1, 1}, 1}, Case{0x0109, {1, 1, 1, 1}, 6}, Case{0, {1, 1, 1, 1}, 253}}) {
    for (u32 i = 0; i < 4; ++i) this->set_byte(L::link_player_active + i, 7);
    // The pattern in the upper half shows that only AL changes: 0xABCD0109 comes back as
    // 0xABCD0106. The player count takes the whole 16 bits, the number of players left only the
    // low byte.
    this->t.c.eax = 0xABCD0000u | k.count;
    this->t.c.ebx = 0x11;
    this->t.c.ebp = 0x22;
    this->run(L::set_link_player_count);
    EXPECT_EQ(this->get(L::player_count), k.count);
    EXPECT_EQ(this->get(L::link_players_left), static_cast<u8>(k.count));
    for (u32 i = 0; i < 4; ++i) EXPECT_EQ(this->byte(L::link_player_active + i), k.present[i]) << k.count << " " << i;
    EXPECT_EQ(this->t.c.eax, (0xABCD0000u | (k.count & 0xFF00u) | k.al_after)) << k.count;
    EXPECT_EQ(this->t.c.ebx, 0x11u);
    EXPECT_EQ(this->t.c.ebp, 0x22u);
  }
}

class LinkSerialRings : public ReleaseHarness<Dos> {};

// The addresses are relative to the offset kept in the keyboard block global. The 0x5A bytes
// around the rings show where the reset stops: 1024 data bytes per ring and the four bytes that
// hold its indexes.
TEST_F(LinkSerialRings, TheResetEmptiesBothRingsAtTheInterruptDataOffset) {
  LinkSerialRings& h = *this;
  constexpr u32 offset = 0x20000;
  h.put(Dos::keyboard_block_offset, offset);
  for (u32 a = Dos::serial_transmit_ring - 4; a < Dos::serial_receive_ring_indexes + 16; ++a) h.set_byte(offset + a, 0x5A);
  h.t.poison_registers();
  // The reset fills the ring data with whatever AL holds, not with zero. AL is set before the
  // registers are saved, so it has to come back as 0x3C too.
  h.t.c.eax = (h.t.c.eax & ~0xFFu) | 0x3C;
  const CpuState before = h.t.c;
  h.run(Dos::reset_link_ring);
  h.expect_registers_kept(before);
  for (const u32 ring : {Dos::serial_transmit_ring, Dos::serial_receive_ring}) {
    EXPECT_EQ(h.byte(offset + ring - 1), 0x5A);
    EXPECT_EQ(h.byte(offset + ring), 0x3C);
    EXPECT_EQ(h.byte(offset + ring + 1023), 0x3C);
    EXPECT_EQ(h.byte(offset + ring + 1024), 0x5A);
  }
  for (const u32 indexes : {Dos::serial_transmit_ring_indexes, Dos::serial_receive_ring_indexes}) {
    // One zero dword covers the write and the read index, and equal indexes mean an empty ring.
    EXPECT_EQ(h.dword(offset + indexes), 0u);
    EXPECT_EQ(h.byte(offset + indexes + 4), 0x5A);
  }
  // The rings' layout: indexes 1152 bytes after the data, receive data
  // 1160 bytes after the transmit data.
  EXPECT_EQ(Dos::serial_transmit_ring_indexes - Dos::serial_transmit_ring, 1152u);
  EXPECT_EQ(Dos::serial_receive_ring_indexes - Dos::serial_receive_ring, 1152u);
  EXPECT_EQ(Dos::serial_receive_ring - Dos::serial_transmit_ring, 1160u);
}

class LinkPendingArea : public ReleaseHarness<Win> {};

// A free kind is marked 255. The area is filled with 3 for two bytes more than its 256, so byte
// 256 shows that the reset ends in the right place.
TEST_F(LinkPendingArea, TheResetMarksAllTwoHundredAndFiftySixKindsFree) {
  LinkPendingArea& h = *this;
  const u32 area = Win::link_order_pending.address;
  for (u32 i = 0; i < 258; ++i) h.set_byte(area + i, 3);
  h.t.poison_registers();
  const CpuState before = h.t.c;
  h.run(Win::reset_link_pending_area);
  h.expect_registers_kept(before);
  EXPECT_EQ(h.get(Win::link_order_pending), 255);
  EXPECT_EQ(h.byte(area + 255), 255);
  EXPECT_EQ(h.byte(area + 256), 3);
}

}  // namespace
}  // namespace kolv
