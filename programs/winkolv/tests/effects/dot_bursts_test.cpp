/*
 * Tests the small dot and piece effects: how many are started, which random draw feeds which
 * field, and when spawning stops. The spawners copy the shared effect parameters into free records
 * and add values from scripted draws, so the expected fields follow by arithmetic. ECX carries the
 * count for those that take one, and the carry flag tells a full table apart from effects being
 * switched off. The last test covers the routine that hands a record back.
 */
#include "effects/dot_bursts.h"
#include "effects/effect_records.h"
#include "effects/effect_update.h"
#include "effects_harness.h"

namespace kolv::testing {
namespace {

using R = EffectRecord;

template <class L>
class DotBursts : public EffectsHarness<L> {
 protected:
  // Seeds the parameters with different values, so a field copied from the wrong one is noticed.
  DotBursts() {
    for (u32 n = 0; n < effect_table_records; ++n) this->set_word(record(n), effect_free);
    this->put(L::effect_search_count, 500);
    this->put(L::effect_point_x, 300);
    this->put(L::effect_point_y, 400);
    this->put(L::effect_param_flags, 0x21);
    this->put(L::effect_param_draw_flags, 0x02);
    this->put(L::effect_param_image, 700);
    this->put(L::effect_param_colour, 55);
    this->put(L::effect_param_anim_delay, 4);
  }
  static constexpr u32 record(u32 n) { return L::effect_table + n * R::size; }
  u32 live() {
    u32 n = 0;
    for (u32 k = 0; k < effect_table_records; ++k) n += this->word(record(k)) != effect_free;
    return n;
  }
  i8 sbyte(u32 address) { return static_cast<i8>(this->byte(address)); }
};
TYPED_TEST_SUITE(DotBursts, Releases);

// At detail 0 the count is 3 plus the low three bits of one draw: 0x0005 gives 8, 0xFFF8 gives 3
// and 0x0007 gives 10. From detail 1 on it is a fixed 12 without that draw. Four draws per dot
// come on top, so the first row expects 1 + 4 * 8 = 33.
TYPED_TEST(DotBursts, CountByDetail) {
  using L = TypeParam;
  struct Case {
    u8 detail;
    u16 draw;
    u32 dots, count_draws;
  };
  for (const Case& k : {Case{0, 0x0005, 8, 1}, Case{0, 0xFFF8, 3, 1}, Case{0, 0x0007, 10, 1}, Case{1, 5, 12, 0},
                        Case{3, 5, 12, 0}}) {
    SCOPED_TRACE(static_cast<int>(k.detail));
    for (u32 n = 0; n < effect_table_records; ++n) this->set_word(this->record(n), effect_free);
    this->put(L::effects_detail_level, k.detail);
    this->script_random({k.draw});
    this->run(L::spawn_dot_burst_by_detail);
    EXPECT_EQ(this->live(), k.dots);
    EXPECT_EQ(this->random_draws, k.count_draws + 4 * k.dots);
  }
}

TYPED_TEST(DotBursts, DotBurstFieldsFromItsFourDraws) {
  using L = TypeParam;
  const u32 r = this->record(0);
  // Fills the record with 0x66 before marking it free, so that fields the spawner does not write
  // can be told from those it sets to zero.
  for (u32 k = 0; k < R::size; ++k) this->set_byte(r + k, 0x66);
  this->set_word(r, effect_free);
  this->script_random({0x0006, 0x1234, 0x0003, 0x000F});
  this->t.c.eax = 0xFFFFFFFF;
  this->t.c.ebx = 0xFFFFFFFF;
  this->t.c.ecx = 1;
  this->run(L::spawn_dot_burst);
  EXPECT_EQ(this->t.c.eax, 0u);
  EXPECT_EQ(this->t.c.ebx, 0u);
  EXPECT_EQ(this->word(r + R::x), 0);
  EXPECT_EQ(this->word(r + R::y), 0);
  EXPECT_EQ(this->word(r + R::z), 0);
  EXPECT_EQ(this->byte(r + R::frame), 2);
  EXPECT_EQ(this->word(r + R::origin_x), 300);
  EXPECT_EQ(this->word(r + R::origin_y), 400);
  // The bytes of 0x1234 hold the speeds: the low digit 4 less 8 gives vx -4, and the 2 of the high
  // byte less 8 gives vy -6.
  EXPECT_EQ(this->sbyte(r + R::vx), -4);
  EXPECT_EQ(this->sbyte(r + R::vy), -6);
  EXPECT_EQ(this->sbyte(r + R::vz), -7);
  EXPECT_EQ(this->byte(r + R::period), 1);
  EXPECT_EQ(this->byte(r + R::period_count), 1);
  EXPECT_EQ(this->dword(r + R::end_routine), L::free_effect_record.address);
  EXPECT_EQ(this->byte(r + R::flags), 0x21);
  EXPECT_EQ(this->byte(r + R::draw_flags), 0x02);
  EXPECT_EQ(this->word(r + R::image), 700);
  EXPECT_EQ(this->word(r + R::lifetime), 62);
  EXPECT_EQ(this->byte(r + R::colour), 55);
  EXPECT_EQ(this->byte(r + R::anim_count), 4);
  EXPECT_EQ(this->byte(r + R::anim_delay), 4);
  EXPECT_EQ(this->byte(r + R::last_frame), 0x66) << "left from the previous use";
  // The phase is not reset for dots. Anything that relies on it has to set it, or it inherits the
  // value of the record's former user.
  EXPECT_EQ(this->word(r + R::phase), 0x6666);
}

TYPED_TEST(DotBursts, StopsWithCarryWhenTheTableIsFullAndNotWhenOff) {
  using L = TypeParam;
  // With the search limited to two records, the third of twelve dots finds none and the burst
  // stops with carry set. Two dots at four draws make the eight draws.
  this->put(L::effect_search_count, 2);
  this->script_random({});
  this->t.c.ecx = 12;
  this->run(L::spawn_dot_burst);
  EXPECT_EQ(this->t.c.cf, 1);
  EXPECT_EQ(this->live(), 2u);
  EXPECT_EQ(this->random_draws, 8u);

  for (recomp::Routine spawner : {L::spawn_dot_burst, L::spawn_terrain_dots}) {
    this->put(L::effects_off, 1);
    this->set_word(this->record(0), effect_free);
    this->script_random({});
    this->t.c.ecx = 3;
    // Carry starts at 1, so the 0 below must come from the spawner: being switched off is not
    // reported as a full table.
    this->t.c.cf = 1;
    this->run(spawner);
    EXPECT_EQ(this->t.c.cf, 0);
    EXPECT_EQ(this->random_draws, 0u);
    EXPECT_EQ(this->word(this->record(0)), effect_free);
  }
}

// The count is the low word of ECX taken as signed, and zero or less still gives one dot:
// 0xABCD0000 and -3 both start one, 0xABCD0002 starts two. The second and third draws set vx and
// vy, from -3 for 0 to 3 for 0xFFFF. The fourth gives vz, where 3 means -1 - 3 = -4, and the fifth
// the lifetime.
TYPED_TEST(DotBursts, TerrainDotsFromTheirFiveDraws) {
  using L = TypeParam;
  struct Case {
    u32 ecx;
    std::vector<u16> draws;
    u32 dots;
    i8 vx, vy, vz;
    u16 lifetime;
  };
  for (const Case& k : {Case{0xABCD0000, {1, 0, 0xFFFF, 0, 0}, 1, -3, 3, -1, 24},
                        Case{static_cast<u32>(-3), {2, 0xFFFF, 0, 3, 0xFFFF}, 1, 3, -3, -4, 56},
                        Case{0xABCD0002, {}, 2, -3, -3, -1, 24}}) {
    SCOPED_TRACE(k.ecx);
    for (u32 n = 0; n < effect_table_records; ++n) this->set_word(this->record(n), effect_free);
    this->script_random(k.draws);
    this->t.c.ecx = k.ecx;
    this->run(L::spawn_terrain_dots);
    EXPECT_EQ(this->live(), k.dots);
    EXPECT_EQ(this->random_draws, 5 * k.dots);
    EXPECT_EQ(this->t.c.ecx >> 16, k.ecx >> 16) << "ECX kept around each dot";
    const u32 r = this->record(0);
    // Dots start one unit off the ground, not at z 0 like the dots of the plain burst.
    EXPECT_EQ(this->word(r + R::z), static_cast<u16>(-1));
    EXPECT_EQ(this->sbyte(r + R::vx), k.vx);
    EXPECT_EQ(this->sbyte(r + R::vy), k.vy);
    EXPECT_EQ(this->sbyte(r + R::vz), k.vz);
    EXPECT_EQ(this->word(r + R::lifetime), k.lifetime);
    EXPECT_EQ(this->byte(r + R::period), 4);
    EXPECT_EQ(this->byte(r + R::period_count), 4);
    EXPECT_EQ(this->byte(r + R::anim_count), 127);
    EXPECT_EQ(this->byte(r + R::anim_delay), 127);
    EXPECT_EQ(this->dword(r + R::end_routine), L::free_effect_record.address);
  }
}

// This spawner installs its init routine and leaves the search to the common spawn code. Each
// speed adds a byte from two draws and subtracts 12: 15 + 7 - 12 = 10 at the top and -12 for
// zeros. Summing two draws makes middle speeds more likely than extreme ones.
TYPED_TEST(DotBursts, SpreadPiecesThroughSpawnEffects) {
  using L = TypeParam;
  struct Case {
    std::vector<u16> draws;
    i8 v;
    i8 vz;
  };
  for (const Case& k : {Case{{1, 0x0F0F, 0x0707, 1}, 10, -4}, Case{{1, 0, 0, 0}, -12, -3}}) {
    for (u32 n = 0; n < effect_table_records; ++n) this->set_word(this->record(n), effect_free);
    this->script_random(k.draws);
    // The low word alone is the count: 0x77770001 starts one piece.
    this->t.c.ecx = 0x77770001;
    this->run(L::spawn_spread_pieces);
    EXPECT_EQ(this->get(L::effect_init_routine), L::init_spread_piece.address);
    const u32 r = this->record(0);
    EXPECT_EQ(this->byte(r + R::frame), 1);
    EXPECT_EQ(this->sbyte(r + R::vx), k.v);
    EXPECT_EQ(this->sbyte(r + R::vy), k.v);
    EXPECT_EQ(this->sbyte(r + R::vz), k.vz);
    EXPECT_EQ(this->word(r + R::lifetime), 64);
    EXPECT_EQ(this->byte(r + R::period), 2);
    EXPECT_EQ(this->byte(r + R::period_count), 1);
    EXPECT_EQ(this->word(r + R::origin_x), 300);
    EXPECT_EQ(this->live(), 1u);
  }
}

// Freeing writes the marker into the first word and nothing else, so y keeps 0x1111 and no
// register changes. End routines can therefore still read the other fields of a record that has
// just been freed.
TYPED_TEST(DotBursts, FreeEffectRecordOnlyFrees) {
  using L = TypeParam;
  const u32 r = this->record(4);
  this->set_word(r, 0);
  this->set_word(r + R::y, 0x1111);
  this->t.poison_registers();
  this->t.c.ebp = r;
  const CpuState before = this->t.c;
  this->run(L::free_effect_record);
  EXPECT_EQ(this->word(r), effect_free);
  EXPECT_EQ(this->word(r + R::y), 0x1111);
  for (auto reg : {&CpuState::eax, &CpuState::ebx, &CpuState::ecx, &CpuState::edx, &CpuState::esi,
                   &CpuState::edi, &CpuState::ebp})
    EXPECT_EQ(this->t.c.*reg, before.*reg);
}

}  // namespace
}  // namespace kolv::testing
