/*
 * Runs the routine that swaps listed map items for looping map sprites, and the search that finds
 * an item's kind, then compares the records they leave in emulated memory. The fixture empties the
 * item and sprite tables and fills sixteen kind keys, so a test sets its kinds and items first,
 * runs the routine and reads both tables back. An item reaches its kind through its descriptor's
 * first word, and the kind supplies the images and timing of the new sprite.
 */
#include <vector>

#include "map/map_sprite.h"
#include "map_fixture.h"

namespace kolv::testing {
namespace {

template <class L>
class AnimatedItems : public MapHarness<L> {
 public:
  // Item records are 40 bytes apart and descriptors 25. An item holds x, y and then the address of
  // its descriptor.
  static constexpr u32 item(u32 i) { return L::map_item_records + 40 * i; }
  static constexpr u32 sprite(u32 i) { return map_sprite<L>(i); }
  static constexpr u32 descriptor(u32 key) { return L::map_item_descriptors + 25 * key; }

  AnimatedItems() {
    // 0xFFFF in a record's first word, its x, marks it free in both tables.
    for (u32 i = 0; i < 200; ++i) this->set_word(item(i), 0xFFFF);
    for (u32 i = 0; i < 150; ++i) this->set_word(sprite(i), 0xFFFF);
    for (u32 i = 0; i < 16; ++i) this->set_word(L::animated_item_keys + 4 * i, 0x7000 + i);
    this->put(L::map_item_animation_option, 1);
    // Bits 8 to 15 are set on purpose: a delay taken from more than the low seven bits would not
    // match the expected one.
    this->stub(L::random_next, {.body = [this](CpuState& c) { c.eax = 0xFF00 | random; },
                                .kept = kept_registers::all & ~kept_registers::eax});
  }
  // Item i of descriptor `key`'s first word at (x, y).
  void set_item(u32 i, u16 word, u16 x, u16 y) {
    this->set_word(item(i), x);
    this->set_word(item(i) + 2, y);
    this->set_dword(item(i) + 4, descriptor(i));
    this->set_word(descriptor(i), word);
  }
  // A kind is split over two tables with 4-byte entries: key and step in one, first image and
  // count in the other. The sign of the count chooses the repeats: 6 from image 900 ends at 906
  // and loops with 0xFF, while -4 from 950 ends at 954 with repeats 0.
  void set_kind(u32 index, i16 step, u16 first, i16 count) {
    this->set_word(L::animated_item_keys + 4 * index + 2, static_cast<u16>(step));
    this->set_word(L::animated_item_frames + 4 * index, first);
    this->set_word(L::animated_item_frames + 4 * index + 2, static_cast<u16>(count));
  }
  u8 random = 0;
};
TYPED_TEST_SUITE(AnimatedItems, Releases);

TYPED_TEST(AnimatedItems, ListedItemsBecomeLoopingSprites) {
  using L = TypeParam;
  using F = AnimatedItems<L>;
  this->set_kind(3, 2, 900, 6);
  this->set_kind(5, 1, 950, -4);
  this->set_item(0, 0x7003, 100, 200);
  this->set_item(1, 0x1234, 300, 400);  // not listed
  this->set_item(2, 0x7005, 500, 600);
  this->set_item(3, 0x7003, 100, 200);  // the same point again
  this->t.poison_registers();
  const u32 edi = this->t.c.edi;
  this->run(L::animate_map_items);
  // 8000 is 200 records of 40 bytes, so the walk went through the whole item table.
  EXPECT_EQ(this->t.c.esi, L::map_item_records + 8000);
  EXPECT_EQ(this->t.c.ecx, 0u);
  EXPECT_EQ(this->t.c.edi, edi);
  for (const u32 i : {0u, 2u, 3u}) EXPECT_EQ(this->word(F::item(i)), 0xFFFF) << i;
  EXPECT_EQ(this->word(F::item(1)), 300);
  struct Want {
    u16 x, y, first, end;
    u8 repeats, frames;
  };
  // Sprites are filled in item order without a gap for the unlisted item 1, so item 3 lands in
  // sprite 2. Its point equals that of item 0, and it still gets a sprite of its own.
  const Want want[3] = {{100, 200, 900, 906, 0xFF, 2}, {500, 600, 950, 954, 0, 1}, {100, 200, 900, 906, 0xFF, 2}};
  for (u32 k = 0; k < 3; ++k) {
    const u32 s = F::sprite(k);
    EXPECT_EQ(this->word(s), want[k].x) << k;
    EXPECT_EQ(this->word(s + 2), want[k].y) << k;
    EXPECT_EQ(this->word(s + MapSprite::first_image), want[k].first) << k;
    EXPECT_EQ(this->word(s + MapSprite::end_image), want[k].end) << k;
    EXPECT_EQ(this->byte(s + MapSprite::repeats), want[k].repeats) << k;
    EXPECT_EQ(this->byte(s + MapSprite::frames_per_step), want[k].frames) << k;
    EXPECT_EQ(this->word(s + MapSprite::delay), 1) << k;
    EXPECT_EQ(this->byte(s + MapSprite::flags2), 0) << k;
    EXPECT_EQ(this->byte(s + MapSprite::flags), 0) << k;
  }
  EXPECT_EQ(this->word(F::sprite(3)), 0xFFFF);
  // Both steps are positive, and a positive step draws no random number.
  EXPECT_TRUE(this->calls_of(L::random_next).empty());
}

TYPED_TEST(AnimatedItems, ANegativeStepGivesARandomVisibleDelayAndPairedImagesASecondSprite) {
  using L = TypeParam;
  using F = AnimatedItems<L>;
  // The delay is the low seven bits of the draw: 0x85 gives 5, and 0x80 gives 0, the case in which
  // no visible delay is set.
  for (const u8 random : {u8{0x85}, u8{0x80}}) {
    FreshMachine<F> f;
    f.random = random;
    f.set_kind(0, -2, L::paired_item_image_1, 3);
    f.set_kind(1, 1, L::paired_item_image_2, -1);
    f.set_item(4, 0x7000, 100, 200);
    f.set_item(5, 0x7001, 300, 400);
    f.run(L::animate_map_items);
    const u32 s = F::sprite(0);
    EXPECT_EQ(f.byte(s + MapSprite::frames_per_step), 2);
    if (random & 127) {
      EXPECT_EQ(f.word(s + MapSprite::delay), random & 127);
      EXPECT_EQ(f.word(s + MapSprite::delay_reload), random & 127);
      EXPECT_EQ(f.byte(s + MapSprite::flags2), sprite_visible_delay);
    } else {
      EXPECT_EQ(f.word(s + MapSprite::delay), 0);
      EXPECT_EQ(f.byte(s + MapSprite::flags2), 0);
    }
    // The second sprite of each pair: 16 pixels right and down, one image
    // for ever, one frame per step, the first one's delay word.
    const u32 extra[2] = {F::sprite(1), F::sprite(3)};
    const u16 images[2] = {static_cast<u16>(L::paired_item_extra_image_1),
                           static_cast<u16>(L::paired_item_extra_image_2)};
    const u16 at[2][2] = {{116, 216}, {316, 416}};
    for (u32 k = 0; k < 2; ++k) {
      EXPECT_EQ(f.word(extra[k]), at[k][0]);
      EXPECT_EQ(f.word(extra[k] + 2), at[k][1]);
      EXPECT_EQ(f.word(extra[k] + MapSprite::first_image), images[k]);
      EXPECT_EQ(f.word(extra[k] + MapSprite::end_image), images[k] + 1);
      EXPECT_EQ(f.byte(extra[k] + MapSprite::repeats), 0xFF);
      EXPECT_EQ(f.byte(extra[k] + MapSprite::frames_per_step), 1);
    }
    EXPECT_EQ(f.word(F::sprite(2) + MapSprite::first_image), L::paired_item_image_2);
    // The count of -1 gives the main sprite repeats 0, while its extra sprite above still has
    // 0xFF.
    EXPECT_EQ(f.byte(F::sprite(2) + MapSprite::repeats), 0);
    // Kind 0 alone has a negative step, and its extra sprite shares the delay instead of drawing
    // again.
    EXPECT_EQ(f.calls_of(L::random_next).size(), 1u);
  }
}

TYPED_TEST(AnimatedItems, NothingChangesWithTheOptionOffAndAFullTableStillRemovesItems) {
  using L = TypeParam;
  using F = AnimatedItems<L>;
  this->set_kind(3, 2, 900, 6);
  this->set_item(0, 0x7003, 100, 200);
  this->put(L::map_item_animation_option, 0);
  this->run(L::animate_map_items);
  EXPECT_EQ(this->word(F::item(0)), 100);
  EXPECT_EQ(this->word(F::sprite(0)), 0xFFFF);

  FreshMachine<F> f;
  f.set_kind(3, -2, 900, 6);
  f.set_item(0, 0x7003, 100, 200);
  // Any first word other than 0xFFFF makes a sprite record taken, so no slot is left for the item.
  for (u32 i = 0; i < 150; ++i) f.set_word(F::sprite(i), 5);
  f.run(L::animate_map_items);
  EXPECT_EQ(f.word(F::item(0)), 0xFFFF);
}

TYPED_TEST(AnimatedItems, TheKindSearchReportsTheFirstMatchingEntry) {
  using L = TypeParam;
  // Entry 9 now has the same key as entry 2, so the search has two matches and must report index
  // 2.
  this->set_word(L::animated_item_keys + 4 * 9, 0x7002);
  this->set_word(L::animated_item_keys + 4 * 2 + 2, 0xFFFE);
  struct Case {
    u16 key;
    bool found;
    u16 index, setting;
  };
  for (const Case& k : {Case{0x7002, true, 2, 0xFFFE}, Case{0x700F, true, 15, 0}, Case{0x1234, false, 0, 0}}) {
    // The markers show that a failed search leaves the result word and edx alone. Carry set means
    // found.
    this->put(L::working_point_z, 0xAAAA);
    this->t.c.eax = k.key;
    this->t.c.ecx = 0x55, this->t.c.edi = 0x66, this->t.c.edx = 0x77;
    this->run(L::find_animated_item_kind);
    EXPECT_EQ(this->t.c.cf, k.found);
    EXPECT_EQ(this->t.c.ecx, 0x55u);
    EXPECT_EQ(this->t.c.edi, 0x66u);
    if (k.found) {
      EXPECT_EQ(this->get(L::working_point_z), k.index);
      EXPECT_EQ(this->get(L::working_point_w), k.setting);
      EXPECT_EQ(this->t.c.edx & 0xFFFF, k.setting);
    } else {
      EXPECT_EQ(this->get(L::working_point_z), 0xAAAA);
      EXPECT_EQ(this->t.c.edx, 0x77u);
    }
  }
}

}  // namespace
}  // namespace kolv::testing
