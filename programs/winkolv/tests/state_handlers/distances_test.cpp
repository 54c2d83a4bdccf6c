#include <gtest/gtest.h>

#include "handler_world.h"
#include "state_handlers/idle_actions.h"

namespace kolv::testing {
namespace {

template <class L>
class Distances : public HandlerWorld<L> {
 public:
  static constexpr u32 table = 0x00E10000;
  Distances() {
    this->put(L::squared_distance_table_address, table);
    // Entry i holds i mod 251, so the index shows through the byte.
    for (u32 i = 0; i < 1024; ++i) this->set_byte(table + i, i % 251);
    this->set_byte(table + 1024, 0xEE);  // just behind the table
  }
  // The object at (ox, oy) against the point (px, py): CF and AL.
  std::pair<bool, u8> within(u16 ox, u16 oy, u16 px, u16 py) {
    this->set_word(this->object + 44, ox);
    this->set_word(this->object + 46, oy);
    this->t.c.eax = 0xAAAA0000;
    this->t.c.ebx = 0xBBBBBBBB;
    this->t.c.ecx = 0xCCCC0000u | px;
    this->t.c.edx = 0xDDDD0000u | py;
    this->run_on_object(L::is_object_within_32_tiles);
    EXPECT_EQ(this->t.c.eax >> 16, 0xAAAAu);
    EXPECT_EQ(this->t.c.ebx, 0xBBBBBBBBu);
    EXPECT_EQ(this->t.c.ecx, 0xCCCC0000u | px);
    EXPECT_EQ(this->t.c.edx, 0xDDDD0000u | py);
    return {this->t.c.cf != 0, static_cast<u8>(this->t.c.eax)};
  }
  u32 code(u32 x1, u32 y1, u32 x2, u32 y2) {
    this->t.c.eax = x1;
    this->t.c.ebx = y1;
    this->t.c.ecx = x2;
    this->t.c.edx = y2;
    this->run(L::distance_code_between_points);
    EXPECT_EQ(this->t.c.ebx, y1);
    EXPECT_EQ(this->t.c.ecx, x2);
    EXPECT_EQ(this->t.c.edx, y2);
    return this->t.c.eax;
  }
};

using Releases = ::testing::Types<Dos, Win>;
TYPED_TEST_SUITE(Distances, Releases);

TYPED_TEST(Distances, TilesFromAnObjectToAPoint) {
  struct Case {
    u16 ox, oy, px, py;
    bool far;
    u32 index;
  };
  const Case cases[] = {
      {115, 215, 100, 200, false, 0},         // 15 pixels right and below: tile 0
      {100, 500, 90, 500, false, 0},          // +10: delta 0
      {90, 500, 100, 500, false, 1},          // -10: delta -1
      {31 * 16, 0, 0, 0, false, 961},         // (31, 0)
      {32 * 16, 0, 0, 0, true, 0},            // (32, 0): 1024
      {22 * 16, 23 * 16, 0, 0, false, 1013},  // (22, 23)
      {23 * 16, 23 * 16, 0, 0, true, 0},      // (23, 23): 1058
      {0, 0, 2047, 2047, true, 0},            // both -128: a sum of 32768
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.ox << "," << k.oy << " to " << k.px << "," << k.py);
    const auto [far, byte] = this->within(k.ox, k.oy, k.px, k.py);
    EXPECT_EQ(far, k.far);
    if (!k.far) {
      EXPECT_EQ(byte, k.index % 251);
    }
  }
}

TYPED_TEST(Distances, CodesBetweenTwoPoints) {
  struct Case {
    u32 x1, y1, x2, y2, index;
  };
  const Case cases[] = {
      {400, 100, 100, 100, 1023},  // 37 units: 1369, kept to the table
      {108, 100, 100, 100, 1},     // 8 pixels
      {99, 100, 100, 100, 1},      // -1 pixel is -1 unit
      {100, 100, 100, 100, 0},
      {100, 100, 100, 100 + 8 * 31, 961},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.x1 << "," << k.y1 << " to " << k.x2 << "," << k.y2);
    EXPECT_EQ(this->code(k.x1, k.y1, k.x2, k.y2), k.index % 251);
  }
}

TEST(DistancesDos, TheSecondEntryReadsTheTableAtECX) {
  HandlerWorld<Dos> t;
  t.put(Dos::squared_distance_table_address, 0x00E10000u);
  t.set_byte(0x00E10000u + 500, 0x42);
  // The stack of the main path: the saved EBX, ECX and EDX above the
  // return address.
  const u32 top = t.t.c.esp;
  for (u32 v : {0x7E000000u, 0xBu, 0xCu, 0xDu}) recomp::push32(t.t.c, v);
  t.t.c.ecx = 500;
  t.t.c.eax = 0;
  distance_code_table_read(t.t.c);
  EXPECT_EQ(t.t.c.return_check, 0x7E000000u);
  EXPECT_EQ(t.t.c.esp, top);
  EXPECT_EQ(t.t.c.eax, 0x42u);
  EXPECT_EQ(t.t.c.ebx, 0xBu);
  EXPECT_EQ(t.t.c.ecx, 0xCu);
  EXPECT_EQ(t.t.c.edx, 0xDu);
}

}  // namespace
}  // namespace kolv::testing
