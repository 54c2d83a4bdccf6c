// The control orders of linked play, the link failure message and the
// arrived state sums and leave notices, over both releases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../core_services/release_harness.h"

namespace kolv {
namespace {

using namespace kolv::testing;

// What `submit_order` saw of one control order.
struct Submitted {
  u8 kind;
  u8 control_flag;
  // Some orders carry one 32-bit value here, with x as the low half and y as the high half; the
  // clock and state sum tests below put the two together again.
  u16 x, y;
  bool operator==(const Submitted&) const = default;
};

// Replaces `submit_order` with a recorder. The issuers fill global variables and then call it, so
// the stub copies those globals at the moment of the call. Reading them after the run would be too
// late for `control_order_flag`, which is back to 0 by then. The same stub plays the queue's
// answer, which decides whether a pending request is kept.
template <class L>
class LinkOrders : public ReleaseHarness<L> {
 public:
  std::vector<Submitted> submitted;
  // The `order_not_queued` answers of the following submissions (then 0).
  std::deque<u8> not_queued;
  void SetUp() override {
    this->stub(L::submit_order, {.body = [this](CpuState& c) {
                                   submitted.push_back({recomp::get(c, L::order_kind),
                                                        recomp::get(c, L::control_order_flag),
                                                        recomp::get(c, L::order_args_x), recomp::get(c, L::order_args_y)});
                                   u8 answer = 0;
                                   if (!not_queued.empty()) {
                                     answer = not_queued.front();
                                     not_queued.pop_front();
                                   }
                                   // Written on each submission, accepted or refused, so that one
                                   // refusal doesn't linger and look like the answer to the next
                                   // order.
                                   recomp::put(c, L::order_not_queued, answer);
                                 },
                                 .kept = 0});
  }
  // For tests that care about which orders went out and in what sequence, but not about their
  // arguments.
  std::vector<u8> kinds() const {
    std::vector<u8> out;
    for (const Submitted& s : submitted) out.push_back(s.kind);
    return out;
  }
  // The two releases do this step through different routines. Naming the pair here lets one typed
  // test state a single expected call list for both.
  static constexpr recomp::Routine release_slot = L::is_dos ? L::release_link_slot : L::mark_slot_255;
  static constexpr recomp::Routine stop_session = L::is_dos ? L::link_quit_step : L::leave_linked_game;
};
TYPED_TEST_SUITE(LinkOrders, Releases);

TYPED_TEST(LinkOrders, TheIssuersFillTheCommandGlobals) {
  using L = TypeParam;
  this->put(L::local_player_side, 2);
  // A marker: order 250 sets no y, so the old 0x4444 has to come through unchanged in the recorded
  // order.
  this->put(L::order_args_y, 0x4444);
  this->run(L::submit_local_side_order_250);
  EXPECT_EQ(this->submitted, (std::vector<Submitted>{{250, 1, 2, 0x4444}}));
  // The recorder saw the flag as 1, so the issuer raises it just for the submission and lowers it
  // again before returning.
  EXPECT_EQ(this->get(L::control_order_flag), 0);

  // A side whose end state is 0: no order, but the countdown and x are set.
  this->submitted.clear();
  // A marker that differs from the expected 2, so the check below proves that x is written even
  // though no order follows.
  this->put(L::order_args_x, 0x7777);
  this->set_byte(L::side_end_state + 1, 0);
  // ebx holds the index of the side, matching the `side_end_state` byte set just above. It is
  // loaded again before the second run, because the first may have changed it.
  this->t.c.ebx = 1;
  this->run(L::submit_side_end_order);
  EXPECT_TRUE(this->submitted.empty());
  EXPECT_EQ(this->get(L::end_countdown), 90);
  EXPECT_EQ(this->get(L::order_args_x), 2);
  this->set_byte(L::side_end_state + 1, 2);
  // Cleared so that the 90 checked below must come from this run and not from the one before.
  this->put(L::end_countdown, 0);
  this->t.c.ebx = 1;
  this->run(L::submit_side_end_order);
  EXPECT_EQ(this->submitted, (std::vector<Submitted>{{253, 1, 2, 0x8001}}));
  EXPECT_EQ(this->get(L::end_countdown), 90);

  // The leave notice carries this machine's link slot.
  this->submitted.clear();
  if constexpr (L::is_dos) {
    // The DOS release gets the slot from a routine that answers in eax, the Windows release from a
    // variable. Both are given a value with a filled high word; the order must carry 3, so just
    // the low 16 bits go out.
    this->stub(L::read_link_slot_index, {.body = [](CpuState& c) { c.eax = 0x00090003; }, .kept = 0});
  } else {
    this->put(L::link_slot_index, 0x00090003);
  }
  this->run(L::submit_leave_notice);
  EXPECT_EQ(this->submitted, (std::vector<Submitted>{{245, 1, 2, 3}}));
}

TYPED_TEST(LinkOrders, PendingRequestsStayUpUntilTheirOrderIsQueued) {
  using L = TypeParam;
  this->put(L::local_player_side, 1);
  this->set_byte(L::side_end_state + 1, 2);
  // One round for a request: the state of the link, the queue's answer, and whether the request
  // survives.
  struct Case {
    u8 link;
    u8 not_queued;
    u8 left;  // the request afterwards
  };
  // A request survives only when the link is on and the order was refused. With no link a refusal
  // still drops it, as in {0, 1, 0}, so an unlinked game doesn't go on asking.
  for (const Case k : {Case{0, 1, 0}, Case{1, 0, 0}, Case{1, 1, 1}}) {
    // Gives a two-digit label: link 1 with answer 0 shows as 10.
    SCOPED_TRACE(int{k.link} * 10 + k.not_queued);
    this->put(L::link_play_on, k.link);
    this->submitted.clear();
    // Two answers, because each round submits twice: the side end order first and the leave notice
    // second. Both are used up by the end of the round.
    this->not_queued = {k.not_queued, k.not_queued};
    this->put(L::pending_side_end_order, 1);
    this->run(L::send_pending_side_end_order);
    EXPECT_EQ(this->get(L::pending_side_end_order), k.left);
    this->put(L::pending_leave_notice, 1);
    this->run(L::send_pending_leave_notice);
    EXPECT_EQ(this->get(L::pending_leave_notice), k.left);
    // Both orders are submitted in the unlinked round too; the link state matters for keeping the
    // request, not for sending it.
    EXPECT_EQ(this->kinds(), (std::vector<u8>{253, 245}));
  }
  // No request, or a game that has ended: nothing goes out.
  this->submitted.clear();
  this->put(L::pending_side_end_order, 0);
  this->run(L::send_pending_side_end_order);
  this->put(L::pending_leave_notice, 1);
  // Set after the first sender has run, so the two silences have separate causes: no request
  // there, an ended game here. The leave request is left standing, not dropped.
  this->put(L::game_end_flag, 1);
  this->run(L::send_pending_leave_notice);
  EXPECT_TRUE(this->submitted.empty());
  EXPECT_EQ(this->get(L::pending_leave_notice), 1);

  // A side end state of 0: no order, and the request follows the last answer.
  this->put(L::link_play_on, 1);
  this->set_byte(L::side_end_state + 1, 0);
  // Planted by hand: without a submission the stub doesn't run, so nothing else would write an
  // answer for the sender to read.
  this->put(L::order_not_queued, 1);
  this->put(L::pending_side_end_order, 1);
  this->run(L::send_pending_side_end_order);
  EXPECT_TRUE(this->submitted.empty());
  EXPECT_EQ(this->get(L::pending_side_end_order), 1);
}

// A call either schedules or sends. When the due time has come, the master raises
// `clock_order_pending` and moves the due time on; a later call submits the order and clears the
// flag once it is accepted. That is why the scheduling call is expected to submit nothing.
TYPED_TEST(LinkOrders, TheMasterSchedulesTheClockOrderEvery5100Seconds) {
  using L = TypeParam;
  this->put(L::local_player_side, 1);
  this->put(L::link_master_player, 1);
  this->put(L::clock_order_due, 5100);
  this->put(L::play_time_seconds, 5100);
  // Both reasons to act are present, a pending order and a due time that has come, yet without a
  // link the call must neither send nor clear anything.
  this->put(L::link_play_on, 0);
  this->put(L::clock_order_pending, 1);
  this->run(L::send_clock_order);
  EXPECT_TRUE(this->submitted.empty());
  EXPECT_EQ(this->get(L::clock_order_pending), 1);

  this->put(L::link_play_on, 1);
  this->put(L::clock_order_pending, 0);
  // One second short of the due time, so nothing may be scheduled yet.
  this->put(L::play_time_seconds, 5099);
  this->run(L::send_clock_order);
  EXPECT_EQ(this->get(L::clock_order_pending), 0);
  this->put(L::play_time_seconds, 10300);  // a late master
  this->run(L::send_clock_order);
  EXPECT_EQ(this->get(L::clock_order_pending), 1);
  // The next due time is counted from the old one, 5100 + 5100 = 10200, and not from the late
  // clock, which would give 15400. Lateness therefore doesn't shift the schedule.
  EXPECT_EQ(this->get(L::clock_order_due), 10200u);
  EXPECT_TRUE(this->submitted.empty());
  // The order goes out on the next call; refused, it is sent again.
  this->not_queued = {1};
  this->run(L::send_clock_order);
  this->run(L::send_clock_order);
  ASSERT_EQ(this->submitted.size(), 2u);
  EXPECT_EQ(this->submitted[0].kind, 241);
  // The time travels as 32 bits over x and y. 10312 is 12 more than the play time of 10300 and
  // fits in x, so y must be 0.
  EXPECT_EQ(this->submitted[0].x | u32{this->submitted[0].y} << 16, 10312u);
  EXPECT_EQ(this->get(L::clock_order_pending), 0);
  // Still past the new due time: the next one follows at once.
  this->run(L::send_clock_order);
  EXPECT_EQ(this->get(L::clock_order_due), 15300u);
  // A machine that isn't the master doesn't schedule.
  this->put(L::clock_order_pending, 0);
  this->put(L::link_master_player, 0);
  // Well past the due time of 15300, so the master check is all that can hold the order back.
  this->put(L::play_time_seconds, 20000);
  this->run(L::send_clock_order);
  EXPECT_EQ(this->get(L::clock_order_pending), 0);
}

// Follows `run_link_state_check` through its branches. The carry flag is its answer: clear while
// play goes on, set on the calls that count down the failure message. A countdown of 0 means no
// failure, and 255 one that the peers must still be told about.
TYPED_TEST(LinkOrders, AFailureShowsTwoFramesBeforeTheSessionEnds) {
  using L = TypeParam;
  this->stub(L::draw_two_line_message);
  this->stub(L::flush_link_packet);
  this->stub(this->stop_session);
  this->put(L::state_sum, 0xCAFE1234);
  this->put(L::state_sum_pending, 1);
  this->put(L::link_failure_countdown, 2);
  // A failure countdown and a pending sum are both waiting, but with the link off the routine must
  // return with carry clear and touch neither.
  this->put(L::link_play_on, 0);
  this->run(L::run_link_state_check);
  EXPECT_EQ(this->t.c.cf, 0);
  EXPECT_TRUE(this->calls().empty());
  EXPECT_EQ(this->get(L::state_sum_pending), 1);

  this->put(L::link_play_on, 1);
  this->put(L::link_failure_countdown, 0);
  this->run(L::run_link_state_check);
  EXPECT_EQ(this->t.c.cf, 0);
  ASSERT_EQ(this->submitted.size(), 1u);
  EXPECT_EQ(this->submitted[0].kind, 243);
  // The sum is split over the two words, x = 0x1234 and y = 0xCAFE.
  EXPECT_EQ(this->submitted[0].x | u32{this->submitted[0].y} << 16, 0xCAFE1234u);
  EXPECT_EQ(this->get(L::state_sum_pending), 0);
  EXPECT_TRUE(this->calls_of(L::draw_two_line_message).empty());

  // Found locally: the notice first, tried again while it isn't queued.
  this->submitted.clear();
  this->put(L::link_failure_countdown, 255);
  this->not_queued = {1};
  this->run(L::run_link_state_check);
  EXPECT_EQ(this->t.c.cf, 0);
  // Refused, the countdown has to stay at 255; that value is what makes the next call submit
  // notice 242 again.
  EXPECT_EQ(this->get(L::link_failure_countdown), 255);
  this->run(L::run_link_state_check);
  EXPECT_EQ(this->t.c.cf, 1);
  EXPECT_EQ(this->kinds(), (std::vector<u8>{242, 242}));
  // Once the notice is accepted, the countdown goes straight from 255 to 1, which leaves one more
  // message frame.
  EXPECT_EQ(this->get(L::link_failure_countdown), 1);
  EXPECT_EQ(this->calls_of(L::draw_two_line_message).size(), 2u);
  EXPECT_TRUE(this->calls_of(L::flush_link_packet).empty());
  this->run(L::run_link_state_check);
  EXPECT_EQ(this->t.c.cf, 1);
  EXPECT_EQ(this->get(L::link_failure_countdown), 0);
  const std::vector<u32> all = this->calls();
  // The log still holds the calls of the earlier runs, so just the last three are compared. Their
  // order matters: the message is drawn, the packet is flushed, and only then is the session
  // stopped.
  const std::vector<u32> tail(all.end() - 3, all.end());
  EXPECT_EQ(tail, (std::vector<u32>{L::draw_two_line_message.address, L::flush_link_packet.address,
                                    this->stop_session.address}));
}

TYPED_TEST(LinkOrders, ADifferentPeerSumStartsTheFailureMessage) {
  using L = TypeParam;
  constexpr u32 page_control = L::is_dos ? 0x1050010 : 0;
  if constexpr (L::is_dos) {
    // ecx is left out of the kept registers. When the test later finds ecx unchanged, the routine
    // under test must have restored it itself.
    this->stub(L::wait_display_frames, {.kept = kept_registers::all & ~kept_registers::ecx});
    this->t.stub(page_control, {});
    // The DOS release reaches this routine through a pointer in memory, so the stub sits at a bare
    // address and that address is stored here.
    this->put(L::text_screen_display_routine, page_control);
    // Not zero, so that the clearing checked below can be seen.
    this->put(L::pointer_background_saved, 9);
  } else {
    this->stub(L::clear_mouse_flag, {.kept = 0});
    this->stub(L::present_frame_twice, {.kept = 0});
  }
  this->put(L::state_sum, 77);
  // The peer's sum arrives in the order's two argument words and is compared as one 32-bit value.
  // Equal sums must leave the pointer state and the countdown alone.
  this->set_dword(L::order_point, 77);
  this->put(L::pointer_changed, 5);
  this->put(L::pointer_state_flag, 0);
  this->run(L::compare_peer_state_sum);
  EXPECT_TRUE(this->calls().empty());
  EXPECT_EQ(this->get(L::pointer_changed), 5);
  EXPECT_EQ(this->get(L::link_failure_countdown), 0);

  this->set_dword(L::order_point, 78);
  this->put(L::link_failure_countdown, 1);  // a message already running starts over
  this->t.poison_registers();
  const CpuState before = this->t.c;
  this->run(L::compare_peer_state_sum);
  // 2, and not 255: the countdown starts directly, without the value that makes
  // `run_link_state_check` submit notice 242 first.
  EXPECT_EQ(this->get(L::link_failure_countdown), 2);
  EXPECT_EQ(this->get(L::link_failure_reason), 1);
  EXPECT_EQ(this->get(L::pointer_changed), 0);
  EXPECT_EQ(this->get(L::pointer_state_flag), 1);
  if constexpr (L::is_dos) {
    EXPECT_EQ(this->calls(), (std::vector<u32>{L::wait_display_frames.address, page_control}));
    EXPECT_EQ(this->calls_of(L::wait_display_frames)[0].ecx & 0xFFFF, 3u);
    EXPECT_EQ(this->t.c.ecx, before.ecx);
    EXPECT_EQ(this->get(L::pointer_background_saved), 0);
  } else {
    EXPECT_EQ(this->calls(), (std::vector<u32>{L::clear_mouse_flag.address, L::present_frame_twice.address}));
    this->expect_registers_kept(before);
  }
}

// When the master leaves, the search for a new one starts at the next higher player number and
// wraps after 3. With player 2 leaving and {1, 0, 1, 1} active, player 3 takes over although
// player 0 is active as well.
TYPED_TEST(LinkOrders, ALeavingPlayerHandsTheMastersRoleUp) {
  using L = TypeParam;
  this->stub(this->release_slot);
  this->stub(L::reset_player_link_buffers);
  this->stub(L::mark_link_player_gone);
  struct Case {
    u8 player, master;
    std::vector<u8> active;
    u8 new_master;
  };
  const Case cases[] = {
      {2, 2, {1, 0, 1, 1}, 3},
      {3, 3, {1, 0, 0, 1}, 0},  // wraps to player 0
      {1, 1, {0, 1, 0, 0}, 1},  // nobody left: the master stays
      {0, 3, {1, 1, 1, 1}, 3},  // not the master: unchanged
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(int{k.player});
    this->t.forget_calls();
    for (u32 p = 0; p < 4; ++p) this->set_byte(L::link_player_active + p, k.active[p]);
    this->set_byte(L::link_player_active + 4, 1);  // past the table: never taken
    this->put(L::link_master_player, k.master);
    // The count is kept apart from the active bytes: it simply drops from 3 to 2, even in the case
    // with a single active player.
    this->put(L::link_players_left, 3);
    // Junk in the high byte: just the low byte of x names the player, as the eax values below
    // confirm. y names the link slot.
    this->put(L::order_args_x, 0x5500 | k.player);
    this->put(L::order_args_y, 2);
    this->run(L::remove_link_player);
    EXPECT_EQ(this->calls(), (std::vector<u32>{this->release_slot.address, L::reset_player_link_buffers.address,
                                               L::mark_link_player_gone.address}));
    EXPECT_EQ(this->calls_of(this->release_slot)[0].eax, 2u);
    EXPECT_EQ(this->calls_of(L::reset_player_link_buffers)[0].eax, k.player);
    EXPECT_EQ(this->calls_of(L::mark_link_player_gone)[0].eax, k.player);
    // The carry flag is an input of this routine and must be passed clear.
    EXPECT_EQ(this->calls_of(L::mark_link_player_gone)[0].cf, 0);
    EXPECT_EQ(this->byte(L::link_player_active + k.player), 0);
    EXPECT_EQ(this->get(L::link_players_left), 2);
    EXPECT_EQ(this->get(L::link_master_player), k.new_master);
  }
  // A peer's notice naming a player or slot outside the tables writes nothing
  // outside them; the rest of the removal goes on. The Windows slot routine
  // keeps to its own table; the DOS one isn't called for such a slot.
  struct Outside {
    u16 player, slot;
  };
  // Player 4 and slot 4 are the first values past the four entries; the last row has both at their
  // largest.
  for (const Outside k : {Outside{4, 0}, Outside{0, 4}, Outside{0xFF, 0xFFFF}}) {
    SCOPED_TRACE(std::to_string(k.player) + " " + std::to_string(k.slot));
    this->t.forget_calls();
    // Covers the four table entries and the four bytes behind them, so that a stray clear on
    // either side shows up.
    for (u32 p = 0; p < 8; ++p) this->set_byte(L::link_player_active + p, 1);
    this->put(L::link_master_player, 1);
    this->put(L::order_args_x, k.player);
    this->put(L::order_args_y, k.slot);
    this->put(L::link_players_left, 3);
    this->run(L::remove_link_player);
    const bool slot_call = !L::is_dos || k.slot < 4;
    std::vector<u32> expected;
    if (slot_call) expected.push_back(this->release_slot.address);
    expected.push_back(L::reset_player_link_buffers.address);
    expected.push_back(L::mark_link_player_gone.address);
    ASSERT_EQ(this->calls(), expected);
    if (slot_call) {
      EXPECT_EQ(this->calls_of(this->release_slot)[0].eax, k.slot);
    }
    // The buffer and mark routines are still called with the low byte of the player number, even
    // when it lies outside the table.
    EXPECT_EQ(this->calls_of(L::reset_player_link_buffers)[0].eax, k.player & 0xFFu);
    EXPECT_EQ(this->calls_of(L::mark_link_player_gone)[0].eax, k.player & 0xFFu);
    EXPECT_EQ(this->get(L::link_players_left), 2);
    // For {0, 4} byte 0 is cleared and the other seven stay 1; for {4, 0} all eight stay 1.
    for (u32 p = 0; p < 8; ++p) EXPECT_EQ(this->byte(L::link_player_active + p), k.player < 4 && p == k.player ? 0 : 1) << p;
    EXPECT_EQ(this->get(L::link_master_player), 1);
  }
}

// This order is tested for the Windows release alone. Deriving from one fixed instance also makes
// the base members reachable without `this->`.
class LinkOrder233 : public LinkOrders<Win> {};

TEST_F(LinkOrder233, SentInALinkedGameUntilQueued) {
  using L = Win;
  put(L::local_player_side, 3);
  put(L::order_args_y, 0xAA00);
  // Bits at both ends of the 32-bit value, so a request that is only partly cleared would show in
  // the final check.
  put(L::order_233_request, 0x01000001);
  put(L::link_play_on, 0);
  // Without a link the request isn't sent; the submissions below show that it is still waiting
  // once the link is on.
  run(L::send_pending_order_233);
  EXPECT_TRUE(submitted.empty());
  put(L::link_play_on, 1);
  not_queued = {1};
  run(L::send_pending_order_233);
  EXPECT_EQ(get(L::order_233_request), 0x01000001u);
  run(L::send_pending_order_233);
  EXPECT_EQ(get(L::order_233_request), 0u);
  // Only the low byte of the second word is written.
  EXPECT_EQ(submitted, (std::vector<Submitted>{{233, 1, 1, 0xAA03}, {233, 1, 1, 0xAA03}}));
}

}  // namespace
}  // namespace kolv
