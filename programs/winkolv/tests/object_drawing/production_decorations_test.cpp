// The animated details of a producing structure: what each draws where, and
// when its frame byte steps. Over both releases.
#include <gtest/gtest.h>

#include <deque>

#include "object_drawing/production_decorations.h"
#include "production_fixture.h"

namespace kolv {
namespace {

namespace SR = StructureRecord;

// Runs the decoration routines one by one against record 0 and compares the images they pass to
// the draw stub, their frame bytes and the registers they leave. SetUp gives the structure two
// different positions, so the expected coordinates show which one a routine draws from. Tests
// either go through run_kept, which also checks every register, or through run_on_record, which
// only sets EBP. The draw stub appends to `drawn`, so a test that runs several cases has to clear
// it between them.
template <class L>
class ProductionDecorations : public ProductionHarness<L> {
 protected:
  std::deque<u16> smoke_values;
  u32 smoke_draws = 0;
  bool smoke_stubbed = false;

  void SetUp() override {
    this->place(0, 1, 0, 100, 100);  // at (1000, 2000): the map position in view is (100, 100)
    // Deliberately not the map position (100, 100). The blink light lands at (116, 148), which is
    // 100 + 16 and 100 + 48, while the first running lamp lands at (84, 74), which is 50 + 34 and
    // 60 + 14.
    this->put(L::structure_view_x, 50);
    this->put(L::structure_view_y, 60);
    // Nonzero lets the running lights and the cycle animation step; tests clear it to hold them.
    this->put(L::alternate_frame_flag, 0xFF);
  }
  // Runs a routine that keeps every register.
  void run_kept(recomp::Routine r) {
    // Poisoning comes first because it would overwrite EBP, and the snapshot comes last so that it
    // holds the record address the routine must give back.
    this->t.poison_registers();
    this->t.c.ebp = this->record0;
    const CpuState before = this->t.c;
    this->run(r);
    this->expect_registers_kept(before);
  }
};
TYPED_TEST_SUITE(ProductionDecorations, testing::Releases);

TYPED_TEST(ProductionDecorations, BlinkLightStepsBeforeItDraws) {
  using L = TypeParam;
  struct Case {
    u8 before, after;
    u16 image;
  };
  // The image follows the counter after its step: 7 becomes 8 and already shows 2107, and 15 wraps
  // to 0 and already shows 2108. Choosing the image before the step would swap these two results.
  for (const Case k : {Case{7, 8, 2107}, Case{15, 0, 2108}, Case{0, 1, 2108}, Case{14, 15, 2107}}) {
    SCOPED_TRACE(int{k.before});
    this->drawn.clear();
    this->set8(SR::blink_counter, k.before);
    this->run_on_record(L::draw_structure_blink_light);
    EXPECT_EQ(this->field8(SR::blink_counter), k.after);
    EXPECT_EQ(this->drawn, (std::vector<Drawn>{{image_of<L>(k.image), 116, 148}}));
    EXPECT_EQ(this->t.c.ebp, this->record0);
  }
}

TYPED_TEST(ProductionDecorations, DrawingMembersKeepEsiAndEbp) {
  using L = TypeParam;
  // A low byte other than 0 and 255 sends the work animation past its draw into the room check, so
  // the longer path is tested as well.
  this->set16(SR::cycle_counter, 1);
  for (recomp::Routine r : {L::draw_structure_blink_light, L::draw_structure_work_animation,
                            L::draw_structure_intact_part}) {
    SCOPED_TRACE(r.address);
    this->drawn.clear();
    this->t.poison_registers();
    this->t.c.ebp = this->record0;
    const CpuState before = this->t.c;
    this->run(r);
    EXPECT_EQ(this->drawn.size(), 1u);
    // The draw stub is set up to keep no registers, so these routines have to preserve ESI and EBP
    // across the call themselves.
    EXPECT_EQ(this->t.c.esi, before.esi);
    EXPECT_EQ(this->t.c.ebp, before.ebp);
  }
}

TYPED_TEST(ProductionDecorations, PoolThresholdsOfTheLightsAndTheIntactPart) {
  using L = TypeParam;
  struct Case {
    u16 full, current;
    bool above_two_fifths, above_one_fifth;
  };
  // Both comparisons are strict: 40 of 100 is not above the first threshold, 41 is. With a
  // capacity of 7 the cuts lie at 4 and 3 rather than at the exact fractions 2.8 and 1.4, so
  // rewriting the test as a plain fraction would change results for capacities that 5 does not
  // divide. An empty pool of capacity 0 is above neither.
  for (const Case k : {Case{100, 40, false, true}, Case{100, 41, true, true}, Case{100, 20, false, false},
                       Case{100, 21, false, true}, Case{7, 4, false, true}, Case{7, 5, true, true},
                       Case{7, 3, false, false}, Case{0, 1, true, true}, Case{0, 0, false, false}}) {
    SCOPED_TRACE(::testing::Message() << k.full << " " << k.current);
    this->set16(SR::pool_full, k.full);
    this->set16(SR::pool_current, k.current);
    // The pattern doubles from 4 to 8 when the lights step, which makes the first threshold
    // visible without looking at the lamps.
    this->set8(SR::light_pattern, 4);
    this->run_kept(L::draw_structure_running_lights);
    EXPECT_EQ(this->field8(SR::light_pattern), k.above_two_fifths ? 8 : 4);
    // Drops whatever lamps the running lights drew, so the list holds the intact part alone.
    this->drawn.clear();
    this->run_on_record(L::draw_structure_intact_part);
    const std::vector<Drawn> intact{{image_of<L>(2122), 116, 131}};
    EXPECT_EQ(this->drawn, k.above_one_fifth ? intact : std::vector<Drawn>{});
  }
}

TYPED_TEST(ProductionDecorations, RunningLightsDrawSixLampsAndStepOnlyWhenAllowed) {
  using L = TypeParam;
  this->set8(SR::light_pattern, 0);  // drawn as pattern 1
  this->run_kept(L::draw_structure_running_lights);
  std::vector<Drawn> lamps;
  // Bit i of the pattern lights lamp i, counted from the left; pattern 1 gives image 2904 at x 84
  // and 2903 at 88 to 104.
  for (i16 i = 0; i < 6; ++i) lamps.push_back({image_of<L>(i == 0 ? 2904 : 2903), static_cast<i16>(84 + 4 * i), 74});
  EXPECT_EQ(this->drawn, lamps);
  EXPECT_EQ(this->field8(SR::light_pattern), 2);

  // 32 is bit 5, the last of the six lamps, so the next step wraps to bit 0 instead of giving 64.
  this->set8(SR::light_pattern, 32);
  this->run_kept(L::draw_structure_running_lights);
  EXPECT_EQ(this->field8(SR::light_pattern), 1) << "the lit lamp starts again at the left";

  struct Case {
    bool owned;
    u8 alternate;
  };
  // Either condition alone holds the pattern: a region that is not owned, or a clear frame flag.
  for (const Case k : {Case{false, 0xFF}, Case{true, 0}}) {
    this->owned = k.owned;
    this->put(L::alternate_frame_flag, k.alternate);
    this->set8(SR::light_pattern, 2);
    this->run_kept(L::draw_structure_running_lights);
    EXPECT_EQ(this->field8(SR::light_pattern), 2);
  }

  // Lamps outside the view are skipped one by one; the pattern steps anyway.
  this->owned = true;
  this->put(L::alternate_frame_flag, 0xFF);
  this->put(L::structure_view_x, static_cast<u16>(-57));  // lamps at -23, -19, -15, -11, -7, -3
  this->drawn.clear();
  this->run_kept(L::draw_structure_running_lights);
  // The lamps at -23 and -19 are dropped and the one at -15 is the first drawn. The loop above
  // left the pattern at 2, hence the 4 below.
  ASSERT_EQ(this->drawn.size(), 4u);
  EXPECT_EQ(this->drawn[0].x, -15);
  EXPECT_EQ(this->field8(SR::light_pattern), 4);
}

TYPED_TEST(ProductionDecorations, CycleAndBusyFramesStepInViewOnly) {
  using L = TypeParam;
  // 11 and 5 are the last frames of the two animations. Both are drawn before the step wraps them
  // to 0, the opposite order to the blink light.
  this->set8(SR::cycle_frame, 11);
  this->set8(SR::busy_frame, 5);
  this->set16(SR::cycle_counter, 0xFFFF);  // low byte 255 runs the busy animation
  this->run_kept(L::draw_structure_cycle_animation);
  this->run_kept(L::draw_structure_busy_animation);
  EXPECT_EQ(this->drawn, (std::vector<Drawn>{{static_cast<u16>(image_of<L>(2872) + 11), 63, 73},
                                             {static_cast<u16>(image_of<L>(2897) + 5), 88, 99}}));
  EXPECT_EQ(this->field8(SR::cycle_frame), 0);
  EXPECT_EQ(this->field8(SR::busy_frame), 0);

  // Culled: nothing drawn, nothing stepped.
  this->drawn.clear();
  // The runs above already recorded region tests, which would spoil the check below that culling
  // comes before that test.
  this->t.forget_calls();
  // One position beyond each side of the view. At x 260 the cycle image would stand at 273, just
  // past the view width of 272; at y 172 it would stand at 185, just past the height of 184.
  for (const auto& [x, y] : {std::pair<u16, u16>{static_cast<u16>(-54), 60}, {50, static_cast<u16>(-71)},
                             {260, 60}, {50, 172}}) {
    this->put(L::structure_view_x, x);
    this->put(L::structure_view_y, y);
    this->run_kept(L::draw_structure_cycle_animation);
    this->run_kept(L::draw_structure_busy_animation);
  }
  EXPECT_TRUE(this->drawn.empty());
  EXPECT_EQ(this->field8(SR::cycle_frame), 0);
  EXPECT_EQ(this->field8(SR::busy_frame), 0);
  EXPECT_TRUE(this->calls_of(L::structure_region_is_owned).empty());

  // At the edges of the detail culling both draw.
  this->put(L::structure_view_x, static_cast<u16>(-28));  // cycle at -15, busy at 10
  this->put(L::structure_view_y, static_cast<u16>(-44));  // cycle at -31, busy at -5
  this->run_kept(L::draw_structure_cycle_animation);
  this->run_kept(L::draw_structure_busy_animation);
  EXPECT_EQ(this->drawn.size(), 2u);

  // The busy animation stands while the counter's low byte is 0, the cycle
  // while the region is not owned or the frame flag is clear.
  this->set16(SR::cycle_counter, 0x0100);
  this->owned = false;
  this->run_kept(L::draw_structure_cycle_animation);
  this->run_kept(L::draw_structure_busy_animation);
  this->owned = true;
  // The edge run left both frames at 1. With the flag clear the busy frame stays there too,
  // although the counter's low byte is now 1.
  this->put(L::alternate_frame_flag, 0);
  this->set16(SR::cycle_counter, 1);
  this->run_kept(L::draw_structure_cycle_animation);
  this->run_kept(L::draw_structure_busy_animation);
  EXPECT_EQ(this->field8(SR::cycle_frame), 1);
  EXPECT_EQ(this->field8(SR::busy_frame), 1);
}

TYPED_TEST(ProductionDecorations, WorkAnimationDrawsThenSmokesAndSteps) {
  using L = TypeParam;
  struct Case {
    u16 cycle_counter;
    bool no_room;
    bool steps;
  };
  // Only the low byte counts: 0x0100 stands like 0 and 0x00FF like 0xFFFF, without asking for
  // room. Counter 5 does ask, and the refusal holds both the frame and the smoke countdown.
  for (const Case k : {Case{1, false, true}, Case{0, false, false}, Case{0x00FF, false, false},
                       Case{0xFFFF, false, false}, Case{0x0100, false, false}, Case{5, true, false}}) {
    SCOPED_TRACE(k.cycle_counter);
    this->t.forget_calls();
    this->drawn.clear();
    this->set16(SR::cycle_counter, k.cycle_counter);
    this->no_unit_room = k.no_room;
    // The last of eight frames, so a step shows as a wrap to 0 while the image drawn is still 2091
    // + 7.
    this->set8(SR::work_frame, 7);
    this->set8(SR::smoke_countdown, 3);
    this->run_on_record(L::draw_structure_work_animation);
    EXPECT_EQ(this->drawn, (std::vector<Drawn>{{static_cast<u16>(image_of<L>(2091) + 7), 110, 98}}));
    EXPECT_EQ(this->field8(SR::work_frame), k.steps ? 0 : 7);
    EXPECT_EQ(this->field8(SR::smoke_countdown), k.steps ? 2 : 3);
    const bool room_asked = (k.cycle_counter & 0xFF) != 0 && (k.cycle_counter & 0xFF) != 0xFF;
    EXPECT_EQ(this->calls_of(L::check_unit_room).size(), room_asked ? 1u : 0u);
  }
}

TYPED_TEST(ProductionDecorations, SmokeComesCountdownPlusOneCallsAfterAReload) {
  using L = TypeParam;
  this->script_stream(L::random_second_stream, {0x12, 0x13}, this->smoke_values, this->smoke_draws,
                      this->smoke_stubbed);
  this->set8(SR::smoke_countdown, 0);
  std::vector<u32> sprite_calls;
  // Call 1 finds 0 and reloads to 10, calls 2 to 11 count that down to 0, and call 12 emits again.
  for (u32 call = 1; call <= 12; ++call) {
    this->run_on_record(L::emit_structure_smoke);
    if (this->calls_of(L::spawn_random_map_sprite).size() > sprite_calls.size()) sprite_calls.push_back(call);
  }
  // 0x12 reloads to 10, 0x13 to 11.
  EXPECT_EQ(sprite_calls, (std::vector<u32>{1, 12}));
  const auto sprites = this->calls_of(L::spawn_random_map_sprite);
  // The sprite is placed in map coordinates, not view coordinates: 1000 + 35 and 2000 - 10.
  EXPECT_EQ(sprites[0].eax & 0xFFFF, 1035u);
  EXPECT_EQ(sprites[0].ebx & 0xFFFF, 1990u);
  EXPECT_EQ(this->field8(SR::smoke_countdown), 11);

  // No smoke from an empty pool, and the countdown stands.
  this->set16(SR::pool_current, 0);
  this->run_on_record(L::emit_structure_smoke);
  EXPECT_EQ(this->field8(SR::smoke_countdown), 11);
  EXPECT_EQ(this->smoke_draws, 2u);
}

TYPED_TEST(ProductionDecorations, RandomLightsShowTheLampBits) {
  using L = TypeParam;
  this->t.poison_registers();
  // The upper half is set to show that just the low word reaches the working point. run_kept would
  // poison this argument, so the test sets up the registers itself.
  this->t.c.eax = 0x1234002D;  // lamps 0, 2, 3 and 5 lit
  this->t.c.ebp = this->record0;
  const CpuState before = this->t.c;
  this->run(L::draw_structure_random_lights);
  this->expect_registers_kept(before);
  EXPECT_EQ(this->get(L::working_point_x), 0x002D);
  std::vector<Drawn> lamps;
  // Bit 0 is the rightmost lamp: x starts at 100 + 26 and falls by 3 per bit, the reverse of the
  // running lights.
  for (i16 i = 0; i < 6; ++i)
    lamps.push_back({static_cast<u16>(image_of<L>(2123) + ((0x2D >> i) & 1)), static_cast<i16>(126 - 3 * i), 168});
  EXPECT_EQ(this->drawn, lamps);

  this->drawn.clear();
  this->owned = false;
  this->t.c.eax = 0x3F;
  this->t.c.ebp = this->record0;
  this->run(L::draw_structure_random_lights);
  EXPECT_TRUE(this->drawn.empty());
  EXPECT_EQ(this->get(L::working_point_x), 0x3F) << "the bits are stored before the test";
}

}  // namespace
}  // namespace kolv
