/*
 * Checks whether an order's target lies within reach of the acting object. The fixture places two
 * objects, runs the routine and reads the carry flag as out of reach. Each object's mode shifts
 * its reference point, and the actor's mode also decides whether the reach comes from its own
 * record or from its queued one. The last test covers queued pointers of -1 and 0, which the
 * releases treat differently.
 */
#include "object_geometry/order_target.h"

#include <string>
#include <vector>

#include "core_services/object_record.h"
#include "geometry_fixture.h"

namespace kolv::testing {
namespace {

constexpr u32 queued = 0x35400000;
// Byte offsets of the reach, in the object record and in the queued record.
constexpr u32 OWN_REACH = 113;
constexpr u32 QUEUED_REACH = 5;

template <class L>
class OrderTarget : public GeometryHarness<L> {
 public:
  static constexpr u32 actor = object_record<L>(3);
  static constexpr u32 target = object_record<L>(7);
  void at(u32 o, u16 x, u16 y, u8 mode) {
    this->set_word(o + ObjectRecord::x, x);
    this->set_word(o + ObjectRecord::y, y);
    this->set_byte(o + ObjectRecord::mode, mode);
  }
  // True means the target is too far away. The caller must have placed both objects first.
  bool out_of_reach() {
    this->t.poison_registers();
    this->t.c.eax = actor;
    this->t.c.ebx = target;
    this->run(L::check_object_order_target);
    EXPECT_EQ(this->t.c.eax, actor);
    EXPECT_EQ(this->t.c.ebx, target);
    EXPECT_EQ(this->t.c.ecx, 0x11110001u);
    EXPECT_EQ(this->t.c.edx, 0x11110002u);
    return this->t.c.cf;
  }
};
TYPED_TEST_SUITE(OrderTarget, Releases);

TYPED_TEST(OrderTarget, TheDistanceBetweenReferencePointsAgainstTheReach) {
  using L = TypeParam;
  using F = OrderTarget<L>;
  struct Case {
    std::string name;
    u16 ax, ay;
    u8 actor_mode;
    u16 tx, ty;
    u8 target_mode;
    u8 own_reach, queued_reach;
    bool out;
    u32 actor_offset, target_offset;
  };
  // A reach unit is 8 pixels and the limit is included: reach 5 covers 40 pixels, straight or as a
  // 24 by 32 diagonal. Modes 1 and 2 appear with an x offset of 12 instead of 8, so a target at 96
  // in mode 2 meets an actor at 100 in mode 0: both points are at 108.
  const std::vector<Case> cases = {
      {"same place, reach 0", 100, 100, 0, 100, 100, 0, 0, 9, false, 8, 8},
      {"exactly at the reach", 100, 100, 0, 140, 100, 0, 5, 9, false, 8, 8},
      {"one unit short", 100, 100, 0, 140, 100, 0, 4, 9, true, 8, 8},
      {"diagonal 24-32-40 in mode 3", 100, 100, 3, 124, 132, 3, 5, 0, false, 8, 8},
      {"reach from the queued record", 100, 100, 1, 100, 100, 0, 9, 0, true, 12, 8},
      {"queued reach 1 covers the offsets", 100, 100, 1, 100, 100, 0, 0, 1, false, 12, 8},
      {"target offset 12", 100, 100, 0, 96, 100, 2, 0, 0, false, 8, 12},
      {"negative differences", 0, 0, 0, 30, 0, 0, 4, 0, false, 8, 8},
      {"negative differences, short", 0, 0, 0, 33, 0, 0, 4, 0, true, 8, 8},
  };
  for (const Case& k : cases) {
    this->at(F::actor, k.ax, k.ay, k.actor_mode);
    this->at(F::target, k.tx, k.ty, k.target_mode);
    // Own and queued reach differ in each case, so most results would change if the routine read
    // the wrong one.
    this->set_byte(F::actor + OWN_REACH, k.own_reach);
    this->set_dword(F::actor + ObjectRecord::queued_record, queued);
    this->set_byte(queued + QUEUED_REACH, k.queued_reach);
    EXPECT_EQ(this->out_of_reach(), k.out) << k.name;
    EXPECT_EQ(this->get(L::acting_offset_x), k.actor_offset) << k.name;
    EXPECT_EQ(this->get(L::acting_offset_y), 8u) << k.name;
    EXPECT_EQ(this->get(L::target_offset_x), k.target_offset) << k.name;
    EXPECT_EQ(this->get(L::target_offset_y), 8u) << k.name;
  }
}

TYPED_TEST(OrderTarget, AQueuedRecordOfNoneByRelease) {
  using L = TypeParam;
  using F = OrderTarget<L>;
  // Mode 1 against mode 0 at one place: 4 pixels apart, so a reach byte of 0
  // is out of reach and 1 within.
  this->at(F::actor, 100, 100, 1);
  this->at(F::target, 100, 100, 0);
  this->set_byte(F::actor + OWN_REACH, 1);
  // What the DOS release reads through a record of -1 or 0: guest 4 and 5.
  this->set_byte(4, 0);
  this->set_byte(5, 1);
  // Adding the reach offset 5 to 0xFFFFFFFF wraps round to address 4.
  this->set_dword(F::actor + ObjectRecord::queued_record, 0xFFFFFFFFu);
  EXPECT_EQ(this->out_of_reach(), L::is_dos);  // DOS: byte 4; Windows: its own reach
  this->set_dword(F::actor + ObjectRecord::queued_record, 0);
  if constexpr (L::is_dos) {
    EXPECT_FALSE(this->out_of_reach());  // byte 5
  } else {
    // The actor's own reach stays 1, so the change of answer between 0 and 1 can come only from
    // the default record.
    this->set_byte(L::default_queued_record + QUEUED_REACH, 0);
    EXPECT_TRUE(this->out_of_reach());
    this->set_byte(L::default_queued_record + QUEUED_REACH, 1);
    EXPECT_FALSE(this->out_of_reach());
  }
}

}  // namespace
}  // namespace kolv::testing
