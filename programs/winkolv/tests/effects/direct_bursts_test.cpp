/*
 * Tests bursts that fill effect records directly or set the effect parameters and hand over to
 * another spawner. Where a routine writes records itself, the tests seed the table, run it and
 * read the records back. Where it delegates, a stub captures the parameters or register values
 * that arrive. Draw counts show how many records were really started, since a search that finds
 * nothing free makes no draw.
 */
#include "effects/direct_bursts.h"
#include "effects/small_pieces.h"
#include "landing_harness.h"

namespace kolv::testing {
namespace {

using R = EffectRecord;

template <class L>
class DirectBursts : public LandingHarness<L> {
 protected:
  // The search count bounds how many records a spawner looks at; 500 matches the loops below that
  // fill the table.
  DirectBursts() { this->put(L::effect_search_count, 500); }
  u32 live() {
    u32 n = 0;
    for (u32 k = 0; k < effect_table_records; ++k) n += !this->freed(this->record(k));
    return n;
  }
};
TYPED_TEST_SUITE(DirectBursts, Releases);

// Asks for three pieces with no free record, then again with two. The second run fills both and
// stops short of the third without harm to the registers, at five draws per record, ten in total.
TYPED_TEST(DirectBursts, ObjectDebrisFillsFreeRecordsWithFiveDrawsEach) {
  using L = TypeParam;
  this->set_word(L::level_effect_images + 56, 4444);
  // A zero first word is not the free marker, so this makes the records look taken.
  for (u32 n = 0; n < 500; ++n) this->set_word(this->record(n), 0);
  this->script_random({});
  this->t.c.ecx = 3;
  this->run(L::spawn_object_debris);
  EXPECT_EQ(this->random_draws, 0u) << "no free record, no draw";

  this->set_word(this->record(40), effect_free);
  this->set_word(this->record(41), effect_free);
  // The speeds come from the bytes of the first draw less 7: 0x00 gives vx -7, stored as 0xF9, and
  // 0x0F gives vy 8. The three 0xFF draws push the remaining random fields to the top of their
  // ranges.
  this->script_random({0x0F00, 0x0007, 0x00FF, 0x00FF, 0x00FF});
  this->t.poison_registers();
  this->t.c.eax = 1000;
  this->t.c.ebx = 2000;
  this->t.c.ecx = 3;
  this->t.c.edx = static_cast<u16>(-30);
  const CpuState before = this->t.c;
  this->run(L::spawn_object_debris);
  EXPECT_EQ(this->random_draws, 10u);
  for (auto reg : {&CpuState::eax, &CpuState::ebx, &CpuState::ecx, &CpuState::edx, &CpuState::esi, &CpuState::edi,
                   &CpuState::ebp})
    EXPECT_EQ(this->t.c.*reg, before.*reg);
  for (u32 n : {40u, 41u}) {
    // Origins are the given point shifted by 160 and 92: 1000 - 160 = 840 and 2000 - 92 = 1908.
    // EDX becomes z unshifted.
    EXPECT_EQ(this->word(this->record(n) + R::origin_x), 840) << n;
    EXPECT_EQ(this->word(this->record(n) + R::origin_y), 1908) << n;
  }
  const u32 r = this->record(40);
  struct Field {
    u32 offset, width, value;
  };
  for (const Field& f : {Field{R::x, 2, 0}, Field{R::z, 2, static_cast<u16>(-30)}, Field{R::vx, 1, 0xF9},
                         Field{R::vy, 1, 8}, Field{R::vz, 1, 0xF9}, Field{R::period, 1, 2}, Field{R::period_count, 1, 2},
                         Field{R::flags, 1, 12}, Field{R::lifetime, 2, 500},
                         Field{R::end_routine, 4, L::end_object_debris.address}, Field{R::draw_flags, 1, 0},
                         Field{R::image, 2, 4444}, Field{R::frame, 1, 0}, Field{R::last_frame, 1, 0},
                         Field{R::phase, 2, 127}, Field{R::phase_step, 2, 31}, Field{R::anim_count, 1, 7},
                         Field{R::anim_delay, 1, 1}}) {
    const u32 got = f.width == 1 ? this->byte(r + f.offset) : f.width == 2 ? this->word(r + f.offset)
                                                                           : this->dword(r + f.offset);
    EXPECT_EQ(got, f.value) << "offset " << f.offset;
  }
}

// The landing point gets the same shift as at the spawn, 500 - 160 = 340 and 600 - 92 = 508. The
// spark parameters are fixed, with colour 22 and no image, and the record is freed without a
// change of its end routine.
TYPED_TEST(DirectBursts, ObjectDebrisEndsInSparks) {
  using L = TypeParam;
  std::vector<std::array<u32, 6>> seen;
  this->stub(L::spawn_dot_burst_by_detail,
             {.body =
                  [&](CpuState&) {
                    seen.push_back({this->get(L::effect_point_x), this->get(L::effect_point_y),
                                    this->get(L::effect_param_colour), this->get(L::effect_param_anim_delay),
                                    this->get(L::effect_param_flags), this->get(L::effect_param_image)});
                  },
              .kept = kept_registers::none});
  const u32 r = this->land(L::end_object_debris, 500, 600, 0);
  EXPECT_TRUE(this->freed(r));
  EXPECT_EQ(this->end_of(r), L::end_object_debris.address);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], (std::array<u32, 6>{340, 508, 22, 128, 128, 0}));
}

// The colour is 24 plus 16 times the owner byte taken as signed. Owner 1 gives 40, owner 255
// counts as -1 and gives 8, and owner 0 gives 24.
TYPED_TEST(DirectBursts, RegionSparksTakeTheOwnersColour) {
  using L = TypeParam;
  static constexpr u32 region = 0x00C30000;
  std::vector<std::pair<u32, u8>> bursts;
  this->stub(L::spawn_dot_burst, {.body =
                                      [&](CpuState&) {
                                        bursts.push_back({this->t.calls().back().ecx,
                                                          this->get(L::effect_param_colour)});
                                      },
                                  .kept = kept_registers::none});
  this->stub(L::find_region_at_point, {.body = [](CpuState& c) {
                                         c.esi = region;
                                         // A clear carry accompanies the region address that the
                                         // stub hands back in ESI.
                                         c.cf = 0;
                                       }});
  for (auto [owner, colour] : {std::pair<u8, u8>{1, 40}, std::pair<u8, u8>{255, 8}, std::pair<u8, u8>{0, 24}}) {
    bursts.clear();
    this->set_byte(region + 8, owner);
    this->put(L::effects_off, 1);
    this->t.poison_registers();
    this->t.c.eax = 700;
    this->t.c.ebx = 800;
    const CpuState before = this->t.c;
    this->run(L::spawn_region_sparks);
    ASSERT_EQ(bursts.size(), 1u);
    EXPECT_EQ(bursts[0], (std::pair<u32, u8>{8, colour}));
    // The flag was set to 1 and ends at 0. This routine clears it for the burst and leaves it
    // clear, unlike the forced spawners, which restore it.
    EXPECT_EQ(this->get(L::effects_off), 0);
    EXPECT_EQ(this->get(L::effect_point_x), 548);
    EXPECT_EQ(this->get(L::effect_point_y), 724);
    EXPECT_EQ(this->get(L::effect_param_flags), 2);
    const StubCall lookup = this->calls_of(L::find_region_at_point).back();
    // The lookup gets the unshifted point; the shift by 152 and 76 applies to the effect point
    // alone.
    EXPECT_EQ(lookup.eax, 700u);
    EXPECT_EQ(lookup.ebx, 800u);
    for (auto reg : {&CpuState::eax, &CpuState::ebx, &CpuState::ecx, &CpuState::edx, &CpuState::esi,
                     &CpuState::edi, &CpuState::ebp})
      EXPECT_EQ(this->t.c.*reg, before.*reg);
  }
}

// Exactly twenty records are free. The draws are one at the start plus four for each of twenty
// pieces, so record 100 must have been filled as well, yet it is free at the end and its address
// is returned in EBP. That leaves 499 records in use.
TYPED_TEST(DirectBursts, MoverBurstKeepsOnePieceFewer) {
  using L = TypeParam;
  for (u32 n = 0; n < 500; ++n) this->set_word(this->record(n), 0);
  for (u32 n = 100; n < 120; ++n) this->set_word(this->record(n), effect_free);
  // The real small pieces: their spawn wrapper and init routine.
  this->t.install(L::spawn_small_pieces.address, &spawn_small_pieces<L>);
  this->script_random({5});
  this->t.c.eax = 0xAAAA0000u | 1000;
  this->t.c.ebx = 0xBBBB0000u | 2000;
  this->t.c.ecx = 0x12345678;
  this->run(L::spawn_mover_burst);
  EXPECT_EQ(this->random_draws, 1u + 4u * 20u);
  EXPECT_EQ(this->live(), 500u - 1u);
  EXPECT_TRUE(this->freed(this->record(100)));
  // The shift is made on the low words: 1000 - 154 and 2000 - 80 replace them while 0xAAAA and
  // 0xBBBB stay. The caller gets the shifted point back, not the one it passed.
  EXPECT_EQ(this->t.c.eax, 0xAAAA0000u | (1000 - 154));
  EXPECT_EQ(this->t.c.ebx, 0xBBBB0000u | (2000 - 80));
  EXPECT_EQ(this->t.c.ebp, this->record(100));
  EXPECT_EQ(this->t.c.ecx, 0x12345678u);
  EXPECT_EQ(this->word(this->record(101) + R::origin_x), 1000 - 154);

  for (u32 n = 0; n < 500; ++n) this->set_word(this->record(n), 0);
  this->script_random({});
  this->run(L::spawn_mover_burst);
  // Even the draw made at the start is skipped when the table is full.
  EXPECT_EQ(this->random_draws, 0u) << "nothing without a free record";
}

// Two draws place the whole shower and two more are made per dot, so ten dots take 22. The low six
// bits count: 0x0041 gives 1, hence y 301, and 0x00FF gives 63, hence x 363. The effect point
// becomes the origin.
TYPED_TEST(DirectBursts, DotShowerStartsTenDotsAtOnePoint) {
  using L = TypeParam;
  this->put(L::effect_point_x, 11);
  this->put(L::effect_point_y, 22);
  this->script_random({0x0041, 0x00FF, 0x0102});
  this->run(L::spawn_dot_shower);
  EXPECT_EQ(this->live(), 10u);
  EXPECT_EQ(this->random_draws, 2u + 2u * 10u);
  for (u32 n = 0; n < 10; ++n) {
    const u32 r = this->record(n);
    EXPECT_EQ(this->word(r + R::x), 300 + 63);
    EXPECT_EQ(this->word(r + R::y), 300 + 1);
    EXPECT_EQ(this->word(r + R::z), 0);
    EXPECT_EQ(this->word(r + R::origin_x), 11);
    EXPECT_EQ(this->byte(r + R::colour), 79);
    EXPECT_EQ(this->word(r + R::lifetime), 200);
  }
  // The third scripted draw, 0x0102, sets the speed of the first dot.
  EXPECT_EQ(static_cast<i8>(this->byte(this->record(0) + R::vx)), -1);
  EXPECT_EQ(static_cast<i8>(this->byte(this->record(0) + R::vy)), -2);
}

}  // namespace
}  // namespace kolv::testing
