// The tile class of a map point for an object, over both releases, and the
// DOS release's test of an object's group against the hovered object's.
#include <gtest/gtest.h>

#include "../core_services/release_harness.h"
#include "player_control/tile_class.h"

namespace kolv {
namespace {

using namespace kolv::testing;

template <class L>
class TileClass : public ReleaseHarness<L> {
 protected:
  static constexpr u32 object = ReleaseHarness<L>::record(5);
  static constexpr u32 table(u32 n) { return L::terrain_class_tables + n * terrain_class_table_size; }

  TileClass() {
    // Each table gives code c the class 16 x (table + 1) + (c & 15), so the
    // class names the table it came from.
    for (u32 n = 0; n < 4; ++n)
      for (u32 code = 0; code < terrain_class_table_size; ++code)
        this->set_byte(table(n) + code, 16 * (n + 1) + (code & 15));
    this->stub(L::sum_group_member_values, {.body = [this](CpuState& c) { c.eax = group_sum; },
                                            .kept = kept_registers::all & ~kept_registers::eax});
  }
  // Classes the point (x, y) for an object of this kind, mode and byte +139.
  u8 classify(u16 x, u16 y, u8 kind, u8 mode, u8 announced = 0) {
    this->set_byte(object + ObjectRecord::kind, kind);
    this->set_byte(object + ObjectRecord::mode, mode);
    this->set_byte(object + ObjectRecord::announced_mode, announced);
    this->t.c.eax = x;
    this->t.c.ebx = y;
    this->t.c.ebp = object;
    this->run(L::tile_class_for_object);
    return static_cast<u8>(this->t.c.eax);
  }
  u32 group_sum = 0;
};
TYPED_TEST_SUITE(TileClass, Releases);

TYPED_TEST(TileClass, ReadsBothLayersAndKeepsThem) {
  using L = TypeParam;
  // x = 0x45, y = 0x12f: the cell 0x120 x 8 + 4 bytes into the layer.
  const u32 cell = L::tile_map + 0x120 * 8 + 4;
  this->set_byte(cell, 0xA7);
  this->set_byte(cell + 0x4000, 0x80 | 35);  // the flag bit doesn't change the class
  this->t.c.ecx = 0x11111111;
  this->t.c.edx = 0x22222222;
  this->t.c.edi = 0x33333333;
  const CpuState before = this->t.c;
  EXPECT_EQ(this->classify(0x45, 0x12F, 1, 0), 16 + (35 & 15));
  EXPECT_EQ(this->t.c.eax, 16u + (35 & 15));  // AL zero-extended
  EXPECT_EQ(this->t.c.esi, cell + 0x4000);
  EXPECT_EQ(this->t.c.ebx, 0x120u);
  EXPECT_EQ(this->get(L::tile_code_layer1), 0xA7u);
  EXPECT_EQ(this->get(L::tile_code_layer2), 0x80u | 35);
  EXPECT_EQ(this->get(L::tile_code_index), 35u);
  this->expect_registers_kept(before, kept_registers::eax | kept_registers::ebx | kept_registers::esi |
                                         kept_registers::ebp);
  EXPECT_EQ(this->t.c.ebp, this->object);
  EXPECT_TRUE(this->t.calls().empty());  // mode 0: no group sum
}

TYPED_TEST(TileClass, TheObjectChoosesTheTable) {
  using L = TypeParam;
  this->set_byte(L::tile_map + 0x4000, 2);  // the point (0, 0): terrain code 2
  struct Case {
    u8 kind, mode, announced;
    u32 sum, table;
    bool sums;
  };
  const Case cases[] = {
      {1, 0, 0, 0, 0, false},    // ordinary
      {1, 15, 0, 0, 1, true},    // mode 15 with an empty group
      {1, 15, 0, 3, 3, true},    // mode 15 with a group that counts
      {38, 15, 0, 0, 1, true},   // mode 15 comes before the kind
      {38, 15, 0, 9, 3, true},
      {38, 2, 0, 0, 2, false},   // kind 38
      {32, 0, 15, 0, 1, false},  // kind 32 announced 15
      {32, 0, 3, 0, 0, false},   // kind 32 otherwise
      {33, 0, 15, 0, 0, false},  // byte +139 only counts for kind 32
  };
  for (const Case& k : cases) {
    this->group_sum = k.sum;
    const size_t calls = this->t.calls().size();
    EXPECT_EQ(this->classify(0, 0, k.kind, k.mode, k.announced), 16 * (k.table + 1) + 2)
        << int(k.kind) << " " << int(k.mode) << " " << int(k.announced) << " " << k.sum;
    EXPECT_EQ(this->t.calls().size() - calls, k.sums ? 1u : 0u);
    if (k.sums) {
      EXPECT_EQ(this->t.calls().back().ebp, this->object);
    }
  }
}

using Dos = kolv::Dos;

class SameGroup : public ReleaseHarness<Dos> {
 protected:
  bool same(u8 group_a, u8 group_b) {
    set_byte(record(3) + ObjectRecord::group_index, group_a);
    set_byte(record(8) + ObjectRecord::group_index, group_b);
    put(Dos::hovered_object_found, record(8));
    t.c.ebp = record(3);
    run(Dos::same_group_as_hovered_object);
    EXPECT_EQ(t.c.ebp, record(8));
    EXPECT_EQ(t.c.ebx, Dos::group_table + group_a * 72u);
    EXPECT_EQ(t.c.eax, Dos::group_table + group_b * 72u);
    return !t.c.cf;
  }
};

TEST_F(SameGroup, ComparesTheGroupsOfTheTwoObjects) {
  EXPECT_TRUE(same(4, 4));
  EXPECT_FALSE(same(4, 5));
  EXPECT_FALSE(same(9, 2));  // a lower second group also sets the carry
  EXPECT_TRUE(same(no_group, no_group));  // two objects without a group
}

}  // namespace
}  // namespace kolv
