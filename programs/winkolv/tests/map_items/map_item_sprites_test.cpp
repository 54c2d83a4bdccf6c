// The composite sprites of the map items' pass: side-coloured items with the
// five-part surround and the random map sprite, territory markers with the
// pole in their territory's colour and the cloth, the room test of both, and
// the entry the impacts take for a hit marker. Over both releases.
#include <gtest/gtest.h>

#include "map_item_frame_support.h"

namespace kolv {
namespace {

using testing::QueuedSprite;
namespace MF = MapItemFrame;

// Sets the animation phases and one ring table to fixed values, so the entries of a composite
// sprite can be written down in advance. surrounded() builds the item and surround() gives the six
// draw entries expected for it; the two must agree on colour 5 and ring table 3.
template <class L>
class MapItemCompositeSprites : public testing::MapItemScene<L> {
 protected:
  void SetUp() override {
    testing::MapItemScene<L>::SetUp();
    // These phases pick the images: surround() expects the glow and ring at their base plus 2 and
    // the spark at its base plus 5. Changing a phase here means changing those sums as well.
    this->put(L::anim_phase_4, 2);
    this->put(L::anim_phase_6, 5);
    this->put(L::frame_parity, 0xFF);
    // Ring table 3 points at three offset pairs.
    this->set_dword(L::ring_offset_tables + 4 * 3, this->ring_offsets);
    // Signed x and y offsets, two words to a pair: (-6, 3), (7, -2) and (0, 9). They come back as
    // the positions of the three ring entries.
    const i16 pairs[] = {-6, 3, 7, -2, 0, 9};
    for (u32 i = 0; i < 6; ++i) this->set_word(this->ring_offsets + 2 * i, static_cast<u16>(pairs[i]));
  }
  // A side-coloured item of colour 5 showing `sprite` at (vx, vy), height 10.
  void surrounded(u32 sprite, i32 vx, i32 vy) {
    this->describe(0, static_cast<u16>(sprite), 10);
    this->place(0, 0, vx, vy);
    // Bit 0x20 marks the item as side-coloured and the colour starts at bit 1, so 5 << 1 is colour
    // 5. It appears as the low byte of the first entry.
    this->set_byte(this->item(0) + MF::flags, 0x20 | 5 << 1 | 1);
    this->set_byte(this->item(0) + MF::ring_table, 3);
  }
  // The six entries a surrounded item queues with its anchor at (X, Y).
  std::vector<QueuedSprite> surround(u16 sprite, u16 X, u16 Y, u16 vy) {
    const u16 glow = static_cast<u16>(L::surround_glow_base + 2), ring = static_cast<u16>(L::surround_ring_base + 2);
    // The item's own entry uses vy and the five others are placed from Y, because a lowered sprite
    // moves its surround and not itself. In the ring entries the high byte is the y offset where
    // that is negative, so -2 gives 0xFE, and 0 for the offsets 3 and 9.
    return {{X, vy, sprite, 5, 0},
            {static_cast<u16>(X - 1), static_cast<u16>(Y + 1), glow, 0, 0xE9},
            {static_cast<u16>(X + 8), static_cast<u16>(Y + 2), static_cast<u16>(L::surround_spark_base + 5), 0, 0xFF},
            {static_cast<u16>(X - 6), static_cast<u16>(Y + 3), ring, 0, 0x00},
            {static_cast<u16>(X + 7), static_cast<u16>(Y - 2), ring, 0, 0xFE},
            {X, static_cast<u16>(Y + 9), ring, 0, 0x00}};
  }
};
TYPED_TEST_SUITE(MapItemCompositeSprites, testing::Releases);

TYPED_TEST(MapItemCompositeSprites, SideColouredItemKeepsItsUnraisedY) {
  // The height of 10 must have no effect: y stays at 100 and the high byte is 0. A territory
  // marker of the same height is drawn at 90 with a high byte of 10.
  this->describe(0, 2000, 10);
  this->place(0, 0, 50, 100);
  this->set_byte(TestFixture::item(0) + MF::flags, 0x20 | 3 << 1);
  this->pass();
  EXPECT_EQ(this->all_queued(), (std::vector<QueuedSprite>{{50, 100, 2000, 3, 0}}));
  EXPECT_TRUE(this->t.calls().empty());
}

TYPED_TEST(MapItemCompositeSprites, EightSpritesGetTheSurround) {
  using L = TypeParam;
  // Seven ids are listed here. The eighth is lowered_surround_sprite, which has a test of its own
  // because its surround sits lower.
  const u32 sprites[] = {L::surround_sprite_1, L::surround_sprite_3, L::surround_sprite_4, L::surround_sprite_5,
                         L::surround_sprite_6, L::surround_sprite_7, L::surround_sprite_8};
  for (const u32 sprite : sprites) {
    // Empties the list before each sprite, so all_queued() returns the entries of this pass alone.
    this->put(L::sprite_draw_list_end, L::sprite_draw_list);
    this->surrounded(sprite, 50, 100);
    this->pass();
    EXPECT_EQ(this->all_queued(), this->surround(static_cast<u16>(sprite), 50, 100, 100)) << sprite;
    // The anchor is also left in the scratch rectangle, x first and then y as full dwords. For the
    // lowered sprite it holds the shifted y of 104.
    EXPECT_EQ(this->dword(L::scratch_rectangle), 50u);
    EXPECT_EQ(this->dword(L::scratch_rectangle + 4), 100u);
  }
  // Pins the image numbers for one release, since surround() takes its bases from the same
  // constants as the code under test. A wrong constant would otherwise agree with itself.
  if constexpr (L::is_dos) {
    EXPECT_EQ(this->queued(1).sprite, 1784u);
    EXPECT_EQ(this->queued(2).sprite, 1805u);
    EXPECT_EQ(this->queued(3).sprite, 1788u);
  }
}

TYPED_TEST(MapItemCompositeSprites, LoweredSpriteAnchorsFourPixelsLower) {
  using L = TypeParam;
  this->surrounded(L::lowered_surround_sprite, 50, 100);
  this->pass();
  // The surround is placed from 104 while the item stays at 100. The first ring, for example, lies
  // at y 104 + 3 = 107.
  EXPECT_EQ(this->all_queued(), this->surround(static_cast<u16>(L::lowered_surround_sprite), 50, 104, 100));
  EXPECT_EQ(this->dword(L::scratch_rectangle + 4), 104u);
}

TYPED_TEST(MapItemCompositeSprites, NegativeViewCoordinatesWrap) {
  using L = TypeParam;
  // The item starts left of and above the view and is still drawn. Its coordinates go into the
  // list as 16-bit words without clamping, so the glow at -21 is stored as 65515.
  this->surrounded(L::surround_sprite_6, -20, -10);
  this->pass();
  EXPECT_EQ(this->all_queued(),
            this->surround(static_cast<u16>(L::surround_sprite_6), static_cast<u16>(-20), static_cast<u16>(-10),
                           static_cast<u16>(-10)));
  EXPECT_EQ(this->queued(1).x, static_cast<u16>(-21));
}

TYPED_TEST(MapItemCompositeSprites, RandomMapSpriteAboveOneItemInAHundredAndTwentyEight) {
  using L = TypeParam;
  struct Case {
    u16 value;
    u32 sprite;
    bool spawn;
    u16 above;
  };
  // A sprite is spawned when the low seven bits of the random word are 0. 0x0080 and 0xFF00 pass;
  // 0x0081 fails on bit 0 and 0x0040 on bit 6, so a narrower mask would be caught. The height is
  // 16 above the anchor, which for the lowered sprite is 16 - 4 = 12 above the item.
  const Case cases[] = {{0x0080, L::surround_sprite_6, true, 16},
                        {0xFF00, L::lowered_surround_sprite, true, 12},
                        {0x0081, L::surround_sprite_6, false, 0},
                        {0x0040, L::surround_sprite_6, false, 0}};
  for (const Case& k : cases) {
    this->t.forget_calls();
    this->put(L::sprite_draw_list_end, L::sprite_draw_list);
    this->second_stream_value = k.value;
    this->surrounded(k.sprite, 50, 100);
    // A plain item after it shows that the pass kept its registers.
    this->place(1, 1, 60, 70);
    this->t.poison_registers();
    this->pass();
    SCOPED_TRACE(k.value);
    EXPECT_EQ(this->calls_of(L::random_second_stream).size(), 1u);
    const auto spawns = this->calls_of(L::spawn_random_map_sprite);
    ASSERT_EQ(spawns.size(), k.spawn ? 1u : 0u);
    if (k.spawn) {
      // The spawn routine is given map coordinates, so the camera is added back to the view
      // position, with x four pixels right of the item.
      EXPECT_EQ(spawns[0].eax & 0xFFFF, TestFixture::camera_left + 50 + 4);
      EXPECT_EQ(spawns[0].ebx & 0xFFFF, TestFixture::camera_top + 100 - k.above);
    }
    // Six entries of the surrounded item and one of the plain item, whether or not a sprite was
    // spawned.
    ASSERT_EQ(this->queued_count(), 7u);
    EXPECT_EQ(this->queued(6), (QueuedSprite{60, 70, 1010, 0xFF, 0}));
  }
}

TYPED_TEST(MapItemCompositeSprites, InvisibleOrUnsurroundedItemsDrawNoRandomValue) {
  using L = TypeParam;
  // A view y of 300 puts this item out of sight. Drawing a random number for it would advance the
  // stream and change the values that later callers get. Item 1 is visible and side-coloured, but
  // its sprite 2000 has no surround.
  this->surrounded(L::surround_sprite_6, 50, 300);
  this->describe(1, 2000);
  this->place(1, 1, 10, 10);
  this->set_byte(TestFixture::item(1) + MF::flags, 0x20);
  this->pass();
  EXPECT_TRUE(this->calls_of(L::random_second_stream).empty());
}

TYPED_TEST(MapItemCompositeSprites, CompositeThatDoesNotFitIsNotQueued) {
  using L = TypeParam;
  struct Case {
    bool marker;
    u32 room;  // entries left in the list
    bool fits;
  };
  // A composite is queued whole or not at all: an item with its surround needs 6 entries and a
  // marker 3. With 5 or 2 left the list stays as it was and the overflow flag goes up, so no
  // half-drawn figure appears.
  const Case cases[] = {{false, 5, false}, {false, 6, true}, {false, 1, false},
                        {true, 2, false},  {true, 3, true},  {true, 1, false}};
  for (const Case& k : cases) {
    this->t.forget_calls();
    // An entry takes 8 bytes, so a room of 5 starts the list 40 bytes before its limit.
    const u32 start = L::sprite_draw_list_limit - 8 * k.room;
    this->put(L::sprite_draw_list_end, start);
    this->put(L::draw_list_overflow, 0);
    this->put(L::territory_marker_mode, k.marker ? 1 : 0);
    if (k.marker) {
      this->describe(0, static_cast<u16>(L::territory_marker_id), 10);
      this->place(0, 0, 50, 100);
    } else {
      this->surrounded(L::surround_sprite_6, 50, 100);
    }
    this->pass();
    SCOPED_TRACE(::testing::Message() << k.marker << " " << k.room);
    EXPECT_EQ(this->get(L::sprite_draw_list_end), start + (k.fits ? 8 * (k.marker ? 3 : 6) : 0));
    EXPECT_EQ(this->get(L::draw_list_overflow), k.fits ? 0u : 1u);
    // The room test comes before the other work: a composite that doesn't fit costs neither a
    // random number nor a region lookup.
    EXPECT_EQ(this->calls_of(L::random_second_stream).size(), !k.marker && k.fits ? 1u : 0u);
    EXPECT_EQ(this->calls_of(L::find_region_at_point).size(), k.marker && k.fits ? 1u : 0u);
  }
}

TYPED_TEST(MapItemCompositeSprites, TerritoryMarkerQueuesPoleAndCloth) {
  using L = TypeParam;
  // Distinct values make the chosen frame visible. Phase 15 has to lead to entry 7, half the phase
  // rounded down, which holds 10 * 7 + 1 = 71, the number added to the cloth base below.
  for (u32 i = 0; i < 8; ++i) this->set_dword(L::marker_flag_frames + 4 * i, 10 * i + 1);
  this->put(L::anim_phase_16, 15u);
  this->put(L::territory_marker_mode, 1);
  this->describe(0, static_cast<u16>(L::territory_marker_id), 10);
  this->place(0, 0, 50, 100);
  this->set_byte(TestFixture::region + Region::owner, 0x13);
  this->t.poison_registers();
  this->pass();
  // The height of 10 raises the marker from 100 to 90. Pole and cloth lie 8 below that at 98,
  // shifted 1 and 5 to the right, and their high byte is the height plus 2. The pole's low byte is
  // 3, from the owner byte 0x13.
  EXPECT_EQ(this->all_queued(),
            (std::vector<QueuedSprite>{{50, 90, static_cast<u16>(L::territory_marker_id), 0xFF, 10},
                                       {51, 98, static_cast<u16>(L::territory_marker_pole), 3, 12},
                                       {55, 98, static_cast<u16>(L::territory_marker_cloth_base + 71), 0, 12}}));
  const auto lookups = this->calls_of(L::find_region_at_point);
  ASSERT_EQ(lookups.size(), 1u);
  EXPECT_EQ(lookups[0].eax & 0xFFFF, TestFixture::camera_left + 50);
  // The region is looked up at the raised point, 90 and not 100, so near a border the height can
  // decide whose colour the marker shows.
  EXPECT_EQ(lookups[0].ebx & 0xFFFF, TestFixture::camera_top + 90);
  // The whole owner byte is left in the scratch rectangle; the cut to its low four bits is made
  // afterwards for the colour.
  EXPECT_EQ(this->dword(L::scratch_rectangle), 0x13u);
}

TYPED_TEST(MapItemCompositeSprites, MarkerPoleTakesTheOwnersColour) {
  using L = TypeParam;
  struct Case {
    u8 owner;
    u8 colour;
  };
  // The colour is the low four bits of the owner byte, except that 4 becomes 8. So 0x13 gives 3,
  // 0x14 gives 4 and then 8, and 0xF5 gives 5.
  const Case cases[] = {{0, 0}, {3, 3}, {4, 8}, {0x13, 3}, {0x14, 8}, {0xF5, 5}};
  this->put(L::territory_marker_mode, 1);
  this->describe(0, static_cast<u16>(L::territory_marker_id), -2);
  for (const Case& k : cases) {
    this->put(L::sprite_draw_list_end, L::sprite_draw_list);
    this->place(0, 0, 20, 30);
    this->set_byte(TestFixture::region + Region::owner, k.owner);
    this->pass();
    EXPECT_EQ(this->queued(1).low, k.colour) << int{k.owner};
    // With a height of -2 the marker's high byte is 0xFE. Pole and cloth add 2 to the height,
    // which brings the pole to exactly 0.
    EXPECT_EQ(this->queued(0).high, 0xFEu);
    EXPECT_EQ(this->queued(1).high, 0u);
  }
}

TYPED_TEST(MapItemCompositeSprites, MarkerOutsideEveryTerritoryReadsPastTheTable) {
  using L = TypeParam;
  // The lookup stub returns this address, 30 records of 64 bytes on from the region. The marker
  // uses the address as given and reads the owner byte there: 0x24 has 4 in its low bits and so
  // gives colour 8.
  const u32 past = TestFixture::region + 64 * 30;
  this->region_found = past;
  this->set_byte(past + Region::owner, 0x24);
  this->put(L::territory_marker_mode, 1);
  this->describe(0, static_cast<u16>(L::territory_marker_id), 0);
  this->place(0, 0, 20, 30);
  this->pass();
  ASSERT_EQ(this->queued_count(), 3u);
  EXPECT_EQ(this->queued(1).low, 8u);
}

TYPED_TEST(MapItemCompositeSprites, MarkerFormOnlyInMarkerModeAndForTheMarkerKind) {
  using L = TypeParam;
  struct Case {
    u8 mode;
    u32 id;
    u8 flags;
    u32 entries;
    u8 first_low;
  };
  // The marker form needs a mode of exactly 1, since 2 gives a plain sprite, and exactly the
  // marker's id. It also goes before the side colour: flags of 0x22 still give three entries in
  // mode 1, while in mode 0 they give one entry in colour 1.
  const Case cases[] = {{0, L::territory_marker_id, 0, 1, 0xFF},
                        {2, L::territory_marker_id, 0, 1, 0xFF},
                        {1, L::territory_marker_id, 0x22, 3, 0xFF},
                        {0, L::territory_marker_id, 0x22, 1, 1},
                        {1, L::territory_marker_id + 1, 0, 1, 0xFF}};
  for (const Case& k : cases) {
    this->put(L::sprite_draw_list_end, L::sprite_draw_list);
    this->put(L::territory_marker_mode, k.mode);
    this->describe(0, static_cast<u16>(k.id), 0);
    this->place(0, 0, 20, 30);
    this->set_byte(TestFixture::item(0) + MF::flags, k.flags);
    this->pass();
    SCOPED_TRACE(::testing::Message() << int{k.mode} << " " << k.id << " " << int{k.flags});
    EXPECT_EQ(this->queued_count(), k.entries);
    EXPECT_EQ(this->queued(0).low, k.first_low);
  }
}

TYPED_TEST(MapItemCompositeSprites, MarkerHitEffectPassesEverythingOn) {
  using L = TypeParam;
  this->stub(L::spawn_region_coloured_effect, {.body = [](CpuState& c) {
                                                 // Gives the stub a result that can be recognised, so
                                                 // the test can tell that eax and carry come back to
                                                 // the caller untouched.
                                                 c.eax = 0x12345678;
                                                 c.cf = true;
                                               },
                                               .kept = testing::kept_registers::all & ~testing::kept_registers::eax});
  this->t.poison_registers();
  this->t.c.eax = 0x00110022;
  this->t.c.ebx = 0x00330044;
  const CpuState before = this->t.c;
  this->run(L::spawn_marker_hit_effect);
  const auto calls = this->calls_of(L::spawn_region_coloured_effect);
  ASSERT_EQ(calls.size(), 1u);
  // Compared in full width, upper halves included, because the entry is expected to hand its
  // registers on without reading or narrowing them.
  EXPECT_EQ(calls[0].eax, before.eax);
  EXPECT_EQ(calls[0].ebx, before.ebx);
  EXPECT_EQ(calls[0].esi, before.esi);
  EXPECT_EQ(this->t.c.eax, 0x12345678u);
  EXPECT_TRUE(this->t.c.cf);
  this->expect_registers_kept(before, testing::kept_registers::eax);
}

}  // namespace
}  // namespace kolv
