// The sight-line test as the object update uses it: every entry keeps every
// register, and two ends in one tile are seen without a cell being tested.
#include <gtest/gtest.h>

#include <vector>

#include "sight_line_fixture.h"

namespace kolv::testing {
namespace {

TYPED_TEST_SUITE(SightLineWalks, Releases);

TYPED_TEST(SightLineWalks, EveryEntryKeepsEveryRegisterAfterAWalk) {
  using L = TypeParam;
  struct Case {
    recomp::Routine entry;
    u32 eax, ecx, edx, esi, ebp;
  };
  const Case cases[] = {
      {L::check_line_of_sight, 0xAB000028, 0xCD000064, 0xEF000028, 0x5E5E5E5E, 0xB0B0B0B0},
      {L::check_sight_to_map_item, 0xAB000304, 0xC0C0C0C0, 0xD0D0D0D0, 0x5E5E5E5E, 0xB0B0B0B0},
      {L::check_sight_to_mover, 0xAB000504, 0xC0C0C0C0, 0xD0D0D0D0, 0x5E5E5E5E, 0xB0B0B0B0},
      {L::check_sight_between_records, 0xAB000000, 0xC0C0C0C0, 0xD0D0D0D0, object_record<L>(4), object_record<L>(9)},
      {L::check_sight_between_objects, 0xAB000904, 0xC0C0C0C0, 0xD0D0D0D0, 0x5E5E5E5E, 0xB0B0B0B0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.entry.address);
    TestFixture w;
    w.t.c.eax = k.eax, w.t.c.ebx = 0xBB000028, w.t.c.ecx = k.ecx, w.t.c.edx = k.edx;
    w.t.c.esi = k.esi, w.t.c.edi = 0xD1D1D1D1, w.t.c.ebp = k.ebp;
    const CpuState before = w.t.c;
    w.run(k.entry);
    EXPECT_FALSE(w.t.c.cf);
    EXPECT_GT(w.cells_tested, 0u);
    w.expect_registers_kept(before);
  }
}

TYPED_TEST(SightLineWalks, TwoEndsInOneTileAreSeenWithoutATest) {
  using L = TypeParam;
  TestFixture& w = *this;
  // Every cell would hide: none is tested.
  for (u32 k = 0; k < 128; ++k) w.set_byte(TestFixture::heights + k, 100);
  w.t.c.eax = 40, w.t.c.ebx = 40, w.t.c.ecx = 47, w.t.c.edx = 46;
  w.run(L::check_line_of_sight);
  EXPECT_FALSE(w.t.c.cf);
  EXPECT_EQ(w.cells_tested, 0u);
  // One tile further the far cell is tested, and hides.
  w.t.c.eax = 40, w.t.c.ebx = 40, w.t.c.ecx = 48, w.t.c.edx = 46;
  w.run(L::check_line_of_sight);
  EXPECT_TRUE(w.t.c.cf);
  EXPECT_EQ(w.cells_tested, 1u);
}

}  // namespace
}  // namespace kolv::testing
