/*
 * Checks the routines that manage the table of 150 map sprite records: clearing it, finding a free
 * record, testing for a duplicate and spawning. A spawn takes some arguments in registers and the
 * rest in the working point words and a parameter dword, so set_parameters() has to run before
 * spawn(). The handoff mode is shared state that outlives a refused spawn, and several tests check
 * when it is cleared.
 */
#include <vector>

#include "map/map_sprite.h"
#include "map_fixture.h"

namespace kolv::testing {
namespace {

template <class L>
class MapSpriteTable : public MapHarness<L> {
 public:
  static constexpr u32 sprite(u32 i) { return map_sprite<L>(i); }
  MapSpriteTable() {
    for (u32 i = 0; i < 150; ++i) this->set_word(sprite(i), 0xFFFF);
  }
  void set_parameters(i16 first, i16 delay, i16 count, i16 rise, u32 routine = 0) {
    // The working point words serve as spare arguments here: first image, delay, image count and
    // rise limit. Going through u16 keeps a negative value from being sign-extended when it is
    // stored.
    this->put(L::working_point_x, static_cast<u16>(first));
    this->put(L::working_point_y, static_cast<u16>(delay));
    this->put(L::working_point_z, static_cast<u16>(count));
    this->put(L::working_point_w, static_cast<u16>(rise));
    this->put(L::parameter_dword, routine);
  }
  // Spawns at (x, y) with DL = 3 frames per step, DH = 2, CL and CH = 0x40;
  // the registers come back as they went in.
  bool spawn(u16 x, u16 y, u8 trigger = 0) {
    this->t.poison_registers();
    recomp::set_ax(this->t.c, x);
    recomp::set_bx(this->t.c, y);
    // DX 0x0203 is DH 2, the rise count, and DL 3, the frames per step. CH 0x40 is the shading,
    // and CL carries the trigger step.
    recomp::set_dx(this->t.c, 0x0203);
    recomp::set_cx(this->t.c, 0x4000 | trigger);
    const CpuState before = this->t.c;
    this->run(L::spawn_map_sprite);
    for (auto r : {&CpuState::eax, &CpuState::ebx, &CpuState::ecx, &CpuState::edx, &CpuState::esi, &CpuState::edi,
                   &CpuState::ebp})
      EXPECT_EQ(this->t.c.*r, before.*r);
    // Carry set on return means the spawn was refused.
    return !this->t.c.cf;
  }
  std::vector<u8> table_bytes() {
    std::vector<u8> out;
    for (u32 k = 0; k < 150 * MAP_SPRITE_SIZE; ++k) out.push_back(this->byte(L::map_sprite_table + k));
    return out;
  }
};
TYPED_TEST_SUITE(MapSpriteTable, Releases);

TYPED_TEST(MapSpriteTable, ClearingFreesEveryRecordByItsFirstWordOnly) {
  using L = TypeParam;
  // The filler shows that clearing writes just the x word of a record; the other fields keep their
  // old contents until a spawn overwrites them.
  for (u32 k = 0; k < 150 * MAP_SPRITE_SIZE; ++k) this->set_byte(L::map_sprite_table + k, 0x5A);
  this->run(L::clear_map_sprites);
  for (u32 i = 0; i < 150; ++i) {
    EXPECT_EQ(this->word(this->sprite(i)), 0xFFFF);
    EXPECT_EQ(this->word(this->sprite(i) + 2), 0x5A5A);
    EXPECT_EQ(this->dword(this->sprite(i) + 44), 0x5A5A5A5Au);
  }
  EXPECT_EQ(this->t.c.eax, 0xFFFFFFFFu);
  EXPECT_EQ(this->t.c.ecx, 0u);
}

TYPED_TEST(MapSpriteTable, AFreeRecordIsTheFirstInTableOrder) {
  using L = TypeParam;
  for (u32 i = 0; i < 150; ++i) this->set_word(this->sprite(i), 10);
  this->t.c.eax = 0x11111111, this->t.c.ecx = 0x22222222;
  this->run(L::find_free_map_sprite);
  EXPECT_TRUE(this->t.c.cf);
  // Record 149 is freed first and stays free when 7 is freed as well, so the second search has two
  // candidates and must return the lower one.
  for (const u32 last_free : {149u, 7u}) {
    this->set_word(this->sprite(last_free), 0xFFFF);
    this->run(L::find_free_map_sprite);
    EXPECT_FALSE(this->t.c.cf);
    EXPECT_EQ(this->t.c.edi, this->sprite(last_free));
  }
  EXPECT_EQ(this->t.c.eax, 0x11111111u);
  EXPECT_EQ(this->t.c.ecx, 0x22222222u);
}

// The sign of a parameter selects a variant. Delay -5 is stored as 5, is copied to the reload word
// and sets flags2 to 4. Count -1 means one image, ending at 101, with repeats 0xFF. A nonzero rise
// sets the rising flag and stores its low byte, 0x1234 giving 0x34, and a nonzero trigger sets the
// routine flag.
TYPED_TEST(MapSpriteTable, ASpawnFillsTheRecordFromRegistersAndParameters) {
  using L = TypeParam;
  struct Case {
    i16 delay, count, rise;
    u8 trigger;
    u16 want_delay, want_reload;
    u8 want_flags2, want_repeats, want_flags, want_rise_limit;
    u16 want_end;
  };
  for (const Case& k : {Case{5, 4, 0, 0, 5, 0xBEEF, 0, 0, 0, 0x77, 104},
                        Case{-5, -1, 9, 0, 5, 5, 4, 0xFF, sprite_rising, 9, 101},
                        Case{0, 2, 0x1234, 127, 0, 0xBEEF, 0, 0, sprite_rising | sprite_has_routine, 0x34, 102}}) {
    FreshMachine<MapSpriteTable<L>> f;
    const u32 s = f.sprite(0);
    // These marks show which fields a spawn leaves alone: the reload without a negative delay, the
    // routine without a trigger, the rise limit without a rise, and the step count in all three
    // cases. Old contents of a reused record therefore survive there.
    f.set_word(s + MapSprite::delay_reload, 0xBEEF);
    f.set_dword(s + MapSprite::routine, 0xCAFEF00D);
    f.set_byte(s + MapSprite::rise_limit, 0x77);
    f.set_byte(s + MapSprite::step_count, 0x66);
    f.set_parameters(100, k.delay, k.count, k.rise, 0x00401234);
    ASSERT_TRUE(f.spawn(500, 600, k.trigger));
    EXPECT_EQ(f.word(s + MapSprite::x), 500);
    EXPECT_EQ(f.word(s + MapSprite::y), 600);
    for (u32 field : {MapSprite::origin_x, MapSprite::spawn_x}) EXPECT_EQ(f.word(s + field), 500);
    for (u32 field : {MapSprite::origin_y, MapSprite::spawn_y}) EXPECT_EQ(f.word(s + field), 600);
    EXPECT_EQ(f.byte(s + MapSprite::ticks), 3);
    EXPECT_EQ(f.byte(s + MapSprite::frames_per_step), 3);
    EXPECT_EQ(f.byte(s + MapSprite::rise_count), 2);
    EXPECT_EQ(f.byte(s + MapSprite::shading), 0x40);
    EXPECT_EQ(f.byte(s + MapSprite::frame_offset), 0);
    EXPECT_EQ(f.byte(s + MapSprite::step_count), 0x66);
    EXPECT_EQ(f.word(s + MapSprite::first_image), 100);
    EXPECT_EQ(f.word(s + MapSprite::end_image), k.want_end);
    EXPECT_EQ(f.word(s + MapSprite::delay), k.want_delay);
    EXPECT_EQ(f.word(s + MapSprite::delay_reload), k.want_reload);
    EXPECT_EQ(f.byte(s + MapSprite::flags2), k.want_flags2);
    EXPECT_EQ(f.byte(s + MapSprite::repeats), k.want_repeats);
    EXPECT_EQ(f.byte(s + MapSprite::flags), k.want_flags);
    EXPECT_EQ(f.byte(s + MapSprite::rise_limit), k.want_rise_limit);
    EXPECT_EQ(f.byte(s + MapSprite::trigger_step), k.trigger);
    EXPECT_EQ(f.dword(s + MapSprite::routine), k.trigger ? 0x00401234u : 0xCAFEF00Du);
  }
}

TYPED_TEST(MapSpriteTable, HandoffModesDecideTheOriginAndTheDuplicateTest) {
  using L = TypeParam;
  using F = MapSpriteTable<L>;
  // A live sprite at x 500 whose origin is (500, 600) but which has risen to
  // y 580.
  const auto with_standing = [](F& f) {
    f.set_word(f.sprite(4), 500);
    f.set_word(f.sprite(4) + MapSprite::y, 580);
    f.set_word(f.sprite(4) + MapSprite::origin_x, 500);
    f.set_word(f.sprite(4) + MapSprite::origin_y, 600);
    f.set_parameters(100, 0, 4, 0);
  };
  {
    // Mode 0: no test; both placed.
    FreshMachine<F> f;
    with_standing(f);
    EXPECT_TRUE(f.spawn(500, 600));
    EXPECT_EQ(f.word(f.sprite(0)), 500);
  }
  {
    // Mode 1: refused by the risen sprite's origin; the mode stays.
    FreshMachine<F> f;
    with_standing(f);
    f.put(L::map_sprite_handoff_mode, 1);
    EXPECT_FALSE(f.spawn(500, 600));
    EXPECT_EQ(f.word(f.sprite(0)), 0xFFFF);
    EXPECT_EQ(f.get(L::map_sprite_handoff_mode), 1);
    // Elsewhere it is placed and the mode is cleared.
    EXPECT_TRUE(f.spawn(500, 601));
    EXPECT_EQ(f.get(L::map_sprite_handoff_mode), 0);
  }
  {
    // Mode 2: the origin comes from the handoff, the duplicate test takes
    // the new point; a stale handoff after a refused spawn holds for the
    // next spawn too.
    FreshMachine<F> f;
    with_standing(f);
    f.set_word(L::map_sprite_handoff + SpriteHandoff::origin_x, 500);
    f.set_word(L::map_sprite_handoff + SpriteHandoff::origin_y, 600);
    f.put(L::map_sprite_handoff_mode, 2);
    EXPECT_FALSE(f.spawn(500, 600));
    EXPECT_EQ(f.get(L::map_sprite_handoff_mode), 2);
    // The handed-over origin equals the standing sprite's, yet the spawn succeeds, because the
    // test compares the new point (700, 40). The spawn point is stored separately and does not
    // take the handoff.
    EXPECT_TRUE(f.spawn(700, 40));
    EXPECT_EQ(f.word(f.sprite(0) + MapSprite::origin_x), 500);
    EXPECT_EQ(f.word(f.sprite(0) + MapSprite::origin_y), 600);
    EXPECT_EQ(f.word(f.sprite(0) + MapSprite::spawn_x), 700);
    EXPECT_EQ(f.get(L::map_sprite_handoff_mode), 0);
  }
}

TYPED_TEST(MapSpriteTable, AFullTableTakesNothing) {
  using L = TypeParam;
  // Values 0 to 149 make every record live, since only 0xFFFF marks a free one. Comparing the
  // whole table then shows that a refused spawn writes nothing, and the mode stays 3.
  for (u32 i = 0; i < 150; ++i) this->set_word(this->sprite(i), i);
  this->put(L::map_sprite_handoff_mode, 3);
  this->set_parameters(100, 0, 4, 0);
  const std::vector<u8> before = this->table_bytes();
  EXPECT_FALSE(this->spawn(500, 600));
  EXPECT_EQ(this->table_bytes(), before);
  EXPECT_EQ(this->get(L::map_sprite_handoff_mode), 3);
}

// A duplicate needs the current x, the origin x and the origin y to match AX and BX. The current y
// is not compared, as the last case with y 0 shows, so a sprite that has risen still blocks its
// starting point. EDI names a record to skip: with record 3 left out, the one match in the table
// is not reported.
TYPED_TEST(MapSpriteTable, TheDuplicateTestLeavesOutTheGivenRecordAndComparesTheOrigin) {
  using L = TypeParam;
  struct Case {
    u16 x, origin_x, origin_y, y;
    u32 left_out;
    bool duplicate;
  };
  for (const Case& k : {Case{500, 500, 600, 600, 9, true}, Case{500, 500, 600, 600, 3, false},
                        Case{500, 501, 600, 600, 9, false}, Case{500, 500, 601, 600, 9, false},
                        Case{501, 500, 600, 600, 9, false}, Case{500, 500, 600, 0, 9, true}}) {
    FreshMachine<MapSpriteTable<L>> f;
    const u32 s = f.sprite(3);
    f.set_word(s, k.x);
    f.set_word(s + MapSprite::y, k.y);
    f.set_word(s + MapSprite::origin_x, k.origin_x);
    f.set_word(s + MapSprite::origin_y, k.origin_y);
    f.t.poison_registers();
    recomp::set_ax(f.t.c, 500);
    recomp::set_bx(f.t.c, 600);
    f.t.c.edi = f.sprite(k.left_out);
    const CpuState before = f.t.c;
    f.run(L::find_duplicate_map_sprite);
    EXPECT_EQ(f.t.c.cf, k.duplicate);
    EXPECT_EQ(f.t.c.edi, before.edi);
    EXPECT_EQ(f.t.c.eax, before.eax);
    EXPECT_EQ(f.t.c.ecx, before.ecx);
  }
}

}  // namespace
}  // namespace kolv::testing
