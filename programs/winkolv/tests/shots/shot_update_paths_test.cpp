// Further paths of the per-frame shot step: the coarse cell it refreshes,
// the exact edge of the range circle, which end of flight wins when a shot
// carries several marks, the stop on terrain and the order of the drawing
// calls.
#include <vector>

#include "shot_update_fixture.h"

namespace kolv::testing {
namespace {

// The shots here are aimed as far as (1200, 2000), so the terrain runs on to
// x = 1300, and each launch starts the shot in plain flight again.
template <class L>
class ShotsPathsUpdate : public ShotUpdate<L> {
 public:
  ShotsPathsUpdate() {
    for (u32 x = 1200; x < 1300; x += 16) this->set_terrain_height(static_cast<u16>(x), 2000, 0x06, 2);
  }
  void launch(u16 tx, u16 ty, u8 speed) {
    ShotUpdate<L>::launch(tx, ty, speed);
    this->plain_flight();
  }
  // The routines of interest in the order they were reached.
  std::vector<u32> sequence(std::vector<u32> of) const {
    std::vector<u32> out;
    for (const StubCall& call : this->t.calls())
      for (const u32 a : of)
        if (call.address == a) out.push_back(a);
    return out;
  }
};
TYPED_TEST_SUITE(ShotsPathsUpdate, Releases);

// The cell is written from the record's own point before the objects near
// the shot are asked, and is cut to a byte.
TYPED_TEST(ShotsPathsUpdate, TheCoarseCellIsFreshWhenTheObjectsNearTheShotAreAsked) {
  using L = TypeParam;
  struct Case {
    u16 x, y;
    u8 cell;
  };
  const Case cases[] = {{1000, 2000, 247}, {127, 128, 16}, {128, 127, 1},
                        {2047, 2047, 255}, {4095, 4095, 15}, {0x8000, 0, 0}};
  for (const Case& k : cases) {
    this->launch(1100, 2000, 10);
    this->set16(0, Shot::x, k.x);
    this->set16(0, Shot::y, k.y);
    this->set8(0, Shot::coarse_cell, 0xA5);
    std::vector<u8> seen;
    this->stub(L::start_state_43_near_shot, {.body =
                                                 [&seen](CpuState& c) {
                                                   seen.push_back(recomp::rd8(c, c.ebp + Shot::coarse_cell));
                                                 },
                                             .kept = kept_registers::ebp});
    this->step();
    ASSERT_EQ(this->calls_of(L::start_state_43_near_shot).size(), 1u) << k.x << "," << k.y;
    EXPECT_EQ(this->calls_of(L::start_state_43_near_shot)[0].ebp, this->shot(0));
    EXPECT_EQ(seen, std::vector<u8>{k.cell}) << k.x << "," << k.y;
    // The neighbours come first of all the calls of the step.
    EXPECT_EQ(this->calls().front(), L::start_state_43_near_shot.address);
  }
}

// A shot whose moved point lies exactly on the range circle has used up its
// range; the differences are 16-bit and signed, the squares 32-bit.
TYPED_TEST(ShotsPathsUpdate, APointOnTheRangeCircleEndsTheFlight) {
  using L = TypeParam;
  struct Case {
    u8 speed, range;
    u32 frames;
  };
  const Case cases[] = {{8, 1, 1}, {8, 2, 2}, {8, 3, 3}, {7, 2, 3}, {16, 2, 1}};
  for (const Case& k : cases) {
    this->launch(1200, 2000, k.speed);
    this->set8(0, Shot::speed_ramp, 0);
    this->set8(0, Shot::range, k.range);
    u32 frames = 0;
    bool drawn_last = true;
    while (!this->freed() && frames < 20) {
      this->step();
      drawn_last = this->drawn();
      ++frames;
    }
    EXPECT_EQ(frames, k.frames) << int(k.speed) << "/" << int(k.range);
    EXPECT_FALSE(drawn_last);
    EXPECT_EQ(this->calls_of(L::apply_impact_at_point).size(), 1u);
  }
}

TYPED_TEST(ShotsPathsUpdate, TheRangeTestReadsTheDifferenceAsASigned16BitValue) {
  using L = TypeParam;
  struct Case {
    u16 origin_x;  // the moved point is 1010
    bool ends;
  };
  // 1010 - 64506 wraps to +2040, the full reach of range 255.
  const Case cases[] = {{64506, true}, {64507, false}, {static_cast<u16>(1010 + 2040), true},
                        {static_cast<u16>(1010 + 2039), false}};
  for (const Case& k : cases) {
    this->launch(1200, 2000, 10);
    this->set8(0, Shot::range, 255);
    this->set16(0, Shot::origin_x, k.origin_x);
    this->step();
    EXPECT_EQ(this->freed(), k.ends) << k.origin_x;
    EXPECT_EQ(this->drawn(), !k.ends) << k.origin_x;
    EXPECT_EQ(this->calls_of(L::apply_impact_at_point).size(), k.ends ? 1u : 0u);
  }
}

// The direct impact of bit 6 comes before the map item of flight mode 1;
// a trail shot of flight mode 1 leaves the map item.
TYPED_TEST(ShotsPathsUpdate, TheDirectImpactBitWinsOverTheMapItemMode) {
  using L = TypeParam;
  const u32 impact = L::apply_impact_at_point.address, mark = L::mark_struck_structure_region.address;
  const u32 item = L::place_impact_map_item.address, scatter = L::apply_scattered_impact.address;
  struct Case {
    u8 flags, mode;
    std::vector<u32> calls;
    u32 dl;  // of the first of them
    u16 x, y;
  };
  const Case cases[] = {
      {0x40, 1, {impact}, 60, 1020, 2000},
      {0x41, 0, {impact}, 60, 1020, 2000},
      {0x01, 1, {item, mark}, 120, 1008, 1976},
      {0x80, 1, {item, mark}, 120, 1008, 1976},
  };
  for (const Case& k : cases) {
    this->launch(1020, 2000, 20);  // at the target in one frame
    this->set8(0, Shot::speed_ramp, 0);
    this->set8(0, Shot::flags, k.flags);
    this->set8(0, Shot::flight_mode, k.mode);
    this->set8(0, Shot::damage, 120);
    this->step();
    EXPECT_TRUE(this->freed()) << int(k.flags);
    EXPECT_EQ(this->sequence({impact, mark, item, scatter}), k.calls) << int(k.flags) << "/" << int(k.mode);
    const auto first = this->calls_of(k.calls[0] == impact ? L::apply_impact_at_point : L::place_impact_map_item);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].eax & 0xFFFF, k.x);
    EXPECT_EQ(first[0].ebx & 0xFFFF, k.y);
    if (k.calls[0] == impact) {
      EXPECT_EQ(first[0].edx & 0xFF, k.dl);
    }
    // No flight kind runs when the line walk itself reaches the target.
    EXPECT_TRUE(this->calls_of(L::step_trail_shot).empty());
    EXPECT_TRUE(this->calls_of(L::step_shot_with_sound_4).empty());
    EXPECT_TRUE(this->calls_of(L::step_shot_with_sound_5).empty());
  }
}

// Terrain above the clearance stops the shot where the step left it: the
// impact is made there, nothing is drawn and the puff bit stays set.
TYPED_TEST(ShotsPathsUpdate, TerrainStopsTheShotAtTheMovedPointWithoutThePuff) {
  using L = TypeParam;
  this->set_terrain_height(1010, 2000, 0x07, 3);
  this->set8(0, Shot::flags, shot_flags::puff);
  this->set8(0, Shot::damage, 30);
  this->step();
  EXPECT_TRUE(this->freed());
  EXPECT_FALSE(this->drawn());
  EXPECT_EQ(this->field8(0, Shot::flags), shot_flags::puff);
  EXPECT_TRUE(this->calls_of(L::draw_shot_smoke_puff).empty());
  EXPECT_TRUE(this->calls_of(L::make_objects_dodge_shot).empty());
  EXPECT_TRUE(this->side_routine_calls().empty());
  const auto impacts = this->calls_of(L::apply_impact_at_point);
  ASSERT_EQ(impacts.size(), 1u);
  EXPECT_EQ(impacts[0].eax & 0xFFFF, 1010u - 12);
  EXPECT_EQ(impacts[0].ebx & 0xFFFF, 2000u - 24);
  EXPECT_EQ(impacts[0].edx & 0xFF, 30u);
  // The terrain code's flag bit plays no part: code 0x87 is code 7 again.
  this->launch(1100, 2000, 10);
  this->set_terrain_height(1010, 2000, 0x87, 3);
  this->step();
  EXPECT_TRUE(this->freed());
}

// The step's point is committed to the record when it is drawn; the puff of
// bit 2 follows the draw, the bit is cleared, and the dodge comes last.
TYPED_TEST(ShotsPathsUpdate, ThePuffFollowsTheDrawAndItsBitIsClearedOnce) {
  using L = TypeParam;
  const u32 puff = L::draw_shot_smoke_puff.address, dodge = L::make_objects_dodge_shot.address;
  const u8 cases[] = {shot_flags::puff, shot_flags::puff | shot_flags::no_puff,
                      shot_flags::puff | shot_flags::double_size};
  for (const u8 flags : cases) {
    this->launch(1100, 2000, 10);
    this->set8(0, Shot::flags, flags);
    this->step();
    EXPECT_FALSE(this->freed());
    EXPECT_EQ(this->field16(0, Shot::x), 1010u);
    EXPECT_EQ(this->field16(0, Shot::y), 2000u);
    EXPECT_EQ(this->field8(0, Shot::flags), flags & ~shot_flags::puff) << int(flags);
    EXPECT_EQ(this->sequence({this->slot_7, puff, dodge}), (std::vector<u32>{this->slot_7, puff, dodge}))
        << int(flags);
    EXPECT_EQ(this->calls_of(L::draw_shot_smoke_puff)[0].ebp, this->shot(0));
    this->step();  // the next frame draws no puff
    EXPECT_TRUE(this->calls_of(L::draw_shot_smoke_puff).empty()) << int(flags);
    EXPECT_TRUE(this->drawn());
  }
}

// The profile byte plus the phase is cut to a byte, and the side routine's
// ECX does not reach the size routine.
TYPED_TEST(ShotsPathsUpdate, TheDrawValueWrapsAndSurvivesTheSideRoutine) {
  using L = TypeParam;
  this->put(L::blink_counter, 3);
  this->set_byte(TestFixture::profile, 0xFF);  // clearance (17 >> 1) + 2 = 10
  this->set8(0, Shot::side_bits, 0x42);
  this->set8(0, Shot::flags, shot_flags::animated);
  this->t.stub(TestFixture::side_routine(2), {.body = [](CpuState& c) { c.ecx = 0x7777; },
                                              .kept = kept_registers::all & ~kept_registers::ecx});
  this->step();
  ASSERT_FALSE(this->freed());
  const auto side = this->side_routine_calls();
  ASSERT_EQ(side.size(), 1u);
  EXPECT_EQ(side[0].address, TestFixture::side_routine(2));
  EXPECT_EQ(side[0].ebx, 2u);
  EXPECT_EQ(side[0].ecx & 0xFFFF, 2u);
  const auto sizes = this->calls_of(L::compute_shot_height_and_shade);
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_EQ(sizes[0].ecx & 0xFFFF, 2u);
  EXPECT_EQ(sizes[0].ebp, this->shot(0));
  const auto draws = this->calls_at(this->slot_7);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].ecx & 0xFFFF, L::animated_shot_image_base + 3);
  EXPECT_EQ(this->get(L::sprite_draw_shade), 0u);
  EXPECT_EQ(this->get(L::sprite_draw_size), 20u);
}

}  // namespace
}  // namespace kolv::testing
