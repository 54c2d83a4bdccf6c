// Further paths of the contact pass: the mover's own side stays untouched
// after an enemy was pushed away, whatever the push's callees leave in the
// registers.
#include <vector>

#include "update_fixture.h"

namespace kolv {
namespace {

using testing::UpdateFixture;

constexpr u32 MAP_CELL = 16, RESISTANCE = 58;

// The mover (index 11, side 1) at (200, 300) on ordinary ground.
template <class L>
class ShotsPathsContact : public UpdateFixture<L> {
 public:
  using F = UpdateFixture<L>;
  static constexpr u32 cell = 0x02040000;
  static constexpr u32 record_of(u8 index) { return L::object_table + index * OBJECT_RECORD_SIZE; }

  ShotsPathsContact() {
    const u32 o = F::object;
    this->set_word(o + ObjectRecord::x, 200);
    this->set_word(o + ObjectRecord::y, 300);
    this->set_byte(o + ObjectRecord::side_flags, present_on_map | 1);
    this->set_byte(o + ObjectRecord::coarse_cell, 0x21);
    this->set_dword(o + MAP_CELL, cell);
    this->set_byte(cell, 0x05);
    this->stub(L::collect_nearby_objects, {.body = [this](CpuState& c) {
                 for (size_t n = 0; n < nearby.size(); ++n) recomp::wr8(c, L::nearby_object_list + n, nearby[n]);
                 recomp::wr8(c, L::nearby_object_list + nearby.size(), 255);
               }});
    this->stub_all({L::knock_down_object, L::step_object_orders_saving_registers, L::set_object_substate_4,
                    L::try_group_give_way});
  }
  u32 candidate(u8 index, u8 side, u16 x, u16 y) {
    const u32 r = record_of(index);
    this->set_byte(r + ObjectRecord::side_flags, present_on_map | side);
    this->set_word(r + ObjectRecord::x, x);
    this->set_word(r + ObjectRecord::y, y);
    this->set_byte(r + RESISTANCE, 5);
    nearby.push_back(index);
    return r;
  }
  std::vector<u8> nearby;
};
TYPED_TEST_SUITE(ShotsPathsContact, testing::Releases);

// With a move routine that keeps the registers, an own-side object in the
// contact box after a pushed enemy is passed over.
TYPED_TEST(ShotsPathsContact, AfterAPushTheOwnSideIsStillPassedOver) {
  using L = TypeParam;
  this->stub(L::start_move_to_point);
  this->candidate(40, 2, 180, 320);  // pushed
  this->candidate(41, 1, 200, 300);  // own side, in contact
  this->nearby.push_back(11);        // the mover itself
  this->candidate(42, 3, 204, 304);  // another enemy in contact
  this->run(L::trample_and_scatter_enemies);
  EXPECT_EQ(this->calls_of(L::start_move_to_point).size(), 1u);
  const auto struck = this->calls_of(L::step_object_orders_saving_registers);
  ASSERT_EQ(struck.size(), 1u);
  EXPECT_EQ(struck[0].ebp, ShotsPathsContact<L>::record_of(42));
}

}  // namespace
}  // namespace kolv
