// Arrival at the saved point, and the reach test it uses.
#include "movement_fixture.h"

namespace kolv {
namespace {

using namespace recomp::testing::kept_registers;
using testing::Movement;

// Checks when a moving object counts as having arrived at its saved point. The reach test is run
// directly with register arguments and answers in the carry flag. The arrival check is run on an
// object standing at (1000, 1000), after its saved point and its reach in field 113 are set. The
// four routines that end and reset a move are stubbed, so the tests read their order from the
// recorded calls. Loops build a new fixture for each case, so no state or call carries over.
template <class L>
class Arrival : public Movement<L> {
 public:
  Arrival() {
    this->stub(L::end_object_move);
    this->stub(L::halt_object_in_place);
    this->stub(L::release_object_paths);
    this->stub(L::reset_object_state);
    put(this->t.c, L::current_group_record, ReleaseHarness<L>::group(3));
    this->place(1000, 1000);
  }
  void save_point(u16 x, u16 y, u16 third) {
    this->set_word(this->object() + MoveField::saved_point, x);
    this->set_word(this->object() + MoveField::saved_point + 2, y);
    this->set_word(this->object() + MoveField::saved_point + 4, third);
  }
};
TYPED_TEST_SUITE(Arrival, Releases);

TYPED_TEST(Arrival, ReachIsARadiusInEightsWithTheEdgeIncluded) {
  using L = TypeParam;
  struct Case {
    u16 x, y;
    u8 reach;
    bool within;
  };
  const Case cases[] = {
      {1024, 1000, 3, true},   {1025, 1000, 3, false},  // exactly 8 * reach is within
      {976, 1000, 3, true},    {975, 1000, 3, false},   // left of the object: signed differences
      {1000, 976, 3, true},    {1000, 975, 3, false},   // above
      {1000, 1000, 0, true},   {1001, 1000, 0, false},  // reach 0: the point itself only
      {1022, 1022, 4, true},   {1023, 1023, 4, false},  // 2 * 22^2 <= 32^2 < 2 * 23^2
      {3040, 1000, 255, true}, {3041, 1000, 255, false},  // 2040 pixels, squared without overflow
      {0xFBF0, 1000, 255, true},  // -1040: 2040 pixels to the left
  };
  for (const Case& k : cases) {
    Arrival<L> h;
    h.t.poison_registers();
    h.t.c.ebp = h.object();
    recomp::set_ax(h.t.c, k.x);
    recomp::set_bx(h.t.c, k.y);
    recomp::set_dl(h.t.c, k.reach);
    // Carry starts as the wrong answer, so a routine that leaves it alone fails the case.
    h.t.c.cf = !k.within;
    const CpuState before = h.t.c;
    h.run(L::point_within_reach);
    h.expect_registers_kept(before);
    EXPECT_EQ(h.t.c.cf, k.within) << k.x << "," << k.y << " reach " << int(k.reach);
  }
}

TYPED_TEST(Arrival, OnlyAPointOfKindTwoIsChecked) {
  using L = TypeParam;
  // 0x102 has 2 in its low byte, so it is turned down only if the whole word is compared with 2.
  for (const u16 third : {0, 1, 3, 0x102}) {
    Arrival<L> h;
    h.save_point(1000, 1000, third);  // the object stands on it
    h.set_field(113, 10);
    h.t.poison_registers();
    h.t.c.ebp = h.object();
    h.t.c.cf = true;
    const CpuState before = h.t.c;
    h.run(L::check_arrival_at_saved_point);
    h.expect_registers_kept(before);
    EXPECT_FALSE(h.t.c.cf);
    EXPECT_TRUE(h.calls().empty());
  }
}

TYPED_TEST(Arrival, AnArrivedObjectIsHaltedAndReset) {
  using L = TypeParam;
  for (const bool near : {true, false}) {
    Arrival<L> h;
    // A reach of 5 covers 5 * 8 = 40 pixels, so 1040 is the last x that counts as arrived and 1041
    // the first that does not.
    h.save_point(near ? 1040 : 1041, 1000, 2);
    h.set_field(113, 5);
    h.run(L::check_arrival_at_saved_point);
    EXPECT_EQ(h.t.c.cf, near);
    // On arrival AX holds the group record; otherwise AX, BX and DL hold the point's x and y and
    // the reach.
    EXPECT_EQ(h.t.c.eax & 0xFFFF, near ? h.group(3) & 0xFFFF : 1041u);
    if (!near) {
      EXPECT_TRUE(h.calls().empty());
      EXPECT_EQ(h.t.c.ebx & 0xFFFF, 1000u);
      EXPECT_EQ(h.t.c.edx & 0xFF, 5u);
      continue;
    }
    EXPECT_EQ(h.calls(), testing::addresses({L::end_object_move, L::halt_object_in_place, L::release_object_paths,
                                             L::reset_object_state}));
    EXPECT_EQ(h.calls_of(L::halt_object_in_place)[0].eax, h.group(3));
  }
}

}  // namespace
}  // namespace kolv
