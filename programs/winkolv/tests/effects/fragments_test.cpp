/*
 * Runs the effect spawn and end routines against scripted random draws and checks the records they
 * leave behind. A spawn test puts draws into the random source, sets the input registers and the
 * shared parameters, runs the routine and reads record 0 back field by field. The landing tests go
 * through land, which places record 6 on the map and calls an end routine whose callees are
 * recording stubs. The parameters and the effects-off switch are shared state that outlives a run,
 * so the tests set them again before the runs that depend on them.
 */
#include "effects/fragments.h"
#include "landing_harness.h"

namespace kolv::testing {
namespace {

using R = EffectRecord;

// Adds to the landing harness a search span of 500 records, so that the searches have records to
// look through; the harness has already marked the table free.
template <class L>
class Fragments : public LandingHarness<L> {
 protected:
  Fragments() { this->put(L::effect_search_count, 500); }
  // Reads a byte as signed, so that a velocity stored as 0xFA compares equal to -6.
  i8 sbyte(u32 address) { return static_cast<i8>(this->byte(address)); }
};
TYPED_TEST_SUITE(Fragments, Releases);

// The spawn entries run the real spawn_effects with their init routines.
TYPED_TEST(Fragments, InitRoutinesOfEveryKind) {
  using L = TypeParam;
  // The draws are handed out in order, and draw_count is how many of them the routine must use.
  // The one value anim is expected in both anim_count and anim_delay.
  struct Case {
    const char* name;
    recomp::Routine spawn;
    std::vector<u16> draws;
    u32 draw_count;
    i8 vx, vy, vz;
    u8 period, period_count;
    u16 lifetime;
    u32 end;
    i16 phase_step;
    u8 frame, last_frame, anim;
  };
  // In the six wide, low and slant rows a last draw of 0x0020 goes with a phase step of 0, and a
  // last draw of 0 with -32.
  const Case cases[] = {
      {"blast chunk", L::spawn_blast_chunks, {0x1F1F, 0x0001, 0x003F, 0x0006, 0x0007}, 5, 3, 4, -6, 4, 4, 400,
       L::end_blast_chunk.address, 31, 0, 0, 0},
      {"blast chunk, lowest", L::spawn_blast_chunks, {0, 0, 0, 0x00F9, 0x00F8}, 5, -3, -3, -5, 4, 4, 400,
       L::end_blast_chunk.address, -32, 0, 0, 0},
      {"short debris", L::spawn_short_debris, {0, 0x0003, 0x0020}, 3, -16, -16, -6, 4, 4, 28,
       L::free_effect_record.address, 6, 0, 7, 4},
      {"wide", L::spawn_wide_fragments_forced, {0x0001, 0xFFFF, 0x000F, 0x0020}, 4, 18, 18, -12, 1, 3, 500,
       L::end_wide_fragment.address, 0, 1, 0, 0},
      {"wide b", L::spawn_wide_fragments_b_forced, {0x0002, 0x0000, 0x0006, 0x0000}, 4, -20, -20, -3, 1, 3, 500,
       L::end_wide_fragment_b.address, -32, 2, 0, 0},
      {"low", L::spawn_low_fragments_forced, {0x0003, 0xFFFF, 0x0003, 0x0000}, 4, 12, 12, -3, 1, 3, 500,
       L::end_low_fragment.address, -32, 3, 0, 0},
      {"low never 0", L::spawn_low_fragments_forced, {0, 0, 0x0004, 0}, 4, -10, -10, -1, 1, 3, 500,
       L::end_low_fragment.address, -32, 0, 0, 0},
      {"slant", L::spawn_slant_fragments_forced, {0x0303, 0x0007, 0x0020}, 3, 5, 5, -4, 1, 3, 250,
       L::end_slant_fragment.address, 0, 0, 0, 0},
      {"slant lowest", L::spawn_slant_fragments_forced, {0x0000, 0x0006, 0x0000}, 3, -1, -1, -3, 1, 3, 250,
       L::end_slant_fragment.address, -32, 0, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The first word of a record is its x, which doubles as the free mark. With record 0 free
    // again, each spawn lands there and not in a later record.
    this->set_word(this->record(0), effect_free);
    // The first run is made with effects off, which tells the forced entries from the plain ones:
    // a forced entry must fill the record now.
    this->put(L::effects_off, 1);
    this->put(L::effect_param_last_frame, 0);
    this->put(L::effect_param_anim_delay, 0);
    this->script_random(k.draws);
    // ECX is the number of effects wanted; with 1, the scripted draws all belong to record 0.
    this->t.c.ecx = 1;
    this->run(k.spawn);
    // Only the blast chunk and short debris rows use plain wrappers, so the routine's address is
    // enough to tell the two groups apart.
    const bool forced = k.spawn.address != L::spawn_blast_chunks.address &&
                        k.spawn.address != L::spawn_short_debris.address;
    EXPECT_EQ(this->get(L::effects_off), 1);
    if (!forced) {
      EXPECT_EQ(this->word(this->record(0)), effect_free) << "a plain wrapper makes nothing while effects are off";
      this->put(L::effects_off, 0);
      // The draws are scripted afresh, so that the second run starts again from the first of them.
      this->script_random(k.draws);
      this->run(k.spawn);
    }
    // A draw too many or too few would shift the values of whatever draws next, so the count is
    // checked besides the fields.
    EXPECT_EQ(this->random_draws, k.draw_count);
    const u32 r = this->record(0);
    EXPECT_EQ(this->sbyte(r + R::vx), k.vx);
    EXPECT_EQ(this->sbyte(r + R::vy), k.vy);
    EXPECT_EQ(this->sbyte(r + R::vz), k.vz);
    EXPECT_EQ(this->byte(r + R::period), k.period);
    EXPECT_EQ(this->byte(r + R::period_count), k.period_count);
    EXPECT_EQ(this->word(r + R::lifetime), k.lifetime);
    EXPECT_EQ(this->end_of(r), k.end);
    EXPECT_EQ(static_cast<i16>(this->word(r + R::phase_step)), k.phase_step);
    EXPECT_EQ(this->byte(r + R::frame), k.frame);
    EXPECT_EQ(this->byte(r + R::last_frame), k.last_frame);
    EXPECT_EQ(this->byte(r + R::anim_count), k.anim);
    EXPECT_EQ(this->byte(r + R::anim_delay), k.anim);
    this->put(L::effects_off, 0);
  }
}

TYPED_TEST(Fragments, BlastChunkLanding) {
  using L = TypeParam;
  // latch is the value of impact_sound_latch before the landing; bursts holds the ECX of each
  // burst expected, in order.
  struct Case {
    const char* name;
    u16 y;
    u8 code;
    u8 latch;
    std::vector<u32> sounds;
    u32 impacts;
    std::vector<u32> bursts;
  };
  // At y 2048 the cell index is 2048 * 8 + 18 = 16402, the case off the map, which has no impact.
  // Terrain code 38 gives an impact but no burst, and code 4 gives both. A latch already set
  // silences only the sound; the impact and the bursts still come.
  for (const Case& k : {Case{"off the map", 2048, 0, 0, {30}, 0, {}}, Case{"soft", 400, 38, 0, {30}, 1, {}},
                        Case{"firm", 400, 4, 0, {30}, 1, {8, 8}}, Case{"firm, latched", 400, 4, 1, {}, 1, {8, 8}}}) {
    SCOPED_TRACE(k.name);
    this->put(L::impact_sound_latch, k.latch);
    this->script_random({0x0003});
    // The last argument drops the check that the general registers come back; land still checks
    // EBP.
    const u32 r = this->land(L::end_blast_chunk, 300, k.y, k.code, 600, false);
    EXPECT_EQ(this->sounds(), k.sounds);
    EXPECT_EQ(this->get(L::impact_sound_latch), 1);
    // An assertion that stops the test, because the next lines index the list.
    ASSERT_EQ(this->impacts.size(), k.impacts);
    if (k.impacts != 0) {
      EXPECT_EQ(this->impacts[0].strength, 40);
      EXPECT_EQ(this->impacts[0].sound_off, 0);
    }
    std::vector<u32> counts;
    for (const BurstSeen& b : this->bursts) counts.push_back(b.ecx);
    EXPECT_EQ(counts, k.bursts);
    // The end routine is replaced in all four cases. A firm landing keeps the record alive as an
    // explosion, and its next end then frees it.
    EXPECT_EQ(this->end_of(r), L::free_effect_record.address);
    if (k.bursts.empty()) {
      EXPECT_TRUE(this->freed(r));
    } else {
      EXPECT_FALSE(this->freed(r));
      EXPECT_EQ(this->word(r + R::image), L::explosion_image);
      EXPECT_EQ(static_cast<i16>(this->word(r + R::z)), -1);
      EXPECT_EQ(this->bursts[0].routine, L::spawn_effects_forced.address);
      EXPECT_EQ(this->bursts[0].image, L::exploding_burst_image);
      EXPECT_EQ(this->bursts[1].routine, L::spawn_small_pieces.address);
      EXPECT_EQ(this->bursts[1].image, L::height_sized_effect_image);
      EXPECT_EQ(this->bursts[1].last_frame, 5);
    }
  }
}

TYPED_TEST(Fragments, FragmentEndsBurstIntoDots) {
  using L = TypeParam;
  std::vector<std::array<u32, 6>> seen;
  // The parameters are shared memory, so they are copied while the call runs. The stub is declared
  // to keep no register although land expects them all back, so the end routine has to save them
  // itself.
  this->stub(L::spawn_dot_burst_by_detail,
             {.body =
                  [&](CpuState&) {
                    seen.push_back({this->get(L::effect_point_x), this->get(L::effect_point_y),
                                    this->get(L::effect_param_colour), this->get(L::effect_param_anim_delay),
                                    this->get(L::effect_param_flags), this->get(L::effect_param_image)});
                  },
              .kept = kept_registers::none});
  struct Case {
    recomp::Routine end;
    u32 colour;
  };
  for (const Case& k : {Case{L::end_wide_fragment, 9}, Case{L::end_wide_fragment_b, 9}, Case{L::end_low_fragment, 11},
                        Case{L::end_slant_fragment, 0}}) {
    seen.clear();
    // A value other than the expected 0, so that the check fails if the routine leaves the image
    // parameter alone.
    this->put(L::effect_param_image, 77);
    const u32 r = this->land(k.end, 300, 400, 0);
    EXPECT_TRUE(this->freed(r));
    EXPECT_EQ(this->end_of(r), k.end.address);
    ASSERT_EQ(seen.size(), 1u);
    // The point is relative to an origin at (160, 92): the landing at (300, 400) is passed on as
    // (140, 308).
    EXPECT_EQ(seen[0], (std::array<u32, 6>{300 - 160, 400 - 92, k.colour, 128, 128, 0}));
  }
}

TYPED_TEST(Fragments, PlaceObjectEffect) {
  using L = TypeParam;
  this->put(L::effect_search_count, 500);
  // An x of 0 counts as in use. With all 500 records taken, the routine must give up before it
  // draws a random number.
  for (u32 n = 0; n < 500; ++n) this->set_word(this->record(n), 0);
  this->script_random({0x0025});
  this->t.c.eax = 1000;
  this->t.c.ebx = 2000;
  this->run(L::place_object_effect);
  EXPECT_EQ(this->random_draws, 0u);

  const u32 r = this->record(17);
  // The filler shows which fields the routine leaves alone. It covers x too, so the free mark has
  // to be written after it.
  for (u32 k = 0; k < R::size; ++k) this->set_byte(r + k, 0x55);
  this->set_word(r, effect_free);
  // The effect is placed even though effects are switched off.
  this->put(L::effects_off, 1);
  this->t.c.eax = 1000;
  this->t.c.ebx = 2000;
  this->run(L::place_object_effect);
  EXPECT_EQ(this->random_draws, 1u);
  EXPECT_EQ(this->t.c.ebp, r);
  EXPECT_EQ(this->t.c.edi, r);
  struct Field {
    u32 offset, width, value;
  };
  // Origin x is 1000 - 160 = 840 and origin y is 2000 - 92 = 1908. The fields are read unsigned
  // here, so a vz of -1 appears as 0xFF. The last two entries still hold the filler: list_parts
  // and list_entry are not set at placement.
  for (const Field& f :
       {Field{R::x, 2, 0}, Field{R::y, 2, 0}, Field{R::z, 2, 0}, Field{R::origin_x, 2, 840}, Field{R::origin_y, 2, 1908},
        Field{R::flags, 1, 12}, Field{R::draw_flags, 1, 0}, Field{R::image, 2, L::object_effect_image},
        Field{R::last_frame, 1, 10}, Field{R::colour, 1, 0}, Field{R::list_frames, 1, 0}, Field{R::anim_count, 1, 0},
        Field{R::anim_delay, 1, 0}, Field{R::phase_step, 2, 5}, Field{R::phase, 2, 0}, Field{R::frame, 1, 0},
        Field{R::vx, 1, 0}, Field{R::vy, 1, 14}, Field{R::vz, 1, 0xFF}, Field{R::period, 1, 1},
        Field{R::period_count, 1, 3}, Field{R::end_routine, 4, L::free_effect_record.address},
        Field{R::lifetime, 2, 550}, Field{R::list_parts, 1, 0x55}, Field{R::list_entry, 4, 0x55555555}}) {
    const u32 got = f.width == 1 ? this->byte(r + f.offset) : f.width == 2 ? this->word(r + f.offset)
                                                                           : this->dword(r + f.offset);
    EXPECT_EQ(got, f.value) << "offset " << f.offset;
  }
}

}  // namespace
}  // namespace kolv::testing
