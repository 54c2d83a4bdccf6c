/*
 * Runs the spawn routines of small pieces and the end routine of a mark piece against guest
 * memory, once per release in Releases. SmallPieces frees the effect records, scripts the random
 * draws, calls a spawn routine and reads back the record of the first piece. MarkPieceEnd lands
 * one piece on a chosen terrain code and checks what follows: a bare release off the map, an
 * impact on soft ground or a map sprite on firm ground.
 */
#include "effects/effect_records.h"
#include "effects/effect_kinds.h"
#include "effects/small_pieces.h"
#include "landing_harness.h"

namespace kolv::testing {
namespace {

using R = EffectRecord;

template <class L>
class SmallPieces : public EffectsHarness<L> {
 protected:
  SmallPieces() {
    for (u32 n = 0; n < effect_table_records; ++n) this->set_word(record(n), effect_free);
    this->put(L::effect_search_count, 500);
  }
  static constexpr u32 record(u32 n) { return L::effect_table + n * R::size; }
  // Speeds are signed bytes; read unsigned, -12 would come back as 244.
  i8 sbyte(u32 address) { return static_cast<i8>(this->byte(address)); }
};
TYPED_TEST_SUITE(SmallPieces, Releases);

TYPED_TEST(SmallPieces, InitRoutinesByLiftAndImage) {
  using L = TypeParam;
  struct Case {
    const char* name;
    recomp::Routine spawn;
    u16 image;
    std::vector<u16> draws;  // of the first piece
    i8 vx, vy, vz;
    u32 end;
  };
  // The expected speeds fit a sum of two draws: vx takes the low bytes and vy the high bytes, less
  // 12. Widest is 15 + 7 - 12 = 10; the low lift row gives 0 + 5 - 12 = -7 and 3 + 0 - 12 = -9.
  // The fourth draw sets vz: normal lift gives -4 - 7 = -11 for a draw of 7, low lift stays
  // between -1 and -4, so 0x00FF gives -4 and 1 gives -2.
  const Case cases[] = {
      {"normal, widest", L::spawn_small_pieces, 100, {2, 0x0F0F, 0x0707, 0x0007}, 10, 10, -11,
       L::free_effect_record.address},
      {"normal, lowest", L::spawn_small_pieces, 100, {0, 0, 0, 0}, -12, -12, -4, L::free_effect_record.address},
      {"low lift", L::spawn_low_small_pieces, 100, {0, 0x0300, 0x0005, 0x00FF}, -7, -9, -4,
       L::free_effect_record.address},
      {"mark image", L::spawn_small_pieces, static_cast<u16>(L::mark_piece_image), {0, 0, 0, 0}, -12, -12, -4,
       L::end_small_piece.address},
      {"low lift, mark image", L::spawn_low_small_pieces, static_cast<u16>(L::mark_piece_image), {0, 0, 0, 1}, -12,
       -12, -2, L::end_small_piece.address},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The case before left three pieces in the table; freeing these records makes record 0 the
    // slot of the first piece again.
    for (u32 n = 0; n < 4; ++n) this->set_word(this->record(n), effect_free);
    this->put(L::effect_param_image, k.image);
    this->script_random(k.draws);
    // ECX is the number of pieces to spawn, hence 3 x 4 = 12 draws below.
    this->t.c.ecx = 3;
    this->run(k.spawn);
    EXPECT_EQ(this->random_draws, 12u) << "four draws per piece";
    const u32 r = this->record(0);
    EXPECT_EQ(this->byte(r + R::frame), k.draws[0] & 3);
    EXPECT_EQ(this->sbyte(r + R::vx), k.vx);
    EXPECT_EQ(this->sbyte(r + R::vy), k.vy);
    EXPECT_EQ(this->sbyte(r + R::vz), k.vz);
    // The image alone picks the end routine: the mark image gets end_small_piece with either lift,
    // other images are simply freed.
    EXPECT_EQ(this->dword(r + R::end_routine), k.end);
    EXPECT_EQ(this->word(r + R::lifetime), 200);
    EXPECT_EQ(this->byte(r + R::period), 2);
    EXPECT_EQ(this->byte(r + R::period_count), 1);
    EXPECT_EQ(this->word(r + R::image), k.image);
  }
}

// The end of a mark piece.
template <class L>
class MarkPieceEnd : public LandingHarness<L> {
 protected:
  MarkPieceEnd() { this->set_word(L::level_effect_images, 3000); }
  u32 end_at(u16 x, u16 y, u8 code) {
    const u32 r = this->land(L::end_small_piece, x, y, code, static_cast<u16>(L::mark_piece_image), false);
    EXPECT_TRUE(this->freed(r));
    return r;
  }
};
TYPED_TEST_SUITE(MarkPieceEnd, Releases);

TYPED_TEST(MarkPieceEnd, OffTheMapIsFreedWithNothingElse) {
  using L = TypeParam;
  // The tile lookup is the one call allowed here, so neither a sound nor an impact may follow it.
  const u32 r = this->end_at(100, 2048, 0);
  EXPECT_EQ(this->dword(r + R::end_routine), L::free_effect_record.address);
  EXPECT_EQ(this->t.called_addresses(), std::vector<u32>{L::tile_cell_address.address});
}

TYPED_TEST(MarkPieceEnd, SoftLandingMakesASmallImpactAndMaybeASound) {
  using L = TypeParam;
  struct Case {
    const char* name;
    u8 code;
    bool on_screen;
    u8 sound_on;
    std::vector<u32> sounds;
    u8 last_result;
  };
  // Bit 7 of the code is ignored: 0x89 lands like code 9. Sound 9 needs both an object on screen
  // and the sound switched on, and last_sound_result tells the two silent ways apart, 0x42 off
  // screen and 255 with sound off.
  for (const Case& k : {Case{"code 40 on screen", 40, true, 1, {9}, 7}, Case{"code 9 with bit 7", 0x89, true, 1, {9}, 7},
                        Case{"code 39 off screen", 39, false, 1, {}, 0x42},
                        Case{"code 42 with sound off", 42, true, 0, {}, 255},
                        Case{"code 38", 38, true, 1, {9}, 7}}) {
    SCOPED_TRACE(k.name);
    this->t.forget_calls();
    this->on_screen = k.on_screen;
    this->put(L::sound_effects_on, k.sound_on);
    const u32 r = this->end_at(300, 400, k.code);
    EXPECT_EQ(this->sounds(), k.sounds);
    EXPECT_EQ(this->get(L::last_sound_result), k.last_result);
    ASSERT_EQ(this->impacts.size(), 1u);
    const ImpactSeen& hit = this->impacts[0];
    EXPECT_EQ(hit.routine, L::apply_impact_at_point.address);
    EXPECT_EQ(hit.x, 300);
    EXPECT_EQ(hit.y, 400);
    EXPECT_EQ(hit.strength, 0);
    // Both flags are 1 while the impact runs and 0 again afterwards, so a later impact doesn't
    // inherit them.
    EXPECT_EQ(hit.sound_off, 1);
    EXPECT_EQ(hit.from_effect, 1);
    EXPECT_EQ(this->get(L::impact_sound_off), 0);
    EXPECT_EQ(this->get(L::impact_from_effect), 0);
    EXPECT_EQ(this->dword(r + R::end_routine), L::free_effect_record.address);
    EXPECT_TRUE(this->calls_of(L::find_free_map_sprite).empty());
  }
}

TYPED_TEST(MarkPieceEnd, FirmGroundLeavesAMark) {
  using L = TypeParam;
  const u32 sprite = L::map_sprite_table + 48 * 3;
  // The filler shows which bytes the routine leaves alone: the 0xAA entries in the table below
  // must survive.
  for (u32 k = 0; k < 48; ++k) this->set_byte(sprite + k, 0xAA);
  const u32 r = this->end_at(300, 400, 5);
  EXPECT_EQ(this->dword(r + R::end_routine), L::end_small_piece.address) << "the end routine stays";
  EXPECT_TRUE(this->impacts.empty());
  struct Field {
    u32 offset, width, value;
  };
  // The landing point goes to offsets 0 and 2, and the two image words are level_effect_images and
  // 24 past it, 3000 and 3024.
  for (const Field& f : {Field{0, 2, 300}, Field{2, 2, 400}, Field{4, 2, 0xAAAA}, Field{20, 2, 3000},
                         Field{22, 2, 3024}, Field{31, 1, 0}, Field{32, 1, 2}, Field{33, 1, 0}, Field{34, 1, 2},
                         Field{35, 1, 0xAA}, Field{38, 1, 0}, Field{39, 1, 2}, Field{40, 1, 0xAA}, Field{41, 1, 0},
                         Field{42, 1, 0xAA}}) {
    const u32 got = f.width == 1 ? this->byte(sprite + f.offset) : this->word(sprite + f.offset);
    EXPECT_EQ(got, f.value) << "offset " << f.offset;
  }

  this->sprite_free = false;
  // A mark written in spite of the full table would replace this word with the new x, 500.
  this->set_word(sprite, 0x1111);
  this->end_at(500, 400, 5);
  EXPECT_EQ(this->word(sprite), 0x1111) << "no mark without a free map sprite";
}

}  // namespace
}  // namespace kolv::testing
