// The remains item's terrain test for the descriptors next to those placed
// without it, and the coarse cell at the map's far corner.
#include <gtest/gtest.h>

#include "remains_fixture.h"

namespace kolv::testing {
namespace {

template <class L>
class HandlersPathsRemains : public RemainsGround<L> {
 public:
  bool create(u32 x, u32 y, u8 descriptor) {
    this->t.c.eax = x;
    this->t.c.ebx = y;
    this->t.c.ecx = descriptor;
    this->t.c.edi = this->object;
    this->t.c.ebp = this->object;
    this->run(L::create_map_item_at_point);
    return this->t.c.cf;
  }
};

using Releases = ::testing::Types<Dos, Win>;
TYPED_TEST_SUITE(HandlersPathsRemains, Releases);

TYPED_TEST(HandlersPathsRemains, OnlyDescriptors5And21To23SkipTheTerrainTest) {
  using L = TypeParam;
  for (u8 descriptor : {0, 4, 6, 20, 24, 255}) {
    SCOPED_TRACE(int(descriptor));
    TestFixture t;
    t.set_byte(t.layer_2_cell(96, 208) + 129, 0x21);
    EXPECT_TRUE(t.create(100, 205, descriptor));
    EXPECT_EQ(t.word(t.item(0)), 0x8000);
    EXPECT_EQ(t.calls_of(L::spawn_effect_burst_at_point).size(), 1u);
  }
}

TYPED_TEST(HandlersPathsRemains, TheCoarseCellOfTheFarCorner) {
  using L = TypeParam;
  struct Case {
    u16 x, y;
    u8 cell;
  };
  for (const Case& k : {Case{2047, 2047, 255}, Case{127, 128, 16}, Case{128, 127, 1}, Case{0, 0, 0}}) {
    SCOPED_TRACE(::testing::Message() << k.x << "," << k.y);
    TestFixture t;
    EXPECT_FALSE(t.create(k.x, k.y, 22));
    EXPECT_EQ(t.word(t.item(0)), k.x);
    EXPECT_EQ(t.word(t.item(0) + 2), k.y);
    EXPECT_EQ(t.byte(t.item(0) + 12), k.cell);
    EXPECT_EQ(t.dword(t.item(0) + 4), L::map_item_descriptor_table + 25 * 22);
  }
}

}  // namespace
}  // namespace kolv::testing
