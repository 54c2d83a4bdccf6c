// The sending of a level's blocks over the link with the service points
// counted: the wait for a block's done message passes one per pass that
// goes on, and one more where it gives up and sends the block again; the
// pieces' loop and the wait for a group's acknowledgement pass theirs too.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "../core_services/release_harness.h"
#include "../core_services/service_point_counts.h"

namespace kolv::testing {
namespace {

using L = Win;

constexpr u32 block_data = 0x00700000;

class LinkTransferServicePoints : public ReleaseHarness<Win> {
 public:
  LinkTransferServicePoints() {
    for (recomp::Routine r : {L::wait_service_step, L::take_key_press, L::reset_link_message_buffers,
                              L::link_send_message})
      stub(r, {.body = {}, .kept = kept_registers::none});
    stub(L::show_link_transfer_progress);
    stub(L::poll_link_messages, {.body = [this](CpuState& c) { c.cf = polls++ >= answer_after; },
                                 .kept = kept_registers::none});
  }
  void stub_the_packing() { stub(L::send_packed_link_message, {.body = {}, .kept = kept_registers::none}); }
  void stub_the_senders() {
    for (recomp::Routine r : {L::send_block_in_pieces, L::send_block_in_packed_pieces})
      stub(r, {.body = [this](CpuState&) { ++sends; }, .kept = kept_registers::ebp});
  }
  std::size_t count(recomp::Routine r) {
    return count_service_points_of(*this, r);
  }
  u32 sends = 0, polls = 0, answer_after = 0;
};

TEST_F(LinkTransferServicePoints, TheBlocksWaitPassesItOnEachPassAndOnTheResend) {
  struct Case {
    u8 mode;
    u32 unanswered;
    u32 sends;
    std::size_t points;
  };
  const Case cases[] = {
      {2, 0, 1, 0},
      {2, 3, 1, 3},
      {0, 9998, 1, 9998},
      // The 10,000th pass sends the block again, through the service point.
      {2, 9999, 2, 10000},
      {1, 10001, 2, 10002},
  };
  stub_the_senders();
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << int{k.mode} << " unanswered " << k.unanswered);
    polls = 0;
    sends = 0;
    answer_after = k.unanswered;
    put(L::link_mode, k.mode);
    t.c.esi = block_data;
    t.c.ecx = 1504;
    EXPECT_EQ(count(L::transfer_link_block), k.points);
    EXPECT_EQ(sends, k.sends);
    EXPECT_EQ(polls, k.unanswered + 1);
  }
}

// n pieces pass [n - 1, n] in their loop; a group's wait of p polls passes
// [p - 1, p].
TEST_F(LinkTransferServicePoints, ThePiecesAndTheGroupsWaitsPassItOnTheirWay) {
  struct Case {
    recomp::Routine routine;
    u32 length;
    u32 unanswered;  // polls of each group's wait before its acknowledgement
    u32 pieces, groups;
  };
  const Case cases[] = {
      {L::send_block_in_pieces, 100, 0, 1, 0},
      {L::send_block_in_pieces, 250, 0, 3, 0},
      {L::send_block_in_pieces, 900, 0, 9, 2},
      {L::send_block_in_pieces, 400, 4, 4, 1},
      {L::send_block_in_packed_pieces, 200, 0, 9, 3},
  };
  stub_the_packing();
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << k.routine.address << std::dec << " " << k.length);
    t.forget_calls();
    polls = 0;
    answer_after = k.unanswered;
    t.c.esi = block_data;
    t.c.ecx = k.length;
    const std::size_t n = count(k.routine);
    const recomp::Routine sender =
        k.routine.address == L::send_block_in_pieces.address ? L::link_send_message : L::send_packed_link_message;
    EXPECT_EQ(calls_of(sender).size(), k.pieces);
    EXPECT_EQ(polls, k.groups * (k.unanswered + 1));
    EXPECT_GE(n, k.pieces - 1 + k.groups * k.unanswered);
    EXPECT_LE(n, k.pieces + k.groups * (k.unanswered + 1));
  }
}

// The packing turns each group of eight bytes into ten: g groups pass at
// least g - 1 service points on the way from group to group (and no more
// than one per byte and group besides).
TEST_F(LinkTransferServicePoints, ThePackingPassesItFromGroupToGroup) {
  for (const u32 length : {16u, 23u, 80u, 800u}) {
    SCOPED_TRACE(length);
    const u32 groups = length / 8;
    t.forget_calls();
    t.c.esi = block_data;
    t.c.ecx = length;
    const std::size_t n = count(L::send_packed_link_message);
    ASSERT_EQ(calls_of(L::link_send_message).size(), 1u);
    EXPECT_EQ(calls_of(L::link_send_message)[0].ecx, 10 * groups);
    EXPECT_GE(n, groups - 1);
    EXPECT_LE(n, 9 * groups);
  }
}

// The progress panel fills its bar of six rows step by step, one step per
// percent: whether its loop goes by the steps or by the rows, a bar of p
// percent passes at least min(p - 1, 5) service points on its way, and no
// more than once per pixel and step.
TEST_F(LinkTransferServicePoints, TheProgressBarIsFilledWithTheServicePoint) {
  constexpr u32 slot_zero_routine = 0x00F00000;
  set_dword(L::render_driver_table, slot_zero_routine);
  t.stub(slot_zero_routine, {.body = {}, .kept = kept_registers::none});
  stub(L::show_link_status_win);
  for (const u32 percent : {1u, 37u, 100u}) {
    SCOPED_TRACE(percent);
    t.c.eax = percent;
    t.c.ebx = percent;
    const std::size_t n = count(L::draw_link_progress_panel);
    EXPECT_GE(n, std::min(percent - 1, 5u));
    EXPECT_LE(n, 7 * percent);
  }
}

}  // namespace
}  // namespace kolv::testing
