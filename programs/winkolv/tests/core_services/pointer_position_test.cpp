/*
 * Checks the routines that report where the pointer is, in the view and on the map. Two of them
 * work the position out from the mouse or the view pointer, the second adding the camera; the
 * Windows release has two more that just return positions already kept in globals. Results come
 * back in EAX and EBX, and the other registers that are checked must be unchanged.
 */
#include "core_services/pointer_position.h"
#include "release_harness.h"

namespace kolv::testing {
namespace {

template <class L>
class PointerPosition : public ReleaseHarness<L> {};
TYPED_TEST_SUITE(PointerPosition, Releases);

TYPED_TEST(PointerPosition, ViewPositionIsTheMouseOrTheViewPointer) {
  using L = TypeParam;
  this->put(L::mouse_x, 300);
  this->put(L::mouse_y, 190);
  this->put(L::view_pointer_x, 12);
  this->put(L::view_pointer_y, 34);
  this->put(L::camera_x, 1000);
  this->put(L::camera_y, 2000);
  struct Case {
    u8 in_view;
    u32 view_x, view_y;
  };
  // Any value but zero selects the view pointer, hence the case 0x80 beside 1.
  for (const Case& k : {Case{0, 300, 190}, Case{1, 12, 34}, Case{0x80, 12, 34}}) {
    this->put(L::pointer_in_view, k.in_view);
    this->t.poison_registers();
    const CpuState before = this->t.c;
    this->run(L::pointer_view_position);
    EXPECT_EQ(this->t.c.eax, k.view_x);
    EXPECT_EQ(this->t.c.ebx, k.view_y);
    EXPECT_EQ(this->t.c.ecx, before.ecx);
    EXPECT_EQ(this->t.c.edx, before.edx);
    EXPECT_EQ(this->t.c.esi, before.esi);
    EXPECT_EQ(this->t.c.edi, before.edi);
    EXPECT_EQ(this->t.c.ebp, before.ebp);
    this->t.poison_registers();
    this->run(L::pointer_world_position);
    EXPECT_EQ(this->t.c.eax, k.view_x + 1000);
    EXPECT_EQ(this->t.c.ebx, k.view_y + 2000);
    EXPECT_EQ(this->t.c.ecx, before.ecx);
  }
}

TYPED_TEST(PointerPosition, MapPositionWrapsInSixteenBits) {
  using L = TypeParam;
  this->put(L::mouse_x, 100);
  this->put(L::mouse_y, 5);
  // The sums wrap at 65536: 0xFFC0 + 100 = 65572 gives 36, and 0xFFFF + 5 gives 4. The whole
  // registers are compared, so their upper halves must be zero.
  this->put(L::camera_x, 0xFFC0);
  this->put(L::camera_y, 0xFFFF);
  this->t.poison_registers();
  this->run(L::pointer_world_position);
  EXPECT_EQ(this->t.c.eax, 36u);
  EXPECT_EQ(this->t.c.ebx, 4u);
}

using PointerPositionWin = ReleaseHarness<Win>;

TEST_F(PointerPositionWin, KeptPositionsAreTheFramesWords) {
  // 0xFFF0 must come back as 0x0000FFF0, extended with zeros and not as a negative number.
  put(Win::pointer_view_x, 0xFFF0);
  put(Win::pointer_view_y, 7);
  put(Win::pointer_map_x, 1500);
  put(Win::pointer_map_y, 1600);
  t.poison_registers();
  const CpuState before = t.c;
  run(Win::kept_pointer_view_position);
  EXPECT_EQ(t.c.eax, 0xFFF0u);
  EXPECT_EQ(t.c.ebx, 7u);
  // Each flag starts opposite to its expected value, so the routine has to set all four itself.
  t.c.cf = t.c.of = t.c.sf = 1;
  t.c.zf = 0;
  run(Win::kept_pointer_map_position);
  EXPECT_EQ(t.c.eax, 1500u);
  EXPECT_EQ(t.c.ebx, 1600u);
  EXPECT_TRUE(t.c.zf);
  EXPECT_FALSE(t.c.cf || t.c.of || t.c.sf);
  EXPECT_EQ(t.c.ecx, before.ecx);
  EXPECT_EQ(t.c.esi, before.esi);
}

}  // namespace
}  // namespace kolv::testing
