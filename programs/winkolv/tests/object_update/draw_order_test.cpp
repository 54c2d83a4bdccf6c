// The draw list's sort by a range entry of its own, and the player areas of a
// sprite part over the real rectangle test.
#include <gtest/gtest.h>

#include "effects/draw_list.h"
#include "update_fixture.h"

namespace kolv::testing {
namespace {

using Entry = SpriteDrawEntry;
using Part = SpriteDrawPart;

template <class L>
class DrawOrder : public UpdateFixture<L> {
 public:
  static constexpr u32 entry(u32 n) { return L::sprite_draw_list + n * Entry::size; }
  static constexpr u32 part = L::sprite_part_area + 3 * Part::size;
};
TYPED_TEST_SUITE(DrawOrder, Releases);

// The range entry sorts the entries between its two keys by signed y and
// touches nothing outside them; it gives back the range's bounds.
TYPED_TEST(DrawOrder, TheRangeEntrySortsOnlyItsRange) {
  using L = TypeParam;
  const i16 keys[] = {900, -5, 40, -300, 40, 7, -800, 1};
  for (u32 n = 0; n < 8; ++n) {
    this->set_word(this->entry(n) + Entry::x, 100 + n);
    this->set_word(this->entry(n) + Entry::y, static_cast<u16>(keys[n]));
    this->set_word(this->entry(n) + Entry::image, 200 + n);
    this->set_word(this->entry(n) + Entry::attributes, 300 + n);
  }
  this->t.c.ebx = this->entry(2) + Entry::y;
  this->t.c.ebp = this->entry(5) + Entry::y;
  this->t.c.ecx = 0x0C0C0C0C;
  this->run(L::sort_sprite_draw_list_range);
  EXPECT_EQ(this->t.c.ebx, this->entry(2) + Entry::y);
  EXPECT_EQ(this->t.c.ebp, this->entry(5) + Entry::y);
  EXPECT_EQ(this->t.c.ecx, 0x0C0C0C0Cu);
  // Outside the range: as they were.
  for (u32 n : {0u, 1u, 6u, 7u}) {
    EXPECT_EQ(this->word(this->entry(n) + Entry::x), 100 + n);
    EXPECT_EQ(static_cast<i16>(this->word(this->entry(n) + Entry::y)), keys[n]);
  }
  // Inside: -300, 7, 40, 40, each entry moved whole.
  const i16 sorted[] = {-300, 7, 40, 40};
  for (u32 n = 0; n < 4; ++n) {
    const u32 e = this->entry(2 + n);
    EXPECT_EQ(static_cast<i16>(this->word(e + Entry::y)), sorted[n]) << n;
    const u32 from = this->word(e + Entry::x) - 100;
    EXPECT_EQ(keys[from], sorted[n]);
    EXPECT_EQ(this->word(e + Entry::image), 200 + from);
    EXPECT_EQ(this->word(e + Entry::attributes), 300 + from);
  }
}

// The areas at the players' corners, over the real rectangle test: a corner
// near the map's top gives area 2 a negative low bound, and with the session
// flag clear only areas 1 and 2 count whatever the number of players.
TYPED_TEST(DrawOrder, ThePlayerAreasOfAPart) {
  using L = TypeParam;
  constexpr u32 part = TestFixture::part;
  // Corners: 1 at (1000, 2000), 2 at (3000, 20), 3 at (1000, 4000), 4 at
  // (3000, 4000); the camera at (-50, -60) as the signed dwords it starts.
  const u16 corners[] = {1000, 2000, 3000, 20, 1000, 4000, 3000, 4000};
  struct Case {
    const char* name;
    i32 x, y;
    u8 session, players;
    u8 area;  // 0: none
  };
  const Case cases[] = {
      {"area 2 above the map's top", 3000, -36, 0, 2, 2},
      {"one row above area 2", 3000, -37, 0, 2, 0},
      {"area 2 at its low edge", 3160, 124, 0, 2, 2},
      {"area 4, flag clear", 3000, 4000, 0, 4, 0},
      {"area 3, flag clear", 1000, 3944, 0, 4, 0},
      {"area 4, flag set", 3000, 4000, 1, 4, 4},
      {"area 1's far corner", 1160, 2256, 0, 1, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    for (u32 n = 0; n < 8; ++n) this->set_word(L::player_zone_corners + 2 * n, corners[n]);
    this->set_dword(L::camera_x.address, static_cast<u32>(-50));
    this->set_dword(L::camera_y.address, static_cast<u32>(-60));
    this->put(L::game_mode, k.session);
    this->put(L::player_count, k.players);
    this->set_byte(part + Part::flags, 0x22);
    this->set_word(part + Part::top_line, 0x7777);
    this->set_word(part + Part::bottom_line, 0x7777);
    this->t.poison_registers();
    recomp::set_ax(this->t.c, static_cast<u16>(k.x + 50));
    recomp::set_bx(this->t.c, static_cast<u16>(k.y + 60));
    this->t.c.edi = part;
    const CpuState before = this->t.c;
    this->run(L::clip_part_to_player_zones);
    this->expect_registers_kept(before);
    EXPECT_EQ(this->t.c.cf, k.area != 0 ? 1 : 0);
    if (k.area == 0) {
      EXPECT_EQ(this->byte(part + Part::flags), 0x22);
      continue;
    }
    const bool upper = k.area == 1 || k.area == 4;
    const u16 corner_y = corners[2 * (k.area - 1) + 1];
    EXPECT_EQ(this->byte(part + Part::flags), upper ? 5 : 9);
    EXPECT_EQ(this->word(part + (upper ? Part::top_line : Part::bottom_line)), corner_y + (upper ? 145 : 16));
  }
}

}  // namespace
}  // namespace kolv::testing
