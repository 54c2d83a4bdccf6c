/*
 * Covers the birth of debris records and the end of the bursting kind. A spawn routine takes a
 * count in ECX, looks for free records and lets an init routine fill them from random draws and
 * the shared effect parameters. With the draws scripted, every stored speed, phase and lifetime
 * can be worked out by hand. The end routine passes its results on through the same parameters, so
 * its test reads them at the moment of the call.
 */
#include "effects/debris.h"
#include "effects/effect_records.h"
#include "effects_harness.h"

namespace kolv::testing {
namespace {

using R = EffectRecord;

template <class L>
class Debris : public EffectsHarness<L> {
 protected:
  // Starts with a table of free records. The first word of a record is its x field and doubles as
  // the free marker, so writing effect_free there is enough. The flags value 0x05 reappears in the
  // spawned records below.
  Debris() {
    for (u32 n = 0; n < effect_table_records; ++n) this->set_word(record(n), effect_free);
    this->put(L::effect_search_count, 500);
    this->put(L::effect_param_flags, 0x05);
  }
  static constexpr u32 record(u32 n) { return L::effect_table + n * R::size; }
  i8 sbyte(u32 address) { return static_cast<i8>(this->byte(address)); }
};
TYPED_TEST_SUITE(Debris, Releases);

// The forced variants lift effects_off for the spawn and then put back whatever it held, 1 or 0.
// The old flag comes back in AL: 0xA1B2C3D4 turns into 0xA1B2C301 when it was 1.
TYPED_TEST(Debris, ForcedSpawnCreatesWhileEffectsAreOffAndRestoresTheFlag) {
  using L = TypeParam;
  for (recomp::Routine forced : {L::spawn_effects_forced, L::spawn_high_bursting_debris_forced}) {
    for (u8 off : {u8{1}, u8{0}}) {
      // Two pieces are asked for, so records 0 and 1 fill and record 2 must stay free; clearing
      // these few is enough between rounds.
      for (u32 n = 0; n < 4; ++n) this->set_word(this->record(n), effect_free);
      this->put(L::effects_off, off);
      this->script_random({});
      this->t.c.eax = 0xA1B2C3D4;
      this->t.c.ecx = 2;
      this->run(forced);
      EXPECT_EQ(this->get(L::effects_off), off);
      EXPECT_EQ(this->t.c.eax, 0xA1B2C300u | off);
      EXPECT_NE(this->word(this->record(0)), effect_free);
      EXPECT_NE(this->word(this->record(1)), effect_free);
      EXPECT_EQ(this->word(this->record(2)), effect_free);
    }
  }
}

// Sideways speeds come from the two bytes of one draw. For plain debris, 0x1F00 gives vx 0 - 16 =
// -16 and vy 31 - 16 = 15; exploding debris halves these to -8 and 7. The phase step is a draw
// less 32: 0x3F gives 31 and 0x01 gives -31. The draw 0x20 gives 0, which heavy hits replace by 6
// while the sounded kind keeps it.
TYPED_TEST(Debris, InitRoutinesOfEveryKind) {
  using L = TypeParam;
  struct Case {
    const char* name;
    recomp::Routine spawn;
    std::vector<u16> draws;
    u32 draw_count;
    i8 vx, vy, vz;
    u8 period, period_count, flags;
    u16 lifetime;
    u32 end;
    i16 phase_step;
    u8 frame;
  };
  // In the high bursting rows the first draw picks the frame. The lift is the low four bits of the
  // third draw less 3, pointing up: 0x0F gives vz -12 and 0xFA gives 10 - 3, so -7.
  const Case cases[] = {
      {"debris", L::spawn_effects_forced, {0x1F00, 0x0003}, 2, -16, 15, -5, 3, 3, 0x05, 200,
       L::free_effect_record.address, 0, 0},
      {"exploding, -16 and 15 halved", L::spawn_exploding_debris, {0x1F00, 0, 0x0020}, 3, -8, 7, -13, 1, 1, 0x35, 60,
       L::end_exploding_debris.address, 0, 0},
      {"bursting", L::spawn_bursting_debris, {0x1010, 0x0001, 0x003F}, 3, 0, 0, -5, 3, 3, 0x05, 200,
       L::end_bursting_debris.address, 31, 0},
      {"heavy hit: step 0 becomes 6", L::spawn_heavy_hit_debris, {0, 0, 0x0020}, 3, -16, -16, -4, 4, 4, 0x05, 400,
       L::end_debris_heavy_hit.address, 6, 0},
      {"heavy hit", L::spawn_heavy_hit_debris, {0, 0, 0x0000}, 3, -16, -16, -4, 4, 4, 0x05, 400,
       L::end_debris_heavy_hit.address, -32, 0},
      {"sounded impact keeps 0", L::spawn_sounded_impact_debris, {0, 0, 0x0020}, 3, -16, -16, -4, 4, 4, 0x05, 400,
       L::end_debris_sounded_impact.address, 0, 0},
      {"sounded impact b", L::spawn_sounded_impact_debris_b, {0, 2, 0x0001}, 3, -16, -16, -6, 4, 4, 0x05, 400,
       L::end_debris_sounded_impact.address, -31, 0},
      {"area hit", L::spawn_area_hit_debris, {0, 0, 0x0020}, 3, -16, -16, -4, 4, 4, 0x05, 400,
       L::end_debris_area_hit.address, 0, 0},
      {"high bursting, low lift", L::spawn_high_bursting_debris_forced, {0x0003, 0x0000, 0x0006, 0x0020}, 4, -20, -20,
       -3, 1, 3, 0x05, 500, L::end_bursting_debris.address, 0, 3},
      {"high bursting, widest", L::spawn_high_bursting_debris_forced, {0x0001, 0xFFFF, 0x000F, 0x0000}, 4, 18, 18, -12,
       1, 3, 0x05, 500, L::end_bursting_debris.address, -32, 1},
      {"high bursting, lift 7", L::spawn_high_bursting_debris_forced, {0, 0x1F1F, 0x00FA, 0}, 4, 18, 18, -7, 1, 3,
       0x05, 500, L::end_bursting_debris.address, -32, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    this->set_word(this->record(0), effect_free);
    this->script_random(k.draws);
    this->t.c.ecx = 1;
    this->run(k.spawn);
    // The number of draws is checked as well as the fields, since one too many or too few would
    // move every later effect to other random values.
    EXPECT_EQ(this->random_draws, k.draw_count);
    const u32 r = this->record(0);
    EXPECT_EQ(this->sbyte(r + R::vx), k.vx);
    EXPECT_EQ(this->sbyte(r + R::vy), k.vy);
    EXPECT_EQ(this->sbyte(r + R::vz), k.vz);
    EXPECT_EQ(this->byte(r + R::period), k.period);
    EXPECT_EQ(this->byte(r + R::period_count), k.period_count);
    // Flags are the seeded 0x05, except that exploding debris adds 0x30 and ends at 0x35.
    EXPECT_EQ(this->byte(r + R::flags), k.flags);
    EXPECT_EQ(this->word(r + R::lifetime), k.lifetime);
    EXPECT_EQ(this->dword(r + R::end_routine), k.end);
    EXPECT_EQ(static_cast<i16>(this->word(r + R::phase_step)), k.phase_step);
    EXPECT_EQ(this->word(r + R::phase), 0);
    EXPECT_EQ(this->byte(r + R::frame), k.frame);
  }
}

TYPED_TEST(Debris, BurstingEndThrowsTwoBurstsOfSmallPieces) {
  using L = TypeParam;
  struct Burst {
    u32 ecx;
    u16 image;
  };
  std::vector<std::pair<Burst, std::array<u32, 6>>> seen;
  // Copies the parameters during the call, because the second burst reuses the same globals and
  // would hide what the first one got. The stub promises to keep no registers, so the register
  // check at the end tests the saving done by end_bursting_debris.
  this->stub(L::spawn_small_pieces, {.body =
                                         [&](CpuState&) {
                                           const StubCall& call = this->t.calls().back();
                                           seen.push_back({{call.ecx, this->get(L::effect_param_image)},
                                                           {this->get(L::effect_point_x), this->get(L::effect_point_y),
                                                            this->get(L::effect_param_anim_delay),
                                                            this->get(L::effect_param_draw_flags),
                                                            this->get(L::effect_param_flags),
                                                            this->get(L::effect_param_last_frame)}});
                                         },
                                     .kept = kept_registers::none});
  this->set_word(L::level_effect_images + 2, 4001);
  this->set_word(L::level_effect_images + 4, 4002);
  struct Case {
    u8 detail;
    u16 draw;
    u32 first, second;
  };
  // The first burst is 4 plus the low two bits of the draw, so 0x0007 gives 7. The second is twice
  // detail + 1, and levels above 3 count as 3: detail 9 gives 8.
  for (const Case& k : {Case{0, 0x0000, 4, 2}, Case{1, 0x0001, 5, 4}, Case{2, 0x0002, 6, 6}, Case{3, 0x0007, 7, 8},
                        Case{9, 0x0003, 7, 8}}) {
    SCOPED_TRACE(static_cast<int>(k.detail));
    seen.clear();
    this->put(L::effects_detail_level, k.detail);
    this->put(L::effect_param_colour, 33);
    this->script_random({k.draw});
    const u32 r = this->record(5);
    this->set_word(r + R::x, 0);
    this->set_word(r + R::origin_x, 1000);
    this->set_word(r + R::origin_y, 2000);
    this->set_word(L::effect_project_out, 160);
    this->set_word(L::effect_project_out + 2, 100);
    this->set_dword(r + R::end_routine, L::end_bursting_debris.address);
    this->t.poison_registers();
    // The record goes in through EBP. The snapshot comes after this line, so EBP is compared too.
    this->t.c.ebp = r;
    const CpuState before = this->t.c;
    this->run(L::end_bursting_debris);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first.ecx, k.first);
    EXPECT_EQ(seen[0].first.image, 4001);
    EXPECT_EQ(seen[1].first.ecx, k.second);
    EXPECT_EQ(seen[1].first.image, 4002);
    // World position plus projected offset less a fixed shift: 1000 + 160 - 152 = 1008 and 2000 +
    // 100 - 84 = 2016.
    const std::array<u32, 6> params = {1000 + 160 - 152, 2000 + 100 - 84, 0, 0, 4, 5};
    EXPECT_EQ(seen[0].second, params);
    EXPECT_EQ(seen[1].second, params);
    EXPECT_EQ(this->get(L::effect_param_colour), 33);
    EXPECT_EQ(this->word(r + R::x), effect_free);
    // Freeing touches the marker and leaves the end routine in place.
    EXPECT_EQ(this->dword(r + R::end_routine), L::end_bursting_debris.address);
    for (auto reg : {&CpuState::eax, &CpuState::ebx, &CpuState::ecx, &CpuState::edx, &CpuState::esi,
                     &CpuState::edi, &CpuState::ebp})
      EXPECT_EQ(this->t.c.*reg, before.*reg);
  }
}

}  // namespace
}  // namespace kolv::testing
