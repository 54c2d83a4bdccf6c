/*
 * Checks how a sprite part is clipped to the player zones and how the parts of an attached item
 * are appended to a draw list, for each release. PlayerZones passes view coordinates in AX and BX
 * and a part in EDI, and reads the answer from the carry, the part and the remembered clip in
 * zone_clip_mode and zone_clip_line. That remembered clip is the link between the halves:
 * clip_part_to_player_zones stores it, apply_player_zone_clip puts it on further parts, and
 * AttachedItems expects to find it on the parts it adds. There EBP is the object and EDI the next
 * free part, which the routine moves forward.
 */
#include "effects/sprite_parts.h"

#include "effects/object_fields.h"
#include "effects_harness.h"

namespace kolv::testing {
namespace {

using Part = SpriteDrawPart;

// Zone corners: player 1 at (1000, 2000), 2 at (3000, 2000), 3 at (1000,
// 4000), 4 at (3000, 4000); the camera at (900, 1900).
template <class L>
class PlayerZones : public EffectsHarness<L> {
 protected:
  static constexpr u32 part = L::sprite_part_area + 5 * Part::size;
  PlayerZones() {
    const u16 corners[] = {1000, 2000, 3000, 2000, 1000, 4000, 3000, 4000};
    // Each corner is an x word followed by a y word, so zone n starts at byte 4 x (n - 1); the
    // later test moves zone 2 by writing at +4 and +6.
    for (u32 k = 0; k < 8; ++k) this->set_word(L::player_zone_corners + 2 * k, corners[k]);
    this->set_dword(L::camera_x.address, 900);
    this->set_dword(L::camera_y.address, 1900);
    this->put(L::game_mode, 1);
    this->put(L::player_count, 4);
    // The hit test by its contract: carry when EAX <= ESI <= ECX and
    // EBX <= EDI <= EDX, as signed numbers.
    this->stub(L::point_in_rectangle, {.body = [](CpuState& c) {
                                         const auto s = [](u32 v) { return static_cast<i32>(v); };
                                         c.cf = s(c.eax) <= s(c.esi) && s(c.esi) <= s(c.ecx) && s(c.ebx) <= s(c.edi) &&
                                                s(c.edi) <= s(c.edx);
                                       }});
  }
  // Clips a part at map (x, y); the carry.
  u8 clip(i32 x, i32 y) {
    // Marker values: a miss must leave all three fields as they are, and a hit must leave the line
    // it doesn't use at 0x7777.
    this->set_byte(part + Part::flags, 0x22);
    this->set_word(part + Part::top_line, 0x7777);
    this->set_word(part + Part::bottom_line, 0x7777);
    this->t.poison_registers();
    // The routine takes view coordinates and adds the camera itself: map x 1160 goes in as 1160 -
    // 900 = 260. Only the low halves are set after the poisoning, so the upper halves of EAX and
    // EBX hold leftovers the routine must not rely on.
    recomp::set_ax(this->t.c, static_cast<u16>(x - static_cast<i32>(this->dword(L::camera_x.address))));
    recomp::set_bx(this->t.c, static_cast<u16>(y - static_cast<i32>(this->dword(L::camera_y.address))));
    this->t.c.edi = part;
    const CpuState entry = this->t.c;
    this->run(L::clip_part_to_player_zones);
    // The carry is the only register result; callers may count on the seven registers checked
    // here.
    for (u32 CpuState::*reg : {&CpuState::eax, &CpuState::ebx, &CpuState::ecx, &CpuState::edx, &CpuState::esi,
                               &CpuState::edi, &CpuState::ebp})
      EXPECT_EQ(this->t.c.*reg, entry.*reg);
    return this->t.c.cf;
  }
};
TYPED_TEST_SUITE(PlayerZones, Releases);

TYPED_TEST(PlayerZones, TheZoneOfAPart) {
  using L = TypeParam;
  struct Case {
    const char* name;
    i32 x, y;
    u8 players, mode;
    u8 zone;  // 0: none
  };
  // The rows pin the edges, which are inclusive. Each zone is 160 wide from its corner. Zone 1
  // runs from the corner's y to 256 below it, zones 2 and 3 begin 56 above the corner (2000 - 56 =
  // 1944) with zone 2 ending 104 below it, and zone 4 ends 160 below. Zone 3 needs at least three
  // players and zone 4 needs four; zone 3 is also skipped in mode 0.
  const Case cases[] = {
      {"zone 1 corner", 1000, 2000, 4, 1, 1},
      {"zone 1 far corner", 1160, 2256, 4, 1, 1},
      {"right of zone 1", 1161, 2100, 4, 1, 0},
      {"below zone 1", 1100, 2257, 4, 1, 0},
      {"zone 2 top", 3000, 1944, 4, 1, 2},
      {"above zone 2", 3000, 1943, 4, 1, 0},
      {"zone 2 bottom", 3160, 2104, 4, 1, 2},
      {"below zone 2", 3000, 2105, 4, 1, 0},
      {"zone 3", 1000, 3944, 3, 1, 3},
      {"zone 3, two players", 1000, 3944, 2, 1, 0},
      {"zone 3, mode 0", 1000, 3944, 4, 0, 0},
      {"zone 4", 3160, 4160, 4, 1, 4},
      {"zone 4 is square", 3000, 4161, 4, 1, 0},
      {"zone 4, three players", 3000, 4000, 3, 1, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    this->put(L::player_count, k.players);
    this->put(L::game_mode, k.mode);
    this->put(L::zone_clip_line, 0x5555);
    // Written afresh for each case, so a miss can be told from a hit that happens to store the
    // same values.
    this->set_byte(L::zone_clip_mode.address, 0x66);
    EXPECT_EQ(this->clip(k.x, k.y), k.zone != 0 ? 1 : 0);
    if (k.zone == 0) {
      EXPECT_EQ(this->byte(this->part + Part::flags), 0x22);
      EXPECT_EQ(this->byte(L::zone_clip_mode.address), 0x66);
      EXPECT_EQ(this->get(L::zone_clip_line), 0x5555);
      continue;
    }
    const bool upper = k.zone == 1 || k.zone == 4;
    const u16 corner_y = k.zone <= 2 ? 2000 : 4000;
    const u16 line = static_cast<u16>(corner_y + (upper ? 145 : 16));
    EXPECT_EQ(this->byte(this->part + Part::flags), upper ? 5 : 9);
    EXPECT_EQ(this->word(this->part + (upper ? Part::top_line : Part::bottom_line)), line);
    EXPECT_EQ(this->word(this->part + (upper ? Part::bottom_line : Part::top_line)), 0x7777);
    EXPECT_EQ(this->byte(L::zone_clip_mode.address), upper ? 4 : 8);
    EXPECT_EQ(this->get(L::zone_clip_line), line);
  }
}

TYPED_TEST(PlayerZones, TheFirstZoneWinsAndTheCameraMayBeNegative) {
  using L = TypeParam;
  // Zone 2 laid over zone 1: zone 1's clip.
  this->set_word(L::player_zone_corners + 4, 1000);
  // Zone 2 now covers y 1994 to 2154, so (1050, 2060) lies in both zones. Flags of 5 mean zone 1
  // took it; zone 2 would have given 9.
  this->set_word(L::player_zone_corners + 6, 2050);
  EXPECT_EQ(this->clip(1050, 2060), 1);
  EXPECT_EQ(this->byte(this->part + Part::flags), 5);
  // A camera left of and above the map.
  this->set_dword(L::camera_x.address, static_cast<u32>(-40));
  this->set_dword(L::camera_y.address, static_cast<u32>(-30));
  this->set_word(L::player_zone_corners, 0);
  this->set_word(L::player_zone_corners + 2, 0);
  recomp::set_ax(this->t.c, 40);
  recomp::set_bx(this->t.c, 30);
  this->t.c.edi = this->part;
  this->run(L::clip_part_to_player_zones);
  EXPECT_EQ(this->t.c.cf, 1) << "view (40, 30) is map (0, 0)";
  // One column to the left is map x -1, just outside the zone. BX and EDI still hold the values of
  // the first call because the routine preserves them.
  recomp::set_ax(this->t.c, 39);
  this->run(L::clip_part_to_player_zones);
  EXPECT_EQ(this->t.c.cf, 0);
}

TYPED_TEST(PlayerZones, TheRememberedClip) {
  using L = TypeParam;
  struct Case {
    u8 mode, flags_after;
    bool bottom;
  };
  // Unlike the zone search, this merges the mode into the flags: 0x23 becomes 0x27 or 0x2B. Only
  // mode 8 writes the bottom line. Mode 0 adds no flag, yet the top line is still written.
  for (const Case& k : {Case{4, 0x27, false}, Case{8, 0x2B, true}, Case{0, 0x23, false}}) {
    SCOPED_TRACE(static_cast<int>(k.mode));
    this->set_byte(L::zone_clip_mode.address, k.mode);
    this->put(L::zone_clip_line, 2145);
    this->set_byte(this->part + Part::flags, 0x23);
    this->set_word(this->part + Part::top_line, 1);
    this->set_word(this->part + Part::bottom_line, 1);
    this->t.c.edi = this->part;
    this->run(L::apply_player_zone_clip);
    EXPECT_EQ(this->byte(this->part + Part::flags), k.flags_after);
    EXPECT_EQ(this->word(this->part + Part::bottom_line), k.bottom ? 2145 : 1);
    EXPECT_EQ(this->word(this->part + Part::top_line), k.bottom ? 1 : 2145);
  }
}

// An object of a chosen kind carrying an item described by its attached
// record; the anchor at (50, 60) and an upper clip remembered.
template <class L>
class AttachedItems : public EffectsHarness<L> {
 protected:
  static constexpr u32 object = L::object_table;
  static constexpr u32 item = 0x00E00000;
  static constexpr u32 first_routine = 0x00E10000;
  static constexpr u32 second_routine = 0x00E10010;
  static constexpr u32 parts = L::sprite_part_area + 3 * Part::size;
  AttachedItems() {
    this->set_dword(object + ObjectRecord::queued_record, item);
    // The parts take their colour from the low three bits of this byte: 0x0E gives 6.
    this->set_byte(object + ObjectRecord::flags98, 0x0E);
    this->put(L::part_origin_x, 50);
    this->put(L::part_origin_y, 60);
    this->set_byte(L::zone_clip_mode.address, 4);
    this->put(L::zone_clip_line, 999);
    // The table holds a pair of routine addresses, 8 bytes, per item index; only index 2 is
    // filled.
    this->set_dword(L::attached_part_routines + 8 * 2, first_routine);
    this->set_dword(L::attached_part_routines + 8 * 2 + 4, second_routine);
    // Each stub stands for a routine that fills one part. It stores the low byte of the EBX it was
    // given in the image, then destroys EBX and declares that register as not kept, so the caller
    // has to reload the record address before the second call.
    for (u32 routine : {first_routine, second_routine})
      this->t.stub(routine, {.body = [this](CpuState& c) {
                               const StubCall& call = this->t.calls().back();
                               recomp::wr16(c, call.edi + Part::image, 4000 + (call.ebx & 0xFF));
                               c.ebx = 0x12345678;
                             },
                             .kept = kept_registers::all & ~kept_registers::ebx});
  }
  void set_item(u8 image, u8 index, u8 stage) {
    this->set_byte(item + AttachedItem::image, image);
    this->set_byte(item + AttachedItem::index, index);
    this->set_byte(item + AttachedItem::stage, stage);
  }
  // Bit 0 of a part's flags marks the last part of an entry. The part before the free one starts
  // without it, so the test can see whether the routine had to move the mark back there.
  void add() {
    this->set_byte(parts - Part::size + Part::flags, 0x40);
    this->t.c.ebp = object;
    this->t.c.edi = parts;
    this->run(L::add_attached_item_parts);
  }
};
TYPED_TEST_SUITE(AttachedItems, Releases);

TYPED_TEST(AttachedItems, NoneOneOrTwoParts) {
  struct Case {
    const char* name;
    u8 image, stage;
    u32 parts_added;
  };
  // An image of 255 means no item and a stage of 255 a single part; any other pair of values here
  // goes through both routines of the index.
  for (const Case& k : {Case{"nothing to draw", 255, 1, 0}, Case{"one part", 0x3A, 255, 1}, Case{"a pair", 0x3A, 1, 2}}) {
    SCOPED_TRACE(k.name);
    this->set_item(k.image, 2, k.stage);
    this->add();
    EXPECT_EQ(this->t.c.edi, this->parts + k.parts_added * Part::size);
    EXPECT_EQ(this->byte(this->parts - Part::size + Part::flags), k.parts_added == 0 ? 0x41 : 0x40);
    for (u32 n = 0; n < k.parts_added; ++n) {
      const u32 p = this->parts + n * Part::size;
      EXPECT_EQ(this->byte(p + Part::colour), 6);
      // The 4 is the remembered upper clip; bit 0 may be on the final part only.
      EXPECT_EQ(this->byte(p + Part::flags), (n + 1 == k.parts_added ? 1 : 0) | 4);
      EXPECT_EQ(this->word(p + Part::top_line), 999);
    }
    if (k.parts_added == 2) {
      EXPECT_EQ(this->word(this->parts + Part::image), 4000 + (this->item & 0xFF)) << "EBX is the record";
      // The record's low byte is 0, so the image is 4000. With the stub's 0x12345678 still in EBX
      // it would be 4000 + 0x78 = 4120.
      EXPECT_EQ(this->word(this->parts + Part::size + Part::image), 4000 + (this->item & 0xFF)) << "EBX restored";
      // ESI ends as the byte offset of the pair, 8 x index 2.
      EXPECT_EQ(this->t.c.esi, 16u);
    }
  }
}

TYPED_TEST(AttachedItems, TheSinglePartByKind) {
  using L = TypeParam;
  struct Case {
    u8 kind;
    u32 table;
  };
  // Kinds 30 and 6 have tables of their own and the rest share one, kind 25 included, although it
  // has its own tables in the stage routine.
  for (const Case& k : {Case{30, L::item_offsets_kind_30}, Case{6, L::item_offsets_kind_6},
                        Case{25, L::item_offsets_other}, Case{7, L::item_offsets_other}}) {
    SCOPED_TRACE(static_cast<int>(k.kind));
    this->set_byte(this->object + ObjectRecord::kind, k.kind);
    // Offsets are signed byte pairs, two bytes per index, added to the anchor: 50 - 5 = 45 and 60
    // + 7 = 67.
    this->set_byte(k.table + 2 * 2, static_cast<u8>(-5));
    this->set_byte(k.table + 2 * 2 + 1, 7);
    this->set_item(0x3A, 2, 255);
    this->add();
    EXPECT_EQ(this->word(this->parts + Part::x), 45);
    EXPECT_EQ(this->word(this->parts + Part::y), 67);
    EXPECT_EQ(this->word(this->parts + Part::image), L::attached_item_image + 10 + 6);
    // Cleared so that a later case reading the wrong table lands on the bare anchor and fails.
    this->set_byte(k.table + 2 * 2, 0);
    this->set_byte(k.table + 2 * 2 + 1, 0);
  }
  if constexpr (L::is_dos) {
    EXPECT_EQ(L::attached_item_image + 16, 549);
  }
}

TYPED_TEST(AttachedItems, PartsByStage) {
  using L = TypeParam;
  struct Case {
    u8 kind, stage, index;
    u32 table;  // 0: the fixed offset (6, -6)
    u16 image;
  };
  // Stages 0 and 2 use the low tables and pictures, 3 and 5 the high ones. The low picture moves
  // on with the stage; the high ones fit 2 x index + stage - 3, so stage 5 with index 1 gives 4
  // and stage 3 with index 3 gives 6. Kind 6 has no low table and uses the fixed offset instead.
  const Case cases[] = {
      {30, 2, 1, L::stage_offsets_low_kind_30, static_cast<u16>(L::attached_stage_low_image + 2)},
      {25, 0, 1, L::stage_offsets_low_kind_25, static_cast<u16>(L::attached_stage_low_image)},
      {6, 2, 1, 0, static_cast<u16>(L::attached_stage_low_image + 2)},
      {30, 5, 1, L::stage_offsets_high_kind_30, static_cast<u16>(L::attached_stage_high_image + 4)},
      {25, 3, 3, L::stage_offsets_high_kind_25, static_cast<u16>(L::attached_stage_high_image + 6)},
      {6, 5, 1, L::stage_offsets_high_other, static_cast<u16>(L::attached_stage_high_image + 4)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(static_cast<int>(k.kind));
    SCOPED_TRACE(static_cast<int>(k.stage));
    if (k.table != 0) {
      // These tables hold signed words, four bytes per index: 50 - 11 = 39 and 60 + 13 = 73. The
      // fixed offset gives 56 and 54.
      this->set_word(k.table + 4 * k.index, static_cast<u16>(-11));
      this->set_word(k.table + 4 * k.index + 2, 13);
    }
    this->set_byte(this->object + ObjectRecord::kind, k.kind);
    this->set_item(0, k.index, k.stage);
    this->t.c.ebx = this->item;
    this->t.c.ebp = this->object;
    this->t.c.edi = this->parts;
    this->t.c.edx = 0x4242;
    this->run(L::place_attached_item_part_by_stage);
    EXPECT_EQ(this->word(this->parts + Part::x), k.table != 0 ? 39 : 56);
    EXPECT_EQ(this->word(this->parts + Part::y), k.table != 0 ? 73 : 54);
    EXPECT_EQ(this->word(this->parts + Part::image), k.image);
    EXPECT_EQ(this->t.c.edx, 0x4242u);
  }
  if constexpr (L::is_dos) {
    EXPECT_EQ(L::attached_stage_high_image + 4, 1476);
  }
}

TYPED_TEST(AttachedItems, AnObjectWithoutRecord) {
  using L = TypeParam;
  // The Windows copy reads its default record; the DOS copy reads through
  // -1 + 4, which wraps to guest address 3.
  this->set_dword(this->object + ObjectRecord::queued_record, 0xFFFFFFFFu);
  this->set_byte(L::is_dos ? 3u : static_cast<u32>(L::default_queued_record) + AttachedItem::image, 255);
  this->add();
  // The 255 read from the substitute address counts as no item, so EDI stays and the mark goes
  // back to the previous part.
  EXPECT_EQ(this->t.c.edi, this->parts);
  EXPECT_EQ(this->byte(this->parts - Part::size + Part::flags), 0x41);
}

}  // namespace
}  // namespace kolv::testing
