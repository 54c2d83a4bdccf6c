/*
 * Follows sprites from their spawn routines through the frames of update_map_sprites until their
 * records are free again. spawn() passes a point in AX and BX and saves the registers for
 * comparison, frame() runs one update on an emptied draw list, and live() lists the records in
 * use. The main subject is a chain in which an ending sprite's routine spawns the next stage, with
 * the first stage's origin handed along.
 */
#include <vector>

#include "map/map_sprite.h"
#include "map_fixture.h"

namespace kolv::testing {
namespace {

template <class L>
class MapSpriteSpawners : public MapHarness<L> {
 public:
  static constexpr u32 sprite(u32 i) { return map_sprite<L>(i); }
  MapSpriteSpawners() {
    for (u32 i = 0; i < 150; ++i) this->set_word(sprite(i), 0xFFFF);
    // A fixed random result makes the choice of image repeatable: the chain test expects variant 2
    // of the rising image from it.
    this->stub(L::random_second_stream, {.body = [](CpuState& c) { c.eax = 0x1236; },
                                         .kept = kept_registers::all & ~kept_registers::eax});
    this->put(L::camera_x, 0);
    this->put(L::camera_y, 0);
    this->put(L::view_width, 272);
    this->put(L::view_height, 184);
  }
  void spawn(recomp::Routine r, u16 x, u16 y) {
    this->t.poison_registers();
    recomp::set_ax(this->t.c, x);
    recomp::set_bx(this->t.c, y);
    // Saved after AX and BX are loaded, so expect_registers_kept() also covers the two arguments.
    before = this->t.c;
    this->run(r);
  }
  void frame() {
    this->put(L::sprite_draw_list_end, L::sprite_draw_list);
    this->put(L::sprite_part_area_end, L::sprite_part_area);
    this->run(L::update_map_sprites);
  }
  // The live sprites: x, y, first image.
  std::vector<std::vector<u32>> live() {
    // Each row begins with the record's table index, ahead of the fields named above, so tests can
    // also check which record a spawn took.
    std::vector<std::vector<u32>> out;
    for (u32 i = 0; i < 150; ++i)
      if (this->word(sprite(i)) != 0xFFFF)
        out.push_back({i, this->word(sprite(i)), this->word(sprite(i) + 2), this->word(sprite(i) + 20)});
    return out;
  }
  void expect_registers_kept() {
    for (auto r : {&CpuState::eax, &CpuState::ebx, &CpuState::ecx, &CpuState::edx, &CpuState::esi, &CpuState::edi,
                   &CpuState::ebp})
      EXPECT_EQ(this->t.c.*r, before.*r);
  }
  CpuState before;
};
TYPED_TEST_SUITE(MapSpriteSpawners, Releases);

TYPED_TEST(MapSpriteSpawners, TheRisingChainRunsItsThreeStagesFromOneOrigin) {
  using L = TypeParam;
  const u32 one = L::rising_sprite_image + 2;
  this->set_word(this->sprite(0), 5);  // the chain starts in record 1
  this->spawn(L::spawn_random_map_sprite, 100, 200);
  this->expect_registers_kept();
  using Live = std::vector<std::vector<u32>>;
  EXPECT_EQ(this->live(), (Live{{0, 5, 0, 0}, {1, 100, 224, one}}));
  EXPECT_EQ(this->word(this->sprite(1) + MapSprite::origin_y), 224);
  EXPECT_EQ(this->byte(this->sprite(1) + MapSprite::shading), 0xEC);
  // Free the first record so that later stages land before the ending one.
  this->set_word(this->sprite(0), 0xFFFF);
  std::vector<u32> ys;
  // The spawner adds 24 to y, so the sprite starts at 224. The first frame leaves it there and the
  // next eight raise it by 2 each, to 208; in the tenth, stage one ends and stage two appears in
  // record 0.
  for (u32 n = 1; n <= 10; ++n) {
    this->frame();
    if (n < 10) ys.push_back(this->word(this->sprite(1) + 2));
  }
  EXPECT_EQ(ys, (std::vector<u32>{224, 222, 220, 218, 216, 214, 212, 210, 208}));
  // Stage two took record 0 with stage one's origin.
  EXPECT_EQ(this->live(), (Live{{0, 92, 190, one + 25}}));
  EXPECT_EQ(this->word(this->sprite(0) + MapSprite::origin_x), 100);
  EXPECT_EQ(this->word(this->sprite(0) + MapSprite::origin_y), 224);
  EXPECT_EQ(this->get(L::map_sprite_handoff_mode), 0);
  for (const u32 y : {188u, 186u}) {
    this->frame();
    EXPECT_EQ(this->word(this->sprite(0) + 2), y);
  }
  this->frame();
  // Stage three lands in record 0 again, because an ending sprite is freed before its routine
  // spawns the next one. The origin y is still 224 from stage one, although the sprite itself now
  // stands at 184.
  EXPECT_EQ(this->live(), (Live{{0, 92, 184, L::chain_top_image}}));
  EXPECT_EQ(this->byte(this->sprite(0) + MapSprite::rise_count), 4);
  EXPECT_EQ(this->byte(this->sprite(0) + MapSprite::rise_limit), 20);
  EXPECT_EQ(this->byte(this->sprite(0) + MapSprite::shading), 0xE2);
  EXPECT_EQ(this->word(this->sprite(0) + MapSprite::origin_y), 224);
  for (u32 n = 1; n <= 12; ++n) {
    this->frame();
    if (n < 12) {
      EXPECT_EQ(this->word(this->sprite(0) + 2), 184 - 2 * n);
    }
  }
  EXPECT_TRUE(this->live().empty());
}

// The spawner sets the handoff mode to 1, which asks for the duplicate test, and a successful
// spawn clears it. Both a refusal as duplicate and a full table leave the 1 in place, so it still
// holds for whichever spawn comes next.
TYPED_TEST(MapSpriteSpawners, ASecondStageOneAtThePointIsADuplicateAndAFullTableKeepsTheMode) {
  using L = TypeParam;
  this->spawn(L::spawn_random_map_sprite, 100, 200);
  this->spawn(L::spawn_random_map_sprite, 100, 200);
  EXPECT_TRUE(this->t.c.cf);
  EXPECT_EQ(this->live().size(), 1u);
  EXPECT_EQ(this->get(L::map_sprite_handoff_mode), 1);

  FreshMachine<MapSpriteSpawners<L>> f;
  for (u32 i = 0; i < 150; ++i) f.set_word(f.sprite(i), 7);
  f.spawn(L::spawn_random_map_sprite, 100, 200);
  EXPECT_EQ(f.get(L::map_sprite_handoff_mode), 1);
  f.expect_registers_kept();
}

TYPED_TEST(MapSpriteSpawners, TheFourFrameSpriteLeavesItsRegistersAndTheMode) {
  using L = TypeParam;
  this->spawn(L::spawn_four_frame_map_sprite, 300, 400);
  // Unlike the other spawners tested here, this one returns with its own values in CX and DX.
  EXPECT_EQ(this->t.c.ecx & 0xFFFF, 0u);
  EXPECT_EQ(this->t.c.edx & 0xFFFF, 2u);
  EXPECT_EQ(this->live(), (std::vector<std::vector<u32>>{{0, 300, 400, L::four_frame_sprite_image}}));
  EXPECT_EQ(this->word(this->sprite(0) + MapSprite::end_image), L::four_frame_sprite_image + 4);
  EXPECT_EQ(this->byte(this->sprite(0) + MapSprite::frames_per_step), 2);
  EXPECT_EQ(this->byte(this->sprite(0) + MapSprite::repeats), 0);
  u32 frames = 0;
  while (frames < 20 && !this->live().empty()) this->frame(), ++frames;
  // Four images at two frames each make 8 frames; the cap of 20 stops the loop should the sprite
  // not end.
  EXPECT_EQ(frames, 8u);
}

// These two routines are tested for the DOS release alone. Deriving from a concrete instantiation
// lets the test use the fixture's members without this->.
class DosSpawners : public MapSpriteSpawners<Dos> {};
TEST_F(DosSpawners, TheRaisedSpriteAndTheTwinOfStageOne) {
  // The raised sprite is placed 64 pixels above the given point, 200 - 64 = 136, while the twin of
  // stage one adds 24 like the original. The first sprite stays alive, so the twin goes into
  // record 1.
  spawn(Dos::spawn_raised_rising_map_sprite, 100, 200);
  expect_registers_kept();
  EXPECT_EQ(live(), (std::vector<std::vector<u32>>{{0, 100, 136, 2920}}));
  EXPECT_EQ(byte(sprite(0) + MapSprite::shading), 0x40);
  EXPECT_EQ(byte(sprite(0) + MapSprite::rise_limit), 10);
  EXPECT_EQ(byte(sprite(0) + MapSprite::rise_count), 0);
  EXPECT_EQ(get(Dos::map_sprite_handoff_mode), 0);
  spawn(Dos::spawn_random_map_sprite_alt, 100, 200);
  expect_registers_kept();
  EXPECT_EQ(word(sprite(1) + 2), 224);
  EXPECT_EQ(dword(sprite(1) + MapSprite::routine), Dos::spawn_chain_stage_two.address);
  EXPECT_EQ(byte(sprite(1) + MapSprite::trigger_step), 127);
}

}  // namespace
}  // namespace kolv::testing
