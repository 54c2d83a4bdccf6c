// The table builders' questions to the route search: every pair of zones in
// order, the search's row flag cleared at each new source, and the answers
// stored in the source's next-hop row.
#include "zone_fixture.h"

namespace kolv::testing {
namespace {

template <class L>
class ZoneRows : public ZoneTableHarness<L> {
 public:
  struct Question {
    u32 source, destination, complete, table, esp;
  };
  std::vector<Question> questions;
  std::vector<u32> prepared_tables;  // zone_table at the clear and the lists

  // Answer for a pair, distinct enough to show where it was stored.
  static u8 answer(u32 s, u32 d) { return static_cast<u8>((s * 7 + d * 3) % 250); }

  ZoneRows() {
    const auto note_table = [this](CpuState& c) { prepared_tables.push_back(recomp::get(c, L::zone_table)); };
    this->stub(L::clear_zone_next_hops, {.body = note_table, .kept = kept_registers::none});
    this->stub(L::build_zone_neighbour_lists, {.body = note_table, .kept = kept_registers::none});
    // The search keeps no register but its answer: the builders keep
    // ECX, EDX and ESI on the stack around it.
    this->stub(L::find_zone_next_hop, {.body =
                                           [this](CpuState& c) {
                                             const StubCall& call = this->t.calls().back();
                                             const u32 s = call.eax & 0xFF, d = (call.eax >> 8) & 0xFF;
                                             questions.push_back({s, d, recomp::get(c, L::zone_search_complete),
                                                                  recomp::get(c, L::zone_table), call.esp});
                                             recomp::put(c, L::zone_search_complete, 1);
                                             c.eax = 0xABCDEF00u | answer(s, d);
                                           },
                                       .kept = kept_registers::none});
  }
};
TYPED_TEST_SUITE(ZoneRows, Releases);

TYPED_TEST(ZoneRows, BuildAllAsksEveryPairInOrder) {
  using L = TypeParam;
  this->run(L::zone_table_build_all);
  const std::vector<u32> calls = this->calls();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[0], L::clear_zone_next_hops.address);
  EXPECT_EQ(calls[1], L::build_zone_neighbour_lists.address);
  EXPECT_EQ(this->prepared_tables, (std::vector<u32>{this->live_block, this->live_block}));
  ASSERT_EQ(this->questions.size(), this->n * this->n);
  // The saved ECX, EDX and ESI lie between the builder's return address and
  // the search's.
  const u32 search_esp = recomp::testing::initial_stack_pointer - 4 - 12 - 4;
  for (u32 s = 0; s < this->n; ++s)
    for (u32 d = 0; d < this->n; ++d) {
      const auto& q = this->questions[s * this->n + d];
      ASSERT_EQ(q.source, s);
      ASSERT_EQ(q.destination, d);
      ASSERT_EQ(q.complete, d == 0 ? 0u : 1u) << s << " to " << d;
      ASSERT_EQ(q.table, this->live_block);
      ASSERT_EQ(q.esp, search_esp);
      ASSERT_EQ(this->hop(s, d), this->answer(s, d)) << s << " to " << d;
    }
  EXPECT_EQ(this->get(L::zone_search_complete), 0u);
}

TYPED_TEST(ZoneRows, ARebuildStepComputesOneRowInTheWorkTable) {
  using L = TypeParam;
  const u32 row = 5;
  this->put(L::zone_rebuild_state, 7);  // any state past 1 rebuilds
  this->put(L::zone_rebuild_row, row);
  this->put(L::zone_rebuild_row_record, this->record(row, this->work_block));
  this->put(L::zone_search_complete, 1);
  this->run(L::zone_table_rebuild_step);
  ASSERT_EQ(this->questions.size(), this->n);
  for (u32 d = 0; d < this->n; ++d) {
    const auto& q = this->questions[d];
    ASSERT_EQ(q.source, row);
    ASSERT_EQ(q.destination, d);
    ASSERT_EQ(q.complete, d == 0 ? 0u : 1u);
    ASSERT_EQ(q.table, this->work_block);
    ASSERT_EQ(this->hop(row, d, this->work_block), this->answer(row, d));
    ASSERT_EQ(this->hop(row, d), 0u);
  }
  EXPECT_EQ(this->get(L::zone_table), this->live_block);
  EXPECT_EQ(this->get(L::zone_rebuild_row), row + 1);
  EXPECT_EQ(this->get(L::zone_rebuild_row_record), this->record(row + 1, this->work_block));
  EXPECT_EQ(this->get(L::zone_rebuild_state), 7u);
  EXPECT_EQ(this->calls().size(), this->n);
}

TYPED_TEST(ZoneRows, TheStartStepPreparesTheCopyWithoutAsking) {
  using L = TypeParam;
  this->put(L::zone_rebuild_state, 1);
  this->put(L::zone_search_complete, 1);
  this->run(L::zone_table_rebuild_step);
  EXPECT_EQ(this->calls(),
            (std::vector<u32>{L::clear_zone_next_hops.address, L::build_zone_neighbour_lists.address}));
  EXPECT_EQ(this->prepared_tables, (std::vector<u32>{this->work_block, this->work_block}));
  EXPECT_EQ(this->get(L::zone_table), this->live_block);
  EXPECT_TRUE(this->questions.empty());
  EXPECT_EQ(this->get(L::zone_search_complete), 0u);
}

}  // namespace
}  // namespace kolv::testing
