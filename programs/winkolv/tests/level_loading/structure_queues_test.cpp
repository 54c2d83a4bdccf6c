/*
 * Fills the four-byte queues at offset 75 of structure records, drains them in each release and
 * compares what was handed on with what stays queued. The walk over the table picks side 1's
 * structures, and the queue routine takes items from the front until it meets 255 or a refusal.
 * The stubbed callee answers through the carry flag, where set means refused.
 */
#include <algorithm>
#include <vector>

#include "../core_services/core_services_fixture.h"
#include "object_geometry/structure_record.h"

namespace kolv {
namespace {

namespace kept = recomp::testing::kept_registers;

// Side 1's structure queues, with the production callee as a stub that
// records each item and the structure, and refuses the items listed in
// `refused`.
template <class L>
class StructureQueues : public ReleaseHarness<L> {
 public:
  static constexpr u32 regions = L::is_dos ? 0x1300000 : 0x700000;
  static u32 region(u8 side) { return regions + 32 * side; }
  static u32 structure(u32 i) { return structure_record<L>(i); }
  StructureQueues() {
    for (u32 i = 0; i < STRUCTURE_COUNT; ++i) this->set_byte(structure(i) + StructureRecord::type_index, free_structure);
    for (u8 s = 0; s < 4; ++s) this->set_byte(region(s) + Region::owner, s);
    this->stub(L::handle_structure_queue_item, keeping(kept::none, [this](CpuState& c) {
                 // The registers are read from the harness's call record, whose last entry is the
                 // call being served: the item is in the low byte of EAX, the structure in EBP.
                 const auto& k = this->t.calls().back();
                 handed.push_back({static_cast<u8>(k.eax), k.ebp});
                 // The item was noted before this answer, so refused items count in handed too.
                 c.cf = std::find(refused.begin(), refused.end(), static_cast<u8>(k.eax)) != refused.end();
               }));
  }
  void add(u32 i, u8 side, std::vector<u8> queue, u8 type = 3) {
    this->set_byte(structure(i) + StructureRecord::type_index, type);
    this->set_dword(structure(i) + StructureRecord::region, region(side));
    // Places beyond the given items get 255, the empty mark, and items past the fourth are
    // dropped.
    for (u32 k = 0; k < 4; ++k) this->set_byte(structure(i) + 75 + k, k < queue.size() ? queue[k] : 255);
  }
  std::vector<u8> queue(u32 i) {
    std::vector<u8> q;
    for (u32 k = 0; k < 4; ++k) q.push_back(this->byte(structure(i) + 75 + k));
    return q;
  }
  struct Handed {
    u8 item;
    u32 structure;
    bool operator==(const Handed&) const = default;
  };
  std::vector<Handed> handed;
  std::vector<u8> refused;
};

TYPED_TEST_SUITE(StructureQueues, Releases);

TYPED_TEST(StructureQueues, Side1HandsItsItemsOnOldestFirst) {
  using L = TypeParam;
  using H = typename TestFixture::Handed;
  const auto s = &TestFixture::structure;
  this->add(2, 1, {5, 7});
  this->add(4, 0, {9});
  this->add(5, 2, {9});
  this->add(6, 1, {8}, 0x81);  // no structure
  this->add(9, 1, {});
  // 34 is the table's last index and its queue is full, so this covers the end of the walk and a
  // queue without an empty mark.
  this->add(34, 1, {1, 2, 3, 4});
  this->run(L::drain_side1_structure_queues);
  EXPECT_EQ(this->handed, (std::vector<H>{{5, s(2)}, {7, s(2)}, {1, s(34)}, {2, s(34)}, {3, s(34)}, {4, s(34)}}));
  EXPECT_EQ(this->queue(2), (std::vector<u8>{255, 255, 255, 255}));
  EXPECT_EQ(this->queue(34), (std::vector<u8>{255, 255, 255, 255}));
  EXPECT_EQ(this->queue(4), (std::vector<u8>{9, 255, 255, 255}));
  EXPECT_EQ(this->queue(6), (std::vector<u8>{8, 255, 255, 255}));
}

TYPED_TEST(StructureQueues, ARefusedItemIsGoneAndTheRestWait) {
  using L = TypeParam;
  this->add(0, 1, {5, 7, 6});
  this->refused = {5};
  this->run(L::drain_side1_structure_queues);
  EXPECT_EQ(this->handed.size(), 1u);
  // The refused 5 has already left the queue and 7 and 6 have moved up, so the second drain hands
  // on two items, three in all.
  EXPECT_EQ(this->queue(0), (std::vector<u8>{7, 6, 255, 255}));
  this->refused.clear();
  this->run(L::drain_side1_structure_queues);
  EXPECT_EQ(this->queue(0), (std::vector<u8>{255, 255, 255, 255}));
  EXPECT_EQ(this->handed.size(), 3u);
}

TYPED_TEST(StructureQueues, AGapEndsTheQueue) {
  using L = TypeParam;
  this->add(0, 1, {5, 255, 7});
  this->run(L::drain_side1_structure_queues);
  EXPECT_EQ(this->handed.size(), 1u);
  // Taking 5 shifts the rest by one, which brings the gap to the front and leaves 7 behind it.
  EXPECT_EQ(this->queue(0), (std::vector<u8>{255, 7, 255, 255}));
  // The queue routine alone: an empty head returns at once with CF clear.
  this->t.c.ebp = TestFixture::structure(0);
  // Carry starts out set, so finding it clear proves that the routine cleared it.
  this->t.c.cf = 1;
  this->run(L::drain_structure_queue);
  EXPECT_EQ(this->t.c.cf, 0);
  EXPECT_EQ(this->handed.size(), 1u);
}

TYPED_TEST(StructureQueues, NothingMovesInALinkedGame) {
  using L = TypeParam;
  this->add(0, 1, {5});
  this->put(L::link_play_active, 1);
  this->run(L::drain_side1_structure_queues);
  EXPECT_TRUE(this->handed.empty());
  EXPECT_EQ(this->queue(0)[0], 5);
}

}  // namespace
}  // namespace kolv
