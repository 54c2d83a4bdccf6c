#include <vector>

#include "panel_fixture.h"

namespace kolv {
namespace {

// The order scan of another side's objects in a box, with the sprite and
// order routines as stubs.
template <class L>
class AreaOrders : public ReleaseHarness<L> {
 public:
  AreaOrders() {
    this->stub(L::set_group_sprite, keeping(kept::ebp));
    this->stub(L::issue_object_order, keeping(kept::ebp, [this](CpuState& c) {
                 ordered.push_back(recomp::get(c, L::order_object));
               }));
  }
  std::vector<u32> ordered;
};
TYPED_TEST_SUITE(AreaOrders, Releases);

TYPED_TEST(AreaOrders, BoxValuesAreZeroExtendedWordsComparedUnsigned) {
  using L = TypeParam;
  this->place_object(1, 1, 0x8000, 0xFFFF);  // left and bottom edges
  this->place_object(2, 1, 0x7FFF, 0x9000);  // left of the box
  this->place_object(3, 2, 0xFFFF, 0x9000);  // right and top edges
  this->place_object(4, 0, 0x9000, 0x9000);  // the side left alone (its low two bits)
  this->t.c.eax = 0xFFFF8000u;
  this->t.c.ebx = 0x12349000u;
  this->t.c.ecx = 0x5678FFFFu;
  this->t.c.edx = 0x9ABCFFFFu;
  this->t.c.esi = 0xFFFF0004u;
  this->t.c.ebp = 1;
  const CpuState before = this->t.c;
  this->run(L::order_other_side_objects_in_box);
  this->expect_registers_kept(before);
  EXPECT_EQ(this->ordered, (std::vector<u32>{TestFixture::record(1), TestFixture::record(3)}));
  EXPECT_EQ(this->dword(L::rectangle_bounds), 0x8000u);
  EXPECT_EQ(this->dword(L::rectangle_bounds + 12), 0xFFFFu);
  // Midway across: (0xFFFF - 0x8000) / 2 + 0x8000.
  EXPECT_EQ(this->get(L::area_target_x), 0xBFFF);
}

}  // namespace
}  // namespace kolv
