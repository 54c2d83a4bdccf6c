/*
 * Checks three shot routines: one starts state 43 on objects near a shot, one tells whether a
 * wanted object is near it, and one picks a shot's sprite size and shade. The first two get
 * objects placed around the shot and a stubbed gatherer that lists their indexes; the results are
 * read from the recorded calls or the carry flag. The size and shade tests need no list: they fill
 * in the shot's fields and a known table, then read the draw variables back.
 */
#include "shots/shot_neighbours.h"

#include <vector>

#include "shot_neighbours_fixture.h"

namespace kolv::testing {
namespace {

TYPED_TEST_SUITE(ShotNeighbours, Releases);

// The squared differences may add up to 64 but no more, and the object must be in state 0 or 1
// with a mode other than 1 or 2. Each refused case breaks just one of these conditions.
TYPED_TEST(ShotNeighbours, ObjectsWithinEightPixelsInStateZeroOrOneStartState43) {
  using L = TypeParam;
  struct Case {
    i16 dx, dy;
    u8 state, mode;
    bool started;
  };
  const Case cases[] = {
      {8, 0, 0, 0, true},    // exactly 8 pixels
      {-8, 0, 1, 3, true},   //
      {0, 0, 0, 1, false},   // mode 1
      {0, 0, 1, 2, false},   // mode 2
      {8, 1, 0, 0, false},   // 65 squared
      {4, 4, 43, 0, false},  // already in state 43
      {2, 2, 2, 0, false},   // another state
      {-5, 6, 1, 0, true},   // 61 squared
  };
  std::vector<u8> indexes;
  for (u32 k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    this->place(10 + k, static_cast<u16>(1000 + c.dx), static_cast<u16>(2000 + c.dy), c.state, c.mode);
    indexes.push_back(static_cast<u8>(10 + k));
  }
  this->list(indexes);
  this->stub(L::start_object_state_43);
  this->t.poison_registers();
  this->t.c.ebp = this->shot(0);
  this->run(L::start_state_43_near_shot);
  EXPECT_EQ(this->t.c.ebp, this->shot(0));
  const auto gathered = this->calls_of(L::gather_objects_around_cell);
  ASSERT_EQ(gathered.size(), 1u);
  EXPECT_EQ(gathered[0].edx, TestFixture::cell);
  EXPECT_EQ(gathered[0].arguments[0], this->shot(0));  // EBP kept on the stack
  std::vector<u32> started, expected;
  for (const StubCall& call : this->calls_of(L::start_object_state_43)) started.push_back(call.ebp);
  for (u32 k = 0; k < std::size(cases); ++k)
    if (cases[k].started) expected.push_back(this->object(10 + k));
  // Comparing the vectors also fixes the order: objects start as they are listed, here 10, 11 and
  // 17.
  EXPECT_EQ(started, expected);
}

TYPED_TEST(ShotNeighbours, DifferencesWrapAtSixteenBits) {
  using L = TypeParam;
  this->set16(0, Shot::x, 3);
  this->set16(0, Shot::y, 65533);
  this->place(1, 65531, 2, 0, 0);      // 8 to the left, 5 below across the wrap
  this->place(2, 65530, 65533, 0, 0);  // 9 to the left
  this->list({1, 2});
  this->stub(L::start_object_state_43);
  this->t.c.ebp = this->shot(0);
  this->run(L::start_state_43_near_shot);
  // In 16 bits 65531 - 3 is -8 and 2 - 65533 is 5, which gives 64 + 25 = 89; object 2 gives 81.
  // Both are past 64.
  ASSERT_EQ(this->calls_of(L::start_object_state_43).size(), 0u);
  this->place(1, 65531, 65533, 0, 0);
  // The list and EBP carry over from the first run. The y difference is now 0, so object 1 is at
  // exactly 64, and the one recorded call must come from this run.
  this->run(L::start_state_43_near_shot);
  ASSERT_EQ(this->calls_of(L::start_object_state_43).size(), 1u);
  EXPECT_EQ(this->calls_of(L::start_object_state_43)[0].ebp, this->object(1));
}

TYPED_TEST(ShotNeighbours, AnEmptyListStartsNothing) {
  using L = TypeParam;
  this->list({});
  this->stub(L::start_object_state_43);
  this->t.c.ebp = this->shot(0);
  this->run(L::start_state_43_near_shot);
  EXPECT_TRUE(this->calls_of(L::start_object_state_43).empty());
}

class ObjectNearShot : public ShotNeighbours<Dos> {};

TEST_F(ObjectNearShot, OnlyTheWantedListedObjectWithin24PixelsCounts) {
  struct Case {
    i16 dx, dy;
    bool listed;
    bool near;
  };
  const Case cases[] = {
      {24, 0, true, true},                          // exactly 24 pixels
      {0, -24, true, true},  {24, 1, true, false},  // 577 squared
      {0, 0, false, false},                         // close, but in none of the nine cells
      {-13, 20, true, true},                        // 569 squared
  };
  for (const Case& k : cases) {
    place(7, static_cast<u16>(1000 + k.dx), static_cast<u16>(2000 + k.dy), 5, 0);
    // It is listed in each case and at distance 0, so a routine that accepted any candidate, not
    // just the one in found_record_pointer, would fail the cases that expect false.
    place(3, 1000, 2000, 0, 0);  // another object on the shot's point
    list(k.listed ? std::vector<u8>{3, 7} : std::vector<u8>{3});
    put(Dos::found_record_pointer, object(7));
    t.poison_registers();
    t.c.ebp = shot(0);
    // Carry starts as the opposite of the expected answer, so a run that leaves it alone cannot
    // pass.
    t.c.cf = !k.near;
    run(Dos::is_object_near_shot);
    EXPECT_EQ(t.c.cf, k.near) << k.dx << "," << k.dy;
    EXPECT_EQ(t.c.ebp, shot(0));
  }
}

template <class L>
class ShotHeightAndShade : public ShotHarness<L> {
 public:
  static constexpr u32 size_table = 0x00C00000;

  ShotHeightAndShade() {
    this->put(L::squared_distance_table_address, size_table);
    // As 7 is odd, 256 entries in a row all differ, so an index off by one shows: entry 0 is 1,
    // entry 9 is 64.
    for (u32 k = 0; k < 1024; ++k) this->set_byte(size_table + k, (k * 7 + 1) & 0xFF);
    this->set_byte(size_table + 1024, 200);  // beyond the table: never read
  }
  static u8 table_value(u32 k) { return (k * 7 + 1) & 0xFF; }
};
TYPED_TEST_SUITE(ShotHeightAndShade, Releases);

TYPED_TEST(ShotHeightAndShade, TheSizeFollowsTheDistanceFromTheNearerEnd) {
  using L = TypeParam;
  struct Case {
    u16 px, py, tx, ty;
    u8 range;
    u16 size;
  };
  // The index is the smaller squared distance shifted right by 8: 48 squared is 2304, giving entry
  // 9. 511 squared plus 28 squared is 261905, giving entry 1023, while 512 squared gives 1024 and
  // falls back to 46.
  const Case cases[] = {
      {1000, 1000, 1160, 1000, 40, TestFixture::table_value(0)},          // on its launch point
      {1048, 1000, 1160, 1000, 40, TestFixture::table_value(2304 >> 8)},  // nearer the launch point
      {1150, 1000, 1160, 1000, 40, TestFixture::table_value(100 >> 8)},   // nearer the target
      {1048, 1000, 1160, 1000, 2, 46},                                    // past its range circle
      {1511, 1028, 3000, 1000, 255, TestFixture::table_value(1023)},      // the last entry
      {1512, 1000, 3000, 1000, 255, 46},                                  // one past it
      {1000, 1040, 1000, 1100, 5, TestFixture::table_value(0)},           // e cut to r2 - s = 0
  };
  for (const Case& k : cases) {
    this->set16(0, Shot::origin_x, 1000);
    this->set16(0, Shot::origin_y, 1000);
    this->set16(0, Shot::target_x, k.tx);
    this->set16(0, Shot::target_y, k.ty);
    this->set8(0, Shot::range, k.range);
    this->put(L::shot_step_x, k.px);
    this->put(L::shot_step_y, k.py);
    this->t.poison_registers();
    this->t.c.ebp = this->shot(0);
    const CpuState before = this->t.c;
    this->run(L::compute_shot_height_and_shade);
    EXPECT_EQ(this->get(L::sprite_draw_size), k.size) << k.px << "," << k.py << " range " << int(k.range);
    this->expect_registers_kept(before);
  }
}

TYPED_TEST(ShotHeightAndShade, TheShadeIsTheHeadingInverted) {
  using L = TypeParam;
  const std::pair<u8, u32> cases[] = {{0, 255}, {255, 0}, {0x37, 0xC8}};
  for (const auto& [heading, shade] : cases) {
    this->set8(0, Shot::heading, heading);
    // All four bytes start non-zero, so writing the low byte alone would leave 0xDEADBE above it
    // and fail.
    this->put(L::sprite_draw_shade, 0xDEADBEEFu);
    this->t.c.ebp = this->shot(0);
    this->run(L::compute_shot_height_and_shade);
    EXPECT_EQ(this->get(L::sprite_draw_shade), shade);
  }
}

}  // namespace
}  // namespace kolv::testing
