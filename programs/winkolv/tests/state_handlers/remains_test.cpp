#include <gtest/gtest.h>

#include "remains_fixture.h"

namespace kolv::testing {
namespace {

template <class L>
class Remains : public RemainsGround<L> {
 public:
  // Creates an item with descriptor `descriptor` at (x, y) for the object.
  bool create(u32 x, u32 y, u8 descriptor) {
    this->t.c.eax = x;
    this->t.c.ebx = y;
    this->t.c.ecx = 0xCC00 | descriptor;
    this->t.c.edi = this->object;
    this->t.c.ebp = this->object;
    this->t.c.esi = 0x5E5E5E5E;
    this->run(L::create_map_item_at_point);
    EXPECT_EQ(this->t.c.edi, this->object);
    EXPECT_EQ(this->t.c.ecx, 0xCC00u | descriptor);
    return this->t.c.cf;
  }
};

using Releases = ::testing::Types<Dos, Win>;
TYPED_TEST_SUITE(Remains, Releases);

TYPED_TEST(Remains, AnItemOnFreeGroundLiesOnTheTileGrid) {
  using L = TypeParam;
  this->set_word(this->item(0), 0x0040);  // in use
  this->set_byte(this->object + 98, 2);
  ASSERT_FALSE(this->create(100, 205, 3));
  const u32 item = this->item(1);
  EXPECT_EQ(this->t.c.esi, item);
  EXPECT_EQ(this->word(item), 96);
  EXPECT_EQ(this->word(item + 2), 208);
  EXPECT_EQ(this->dword(item + 4), L::map_item_descriptor_table + 75);
  EXPECT_EQ(this->dword(item + 8), 0xFFFFFFFFu);
  EXPECT_EQ(this->byte(item + 12), 16);
  EXPECT_EQ(this->byte(item + 13), 0x34);
  EXPECT_EQ(this->byte(item + 18), 0);
  EXPECT_TRUE(this->calls_of(L::spawn_effect_burst_at_point).empty());
}

TYPED_TEST(Remains, SomeDescriptorsLieAtThePointWhateverTheGround) {
  for (u8 descriptor : {5, 21, 22, 23}) {
    TestFixture t;
    t.set_byte(t.layer_2_cell(100, 205), 0x21);
    ASSERT_FALSE(t.create(100, 205, descriptor));
    EXPECT_EQ(t.word(t.item(0)), 100);
    EXPECT_EQ(t.word(t.item(0) + 2), 205);
    EXPECT_EQ(t.byte(t.item(0) + 12), 16);
    EXPECT_EQ(t.byte(t.item(0) + 13), 0x30);
  }
}

TYPED_TEST(Remains, RefusingGroundUnderAnyOfTheFourCellsGivesABurst) {
  using L = TypeParam;
  for (u32 offset : {0u, 1u, 128u, 129u}) {
    SCOPED_TRACE(offset);
    TestFixture t;
    t.set_byte(t.layer_2_cell(96, 208) + offset, 0x80 | 0x21);  // bit 7 is no part of the code
    EXPECT_TRUE(t.create(100, 205, 3));
    EXPECT_EQ(t.t.c.esi, 0x5E5E5E5Eu);
    EXPECT_EQ(t.word(t.item(0)), 0x8000) << "no record taken";
    const auto bursts = t.calls_of(L::spawn_effect_burst_at_point);
    ASSERT_EQ(bursts.size(), 1u);
    EXPECT_EQ(bursts[0].eax, 96u);
    EXPECT_EQ(bursts[0].ebx, 208u);
    EXPECT_EQ(bursts[0].ebp, t.object);
  }
}

TYPED_TEST(Remains, TheSquareTestRoundsToTheNearestTile) {
  using L = TypeParam;
  struct Case {
    u32 v, rounded;
    bool refused;
  };
  // A corner far past the map reads none of its cells: nothing refuses.
  this->set_byte(this->layer_2_cell(0x5670, 0x5670), 0x21);
  const Case cases[] = {{8, 0, false}, {9, 16, false}, {24, 16, false}, {25, 32, false}, {0x12345678, 0x5670, false}};
  for (const Case& k : cases) {
    this->t.c.eax = k.v;
    this->t.c.ebx = k.v;
    this->t.c.edx = 0xD0D0D0D0;
    this->t.c.esi = 0x5E5E5E5E;
    this->run(L::check_tile_square_for_map_item);
    EXPECT_EQ(this->t.c.cf != 0, k.refused);
    EXPECT_EQ(this->t.c.eax, k.rounded);
    EXPECT_EQ(this->t.c.ebx, k.rounded);
    EXPECT_EQ(this->t.c.edx, 0xD0D0D0D0u);
    EXPECT_EQ(this->t.c.esi, 0x5E5E5E5Eu);
  }
}

TYPED_TEST(Remains, ASquareAtTheMapsLastRowIsTestedOnlyByItsCellsInsideTheMap) {
  using L = TypeParam;
  // The lower cells lie past the map: a refusing byte there is not read.
  this->set_byte(this->layer_2_cell(96, 2032) + 128, 0x21);
  this->set_byte(this->layer_2_cell(96, 2032) + 129, 0x21);
  EXPECT_FALSE(this->create(100, 2040, 3));
  EXPECT_TRUE(this->calls_of(L::spawn_effect_burst_at_point).empty());
  EXPECT_EQ(this->word(this->item(0)), 96);
  EXPECT_EQ(this->word(this->item(0) + 2), 2032);
  // The upper cells are read as ever.
  this->set_byte(this->layer_2_cell(112, 2032), 0x21);
  EXPECT_TRUE(this->create(100, 2040, 3));
  EXPECT_EQ(this->calls_of(L::spawn_effect_burst_at_point).size(), 1u);
}

TYPED_TEST(Remains, NoFreeItemLeavesESIBehindTheTable) {
  using L = TypeParam;
  for (u8 descriptor : {3, 21}) {
    TestFixture t;
    for (u32 i = 0; i < 200; ++i) t.set_word(t.item(i), 0x0040);
    EXPECT_TRUE(t.create(100, 205, descriptor));
    EXPECT_EQ(t.t.c.esi, L::map_item_records + 8000);
  }
}

TYPED_TEST(Remains, TheObjectsBitsGoIntoTheItemsFlags) {
  for (auto [flags, expected] : {std::pair<u8, u8>{0, 0x30}, {2, 0x34}, {3, 0x36}, {0xFD, 0x32}}) {
    TestFixture t;
    t.set_byte(t.object + 98, flags);
    ASSERT_FALSE(t.create(300, 300, 21));
    EXPECT_EQ(t.byte(t.item(0) + 13), expected);
  }
}

TYPED_TEST(Remains, TheCombatVisualOfARemovalKeepsTheCallersWork) {
  using L = TypeParam;
  static constexpr u32 scratch = L::scratch_dwords;
  for (bool suppressed : {false, true}) {
    TestFixture t;
    t.stub(L::combat_visual_for_object, {.body = [](CpuState& c) {
                                           for (u32 k = 0; k < 4; ++k) recomp::wr32(c, scratch + 4 * k, 0xBAD);
                                         }});
    for (u32 k = 0; k < 4; ++k) t.set_dword(scratch + 4 * k, 0x100 + k);
    t.put(L::combat_visuals_suppressed, suppressed);
    t.t.c.eax = 0xAAAA;
    t.t.c.ecx = 0xCCCC;
    t.t.c.ebp = 0xBBBB;
    t.t.c.edi = t.object;
    t.run(L::combat_visual_and_skip_final_step);
    const auto visuals = t.calls_of(L::combat_visual_for_object);
    ASSERT_EQ(visuals.size(), suppressed ? 0u : 1u);
    if (!suppressed) {
      EXPECT_EQ(visuals[0].ebp, t.object);
    }
    for (u32 k = 0; k < 4; ++k) EXPECT_EQ(t.dword(scratch + 4 * k), 0x100 + k);
    EXPECT_EQ(t.t.c.eax, 0xAAAAu);
    EXPECT_EQ(t.t.c.ecx, 0xCCCCu);
    EXPECT_EQ(t.t.c.ebp, 0xBBBBu);
    EXPECT_EQ(t.get(L::removal_skip_final_step), 1);
  }
}

}  // namespace
}  // namespace kolv::testing
