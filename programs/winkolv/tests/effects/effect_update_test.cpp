/*
 * Runs the projection and the pass over the effect records on guest memory, and compares words,
 * registers and stub calls with worked-out results. The projection test rebuilds each result in
 * 64-bit arithmetic, narrowing to 16 bits where the expected values need it. Most pass tests write
 * a record with make(), run pass() once or more, and read drawn, draws() and ends for what was
 * called. pass() empties those logs but leaves the records and on_end alone, so passes can follow
 * one another on the same state.
 */
#include <cmath>
#include <functional>

#include "effects/effect_records.h"
#include "effects/effect_update.h"
#include "effects_harness.h"

namespace kolv::testing {
namespace {

using R = EffectRecord;
using recomp::i64;
using namespace effect_flags;

// ---------------------------------------------------------------------------
// The projection against the formula written out over a generated sine
// table: 512 words a turn of 1024ths, then 128 repeated.

template <class L>
class Projection : public EffectsHarness<L> {
 protected:
  static constexpr u32 sine_table = 0x00C00000;
  Projection() {
    // The angle is a byte offset into words, and the cosine is read 256 bytes, a quarter turn,
    // further on. The angle 1022 reads its cosine at byte 1278, which is word 639, the last of the
    // 640.
    for (u32 k = 0; k < 640; ++k)
      this->set_word(sine_table + 2 * k,
                     static_cast<u16>(static_cast<i16>(std::lround(1024 * std::sin(2 * M_PI * (k % 512) / 512)))));
    this->put(L::sine_table_ptr, sine_table);
  }
};
TYPED_TEST_SUITE(Projection, Releases);

// An arithmetic shift right by 10, rounding down where C++ division rounds toward zero: -1 gives
// -1 and not 0, -1024 gives -1, -1025 gives -2.
i64 floor_shift(i64 v) { return v >= 0 ? v / 1024 : -((-v + 1023) / 1024); }

TYPED_TEST(Projection, MatchesThePerspectiveFormula) {
  using L = TypeParam;
  struct Eye {
    i16 x, y, z;
    u16 angle;
  };
  const Eye eyes[] = {{1, 471, -256, 850}, {0, 0, 0, 0}, {-500, 30, 90, 100}, {20, -300, -1000, 1022}};
  // The ends of the i16 range make the differences to the eye wrap: 32767 - (-500) is 33267, which
  // becomes -32269.
  const i16 values[] = {0, 1, -1, 37, -250, 471, 1000, -1300, 32767, -32768};
  for (const Eye& e : eyes) {
    this->set_word(L::effect_eye + 0, static_cast<u16>(e.x));
    this->set_word(L::effect_eye + 2, static_cast<u16>(e.y));
    this->set_word(L::effect_eye + 4, static_cast<u16>(e.z));
    this->put(L::effect_view_angle, e.angle);
    const i64 sin = static_cast<i16>(this->word(Projection<L>::sine_table + e.angle));
    const i64 cos = static_cast<i16>(this->word(Projection<L>::sine_table + e.angle + 256));
    for (i16 x : values)
      for (i16 y : values)
        for (i16 z : values) {
          this->set_word(L::effect_project_in + 0, static_cast<u16>(x));
          this->set_word(L::effect_project_in + 2, static_cast<u16>(y));
          this->set_word(L::effect_project_in + 4, static_cast<u16>(z));
          this->t.c.cf = 1;
          this->run(L::project_effect_point);
          const i64 dx = static_cast<i16>(static_cast<u16>(x - e.x));
          const i64 dy = static_cast<i16>(static_cast<u16>(y - e.y));
          const i64 dz = static_cast<i16>(static_cast<u16>(z - e.z));
          // Each product is shifted before the two are added, which can differ by one from
          // shifting the sum: products of 1023 and 1023 give 0 here, while their sum of 2046 would
          // give 1.
          const i64 z2 = floor_shift(dz * cos) + floor_shift(dy * sin);
          const i64 y2 = floor_shift(dy * cos) - floor_shift(dz * sin);
          // Only the low 16 bits of the depth divide, as a signed number, and 0 counts as 1 so
          // that the division can go ahead. The work area checked below still holds the full z2, 0
          // included.
          i64 divisor = static_cast<i16>(static_cast<u16>(z2));
          if (divisor == 0) divisor = 1;
          // The quotient is rounded toward zero, then the centre (160, 100) is added. With the
          // all-zero eye, the point (37, 471, 1000) has depth 1000: 9472 / 1000 + 160 is 169, and
          // 120576 / 1000 + 100 is 220.
          const u16 want_x = static_cast<u16>(dx * 256 / divisor + 160);
          const u16 want_y = static_cast<u16>(static_cast<i32>(static_cast<u32>(y2 * 256)) / divisor + 100);
          ASSERT_EQ(this->word(L::effect_project_out), want_x) << x << " " << y << " " << z;
          ASSERT_EQ(this->word(L::effect_project_out + 2), want_y) << x << " " << y << " " << z;
          ASSERT_EQ(this->t.c.cf, 0);
          ASSERT_EQ(this->t.c.ecx & 0xFFFF, 256u);
          ASSERT_EQ(this->t.c.esi, L::effect_project_in + 6);
          ASSERT_EQ(this->t.c.edi, L::effect_project_out + 4);
          ASSERT_EQ(this->t.c.ebp, Projection<L>::sine_table + e.angle);
          ASSERT_EQ(static_cast<i32>(this->dword(L::effect_project_work)), dx);
          ASSERT_EQ(static_cast<i32>(this->dword(L::effect_project_work + 4)), y2);
          ASSERT_EQ(static_cast<i32>(this->dword(L::effect_project_work + 8)), z2);
        }
  }
}

// ---------------------------------------------------------------------------
// The pass, with a projection stub that puts each record at (x, y) from its
// origin, so that its map position is origin + (x, y). The view: clip 0, 0
// to 320, 200; camera at 0, 0; a 2048 x 2048 map.

struct Drawn {
  u32 slot;  // the driver slot's byte offset, or 0x100 + index for a colour routine
  u32 record;
  u16 ax, bx, cx;
  u8 dl;
  u16 shade;
  u32 blend;
};

// Fixture for the pass over a table whose records start out free. Driver slots, colour routines
// and the end routine are stubs that log their calls in order, so a test can check what was drawn,
// for which record, and what came before it.
template <class L>
class UpdatePass : public EffectsHarness<L> {
 protected:
  static constexpr u32 end_routine = 0x00F03000;
  static constexpr u32 slot_stubs = 0x00F04000;

  UpdatePass() {
    for (u32 n = 0; n < effect_table_records; ++n) this->set_word(record(n), effect_free);
    this->put(L::effect_update_count, 500);
    this->put(L::map_pixel_width, 2048);
    this->put(L::map_pixel_height, 2048);
    this->put(L::view_clip_left, 0);
    this->put(L::clip_top, 0);
    this->put(L::view_width, 320);
    this->put(L::view_height, 200);
    this->put(L::effects_detail_level, 3);
    // Only X and Y are copied, so z has no say in where a record is drawn.
    this->t.stub(L::project_effect_point.address, {.body = [this](CpuState&) {
                                                     this->set_word(L::effect_project_out,
                                                                    this->word(L::effect_project_in));
                                                     this->set_word(L::effect_project_out + 2,
                                                                    this->word(L::effect_project_in + 2));
                                                   },
                                                   .kept = kept_registers::none});
    for (u32 slot : {effect_slot::draw_image, effect_slot::draw_image_shaded, effect_slot::dot, effect_slot::dot_15,
                     effect_slot::begin_direct_drawing, effect_slot::dot_38}) {
      this->set_dword(L::render_driver_table + slot, slot_stubs + slot);
      this->t.stub(slot_stubs + slot, {.body = [this, slot](CpuState&) { note(slot); }, .kept = kept_registers::none});
    }
    // Colour routines are logged as 0x100 + index; draws() relies on that, and on slot offsets
    // below 0x100, to tell them from drawings.
    for (u32 i = 0; i < 4; ++i) {
      this->set_dword(L::player_routine_table + 4 * i, this->colour_routine(i));
      this->t.stub(this->colour_routine(i), {.body = [this, i](CpuState&) { note(0x100 + i); },
                                             .kept = kept_registers::all & ~kept_registers::eax});
    }
    this->t.stub(end_routine, {.body =
                                   [this](CpuState& c) {
                                     ends.push_back(c.ebp);
                                     if (on_end) on_end(c.ebp);
                                   },
                               .kept = kept_registers::ebp});
  }

  static constexpr u32 record(u32 n) { return L::effect_table + n * R::size; }

  // A live record at (x, y, z) of origin (ox, oy); long-lived, no friction
  // or gravity step for a while, no animation step.
  u32 make(u32 n, u8 flags, i16 ox, i16 oy, i16 x = 0, i16 y = 0, i16 z = 0) {
    const u32 r = record(n);
    for (u32 k = 0; k < R::size; ++k) this->set_byte(r + k, 0);
    this->set_word(r + R::x, static_cast<u16>(x));
    this->set_word(r + R::y, static_cast<u16>(y));
    this->set_word(r + R::z, static_cast<u16>(z));
    this->set_word(r + R::origin_x, static_cast<u16>(ox));
    this->set_word(r + R::origin_y, static_cast<u16>(oy));
    this->set_byte(r + R::flags, flags);
    this->set_word(r + R::lifetime, 100);
    this->set_byte(r + R::period, 100);
    this->set_byte(r + R::period_count, 100);
    this->set_byte(r + R::anim_count, 100);
    this->set_byte(r + R::anim_delay, 100);
    this->set_dword(r + R::end_routine, end_routine);
    return r;
  }

  // Empties both logs first, so they describe this pass alone. on_end stays set from call to call.
  void pass() {
    drawn.clear();
    ends.clear();
    this->run(L::update_effects);
  }
  // The draws (not the start of drawing nor the colour routines).
  std::vector<Drawn> draws() const {
    std::vector<Drawn> out;
    for (const Drawn& d : drawn)
      if (d.slot < 0x100 && d.slot != effect_slot::begin_direct_drawing) out.push_back(d);
    return out;
  }

  std::vector<Drawn> drawn;
  std::vector<u32> ends;
  std::function<void(u32)> on_end;

 private:
  // Shade and blend are read from guest memory at the moment of the call, because the blend level
  // is back at 0 once the pass returns.
  void note(u32 slot) {
    const StubCall& call = this->t.calls().back();
    drawn.push_back({slot, call.ebp, static_cast<u16>(call.eax), static_cast<u16>(call.ebx),
                     static_cast<u16>(call.ecx), static_cast<u8>(call.edx), this->word(L::image_shade_level.address),
                     this->dword(L::image_blend_level.address)});
  }
};
TYPED_TEST_SUITE(UpdatePass, Releases);

TYPED_TEST(UpdatePass, StartsDrawingAndSetsTheView) {
  using L = TypeParam;
  this->pass();
  ASSERT_EQ(this->drawn.size(), 1u);
  EXPECT_EQ(this->drawn[0].slot, effect_slot::begin_direct_drawing);
  EXPECT_EQ(this->word(L::effect_eye), 1);
  EXPECT_EQ(this->word(L::effect_eye + 2), 471);
  EXPECT_EQ(this->word(L::effect_eye + 4), static_cast<u16>(-256));
  EXPECT_EQ(this->get(L::effect_view_angle), 850);
}

// A dot is drawn where it was before this pass moved it: the draw shows (50, 60), and then the
// offset becomes (-2, 5), 0xFE being a signed -2. The clip's left and top edges are themselves
// outside. Slot 14 reaches right - 1, which is 319, while slot 15 stops one earlier at 318, and
// slot 15 wins when both flags are set. A clipped dot still moves and ages.
TYPED_TEST(UpdatePass, DotMovesAndIsDrawnThroughItsSlot) {
  struct Case {
    const char* name;
    u8 flags;
    i16 x, y;
    bool drawn;
    u32 slot;
  };
  for (const Case& k : {Case{"inside", 0, 50, 60, true, effect_slot::dot},
                        Case{"on the left clip", 0, 0, 60, false, 0},
                        Case{"on the top clip", 0, 50, 0, false, 0},
                        Case{"slot 14 at right - 1", 0, 319, 60, true, effect_slot::dot},
                        Case{"slot 14 at the right", 0, 320, 60, false, 0},
                        Case{"slot 15 at right - 1", dot_slot_15, 319, 60, false, 0},
                        Case{"slot 15 at right - 2", dot_slot_15, 318, 199 - 1, true, effect_slot::dot_15},
                        Case{"slot 38", dot_slot_38, 318, 60, true, effect_slot::dot_38},
                        Case{"slot 15 over 38", dot_slot_15 | dot_slot_38, 50, 60, true, effect_slot::dot_15}}) {
    SCOPED_TRACE(k.name);
    const u32 r = this->make(3, k.flags | no_gravity, k.x, k.y);
    this->set_byte(r + R::vx, 0xFE);
    this->set_byte(r + R::vy, 5);
    this->set_byte(r + R::colour, 77);
    this->pass();
    const std::vector<Drawn> d = this->draws();
    ASSERT_EQ(d.size(), k.drawn ? 1u : 0u);
    if (k.drawn) {
      EXPECT_EQ(d[0].slot, k.slot);
      EXPECT_EQ(d[0].ax, static_cast<u16>(k.x));
      EXPECT_EQ(d[0].bx, static_cast<u16>(k.y));
      EXPECT_EQ(d[0].dl, 77);
      EXPECT_EQ(d[0].record, r) << "EBP kept for the slot";
    }
    EXPECT_EQ(this->word(r + R::x), static_cast<u16>(-2));
    EXPECT_EQ(this->word(r + R::y), 5);
    EXPECT_EQ(this->word(r + R::lifetime), 99);
  }
}

// The limits are -32 at the low side and 2048 - 32 = 2016 at the high side: -32 stays and -33 is
// freed, 2015 stays and 2016 is freed. They are tested before the move, since a step of 1 would
// bring -33 back to -32 and take 2015 to 2016.
TYPED_TEST(UpdatePass, LeavingTheMapFreesWithoutTheEndRoutine) {
  struct Case {
    i16 ox, oy;
    bool freed;
  };
  for (const Case& k : {Case{-33, 10, true}, Case{-32, 10, false}, Case{10, -33, true}, Case{2015, 10, false},
                        Case{2016, 10, true}, Case{10, 2016, true}}) {
    SCOPED_TRACE(k.ox);
    SCOPED_TRACE(k.oy);
    const u32 r = this->make(0, no_gravity, k.ox, k.oy);
    this->set_byte(r + R::vx, 1);
    this->pass();
    EXPECT_EQ(this->word(r + R::x), k.freed ? effect_free : 1);
    EXPECT_TRUE(this->ends.empty());
  }
}

// What the end routine leaves decides how the pass goes on. A freed or lifted record is not drawn
// in this pass; one still on the ground with a new lifetime is drawn. The end runs once in each
// case, as the log holds r a single time.
TYPED_TEST(UpdatePass, LifetimeRunningOutCallsTheEndRoutineFirst) {
  struct Case {
    const char* name;
    std::function<void(TestFixture&, u32)> end;
    u32 draws;
  };
  const Case cases[] = {
      {"freed", [](TestFixture& f, u32 r) { f.set_word(r + R::x, effect_free); }, 0},
      {"lifted", [](TestFixture& f, u32 r) { f.set_word(r + R::z, static_cast<u16>(-5)); }, 0},
      {"re-armed on the ground", [](TestFixture& f, u32 r) { f.set_word(r + R::lifetime, 9); }, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const u32 r = this->make(7, no_gravity, 40, 40);
    this->set_word(r + R::lifetime, 0);
    this->on_end = [this, &k](u32 at) {
      EXPECT_TRUE(this->draws().empty()) << "the end comes before the draw";
      k.end(*this, at);
    };
    this->pass();
    EXPECT_EQ(this->ends, std::vector<u32>{r});
    EXPECT_EQ(this->draws().size(), k.draws);
  }
}

// The ground is at 0 and z is negative in the air. -2 + 3 = 1 is below ground, so z is set to 0
// and the speed turns and loses one: -(3 - 1) = -2. From a vz of 1 nothing is left, so even a
// bouncing record ends. Landing exactly on 0, as -2 + 2 does, is not yet contact.
TYPED_TEST(UpdatePass, GroundContactBouncesOrEnds) {
  struct Case {
    const char* name;
    u8 flags;
    i16 z;
    u8 vz;
    i16 z_after;
    u8 vz_after;
    bool ends;
  };
  for (const Case& k : {Case{"bounce with vz 3", bounce, -2, 3, 0, static_cast<u8>(-2), false},
                        Case{"bounce with vz 1 ends", bounce, 0, 1, 0, 0, true},
                        Case{"no bounce ends", 0, -1, 2, 0, 2, true},
                        Case{"still in the air", 0, -5, 2, -3, 2, false},
                        Case{"touching without going below", 0, -2, 2, 0, 2, false}}) {
    SCOPED_TRACE(k.name);
    const u32 r = this->make(1, k.flags, 50, 50, 0, 0, k.z);
    this->set_byte(r + R::vz, k.vz);
    // Frees the record, because one handed back live on the ground is handled again in the same
    // pass. Its other fields remain, so z and vz can still be read below.
    this->on_end = [this](u32 at) { this->set_word(at + R::x, effect_free); };
    this->pass();
    EXPECT_EQ(this->ends.size(), k.ends ? 1u : 0u);
    EXPECT_EQ(static_cast<i16>(this->word(r + R::z)), k.z_after);
    EXPECT_EQ(this->byte(r + R::vz), k.vz_after);
  }
}

// A period of 2 gives a step on each third pass, here passes 3 and 6. A step brings vx and vy one
// nearer to 0, where they stay, and adds 1 to vz. The start height of -100 keeps the record off
// the ground for all seven passes.
TYPED_TEST(UpdatePass, PeriodStepsFrictionAndGravity) {
  const u32 r = this->make(2, 0, 100, 100, 0, 0, -100);
  this->set_byte(r + R::vx, static_cast<u8>(-1));
  this->set_byte(r + R::vy, 2);
  this->set_byte(r + R::period, 2);
  this->set_byte(r + R::period_count, 2);
  std::vector<std::array<int, 3>> seen;
  for (int n = 0; n < 7; ++n) {
    this->pass();
    seen.push_back({static_cast<i8>(this->byte(r + R::vx)), static_cast<i8>(this->byte(r + R::vy)),
                    static_cast<i8>(this->byte(r + R::vz))});
  }
  const std::vector<std::array<int, 3>> want = {{-1, 2, 0}, {-1, 2, 0}, {0, 1, 1}, {0, 1, 1},
                                                {0, 1, 1},  {0, 0, 2},  {0, 0, 2}};
  EXPECT_EQ(seen, want);
}

// With anim_count and anim_delay at 0 the colour steps on each pass. A step from 64 would give 63
// and leaves 64 instead, so 64 holds; from 1 the byte goes to 0 and then wraps to 255.
TYPED_TEST(UpdatePass, ColourCountsDownAndSkips63) {
  for (auto [start, after] : {std::pair<u8, std::vector<u8>>{64, {64, 64, 64}},
                              std::pair<u8, std::vector<u8>>{1, {0, 255, 254}}}) {
    const u32 r = this->make(4, no_gravity, 50, 50);
    this->set_byte(r + R::colour, start);
    this->set_byte(r + R::anim_count, 0);
    this->set_byte(r + R::anim_delay, 0);
    std::vector<u8> seen;
    for (int n = 0; n < 3; ++n) {
      this->pass();
      seen.push_back(this->byte(r + R::colour));
    }
    EXPECT_EQ(seen, after);
  }
}

// The frame is drawn first and stepped after, so the first pass shows 600 although its count is
// already 0. After last_frame 3 comes 0 again, and a delay of 1 holds each later frame for two
// passes. An image may lie up to 199 left of the clip; at 200 it is culled.
TYPED_TEST(UpdatePass, ImageFramesCullingAndColourRoutine) {
  using L = TypeParam;
  struct Case {
    const char* name;
    i16 x;
    u8 anim_delay;
    std::vector<u16> images;  // one per pass; 0: not drawn
  };
  for (const Case& k : {Case{"delay 0", 50, 0, {600, 601, 602, 603, 600}},
                        Case{"delay 1", 50, 1, {600, 601, 601, 602, 602}},
                        Case{"199 left of the clip", -199, 0, {600, 601, 602, 603, 600}},
                        Case{"200 left of the clip", -200, 0, {0, 0, 0, 0, 0}}}) {
    SCOPED_TRACE(k.name);
    // With the camera at 300, culling has to work on the place in the view and not on the map:
    // -199 is map position 101.
    this->put(L::camera_x, 300);
    const u32 r = this->make(5, image | no_gravity, static_cast<i16>(300 + k.x), 50);
    this->set_word(r + R::image, 600);
    this->set_byte(r + R::last_frame, 3);
    this->set_byte(r + R::draw_flags, 2);
    this->set_byte(r + R::anim_count, 0);
    this->set_byte(r + R::anim_delay, k.anim_delay);
    std::vector<u16> images;
    for (std::size_t n = 0; n < k.images.size(); ++n) {
      this->pass();
      const std::vector<Drawn> d = this->draws();
      images.push_back(d.empty() ? 0 : d[0].cx);
      if (!d.empty()) {
        EXPECT_EQ(d[0].slot, effect_slot::draw_image);
        // Entry 0 is the start of drawing, so entry 1 is the call right after it; draw_flags 2
        // picks the routine.
        EXPECT_EQ(this->drawn[1].slot, 0x102u) << "colour routine 2 before the draw";
      }
    }
    EXPECT_EQ(images, k.images);
  }
}

// Detail 1 uses the plain slot, 2 shades without blending, and 3 also blends by the phase, which
// steps before the draw: 40 on the first pass, 80 on the second. The shade is the height over 8,
// so 100 gives 12.
TYPED_TEST(UpdatePass, ShadedImagesByDetail) {
  using L = TypeParam;
  struct Case {
    u8 detail;
    u32 slot;
    std::vector<u32> blends;
  };
  for (const Case& k : {Case{1, effect_slot::draw_image, {0, 0}}, Case{2, effect_slot::draw_image_shaded, {0, 0}},
                        Case{3, effect_slot::draw_image_shaded, {40, 80}}}) {
    SCOPED_TRACE(static_cast<int>(k.detail));
    this->put(L::effects_detail_level, k.detail);
    const u32 r = this->make(6, image | shaded | no_gravity, 50, 50, 0, 0, -100);
    this->set_word(r + R::image, 600);
    this->set_word(r + R::phase_step, 40);
    std::vector<u32> blends;
    for (int n = 0; n < 2; ++n) {
      this->pass();
      const std::vector<Drawn> d = this->draws();
      ASSERT_EQ(d.size(), 1u);
      EXPECT_EQ(d[0].slot, k.slot);
      if (k.slot == effect_slot::draw_image_shaded) {
        EXPECT_EQ(d[0].shade, 100 >> 3);
      }
      blends.push_back(d[0].blend);
    }
    EXPECT_EQ(blends, k.blends);
    EXPECT_EQ(this->get(L::image_blend_level), 0u);
  }
}

// Each size has four images, so z -100 with frame 3 draws the base image + 4 * 3 + 3, or base +
// 15. The cases fit one size per 32 of height with 4 as the top: 200 / 32 is 6 but gives 4. The
// frame goes from 3 to 0 although anim_count is 100, so these images do not wait for that count.
TYPED_TEST(UpdatePass, HeightSizedImages) {
  using L = TypeParam;
  struct Case {
    i16 z;
    u32 size;
  };
  for (const Case& k : {Case{0, 0}, Case{-31, 0}, Case{-100, 3}, Case{-200, 4}}) {
    SCOPED_TRACE(k.z);
    const u32 r = this->make(8, image | no_gravity, 50, 50, 0, 0, k.z);
    this->set_word(r + R::image, L::height_sized_effect_image);
    this->set_byte(r + R::frame, 3);
    this->pass();
    const std::vector<Drawn> d = this->draws();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].cx, 3 + 4 * k.size + L::height_sized_effect_image);
    EXPECT_EQ(this->drawn.size(), 2u) << "no colour routine";
    EXPECT_EQ(this->byte(r + R::frame), 0);
  }
}

// Each write moves list_entry on by a whole row, 4 parts of 10 bytes, so the record fills the same
// column in successive rows. Two writes in four passes make 80 bytes. Detail level 0 does not stop
// the recording.
TYPED_TEST(UpdatePass, RecordingEffectWritesEverySecondPass) {
  using L = TypeParam;
  const u32 header = 0x00C20000;
  const u32 list = header + 12;
  const u32 r = this->make(9, image | no_gravity, 70, 80, 0, 0, -16);
  this->set_word(r + R::image, 600);
  this->set_byte(r + R::frame, 2);
  this->set_byte(r + R::draw_flags, effect_draw_flags::records | effect_draw_flags::record_this_pass);
  this->set_byte(r + R::list_parts, 4);
  this->set_dword(r + R::list_entry, list);
  this->set_dword(r + R::list_header, header);
  this->set_word(r + R::phase, 5);
  this->set_word(r + R::phase_step, 300);
  this->put(L::effects_detail_level, 0);
  for (int n = 0; n < 4; ++n) this->pass();
  EXPECT_EQ(this->dword(r + R::list_entry), list + 2 * 40);
  EXPECT_EQ(this->byte(r + R::list_frames), 2);
  EXPECT_EQ(this->word(list + 0), 70);
  EXPECT_EQ(this->word(list + 2), 80);
  EXPECT_EQ(this->word(list + 4), 602);
  // The phase steps once before the first write; 305 loses its high byte and leaves 49.
  EXPECT_EQ(this->byte(list + 6), (5 + 300) & 0xFF);
  EXPECT_EQ(this->byte(list + 7), 2);
  EXPECT_EQ(this->byte(list + 8), 0);
  EXPECT_EQ(this->byte(list + 40 + 8), 1);
  // At its end the record writes its frame count into the header.
  this->set_word(r + R::lifetime, 0);
  this->on_end = [this](u32 at) { this->set_word(at + R::x, effect_free); };
  // The end comes before the draw and frees the record, so this pass adds no further frame and the
  // count stays at 2.
  this->pass();
  EXPECT_EQ(this->byte(header + 10), 2);
  EXPECT_EQ(this->byte(header + 11), 2);
}

// The fourth collapse list holds 127 rows of 8 entries; a piece that lives
// longer writes nothing past the list (the event records follow it) and
// goes on counting its frames and stepping its entry.
TYPED_TEST(UpdatePass, RecordingWritesNothingPastItsList) {
  using L = TypeParam;
  const u32 list = L::object_draw_list_4;
  // Entry 7 of row 126, the last of 127 * 8 = 1016 entries after the 12-byte header. Six passes
  // ask for three writes, and this is the only one that fits.
  const u32 last_row = list + 12 + 10 * (126 * 8 + 7);
  for (u32 i = 0; i < 64; ++i) this->set_byte(L::structure_event_table + i, 0x77);
  const u32 r = this->make(9, image | no_gravity, 70, 80, 0, 0, -16);
  this->set_word(r + R::image, 600);
  this->set_byte(r + R::draw_flags, effect_draw_flags::records | effect_draw_flags::record_this_pass);
  this->set_byte(r + R::list_parts, 8);
  this->set_byte(r + R::list_frames, 126);
  this->set_dword(r + R::list_entry, last_row);
  this->set_dword(r + R::list_header, list);
  this->put(L::effects_detail_level, 0);
  for (int n = 0; n < 6; ++n) this->pass();
  EXPECT_EQ(this->word(last_row), 70);
  EXPECT_EQ(this->byte(last_row + 8), 126);
  EXPECT_EQ(this->byte(r + R::list_frames), 129);
  EXPECT_EQ(this->dword(r + R::list_entry), last_row + 3 * 80);
  for (u32 i = 0; i < 64; ++i) EXPECT_EQ(this->byte(L::structure_event_table + i), 0x77) << i;
}

// The pass goes through the table by rising index. Record 9, made while 5 is ending, is still
// ahead and gets a full turn, moving to 1 and ageing to 99; record 2 is already behind and stays
// untouched until another pass.
TYPED_TEST(UpdatePass, RecordsSpawnedDuringThePassAboveTheCurrentOneMoveInIt) {
  const u32 low = this->record(2);
  const u32 high = this->record(9);
  const u32 r = this->make(5, no_gravity, 50, 50);
  this->set_word(r + R::lifetime, 0);
  this->on_end = [this, low, high](u32 at) {
    this->set_word(at + R::x, effect_free);
    for (u32 n : {2u, 9u}) this->make(n, no_gravity, 60, 60);
    this->set_byte(low + R::vx, 1);
    this->set_byte(high + R::vx, 1);
  };
  this->pass();
  EXPECT_EQ(this->word(high + R::x), 1);
  EXPECT_EQ(this->word(high + R::lifetime), 99);
  EXPECT_EQ(this->word(low + R::x), 0);
  EXPECT_EQ(this->word(low + R::lifetime), 100);
}

// A piece that lands and is handed back live on the ground would be
// processed again at once; the exploding debris end frees a piece that
// lands outside the tile map, so the pass goes on.
TYPED_TEST(UpdatePass, GroundedPieceOutsideTheTileMapIsFreedByItsEnd) {
  using L = TypeParam;
  // Raised from 2048, since at that height y = 3000 would free the record for leaving the map
  // before it could land.
  this->put(L::map_pixel_height, 4096);
  // Cells are 16 by 16 pixels, 128 to a row. The point (50, 3000) gives 2992 * 8 + 3 = 23939, past
  // the 128 * 128 = 16384 cells of a 2048 x 2048 map.
  this->stub(L::tile_cell_address, {.body = [](CpuState& c) {
                                      c.esi = ((c.ebx & 0xFFF0u) * 8) + ((c.eax >> 4) & 0xFFFu) + L::tile_map;
                                    },
                                    .kept = kept_registers::all & ~kept_registers::esi});
  const u32 r = this->make(3, image, 50, 3000);
  this->set_word(r + R::image, 600);
  this->set_byte(r + R::vz, 1);
  // The installed end routine takes the stub's place here, so this test reads the record itself
  // and not ends.
  this->set_dword(r + R::end_routine, L::end_exploding_debris.address);
  this->run(L::update_effects);
  EXPECT_EQ(this->word(r + R::x), effect_free);
  EXPECT_EQ(this->dword(r + R::end_routine), L::free_effect_record.address);
  EXPECT_EQ(this->calls_of(L::tile_cell_address).size(), 1u);
}

// Alt holds back only the drawing: the image record still moves and steps its frame, and the dot
// is drawn in either case.
TYPED_TEST(UpdatePass, AltHidesImagesInTheDosRelease) {
  using L = TypeParam;
  // The branch is dropped at compile time for other releases, so they need not define the keyboard
  // addresses.
  if constexpr (L::is_dos) {
    this->put(L::keyboard_block_offset, 0x40);
    this->set_byte(L::keyboard_alt_key + 0x40, 1);
  }
  const u32 image_record = this->make(0, image | no_gravity, 50, 50);
  this->set_word(image_record + R::image, 600);
  this->set_byte(image_record + R::anim_count, 0);
  this->set_byte(image_record + R::last_frame, 3);
  const u32 dot_record = this->make(1, no_gravity, 60, 60);
  this->set_byte(image_record + R::vx, 1);
  this->pass();
  const std::vector<Drawn> d = this->draws();
  ASSERT_EQ(d.size(), L::is_dos ? 1u : 2u);
  // The dot has the higher index and is drawn last, so back() is the dot whether there are one or
  // two draws.
  EXPECT_EQ(d.back().record, dot_record);
  EXPECT_EQ(this->word(image_record + R::x), 1) << "still moves";
  EXPECT_EQ(this->byte(image_record + R::frame), 1) << "frames still advance";
}

}  // namespace
}  // namespace kolv::testing
