// The parts of the unit bay and the watch structure, over both releases.
#include <gtest/gtest.h>

#include "bay_watch_fixture.h"

namespace kolv {
namespace {

namespace SR = StructureRecord;

// Checks the routines that draw and animate the small parts of two structures: lamps, cycles, a
// door, chimney smoke and a base image. A test sets the shared inputs first (view position, pool,
// owner, alternate-frame flag), then step() writes a frame byte, runs one routine on the structure
// and returns the byte as the routine left it. What was drawn or called is read from the recorded
// calls afterwards. The table from parts() lets the drawing and clipping tests run over seven of
// the routines alike.
template <class L>
class StructureDecorations : public BayWatchHarness<L> {
 protected:
  using Draw = typename BayWatchHarness<L>::Draw;
  static constexpr u32 s = BayWatchHarness<L>::s;
  // The part table lists DOS image numbers, and the other release has the same images 11 higher:
  // 2905 becomes 2916.
  static constexpr u16 dos_images = L::is_dos ? 0 : 11;

  struct Part {
    const char* name;
    recomp::Routine routine;
    u16 dos_image;
    i16 dx, dy;
    u32 frame;
  };
  static std::vector<Part> parts() {
    return {{"bay status lamp", L::draw_bay_status_lamp, 2905, 18, 5, SR::bay_status_lamp},
            {"bay cycle", L::draw_bay_cycle_animation, 2907, 16, 32, SR::bay_cycle},
            {"bay door lamp", L::draw_bay_door_lamp, 2910, 6, 16, SR::bay_door_lamp},
            {"bay blink lamp", L::draw_bay_blink_lamp, 2912, 32, 0, SR::bay_blink_lamp},
            {"watch status lamp", L::draw_watch_status_lamp, 2891, 41, 0, SR::watch_status_lamp},
            {"watch blink lamp", L::draw_watch_blink_lamp, 2914, 16, 22, SR::watch_blink_lamp},
            {"watch cycle", L::draw_watch_cycle_animation, 2872, 18, 14, SR::watch_cycle}};
  }
  void view_at(i16 x, i16 y) {
    this->put(L::structure_view_x, static_cast<u16>(x));
    this->put(L::structure_view_y, static_cast<u16>(y));
  }
  // The lamps and cycles compare the current value with a share of the full one, so the tests set
  // both together.
  void pool(u16 full, u16 current) {
    this->set_word(s + SR::pool_full, full);
    this->set_word(s + SR::pool_current, current);
  }
  // Runs a part with its frame byte at `frame` and returns the frame after.
  u8 step(recomp::Routine r, u32 field, u8 frame) {
    this->set_byte(s + field, frame);
    this->t.poison_registers();
    this->t.c.ebp = s;
    // Taken after EBP is loaded, so the check below also covers the structure pointer.
    const CpuState before = this->t.c;
    this->run_on_structure(r);
    this->expect_registers_kept(before);
    return this->byte(s + field);
  }
};
TYPED_TEST_SUITE(StructureDecorations, testing::Releases);

TYPED_TEST(StructureDecorations, EachPartDrawsItsFrameAtItsOffsetKeepingEveryRegister) {
  using Draw = typename TestFixture::Draw;
  this->view_at(100, 50);
  for (const auto& p : this->parts()) {
    SCOPED_TRACE(p.name);
    this->step(p.routine, p.frame, 1);
    ASSERT_EQ(this->draws().size(), 1u);
    // The image is the base number plus the frame set before the call. For the bay status lamp at
    // frame 1 that is 2906 on DOS, drawn at (118, 55).
    EXPECT_EQ(this->draws()[0], (Draw{static_cast<u16>(p.dos_image + this->dos_images + 1), static_cast<u16>(100 + p.dx),
                                      static_cast<u16>(50 + p.dy)}));
  }
}

TYPED_TEST(StructureDecorations, APartOutOfViewDrawsNothingAndKeepsItsFrame) {
  using L = TypeParam;
  // With the flag set the blink lamps would step if they got that far, so an unchanged frame shows
  // that the view test comes first.
  this->put(L::alternate_frame_flag, 0xFF);
  struct Case {
    i16 x, y;  // the part's own position
    bool drawn;
  };
  for (const auto& p : this->parts()) {
    // The cases put the limits at -15 to 272 across and -31 to 200 down, with the first value
    // outside rejected.
    for (const Case k : {Case{-16, 10, false}, Case{-15, 10, true}, Case{10, -32, false}, Case{10, -31, true},
                         Case{272, 200, true}, Case{273, 10, false}, Case{10, 201, false}}) {
      SCOPED_TRACE(::testing::Message() << p.name << " at " << k.x << ", " << k.y);
      // The limits apply to the part's position and not the structure's, so the offset is taken
      // off: the bay status lamp at (-16, 10) needs the view at (-34, 5).
      this->view_at(static_cast<i16>(k.x - p.dx), static_cast<i16>(k.y - p.dy));
      const u8 after = this->step(p.routine, p.frame, 1);
      EXPECT_EQ(this->draws().size(), k.drawn ? 1u : 0u);
      if (!k.drawn) {
        EXPECT_EQ(after, 1);
        EXPECT_TRUE(this->t.calls().empty());
      }
    }
  }
}

TYPED_TEST(StructureDecorations, LampsLightWhileOwnedAndAboveTheirThreshold) {
  using L = TypeParam;
  this->view_at(100, 50);
  struct Case {
    u16 full, current;
    u8 owner;
    u8 bay_lamp, watch_lamp;  // k = 3 and k = 4
  };
  // A lamp lights when current is above full - k * (full / 5), with the division in whole numbers.
  // For 100 the limits are 40 and 20. For 7 the fifth is 1, which gives 4 and 3, so a current of 4
  // lights just the watch lamp. For 4 the fifth is 0, the limit is 4 itself and even a full pool
  // stays dark. Owners 4 and 7 keep the lamps dark whatever the pool.
  for (const Case k : {Case{100, 41, 1, 1, 1}, Case{100, 40, 1, 0, 1}, Case{100, 21, 1, 0, 1},
                       Case{100, 20, 1, 0, 0}, Case{100, 100, 4, 0, 0}, Case{100, 100, 7, 0, 0},
                       Case{0, 1, 0, 1, 1}, Case{0, 0, 0, 0, 0}, Case{4, 4, 2, 0, 0}, Case{7, 5, 3, 1, 1},
                       Case{7, 4, 3, 0, 1}}) {
    SCOPED_TRACE(::testing::Message() << k.full << " " << k.current << " owner " << int{k.owner});
    this->pool(k.full, k.current);
    this->set_owner(k.owner);
    // The bay lamps start lit and the watch lamp starts dark, so the cases show the frame being
    // both cleared and set.
    EXPECT_EQ(this->step(L::draw_bay_status_lamp, SR::bay_status_lamp, 1), k.bay_lamp);
    EXPECT_EQ(this->step(L::draw_bay_door_lamp, SR::bay_door_lamp, 1), k.bay_lamp);
    EXPECT_EQ(this->step(L::draw_watch_status_lamp, SR::watch_status_lamp, 0), k.watch_lamp);
  }
}

TYPED_TEST(StructureDecorations, BlinkLampsStepOnAlternateFrames) {
  using L = TypeParam;
  this->view_at(100, 50);
  // This owner and an empty pool would keep the status lamps dark, so the steps below show that
  // blinking depends on neither.
  this->set_owner(4);
  this->pool(100, 0);
  for (const auto& r : {std::pair{L::draw_bay_blink_lamp, SR::bay_blink_lamp},
                       std::pair{L::draw_watch_blink_lamp, SR::watch_blink_lamp}}) {
    this->put(L::alternate_frame_flag, 0);
    EXPECT_EQ(this->step(r.first, r.second, 1), 1);
    this->put(L::alternate_frame_flag, 0xFF);
    EXPECT_EQ(this->step(r.first, r.second, 1), 0);
    EXPECT_EQ(this->step(r.first, r.second, 0), 1);
    // The step is no flip of the low bit: 6 becomes 1 and not 7, which brings a stray frame back
    // into the pair.
    EXPECT_EQ(this->step(r.first, r.second, 6), 1);
  }
}

TYPED_TEST(StructureDecorations, CyclesStepAboveTheThresholdAndFallBackDifferently) {
  using L = TypeParam;
  this->view_at(100, 50);
  struct Case {
    u16 current;
    u8 owner, flag, frame;
    u8 bay, watch;  // the frames after
  };
  // Both cycles step when the flag is set and current is above 40 of 100. The bay one returns to 0
  // when it reaches exactly 3, so a stray 11 goes on to 12, while the watch one runs through 11
  // before it returns to 0. At 40 or below the bay frame drops to 0 even without the flag, and the
  // watch frame stays where it is. Owner 4 stops the watch cycle but not the bay one.
  for (const Case k : {Case{41, 1, 0xFF, 1, 2, 2}, Case{41, 1, 0xFF, 2, 0, 3}, Case{41, 1, 0xFF, 11, 12, 0},
                       Case{41, 1, 0, 2, 2, 2}, Case{40, 1, 0xFF, 2, 0, 2}, Case{40, 1, 0, 9, 0, 9},
                       Case{100, 4, 0xFF, 1, 2, 1}}) {
    SCOPED_TRACE(::testing::Message() << k.current << " owner " << int{k.owner} << " frame " << int{k.frame});
    this->pool(100, k.current);
    this->set_owner(k.owner);
    this->put(L::alternate_frame_flag, k.flag);
    EXPECT_EQ(this->step(L::draw_bay_cycle_animation, SR::bay_cycle, k.frame), k.bay);
    EXPECT_EQ(this->step(L::draw_watch_cycle_animation, SR::watch_cycle, k.frame), k.watch);
  }
}

TYPED_TEST(StructureDecorations, DoorShowsItsFramesOnFramesWithoutTheFlag) {
  using L = TypeParam;
  using Draw = typename TestFixture::Draw;
  this->view_at(-300, 900);  // never culled
  struct Case {
    u8 state, flag;
    int image;  // -1 = none
    u8 after;
  };
  // The image is 5 less the state, and states 1 and 0 draw nothing. State 5 waits and is not
  // counted down; states 4 to 1 fall by one when the flag is clear, the opposite of the lamps. The
  // flag holds back the count and not the drawing.
  for (const Case k : {Case{5, 0, 0, 5}, Case{5, 0xFF, 0, 5}, Case{4, 0, 1, 3}, Case{4, 0xFF, 1, 4},
                       Case{2, 0, 3, 1}, Case{1, 0, -1, 0}, Case{1, 0xFF, -1, 1}, Case{0, 0, -1, 0}}) {
    SCOPED_TRACE(::testing::Message() << int{k.state} << " flag " << int{k.flag});
    this->put(L::alternate_frame_flag, k.flag);
    EXPECT_EQ(this->step(L::draw_bay_door, SR::door_state, k.state), k.after);
    if (k.image < 0) {
      EXPECT_TRUE(this->draws().empty());
    } else {
      ASSERT_EQ(this->draws().size(), 1u);
      EXPECT_EQ(this->draws()[0], (Draw{static_cast<u16>(L::bay_door_image + k.image), static_cast<u16>(-300 + 16),
                                        static_cast<u16>(900 + 49)}));
    }
  }
}

TYPED_TEST(StructureDecorations, AnOwnedWaitingDoorOpensOnceAndStampsTheOpenDoorBlock) {
  using L = TypeParam;
  const u32 s = TestFixture::s;
  this->view_at(100, 50);
  struct Case {
    u8 owner, state;
    bool opens;
  };
  // State 5 is the closed door at rest. Moving it to 4 starts the count that the drawing routine
  // carries on, so a door already on its way or at 0 must not be started again.
  for (const Case k : {Case{1, 5, true}, Case{4, 5, false}, Case{1, 4, false}, Case{1, 0, false}}) {
    SCOPED_TRACE(::testing::Message() << int{k.owner} << " state " << int{k.state});
    this->set_owner(k.owner);
    EXPECT_EQ(this->step(L::open_bay_door, SR::door_state, k.state), k.opens ? 4 : k.state);
    const auto stamps = this->calls_of(L::stamp_open_door_block);
    ASSERT_EQ(stamps.size(), k.opens ? 1u : 0u);
    if (k.opens) {
      // The block is stamped at the structure's map position, not at its place in the view.
      EXPECT_EQ(static_cast<u16>(stamps[0].eax), this->word(s + SR::x));
      EXPECT_EQ(static_cast<u16>(stamps[0].ebx), this->word(s + SR::y));
    }
    EXPECT_TRUE(this->draws().empty());
  }
  // The door lamp opens the door only when it lights.
  this->set_owner(1);
  this->set_byte(s + SR::door_state, 5);
  // 40 is just at the limit for a full pool of 100, so the lamp stays dark and the door waits; 41
  // lights the lamp and moves the door to 4 in the same call.
  this->pool(100, 40);
  this->step(L::draw_bay_door_lamp, SR::bay_door_lamp, 0);
  EXPECT_EQ(this->byte(s + SR::door_state), 5);
  this->pool(100, 41);
  EXPECT_EQ(this->step(L::draw_bay_door_lamp, SR::bay_door_lamp, 0), 1);
  EXPECT_EQ(this->byte(s + SR::door_state), 4);
  EXPECT_EQ(this->calls_of(L::stamp_open_door_block).size(), 1u);
}

TYPED_TEST(StructureDecorations, ChimneysPuffWhenTheirCountdownRunsOut) {
  using L = TypeParam;
  const u32 s = TestFixture::s;
  this->stub(L::spawn_random_map_sprite, {.body = {}, .kept = kept::ebp});
  this->view_at(-500, 70);  // smoke runs out of view as well
  struct Case {
    u8 countdowns, flag;
    std::vector<u16> random;
    u8 after;
    std::vector<std::pair<u16, u16>> puffs;  // map points
  };
  // Puffs are map sprites, so their points are the camera plus the view position.
  const u16 x = TestFixture::camera_x - 500, y = TestFixture::camera_y + 70;
  // The byte holds two countdowns of four bits, and 0x35 becomes 0x24 as both fall. One at zero
  // puffs instead and restarts at 8 plus the low two bits of a random number: 6 gives 10, so 0x30
  // becomes 0x2A. The low half goes first, so with both at zero the 3 gives its 0xB and the 0x0E
  // gives the high half's 0xA.
  for (const Case& k : {Case{0x35, 0, {}, 0x24, {}}, Case{0x35, 0xFF, {}, 0x35, {}},
                        Case{0x30, 0, {6}, 0x2A, {{x + 58, y - 1}}},
                        Case{0x03, 0, {1}, 0x92, {{x + 56, y + 7}}},
                        Case{0x00, 0, {3, 0x0E}, 0xAB, {{x + 58, y - 1}, {x + 56, y + 7}}}}) {
    SCOPED_TRACE(::testing::Message() << std::hex << int{k.countdowns});
    this->script_random(k.random);
    this->put(L::alternate_frame_flag, k.flag);
    EXPECT_EQ(this->step(L::emit_bay_smoke, SR::bay_smoke_countdowns, k.countdowns), k.after);
    const auto spawns = this->calls_of(L::spawn_random_map_sprite);
    ASSERT_EQ(spawns.size(), k.puffs.size());
    for (std::size_t i = 0; i < spawns.size(); ++i) {
      EXPECT_EQ(static_cast<u16>(spawns[i].eax), k.puffs[i].first);
      EXPECT_EQ(static_cast<u16>(spawns[i].ebx), k.puffs[i].second);
    }
    EXPECT_EQ(this->random_draws, k.puffs.size());
  }
  (void)s;
}

TYPED_TEST(StructureDecorations, WatchBaseImageDrawsThePoweredImageOfTheWorldsPair) {
  using L = TypeParam;
  this->put(L::structure_image_set, 2);
  // A set takes two words, so set 2 starts at byte 8, and the first word of the pair is the one
  // expected below.
  this->set_word(L::watch_image_table + 8, 777);
  this->set_word(L::watch_image_table + 10, 778);
  this->t.poison_registers();
  this->t.c.eax = 0x12340040;
  this->t.c.ebx = 0x56780030;
  const CpuState before = this->t.c;
  this->run(L::draw_watch_base_image);
  const auto draws = this->t.calls();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].ecx, 777u);
  EXPECT_EQ(draws[0].esi, L::watch_image_table);
  EXPECT_EQ(static_cast<u16>(draws[0].eax), 0x40);
  EXPECT_EQ(static_cast<u16>(draws[0].ebx), 0x30);
  this->expect_registers_kept(before, kept::edx | kept::edi);
}

}  // namespace
}  // namespace kolv
