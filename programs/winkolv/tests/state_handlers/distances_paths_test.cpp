// The tile distance on its other ways: negative differences round down, so
// a point 497 pixels beyond the object is 32 tiles away; AH carries the
// high byte of the y square on both results.
#include <gtest/gtest.h>

#include "handler_world.h"

namespace kolv::testing {
namespace {

template <class L>
class HandlersPathsDistances : public HandlerWorld<L> {
 public:
  static constexpr u32 table = 0x00E10000;
  HandlersPathsDistances() {
    this->put(L::squared_distance_table_address, table);
    // Taking i modulo 251 keeps the table byte apart from the low byte of the index: entry 961
    // holds 208, while 961 & 0xFF is 193.
    for (u32 i = 0; i < 1024; ++i) this->set_byte(table + i, i % 251);
  }
};

using Releases = ::testing::Types<Dos, Win>;
TYPED_TEST_SUITE(HandlersPathsDistances, Releases);

TYPED_TEST(HandlersPathsDistances, TilesRoundDownAndAHHoldsTheYSquaresHighByte) {
  using L = TypeParam;
  struct Case {
    const char* what;
    u16 ox, oy, px, py;
    bool far;
    u8 al, ah;
  };
  // Differences are object minus point, in tiles of 16 pixels: -496 gives -31 and a sum of 961,
  // -497 gives -32 and 1024, the first sum that counts as far. At (22, 23) the sum is 484 + 529 =
  // 1013, still inside the table; at (23, 23) it is 1058, so no entry is read and AL keeps 529 &
  // 0xFF = 17.
  const Case cases[] = {
      {"31 tiles before the point", 0, 0, 496, 0, false, 961 % 251, 0},
      {"497 pixels before it is 32 tiles", 0, 0, 497, 0, true, 1024 & 0xFF, 0},
      {"(22, 23): the y square 529", 22 * 16, 23 * 16, 0, 0, false, 1013 % 251, 529 >> 8},
      {"(23, 23): AL is the low byte of the y square", 23 * 16, 23 * 16, 0, 0, true, 529 & 0xFF, 529 >> 8},
      {"-1 pixel on y is one tile", 500, 499, 500, 500, false, 1, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TestFixture t;
    t.set_word(t.object + 44, k.ox);
    t.set_word(t.object + 46, k.oy);
    t.t.c.eax = 0x12340000;
    t.t.c.ebx = 0xB0B0B0B0;
    // The filler in the upper halves shows that only CX and DX are taken as the point.
    t.t.c.ecx = 0xC0C00000u | k.px;
    t.t.c.edx = 0xD0D00000u | k.py;
    t.t.c.esi = 0x50505050;
    t.t.c.edi = 0xE0E0E0E0;
    t.run_on_object(L::is_object_within_32_tiles);
    EXPECT_EQ(t.t.c.cf != 0, k.far);
    EXPECT_EQ(t.t.c.eax & 0xFF, k.al);
    EXPECT_EQ((t.t.c.eax >> 8) & 0xFF, k.ah);
    // Only AX carries the result; the upper half of EAX has to survive.
    EXPECT_EQ(t.t.c.eax >> 16, 0x1234u);
    EXPECT_EQ(t.t.c.ebx, 0xB0B0B0B0u);
    EXPECT_EQ(t.t.c.ecx, 0xC0C00000u | k.px);
    EXPECT_EQ(t.t.c.edx, 0xD0D00000u | k.py);
    EXPECT_EQ(t.t.c.esi, 0x50505050u);
    EXPECT_EQ(t.t.c.edi, 0xE0E0E0E0u);
    EXPECT_EQ(t.t.c.ebp, t.object);
  }
}

}  // namespace
}  // namespace kolv::testing
