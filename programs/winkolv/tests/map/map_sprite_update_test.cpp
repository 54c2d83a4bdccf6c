/*
 * Drives update_map_sprites frame by frame and checks how a sprite's record and its draw list
 * entry change. A frame handles the delay, queues the current image if the sprite is near the
 * view, and advances ticks, images, passes and rise; a sprite may also call a routine at a trigger
 * step or at its end. add() builds a record directly, without the spawn routine, and frame()
 * empties the list, runs one update and decodes the entries. The last tests enter the update at
 * its trigger point.
 */
#include <vector>

#include "map/map_sprite.h"
#include "map_fixture.h"

namespace kolv::testing {
namespace {

template <class L>
class MapSpriteUpdate : public MapHarness<L> {
 public:
  static constexpr u32 sprite(u32 i) { return map_sprite<L>(i); }
  // An address for a stub to stand at; routine_calls() picks the calls out by it.
  static constexpr u32 routine = 0x00F10000;

  MapSpriteUpdate() {
    for (u32 i = 0; i < 150; ++i) this->set_word(sprite(i), 0xFFFF);
    this->put(L::camera_x, 1000);
    this->put(L::camera_y, 2000);
    this->put(L::view_width, 272);
    this->put(L::view_height, 184);
    this->put(L::view_clip_left, 0);
    this->put(L::clip_top, 0);
  }
  // A live sprite at the camera's corner plus (dx, dy): image 300, one pass
  // of `count` images, `frames` frames per step.
  u32 add(u32 i, i32 dx, i32 dy, u16 count = 4, u8 frames = 1) {
    const u32 s = sprite(i);
    // A zeroed record has no delay, repeats, flags or routine, so a test sets just the fields it
    // is about.
    for (u32 k = 0; k < MAP_SPRITE_SIZE; ++k) this->set_byte(s + k, 0);
    this->set_word(s + MapSprite::x, static_cast<u16>(1000 + dx));
    this->set_word(s + MapSprite::y, static_cast<u16>(2000 + dy));
    this->set_word(s + MapSprite::first_image, 300);
    this->set_word(s + MapSprite::end_image, 300 + count);
    this->set_byte(s + MapSprite::ticks, frames);
    this->set_byte(s + MapSprite::frames_per_step, frames);
    this->set_byte(s + MapSprite::shading, 0x40);
    return s;
  }
  struct Entry {
    i16 x, y;
    u16 image;
    u16 attributes;
  };
  // One frame: the list starts empty; the entries written come back.
  std::vector<Entry> frame() {
    // Both end pointers are put back, but draw_list_full_flag is not touched; a flag raised by one
    // update still holds in the next.
    this->put(L::sprite_draw_list_end, L::sprite_draw_list);
    this->put(L::sprite_part_area_end, L::sprite_part_area);
    this->run(L::update_map_sprites);
    std::vector<Entry> out;
    for (u32 e = L::sprite_draw_list; e < this->get(L::sprite_draw_list_end); e += 8)
      out.push_back({static_cast<i16>(this->word(e)), static_cast<i16>(this->word(e + 2)), this->word(e + 4),
                     this->word(e + 6)});
    return out;
  }
  // A recording routine for sprites; it keeps every register.
  std::vector<StubCall> routine_calls() const {
    std::vector<StubCall> out;
    for (const StubCall& k : this->t.calls())
      if (k.address == routine) out.push_back(k);
    return out;
  }
};
TYPED_TEST_SUITE(MapSpriteUpdate, Releases);

// With a delay of 3 both kinds count down through three frames. The hidden sprite then shows 300
// for the first time in frame 4. The visible one already ticks in frame 3, as its delay reaches 0,
// and so shows 301 in frame 4, one frame ahead.
TYPED_TEST(MapSpriteUpdate, ADelayHidesOrShowsTheFirstImageUntilItRunsOut) {
  using L = TypeParam;
  using F = MapSpriteUpdate<L>;
  for (const bool visible : {false, true}) {
    FreshMachine<F> f;
    const u32 s = f.add(0, 10, 10);
    f.set_word(s + MapSprite::delay, 3);
    f.set_word(s + MapSprite::delay_reload, 3);
    if (visible) f.set_byte(s + MapSprite::flags2, sprite_visible_delay);
    std::vector<std::vector<u16>> images;
    for (u32 n = 0; n < 5; ++n) {
      std::vector<u16> drawn;
      for (const auto& e : f.frame()) drawn.push_back(e.image);
      images.push_back(drawn);
    }
    if (visible) {
      // The first tick comes in the frame the delay reaches 0.
      EXPECT_EQ(images, (std::vector<std::vector<u16>>{{300}, {300}, {300}, {301}, {302}}));
    } else {
      EXPECT_EQ(images, (std::vector<std::vector<u16>>{{}, {}, {}, {300}, {301}}));
    }
  }
}

TYPED_TEST(MapSpriteUpdate, APassShowsEveryImageForItsFramesThenEndsOrRepeats) {
  using L = TypeParam;
  const u32 s = this->add(0, 10, 10, 4, 2);
  std::vector<u16> images;
  for (u32 n = 0; n < 8; ++n) {
    const auto drawn = this->frame();
    ASSERT_EQ(drawn.size(), 1u) << n;
    images.push_back(drawn[0].image);
    // The record is freed in the same update that draws the last image for the last time, so the
    // eighth frame still yields an entry and the ninth none.
    EXPECT_EQ(this->word(s) == 0xFFFF, n == 7) << n;
  }
  EXPECT_EQ(images, (std::vector<u16>{300, 300, 301, 301, 302, 302, 303, 303}));
  EXPECT_TRUE(this->frame().empty());

  // Repeat counts: 0xFF for ever; 1 one further pass; 129 none. A
  // visible-delay sprite waits its reload before the next pass.
  struct Case {
    u8 repeats;
    u32 frames_alive;
  };
  for (const Case& k : {Case{0xFF, 1000}, Case{1, 2}, Case{2, 3}, Case{129, 1}, Case{0, 1}}) {
    FreshMachine<MapSpriteUpdate<L>> f;
    const u32 r = f.add(0, 10, 10, 1);
    f.set_byte(r + MapSprite::repeats, k.repeats);
    u32 alive = 0;
    // The cap stands for "for ever". With one image at one frame, a pass is a single frame, so a
    // repeat count of 2 keeps the sprite alive for 3 frames.
    while (alive < 1000 && f.word(r) != 0xFFFF) {
      const auto drawn = f.frame();
      ASSERT_EQ(drawn.size(), 1u);
      EXPECT_EQ(drawn[0].image, 300);
      ++alive;
    }
    EXPECT_EQ(alive, k.frames_alive) << int{k.repeats};
  }
  {
    FreshMachine<MapSpriteUpdate<L>> f;
    const u32 r = f.add(0, 10, 10, 2);
    f.set_byte(r + MapSprite::repeats, 0xFF);
    f.set_byte(r + MapSprite::flags2, sprite_visible_delay);
    f.set_word(r + MapSprite::delay_reload, 2);
    std::vector<u16> shown;
    for (u32 n = 0; n < 6; ++n) shown.push_back(f.frame().at(0).image);
    // Frames 1 and 2 are the first pass, after which the delay is loaded with 2. Frame 3 waits on
    // image 300, frame 4 shows it again while the delay reaches 0 and the tick is taken, and frame
    // 5 shows 301. That ends the second pass, so frame 6 waits again.
    EXPECT_EQ(shown, (std::vector<u16>{300, 301, 300, 300, 301, 300}));
  }
}

// Endless repeats leave the rise limit as the one thing that can end the sprite. The count goes
// from 1 to 10 in 9 steps of 2 pixels, so y ends 18 higher. The draw list entry holds just image 0
// and attributes 0xFFFF; the position and the negated rise count are in the part area, 0xFF in the
// first frame and 0xF7 in the ninth.
TYPED_TEST(MapSpriteUpdate, ARisingSpriteClimbsToItsLimitAndIsDrawnThroughAnExtraRecord) {
  using L = TypeParam;
  const u32 s = this->add(0, 10, 50, 1);
  this->set_byte(s + MapSprite::repeats, 0xFF);
  this->set_byte(s + MapSprite::flags, sprite_rising | 2);
  this->set_byte(s + MapSprite::rise_count, 1);
  this->set_byte(s + MapSprite::rise_limit, 10);
  u32 frames = 0;
  while (frames < 100 && this->word(s) != 0xFFFF) {
    const auto drawn = this->frame();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].attributes, 0xFFFF);
    EXPECT_EQ(drawn[0].image, 0);
    const u32 extra = L::sprite_part_area;
    EXPECT_EQ(this->word(extra + 2), 50 - 2 * frames);
    EXPECT_EQ(this->byte(extra + 6), static_cast<u8>(-(1 + static_cast<int>(frames))));
    EXPECT_EQ(this->byte(extra + 7), 0x21);
    EXPECT_EQ(this->byte(extra + 14), 0x40);
    ++frames;
  }
  EXPECT_EQ(frames, 9u);
  // Freeing overwrites x alone among the position words, so the final y can still be read here.
  EXPECT_EQ(this->word(s + MapSprite::y), 2000 + 50 - 18);

  // With a rise count of 0 it is drawn 2 pixels right until its first step;
  // an extra draw byte goes with its record.
  FreshMachine<MapSpriteUpdate<L>> f;
  const u32 r = f.add(0, 10, 50, 1, 2);
  f.set_byte(r + MapSprite::repeats, 0xFF);
  f.set_byte(r + MapSprite::flags, sprite_rising | sprite_extended_draw);
  f.set_byte(r + MapSprite::rise_limit, 10);
  f.set_byte(r + MapSprite::extra_draw_byte, 0x99);
  std::vector<i16> xs;
  for (u32 n = 0; n < 3; ++n) {
    ASSERT_EQ(f.frame().size(), 1u);
    xs.push_back(static_cast<i16>(f.word(L::sprite_part_area)));
  }
  EXPECT_EQ(xs, (std::vector<i16>{12, 12, 10}));
  EXPECT_EQ(f.byte(L::sprite_part_area + 7), 0x31);
  EXPECT_EQ(f.byte(L::sprite_part_area + 9), 0x99);
}

// One image at one frame makes a step per frame. The step counter is a byte, so after step 3 the
// trigger matches again 256 frames later, at 259 and 515; the next match, at 771, lies beyond the
// 600 frames run.
TYPED_TEST(MapSpriteUpdate, TheRoutineRunsAtItsTriggerStepAndAgainWhenTheCounterWraps) {
  this->t.stub(this->routine);
  const u32 s = this->add(0, 10, 10, 1);
  this->set_byte(s + MapSprite::repeats, 0xFF);
  this->set_byte(s + MapSprite::flags, sprite_has_routine);
  this->set_byte(s + MapSprite::trigger_step, 3);
  this->set_byte(s + MapSprite::routine_argument, 0xA5);
  this->set_dword(s + MapSprite::routine, this->routine);
  std::vector<u32> at;
  for (u32 n = 1; n <= 600; ++n) {
    this->frame();
    if (this->routine_calls().size() > at.size()) at.push_back(n);
  }
  EXPECT_EQ(at, (std::vector<u32>{3, 259, 515}));
  const StubCall k = this->routine_calls().at(0);
  EXPECT_EQ(k.eax & 0xFFFF, 1010u);
  EXPECT_EQ(k.ebx & 0xFFFF, 2010u);
  EXPECT_EQ(k.ecx, 0xA5u);
  EXPECT_EQ(k.esi, s);
}

// With trigger step 127 the routine runs when the sprite ends, here in its first frame and with
// the step count nowhere near 127. Freeing first lets the routine spawn into the same record. The
// old position must be loaded into AX and BX before that, since freeing overwrites x, while the
// first image and the origin travel through the handoff.
TYPED_TEST(MapSpriteUpdate, AnEndingSpriteIsFreedBeforeItsRoutineGetsTheHandoff) {
  using L = TypeParam;
  const u32 s = this->add(2, 10, 10, 1);
  this->set_word(s + MapSprite::origin_x, 77);
  this->set_word(s + MapSprite::origin_y, 88);
  this->set_byte(s + MapSprite::flags, sprite_has_routine | 1);
  this->set_byte(s + MapSprite::trigger_step, 127);
  this->set_byte(s + MapSprite::rise_count, 6);
  this->set_byte(s + MapSprite::step_count, 9);
  this->set_dword(s + MapSprite::routine, this->routine);
  this->t.stub(this->routine, {.body = [this, s](CpuState&) {
                                 EXPECT_EQ(this->word(s), 0xFFFF);
                                 EXPECT_EQ(this->word(L::map_sprite_handoff), 300);
                                 EXPECT_EQ(this->word(L::map_sprite_handoff + 2), 77);
                                 EXPECT_EQ(this->word(L::map_sprite_handoff + 4), 88);
                                 EXPECT_EQ(this->byte(s + MapSprite::flags), 0);
                                 // Reading a word covers the byte after the step count too; both
                                 // must be 0 by the time the routine runs.
                                 EXPECT_EQ(this->word(s + MapSprite::step_count), 0);
                               }});
  this->frame();
  ASSERT_EQ(this->routine_calls().size(), 1u);
  const StubCall k = this->routine_calls()[0];
  EXPECT_EQ(k.eax & 0xFFFF, 1010u);
  EXPECT_EQ(k.ebx & 0xFFFF, 2010u);
  EXPECT_EQ(k.edx & 0xFF, 6u);
  EXPECT_EQ(k.esi, s);
}

// Sprites are queued from 128 pixels left of or above the view to 64 pixels past its right or
// bottom edge, both inclusive. Attributes 0x4000 are the shading 0x40 in the high byte over flags
// of 0. With the left clip at 20 the left limit moves from -128 to -108.
TYPED_TEST(MapSpriteUpdate, OnlySpritesNearTheViewAreQueued) {
  using L = TypeParam;
  struct Case {
    i32 dx, dy;
    bool queued;
  };
  for (const Case& k : {Case{272 + 64, 0, true}, Case{272 + 65, 0, false}, Case{-128, 0, true},
                        Case{-129, 0, false}, Case{0, 184 + 64, true}, Case{0, 184 + 65, false},
                        Case{0, -128, true}, Case{0, -129, false}}) {
    FreshMachine<MapSpriteUpdate<L>> f;
    const u32 s = f.add(0, k.dx, k.dy, 4, 5);
    const auto drawn = f.frame();
    EXPECT_EQ(drawn.size(), k.queued ? 1u : 0u) << k.dx << " " << k.dy;
    if (k.queued) {
      EXPECT_EQ(drawn[0].x, k.dx);
      EXPECT_EQ(drawn[0].y, k.dy);
      EXPECT_EQ(drawn[0].attributes, 0x4000);
    }
    EXPECT_EQ(f.byte(s + MapSprite::ticks), 4) << "advanced either way";
  }
  // The left and top bounds follow the clip.
  FreshMachine<MapSpriteUpdate<L>> f;
  f.put(L::view_clip_left, 20);
  f.add(0, -108, 0);
  f.add(1, -109, 0);
  EXPECT_EQ(f.frame().size(), 1u);
}

TYPED_TEST(MapSpriteUpdate, AFullListSetsTheFlagThatKeepsLaterSpritesOut) {
  using L = TypeParam;
  this->add(0, 10, 10, 4, 5);
  this->add(1, 20, 10, 4, 5);
  this->put(L::sprite_draw_list_end, L::sprite_draw_list_limit);
  this->run(L::update_map_sprites);
  EXPECT_EQ(this->get(L::draw_list_full_flag), 1);
  EXPECT_EQ(this->get(L::sprite_draw_list_end), L::sprite_draw_list_limit);
  // The list has room again, but the flag from the first run is still set and keeps both sprites
  // out. They advance all the same: the ticks fall from 5 to 3 over the two updates.
  EXPECT_TRUE(this->frame().empty());
  EXPECT_EQ(this->byte(this->sprite(1) + MapSprite::ticks), 3);
  // The part area full does the same.
  FreshMachine<MapSpriteUpdate<L>> f;
  // This sprite is a plain one that would not use the part area, yet a full part area keeps it out
  // of the draw list.
  f.add(0, 10, 10, 4, 5);
  f.put(L::sprite_draw_list_end, L::sprite_draw_list);
  f.put(L::sprite_part_area_end, L::sprite_part_area_limit);
  f.run(L::update_map_sprites);
  EXPECT_EQ(f.get(L::draw_list_full_flag), 1);
  EXPECT_EQ(f.get(L::sprite_draw_list_end), L::sprite_draw_list);
}

using MapSpriteUpdateWin = MapSpriteUpdate<Win>;
// The second entry loads the routine's byte into CX only: the upper half of
// ECX reaches the routine as the caller left it.
TEST_F(MapSpriteUpdateWin, TheSecondEntryLoadsCxAndKeepsTheUpperHalfOfEcx) {
  t.stub(routine);
  const u32 s = add(0, 10, 10, 2);
  set_byte(s + MapSprite::routine_argument, 7);
  set_dword(s + MapSprite::routine, routine);
  t.c.esi = s;
  t.c.ecx = 0xABCD1234u;
  run(Win::update_map_sprite_at_trigger);
  ASSERT_EQ(routine_calls().size(), 1u);
  EXPECT_EQ(routine_calls()[0].ecx, 0xABCD0007u);
}

// Entering at the trigger point skips the checks: neither the routine flag nor a trigger step is
// set in this record, and the routine is still called. ESI has to hold the record. Afterwards the
// normal frame work follows, which moves the frame offset from 0 to 1.
TEST_F(MapSpriteUpdateWin, TheSecondEntryCallsTheRoutineAndGoesOnWithTheFrame) {
  t.stub(routine);
  const u32 s = add(0, 10, 10, 2);
  set_byte(s + MapSprite::routine_argument, 7);
  set_dword(s + MapSprite::routine, routine);
  t.c.esi = s;
  run(Win::update_map_sprite_at_trigger);
  ASSERT_EQ(routine_calls().size(), 1u);
  EXPECT_EQ(routine_calls()[0].ecx, 7u);
  EXPECT_EQ(byte(s + MapSprite::frame_offset), 1);
}

}  // namespace
}  // namespace kolv::testing
