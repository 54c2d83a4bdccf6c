/*
 * Checks one frame of a shot's flight and the pass that steps the whole shot table. The ShotUpdate
 * cases start from the fixture's launched shot, change a few fields, call step() and then read the
 * record, the draw variables and the recorded calls. They follow the step from the line walk
 * through range, terrain and flight kind to either a draw or an end of flight that frees the
 * record. The ShotPass case stubs update_shot itself, so it sees only which records are visited
 * and in what order.
 */
#include "shots/shot_update.h"

#include <vector>

#include "shot_update_fixture.h"

namespace kolv::testing {
namespace {

TYPED_TEST_SUITE(ShotUpdate, Releases);

// The 100 pixels take ten frames of 10 steps. Nine are drawn, and the tenth reaches the target and
// makes the impact instead.
TYPED_TEST(ShotUpdate, APlainShotFliesItsLineDrawnEachFrameAndImpactsAtItsTarget) {
  using L = TypeParam;
  for (u32 frame = 1; frame <= 9; ++frame) {
    this->step();
    ASSERT_FALSE(this->freed()) << frame;
    EXPECT_EQ(this->field16(0, Shot::x), 1000 + 10 * frame);
    EXPECT_TRUE(this->drawn());
    EXPECT_EQ(this->calls().back(), L::make_objects_dodge_shot.address);
    // Holds the point the shot had before this frame's move.
    EXPECT_EQ(this->get(L::shot_prev_x), 1000 + 10 * (frame - 1));
  }
  this->step();
  EXPECT_TRUE(this->freed());
  EXPECT_FALSE(this->drawn());
  const auto impact = this->calls_of(L::apply_impact_at_point);
  ASSERT_EQ(impact.size(), 1u);
  // The impact point lies 12 left of and 24 above the target: (1088, 1976).
  EXPECT_EQ(impact[0].eax & 0xFFFF, 1100u - 12);
  EXPECT_EQ(impact[0].ebx & 0xFFFF, 2000u - 24);
  EXPECT_EQ(impact[0].edx & 0xFF, 40u);
  EXPECT_EQ(this->impact_flags, (std::vector<u8>{255, 0}));
  EXPECT_EQ(this->calls_of(L::mark_struck_structure_region).size(), 1u);
  EXPECT_TRUE(this->calls_of(L::make_objects_dodge_shot).empty());
}

// Bit 7 doubles the size. Bit 3 picks the animated image by the phase, doubles the size and sets
// the shade to 0; with both bits the size is 10 x 2 x 2 = 40.
TYPED_TEST(ShotUpdate, ADrawnPlainShotTakesItsImageSizeAndSideRoutine) {
  using L = TypeParam;
  struct Case {
    u8 flags;
    u32 image;
    u16 size;
    u32 shade;
  };
  const Case cases[] = {{0x00, L::plain_shot_image, 10, 0x44},
                        {0x80, L::plain_shot_image, 20, 0x44},
                        {0x08, L::animated_shot_image_base + 1, 20, 0},
                        {0x88, L::animated_shot_image_base + 1, 40, 0}};
  for (const Case& k : cases) {
    this->set8(0, Shot::flags, k.flags);
    // Selects side routine 3, so bit 4 of the value must be masked off.
    this->set8(0, Shot::side_bits, 0x13);
    this->step();
    const auto draws = this->calls_at(this->slot_7);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].ecx & 0xFFFF, k.image) << int(k.flags);
    // The cases share one flight, 10 pixels further each time, so the expected screen x comes from
    // the record.
    EXPECT_EQ(draws[0].eax & 0xFFFF, this->field16(0, Shot::x) - 950u);
    EXPECT_EQ(draws[0].ebx & 0xFFFF, 100u);
    EXPECT_EQ(draws[0].ebp, this->shot(0));
    EXPECT_EQ(this->get(L::sprite_draw_size), k.size) << int(k.flags);
    EXPECT_EQ(this->get(L::sprite_draw_shade), k.shade) << int(k.flags);
    const auto side = this->side_routine_calls();
    ASSERT_EQ(side.size(), 1u);
    EXPECT_EQ(side[0].address, TestFixture::side_routine(3));
    EXPECT_EQ(side[0].ebx, 3u);
    EXPECT_EQ(side[0].ecx & 0xFFFF, 17u);  // profile byte 16 + phase 1
    EXPECT_EQ(this->calls_of(L::compute_shot_height_and_shade)[0].ecx & 0xFFFF, 17u);
  }
}

// Clearance is the byte 16 - profile, halved, plus the base height. Byte 0 gives 8 + 2 = 10; byte
// 17 wraps to 255 and gives 127 + 2 = 129. Terrain equal to the clearance lets the shot pass, one
// more stops it.
TYPED_TEST(ShotUpdate, TheHeightProfileGivesTheClearanceOverTheTerrain) {
  struct Case {
    u8 profile_byte, base_height, terrain;
    bool stops;
  };
  const Case cases[] = {
      {16, 2, 2, false},   {16, 2, 3, true},    // clearance = base height
      {0, 2, 10, false},   {0, 2, 11, true},    // 8 more
      {17, 2, 129, false}, {17, 2, 130, true},  // 16 - 17 wraps: 127 more
  };
  for (const Case& k : cases) {
    // Writing x also brings the record back into use after a case that freed it, and the full 100
    // steps keep the target out of reach.
    this->set16(0, Shot::x, 1000);
    this->set16(0, Shot::steps_left, 100);
    this->set_byte(TestFixture::profile, k.profile_byte);
    this->set8(0, Shot::base_height, k.base_height);
    this->set_terrain_height(1010, 2000, 0x06, k.terrain);
    this->step();
    EXPECT_EQ(this->freed(), k.stops) << int(k.profile_byte) << "/" << int(k.terrain);
    EXPECT_EQ(this->drawn(), !k.stops);
    if (!k.stops) this->set_terrain_height(1010, 2000, 0x06, 2);
  }
}

// The profile moves on when the countdown falls below 0, not when it reaches 0. The countdown is
// then reloaded with profile_step, without carrying the overshoot: -10 becomes 7, not -3.
TYPED_TEST(ShotUpdate, ANegativeCountdownMovesTheProfileOn) {
  this->set_byte(TestFixture::profile + 1, 0);
  this->set16(0, Shot::profile_step, 7);
  this->set16(0, Shot::profile_countdown, 10);  // 10 steps a frame: 0, then -10
  this->step();
  EXPECT_EQ(this->dword(this->shot(0) + Shot::profile_ptr), TestFixture::profile);
  EXPECT_EQ(this->field16(0, Shot::profile_countdown), 0);
  EXPECT_EQ(this->side_routine_calls()[0].ecx & 0xFFFF, 17u);  // profile byte 16 + phase 1
  this->step();
  EXPECT_EQ(this->dword(this->shot(0) + Shot::profile_ptr), TestFixture::profile + 1);
  EXPECT_EQ(this->field16(0, Shot::profile_countdown), 7);
  EXPECT_EQ(this->side_routine_calls()[0].ecx & 0xFFFF, 1u);  // profile byte 0 + phase 1
}

TYPED_TEST(ShotUpdate, TheRangeUsedUpEndsTheFlightWithoutADraw) {
  using L = TypeParam;
  struct Case {
    u8 range;
    u32 frames;
  };
  // 8 x range pixels: range 2 is used up after 16 pixels, in frame 2.
  const Case cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}};
  for (const Case& k : cases) {
    this->launch(1100, 2000, 10);
    this->set8(0, Shot::range, k.range);
    this->set_dword(this->shot(0) + Shot::profile_ptr, TestFixture::profile);
    u32 frames = 0;
    // The frame limit ends the loop if the shot is never freed.
    while (!this->freed() && frames < 20) {
      this->step();
      ++frames;
    }
    EXPECT_EQ(frames, k.frames) << int(k.range);
    EXPECT_FALSE(this->drawn());
    EXPECT_EQ(this->calls_of(L::apply_impact_at_point).size(), 1u);
  }
}

// Bit 0 wins over bit 6 and the flight mode, as 0x41 in mode 1 shows. Carry set by the flight kind
// ends the flight; carry clear lets the step go on to the dodge call. In neither case does
// update_shot call the side routine or draw the shot itself.
TYPED_TEST(ShotUpdate, FlightKindsStepTheShotAndTheirCarryEndsIt) {
  using L = TypeParam;
  struct Case {
    u8 flags, mode;
    recomp::Routine kind;
  };
  const Case cases[] = {{0x01, 0, L::step_trail_shot},
                        {0x41, 1, L::step_trail_shot},
                        {0x40, 1, L::step_shot_with_sound_4},
                        {0x02, 1, L::step_shot_with_sound_5}};
  for (const Case& k : cases) {
    for (const bool ends : {false, true}) {
      this->launch(1100, 2000, 10);
      this->set8(0, Shot::flags, k.flags);
      this->set8(0, Shot::flight_mode, k.mode);
      this->stub(k.kind, {.body = [ends](CpuState& c) { c.cf = ends; }, .kept = kept_registers::ebp});
      this->step();
      EXPECT_EQ(this->calls_of(k.kind).size(), 1u) << int(k.flags);
      EXPECT_EQ(this->calls_of(k.kind)[0].ebp, this->shot(0));
      EXPECT_EQ(this->freed(), ends);
      EXPECT_EQ(this->calls_of(L::make_objects_dodge_shot).size(), ends ? 0u : 1u);
      EXPECT_FALSE(this->drawn());
      EXPECT_TRUE(this->side_routine_calls().empty());
      // Puts the plain stub back, so that the carry chosen here does not reach later cases.
      this->stub(k.kind, {.body = {}, .kept = kept_registers::ebp});
      this->set16(0, Shot::x, free_shot);
    }
  }
}

// A direct impact (bit 6) uses half the damage, 120 to 60, at the target itself, with the sound
// off and no region marked. Flight mode 1 places a map item instead of an impact. Otherwise
// scattered impacts may follow, each 50 weaker than the last: none at damage 50, one at 51, a
// second from 100 on. Damage is compared as a signed byte, so 128 counts as negative and scatters
// nothing.
TYPED_TEST(ShotUpdate, TheEndOfFlightByKind) {
  using L = TypeParam;
  struct Case {
    const char* what;
    u8 flags, mode, damage, terrain;
    std::vector<u32> calls;
    std::vector<u32> strengths;  // DL of each impact, then of each scattered impact
    std::vector<u8> flags_seen;  // the impact options during the impact
  };
  const u32 impact = L::apply_impact_at_point.address, mark = L::mark_struck_structure_region.address;
  const u32 item = L::place_impact_map_item.address, scatter = L::apply_scattered_impact.address;
  const Case cases[] = {
      {"direct", 0x40, 0, 120, 0, {impact}, {60}, {255, 1}},
      {"map item", 0, 1, 120, 0, {item, mark}, {}, {}},
      {"weak", 0, 0, 50, 0, {impact, mark}, {50}, {255, 0}},
      {"one scatter", 0, 0, 51, 0, {impact, mark, scatter}, {51, 1}, {255, 0}},
      {"still one", 0, 0, 99, 0, {impact, mark, scatter}, {99, 49}, {255, 0}},
      {"two scatters", 0, 0, 100, 0, {impact, mark, scatter, scatter}, {100, 50, 0}, {255, 0}},
      {"two at most", 0, 0, 127, 0x80, {impact, mark, scatter, scatter}, {127, 77, 27}, {255, 0}},
      {"negative damage", 0, 0, 128, 0, {impact, mark}, {128}, {255, 0}},
      {"water", 0, 0, 127, 9, {impact, mark}, {127}, {255, 0}},
      {"no scatter terrain", 0, 0, 127, 0x80 | 29, {impact, mark}, {127}, {255, 0}},
  };
  for (const Case& k : cases) {
    this->launch(1020, 2000, 20);  // at the target in one frame
    this->set8(0, Shot::speed_ramp, 0);
    this->set8(0, Shot::flags, k.flags);
    this->set8(0, Shot::flight_mode, k.mode);
    this->set8(0, Shot::damage, k.damage);
    this->set_dword(this->shot(0) + Shot::profile_ptr, TestFixture::profile);
    // The fixture points impact_cell_ptr at this byte. Codes 9 and 29 suppress the scatter; 0x80
    // still scatters like code 0.
    this->set_byte(TestFixture::cell_of_impact, k.terrain);
    const recomp::Routine kinds[] = {L::step_trail_shot, L::step_shot_with_sound_4, L::step_shot_with_sound_5};
    for (const recomp::Routine r : kinds) this->stub(r, {.body = [](CpuState& c) { c.cf = true; }});
    std::vector<u8> effects_off;
    // Samples the flag during each scattered impact, where it must be 1; step() checks that it is
    // 0 again afterwards.
    this->stub(L::apply_scattered_impact,
               {.body = [&effects_off](CpuState& c) { effects_off.push_back(recomp::get(c, L::effects_off_flag)); }});
    this->step();
    EXPECT_TRUE(this->freed()) << k.what;
    std::vector<u32> calls, strengths;
    for (const StubCall& call : this->t.calls()) {
      if (call.address == impact || call.address == mark || call.address == item || call.address == scatter)
        calls.push_back(call.address);
      if (call.address == impact || call.address == scatter) strengths.push_back(call.edx & 0xFF);
      if (call.address == item || call.address == impact || call.address == scatter) {
        const bool direct = (k.flags & 0x40) != 0;
        EXPECT_EQ(call.eax & 0xFFFF, direct ? 1020u : 1008u) << k.what;
        EXPECT_EQ(call.ebx & 0xFFFF, direct ? 2000u : 1976u) << k.what;
      }
    }
    EXPECT_EQ(calls, k.calls) << k.what;
    EXPECT_EQ(strengths, k.strengths) << k.what;
    EXPECT_EQ(this->impact_flags, k.flags_seen) << k.what;
    for (const u8 e : effects_off) EXPECT_EQ(e, 1) << k.what;
  }
}

// The step class is doubled to give a byte offset into the table of 4-byte addresses, so the four
// steppers belong to classes 0, 2, 4 and 6. Class 8 reads offset 16, the entry just after them.
TYPED_TEST(ShotUpdate, AStepClassPastTheFourSteppersCallsWhatTheTableHoldsAtItsOffset) {
  using L = TypeParam;
  const u32 routine = TestFixture::side_routine(0) + 0x100;
  this->set_dword(L::shot_step_routine_table + 2 * 8, routine);
  this->t.stub(routine, {.body = [](CpuState& c) { c.zf = true; }, .kept = kept_registers::ebp});
  this->set8(0, Shot::step_class, 8);
  this->step();
  EXPECT_EQ(this->calls_at(routine).size(), 1u);
  EXPECT_EQ(this->calls_at(routine)[0].ebp, this->shot(0));
  EXPECT_TRUE(this->freed());  // ZF from the step: the target is reached
}

// Built on the plain harness, because a launched shot 0 would add a record the test does not
// expect.
template <class L>
class ShotPass : public ShotHarness<L> {};
TYPED_TEST_SUITE(ShotPass, Releases);

// The pass checks each record when it gets there, not in advance. Record 5, filled during the step
// of record 3, is still stepped in this pass, while record 1 has already been passed over and is
// not.
TYPED_TEST(ShotPass, EveryRecordInUseIsSteppedInTableOrderAsItIsReached) {
  using L = TypeParam;
  this->set16(0, Shot::x, 10);
  this->set16(3, Shot::x, 30);
  this->set16(49, Shot::x, 490);
  // The step of record 3 sets a shot up in record 5 and one in record 1;
  // the one of record 5 frees itself.
  this->stub(L::update_shot, {.body = [](CpuState& c) {
               if (c.ebp == TestFixture::shot(3)) {
                 recomp::wr16(c, TestFixture::shot(5), 50);
                 recomp::wr16(c, TestFixture::shot(1), 11);
               }
               // Freeing the record being stepped must not stop the pass, which still has to reach
               // record 49.
               if (c.ebp == TestFixture::shot(5)) recomp::wr16(c, c.ebp, free_shot);
             }});
  this->t.poison_registers();
  this->run(L::update_all_shots);
  std::vector<u32> stepped, expected{this->shot(0), this->shot(3), this->shot(5), this->shot(49)};
  for (const StubCall& call : this->calls_of(L::update_shot)) stepped.push_back(call.ebp);
  EXPECT_EQ(stepped, expected);
  EXPECT_EQ(this->t.c.ebp, L::shot_table_end);
  EXPECT_EQ(this->t.c.ecx, 0u);
  // ECX counts the records left, including the current one, so record 3 sees SHOT_COUNT - 3 and
  // the pass ends at 0.
  EXPECT_EQ(this->calls_of(L::update_shot)[1].ecx, SHOT_COUNT - 3);
}

}  // namespace
}  // namespace kolv::testing
