/*
 * Checks two walks over tables of fifty 10-byte records, in which a first word of 0xFFFF marks a
 * free record. The tests write record words into the simulated machine's memory, run a routine by
 * its address in the release under test, and read back registers, memory and recorded calls. One
 * walk looks for a free record; the other calls a step routine for the live ones and hands the
 * draw list's end from call to call.
 */
#include "map/record_pools.h"

#include <vector>

#include "map_fixture.h"

namespace kolv::testing {
namespace {

template <class L>
class RecordPools : public MapHarness<L> {
 public:
  static constexpr u32 mark(u32 i) { return L::map_item_mark_table + 10 * i; }
  static constexpr u32 spot(u32 i) { return L::impact_spot_table + 10 * i; }
};
TYPED_TEST_SUITE(RecordPools, Releases);

TYPED_TEST(RecordPools, TheFirstFreeMarkIsFoundByItsFirstWordOnly) {
  using L = TypeParam;
  using F = RecordPools<L>;
  // Only 0xFFFF means free, so 0x8000 and 0xFFFE must both count as taken.
  for (u32 i = 0; i < 50; ++i) this->set_word(F::mark(i), i == 0 ? 0x8000 : 0xFFFE);
  // A search running one record too far would take this as free and clear carry.
  this->set_dword(F::mark(50), 0xFFFFFFFF);  // the next table's first record
  this->t.c.eax = 0x11111111, this->t.c.ecx = 0x22222222;
  this->run(L::find_free_ten_byte_slot);
  EXPECT_TRUE(this->t.c.cf);
  EXPECT_EQ(this->t.c.edi, F::mark(50));
  EXPECT_EQ(this->t.c.eax, 0x11111111u);
  EXPECT_EQ(this->t.c.ecx, 0x22222222u);
  this->set_word(F::mark(7), 0xFFFF);
  this->set_word(F::mark(3), 0xFFFF);
  // The rest of a free record may hold anything. Record 3 comes before record 7, so edi must be
  // the base plus 3 * 10.
  this->set_dword(F::mark(3) + 2, 0x12345678);
  this->run(L::find_free_ten_byte_slot);
  EXPECT_FALSE(this->t.c.cf);
  EXPECT_EQ(this->t.c.edi, F::mark(0) + 30);
  EXPECT_EQ(this->t.c.eax, 0x11111111u);
  EXPECT_EQ(this->t.c.ecx, 0x22222222u);
}

TYPED_TEST(RecordPools, EveryLiveSpotIsSteppedWithTheDrawListCarriedAlong) {
  using L = TypeParam;
  using F = RecordPools<L>;
  for (u32 i = 0; i < 50; ++i) this->set_word(F::spot(i), 0xFFFF);
  this->put(L::sprite_draw_list_end, L::sprite_draw_list);
  // No live spot: nothing called, the end pointer stays.
  this->run(L::update_impact_spots);
  EXPECT_TRUE(this->t.calls().empty());
  EXPECT_EQ(this->get(L::sprite_draw_list_end), L::sprite_draw_list);
  EXPECT_EQ(this->t.c.ebp, F::spot(50));
  EXPECT_EQ(this->t.c.ecx, 0u);

  // Spot 4 frees itself and makes spots 2 and 9 live; spot 0x8000 counts.
  this->set_word(F::spot(4), 100);
  this->set_word(F::spot(20), 0x8000);
  this->stub(L::update_impact_spot, {.body =
                                         [this](CpuState& c) {
                                           const StubCall& in = this->t.calls().back();
                                           // One 8-byte draw entry per call: three calls move the
                                           // end by 24.
                                           c.edi = in.edi + 8;
                                           if (in.ebp == F::spot(4)) {
                                             this->set_word(F::spot(4), 0xFFFF);
                                             // Spot 2 is already behind the walk and is missed;
                                             // spot 9 is still ahead and gets its call in this
                                             // run.
                                             this->set_word(F::spot(2), 5);
                                             this->set_word(F::spot(9), 5);
                                           }
                                         },
                                     .kept = kept_registers::none});
  this->run(L::update_impact_spots);
  std::vector<u32> visited;
  for (const StubCall& k : this->calls_of(L::update_impact_spot)) visited.push_back(k.ebp);
  EXPECT_EQ(visited, (std::vector<u32>{F::spot(4), F::spot(9), F::spot(20)}));
  EXPECT_EQ(this->get(L::sprite_draw_list_end), L::sprite_draw_list + 24);
  EXPECT_EQ(this->t.c.edi, L::sprite_draw_list + 24);
  EXPECT_EQ(this->t.c.ebp, F::spot(50));
  EXPECT_EQ(this->t.c.ecx, 0u);
}

}  // namespace
}  // namespace kolv::testing
