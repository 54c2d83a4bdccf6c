/*
 * Runs the guest routine that queues an object for drawing, in both the DOS and Windows layouts,
 * and checks the records it leaves in guest memory. A SpriteWorld stubs the helpers that routine
 * calls and seeds its tables. A test then pokes object fields by offset, calls queue and reads the
 * draw list through entries() and the clip list through parts(). The stubs take their answers from
 * one global scene, which constructing a world resets, so a test must change the scene after its
 * world exists and before it calls queue.
 */
#include <gtest/gtest.h>

#include <vector>

#include "sprite_queue_fixture.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;
using recomp::testing::GuestHarness;

using Entry = testing::SpriteEntry;
// Holds the first eight bytes of a 16-byte clip list record. The clip lines at offsets 10 and 12
// are left out, so comparing two Parts says nothing about them and tests read those words
// directly.
struct Part {
  u16 x, y, sprite;
  u8 flags, options;
  bool operator==(const Part&) const = default;
};
// Lets a failed comparison print readable values. The two bytes are widened to int because a
// stream would otherwise print them as characters.
std::ostream& operator<<(std::ostream& o, const Part& p) {
  return o << "{" << p.x << ", " << p.y << ", " << p.sprite << ", " << int(p.flags) << ", " << int(p.options) << "}";
}

// Objects are placed in map coordinates, while the queued records are relative to this corner: an
// object at camera_x + 50 comes out with x 50.
constexpr u16 camera_x = testing::queue_camera_x, camera_y = testing::queue_camera_y;
constexpr u32 terrain_cell = testing::queue_terrain_cell;
// Address of the structure record at index 3. Records are 80 bytes long, so it starts 240 bytes
// into the table.
template <class L>
constexpr u32 structure = L::structure_records + 80 * 3;

// The structure finders hit when the probed map y lies in [hit_from, hit_to).
struct Scene {
  // With both bounds 0 the range is empty, so a new scene reports a miss at any y.
  u16 hit_from = 0, hit_to = 0;
  bool fixed_area = false;
  // Map y of each probe in call order, which lets tests check both how many probes were made and
  // where.
  std::vector<u16> probed_y;
  u8 map_terrain = 0;
};
// Global because the stub bodies capture nothing and have no other way to reach the test's
// settings. It is shared by all worlds alive at the same time.
Scene scene;

// Stands in for the structure finder: takes the map y in bx and answers in the carry flag.
template <class L>
void finder(CpuState& c) {
  scene.probed_y.push_back(recomp::bx(c));
  c.cf = recomp::bx(c) >= scene.hit_from && recomp::bx(c) < scene.hit_to;
  // Written on a hit only. After a miss the pointer keeps its earlier value, and the second
  // probe's position depends on that value.
  if (c.cf) put(c, L::last_found_structure, structure<L>);
}

// The queue's machine with the structure finders of the scene, the helpers
// as their contracts tell them, and the structure at index 3: top y 2100,
// type 2 with its clip offsets.
template <class L>
struct SpriteWorld : testing::SpriteQueueMachine<L> {
  SpriteWorld() {
    // Clears what an earlier world left behind. A second world built in the middle of a test
    // therefore also wipes the scene of the first, including its probe log.
    scene = Scene{};
    auto& t = this->t;
    t.stub(L::find_structure_at_point.address, {.body = &finder<L>, .kept = recomp::testing::kept_registers::all});
    t.stub(L::find_overlapping_fixed_area.address, {.body = [](CpuState& c) { c.cf = scene.fixed_area; }});
    t.stub(L::copy_clip_mode_to_record.address, {.body = [](CpuState& c) {
             // The clip mode is the low byte of working_point_y. It is ORed in so that option bits
             // already in the record survive: mode 8 on a record holding 1 gives 9.
             const u8 mode = static_cast<u8>(get(c, L::working_point_y));
             wr8(c, c.edi + 7, rd8(c, c.edi + 7) | mode);
             // Bit 3 of the mode chooses which of the two line fields gets the clip line: mode 8
             // writes offset 12, mode 4 writes offset 10.
             wr16(c, c.edi + ((mode & 8) ? 12 : 10), get(c, L::working_point_z));
           }});
    // Queues one recognisable record, x 7777 with options 1, and moves edi past it as the caller's
    // write position.
    t.stub(L::queue_weapon_parts.address, {.body = [](CpuState& c) {
             wr16(c, c.edi, 7777);
             wr8(c, c.edi + 7, 1);
             c.edi += 16;
           }});
    t.stub(L::tile_cell_address.address, {.body = [](CpuState& c) {
             c.esi = 0x610000;
             wr8(c, c.esi + 0x4000, scene.map_terrain);
           }});
    // State 5's sprites: first 100, 5 per direction step.
    wr16(t.c, L::state_sprite_table + 4 * 5, 100);
    wr16(t.c, structure<L> + 2, 2100);
    wr8(t.c, structure<L> + 4, 2);
    for (u32 k = 0; k < 4; ++k) wr16(t.c, L::structure_types + 74 * 2 + 62 + 2 * k, 10 + k);
  }
  // Decodes the clip list from its start up to the current end pointer. An end pointer still at
  // the start gives an empty vector.
  std::vector<Part> parts() {
    std::vector<Part> out;
    for (u32 a = L::sprite_clip_list; a < get(this->t.c, L::sprite_clip_list_end); a += 16)
      out.push_back({rd16(this->t.c, a), rd16(this->t.c, a + 2), rd16(this->t.c, a + 4), rd8(this->t.c, a + 6),
                     rd8(this->t.c, a + 7)});
    return out;
  }
};

// Inheriting the world gives each test a freshly built one. Tests that loop over cases build their
// own world per case, so that lists and flags don't carry over.
template <class L>
class SpriteQueue : public ::testing::Test, public SpriteWorld<L> {};

using Releases = ::testing::Types<Dos, Win>;
TYPED_TEST_SUITE(SpriteQueue, Releases);

TYPED_TEST(SpriteQueue, OnlyObjectsOnScreenAreQueued) {
  using L = TypeParam;
  struct Case {
    int dx, dy;
    bool queued;
  };
  // Pairs of neighbouring values on both sides of each limit: x offsets -31 to 303 and y offsets
  // -47 to 215 are queued, and one step further out is not.
  const Case cases[] = {{-32, 10, false}, {-31, 10, true}, {303, 10, true}, {304, 10, false},
                        {10, -48, false}, {10, -47, true}, {10, 215, true}, {10, 216, false}};
  for (const Case& k : cases) {
    SpriteWorld<L> w;
    w.queue(w.object(static_cast<u16>(camera_x + k.dx), static_cast<u16>(camera_y + k.dy), 5));
    EXPECT_EQ(w.entries().size(), k.queued ? 1u : 0u) << k.dx << " " << k.dy;
  }
}

// The sprite is the state's first, plus 5 per direction, plus the frame: 100 + 5 x 3 + 2 = 117.
// The signed height of -6 lifts y from 60 to 54, and the anchor takes the lifted position too.
TYPED_TEST(SpriteQueue, ATableSpriteTakesDirectionFrameFlagsAndHeight) {
  using L = TypeParam;
  const u32 o = this->object(camera_x + 50, camera_y + 60, 5);
  wr8(this->t.c, o + 57, 3);
  wr16(this->t.c, o + 50, 2);
  wr8(this->t.c, o + 98, 0xFC);
  wr8(this->t.c, o + 115, static_cast<u8>(-6));
  ASSERT_TRUE(this->queue(o));
  EXPECT_EQ(this->entries(), (std::vector<Entry>{{50, 54, 117, 0x0604}}));
  EXPECT_EQ(rd8(this->t.c, o + 98), 0xF8) << "bit 2 is taken once";
  EXPECT_EQ(get(this->t.c, L::sprite_anchor_x), 50u);
  EXPECT_EQ(get(this->t.c, L::sprite_anchor_y), 54u);
}

TYPED_TEST(SpriteQueue, AFullListStopsAllQueueing) {
  using L = TypeParam;
  put(this->t.c, L::sprite_draw_list_end, L::sprite_draw_list_limit);
  ASSERT_TRUE(this->queue(this->object(camera_x + 50, camera_y + 60, 5)));
  EXPECT_EQ(get(this->t.c, L::sprite_lists_full), 1u);
  // Makes room in the list again, so that only the flag can still stop the second object.
  put(this->t.c, L::sprite_draw_list_end, L::sprite_draw_list);
  ASSERT_TRUE(this->queue(this->object(camera_x + 50, camera_y + 60, 5)));
  EXPECT_TRUE(this->entries().empty()) << "the flag stays until someone clears it";
  // The clip list full does the same.
  SpriteWorld<L> w;
  // The object is one that would go to the draw list alone, yet a full clip list still raises the
  // flag.
  put(w.t.c, L::sprite_clip_list_end, L::sprite_clip_list_limit);
  ASSERT_TRUE(w.queue(w.object(camera_x + 50, camera_y + 60, 5)));
  EXPECT_EQ(get(w.t.c, L::sprite_lists_full), 1u);
}

TYPED_TEST(SpriteQueue, State18IsNeverDrawnAndHiddenObjectsAreSkipped) {
  using L = TypeParam;
  ASSERT_TRUE(this->queue(this->object(camera_x + 50, camera_y + 60, 18)));
  EXPECT_TRUE(this->entries().empty());
  const u32 o = this->object(camera_x + 50, camera_y + 60, 5);
  // A zero byte at offset 103 hides an object that would otherwise be drawn in this state and
  // place.
  wr8(this->t.c, o + 103, 0);
  ASSERT_TRUE(this->queue(o));
  EXPECT_TRUE(this->entries().empty());
  // Carry from this helper also skips the object. The stub stays in force for the rest of the
  // test, so this case comes last.
  this->t.stub(L::follow_terrain_depth.address, {.body = [](CpuState& c) { c.cf = 1; }});
  ASSERT_TRUE(this->queue(this->object(camera_x + 50, camera_y + 60, 5)));
  EXPECT_TRUE(this->entries().empty());
}

// State 51 adds the direction's offset: at step 4, x is 50 + 7 = 57 and y is 60 - 3 = 57, and step
// 1 shifts both by 12 more. Step 0xFFFF falls back to the table sprite, 151 + 5 x 2 = 161, at the
// unshifted position.
TYPED_TEST(SpriteQueue, Mode2ObjectsTakeTheirStepSprite) {
  using L = TypeParam;
  const u16 base = L::is_dos ? 2412 : 2423, state51 = L::is_dos ? 2416 : 2427;
  struct Case {
    u8 state;
    u16 step;
    Entry expected;
  };
  // Direction 2: state 51's offset (7, -3).
  const Case cases[] = {
      {51, 4, {57, 57, static_cast<u16>(state51 + 4), 0}},   {51, 1, {69, 69, static_cast<u16>(base + 1), 0}},
      {51, 0xFFFF, {50, 60, static_cast<u16>(151 + 10), 0}}, {6, 1, {62, 68, static_cast<u16>(base + 1), 0}},
      {6, 5, {50, 60, static_cast<u16>(base + 5), 0}},
  };
  for (const Case& k : cases) {
    SpriteWorld<L> w;
    const u32 o = w.object(camera_x + 50, camera_y + 60, k.state, 2);
    wr8(w.t.c, o + 57, 2);
    wr16(w.t.c, o + 129, k.step);
    // Directions take four bytes each in this table, an x word and then a y word, so direction 2
    // starts 8 bytes in.
    wr16(w.t.c, L::mode_2_offset_tables + 32 + 4 * 2, 7);
    wr16(w.t.c, L::mode_2_offset_tables + 32 + 4 * 2 + 2, static_cast<u16>(-3));
    ASSERT_TRUE(w.queue(o));
    EXPECT_EQ(w.entries(), (std::vector<Entry>{k.expected})) << int(k.state) << " " << k.step;
  }
}

// The object's own sprite comes first, then links 2 to the left, starting 8 below it and 4 apart.
// The last counted link uses link + 1, and the cap adds one more entry with link + 2: count 3 with
// a cap gives four entries. At frame 1 there is no column, whatever the count and cap say.
TYPED_TEST(SpriteQueue, State67DrawsAColumnUnderTheObject) {
  using L = TypeParam;
  const u16 link = L::is_dos ? 5943 : 6026;
  struct Case {
    u8 frame;
    u16 count;
    bool cap;
    std::vector<Entry> column;
  };
  const Case cases[] = {
      {1, 3, true, {}},
      {2,
       3,
       true,
       {{48, 68, link, 0},
        {48, 72, link, 0},
        {48, 76, static_cast<u16>(link + 1), 0},
        {48, 80, static_cast<u16>(link + 2), 0}}},
      {2, 0, false, {}},
      {2, 1, false, {{48, 68, static_cast<u16>(link + 1), 0}}},
  };
  for (const Case& k : cases) {
    SpriteWorld<L> w;
    const u32 o = w.object(camera_x + 50, camera_y + 60, 67);
    wr16(w.t.c, o + 50, k.frame);
    wr16(w.t.c, o + 127, k.count);
    wr8(w.t.c, o + 124, k.cap);
    ASSERT_TRUE(w.queue(o));
    std::vector<Entry> expected = {{50, 60, static_cast<u16>(167 + k.frame), 0}};
    expected.insert(expected.end(), k.column.begin(), k.column.end());
    EXPECT_EQ(w.entries(), expected) << int(k.frame) << " " << k.count;
  }
}

TYPED_TEST(SpriteQueue, AColumnEndsAtTheEndOfTheList) {
  using L = TypeParam;
  // Leaves only 24 bytes, so the list runs out long before the count does.
  put(this->t.c, L::sprite_draw_list_end, L::sprite_draw_list_limit - 24);
  const u32 o = this->object(camera_x + 50, camera_y + 60, 67);
  wr16(this->t.c, o + 50, 2);
  // Above 32767, so the count would turn negative if it were read as a signed word.
  wr16(this->t.c, o + 127, 50000);
  wr8(this->t.c, o + 124, 1);
  ASSERT_TRUE(this->queue(o));
  // The end pointer must stop exactly on the limit; a larger value would mean entries written
  // beyond the list.
  EXPECT_EQ(get(this->t.c, L::sprite_draw_list_end), L::sprite_draw_list_limit);
}

// In world 4 the main sprite at frame 4 is 168 + 5 x 3 + 4 = 187; world 1 adds 18, so frame 2
// gives 203. The base picture is still there at frame 4 in world 4, but is gone from frame 3 on in
// world 1.
TYPED_TEST(SpriteQueue, State68DrawsABasePictureWhileTheFrameIsLow) {
  using L = TypeParam;
  struct Case {
    u8 world;
    u16 frame;
    bool base;
    u16 main_y;
    u16 main_sprite;
  };
  // State 68's table: 168 + 5 x direction 0 + frame; state 0: 40 + 2 x
  // direction 3, plus the frame in the DOS copy only.
  const Case cases[] = {{4, 4, true, 44, 187},
                        {4, 5, false, 44, 188},
                        {1, 2, true, 44, 203},
                        {1, 0, true, 44, 201},
                        {1, 3, false, 44, 204},
                        {1, 7, false, 48, 208}};
  for (const Case& k : cases) {
    SpriteWorld<L> w;
    wr8(w.t.c, L::level_records + 240 * 2 + 0x6e, k.world);
    const u32 o = w.object(camera_x + 50, camera_y + 60, 68);
    wr16(w.t.c, o + 50, k.frame);
    wr8(w.t.c, o + 57, 3);
    wr8(w.t.c, o + 98, 0xFC);
    ASSERT_TRUE(w.queue(o));
    std::vector<Entry> expected;
    if (k.base) expected.push_back({50, 60, static_cast<u16>(46 + (L::is_dos ? k.frame : 0)), 4});
    // Bit 2 of the object's flags goes to the first picture queued. With a base picture that one
    // gets attribute 4 and the main sprite is left with 0xF8; without it the main sprite keeps
    // 0xFC.
    expected.push_back({50, k.main_y, k.main_sprite, static_cast<u16>(k.base ? 0xF8 : 0xFC)});
    EXPECT_EQ(w.entries(), expected) << int(k.world) << " " << k.frame;
  }
}

// The clip branch: objects on some terrain codes behind a structure.
TYPED_TEST(SpriteQueue, AnObjectOnOpenGroundIsDrawnPlainly) {
  using L = TypeParam;
  // The top bit is set on purpose: the cell must still count as code 31 and lead to the two probes
  // checked below.
  wr8(this->t.c, terrain_cell, 31 | 0x80);
  // A stale nonzero mode, so that the check for 0 below proves the routine clears it when nothing
  // is hit.
  put(this->t.c, L::working_point_y, 0x1234);
  ASSERT_TRUE(this->queue(this->object(camera_x + 50, camera_y + 60, 5)));
  EXPECT_EQ(this->entries().size(), 1u);
  EXPECT_EQ(this->entries()[0].attributes, 0u);
  EXPECT_TRUE(this->parts().empty());
  EXPECT_EQ(get(this->t.c, L::working_point_y), 0u);
  EXPECT_EQ(scene.probed_y.size(), 2u);
}

TYPED_TEST(SpriteQueue, OnlyKind36IsProbedOnItsOwnTerrainCodes) {
  using L = TypeParam;
  for (u8 kind : {36, 30}) {
    SpriteWorld<L> w;
    // On code 57 kind 36 is probed twice and kind 30 not at all.
    wr8(w.t.c, terrain_cell, 57);
    const u32 o = w.object(camera_x + 50, camera_y + 60, 5);
    wr8(w.t.c, o + 48, kind);
    ASSERT_TRUE(w.queue(o));
    EXPECT_EQ(scene.probed_y.size(), kind == 36 ? 2u : 0u);
  }
}

TYPED_TEST(SpriteQueue, AStructureInFrontClipsTheObjectAtItsLine) {
  using L = TypeParam;
  struct Case {
    u16 map_y;
    u8 options;
    u16 line;
  };
  // Top edge 2100: an object at 2100 is above it (line +64), one at 2101 below
  // (line +62).
  const Case cases[] = {{2100, 9, 2111}, {2101, 5, 2110}};
  for (const Case& k : cases) {
    SpriteWorld<L> w;
    scene.hit_from = 2000;
    scene.hit_to = 2200;
    wr8(w.t.c, terrain_cell, 30);
    const u32 o = w.object(camera_x + 50, k.map_y, 5);
    wr8(w.t.c, o + 98, 5);
    ASSERT_TRUE(w.queue(o));
    const auto parts = w.parts();
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0], (Part{50, static_cast<u16>(k.map_y - camera_y), 100, 5, k.options}));
    const u32 record = L::sprite_clip_list;
    EXPECT_EQ(rd16(w.t.c, record + (k.options == 9 ? 12 : 10)), k.line);
    EXPECT_EQ(rd8(w.t.c, record + 8), 16);
    EXPECT_EQ(get(w.t.c, L::working_point_z), k.line);
    EXPECT_EQ(get(w.t.c, L::working_point_y) & 0xFF, k.options == 9 ? 8u : 4u);
    const auto entries = w.entries();
    ASSERT_EQ(entries.size(), 1u);
    // The draw list only holds a marker for a clipped object, with attributes 0xFFFF and sprite 0.
    // The real sprite, 100, is in the clip record.
    EXPECT_EQ(entries[0].attributes, 0xFFFF);
    EXPECT_EQ(entries[0].sprite, 0u);
    EXPECT_EQ(rd8(w.t.c, o + 98), 1) << "bit 2 is taken once";
  }
}

TYPED_TEST(SpriteQueue, TheSecondProbeLooksLowerAfterAStructureOfType0) {
  using L = TypeParam;
  wr8(this->t.c, terrain_cell, 30);
  // The scene's range is empty, so both probes miss and this preset pointer is still there when
  // the second position is chosen. Type 0 moves that probe 32 lower, from 60 to 92.
  put(this->t.c, L::last_found_structure, structure<L>);
  wr8(this->t.c, structure<L> + 4, 0);
  scene.fixed_area = true;
  put(this->t.c, L::working_point_y, 4);
  ASSERT_TRUE(this->queue(this->object(camera_x + 50, camera_y + 60, 5)));
  EXPECT_EQ(scene.probed_y, (std::vector<u16>{camera_y + 60, camera_y + 92}));
  EXPECT_EQ(this->parts().size(), 1u) << "the fixed area clips it";
  // No structure found yet: the pointer is 0 and is not followed.
  SpriteWorld<L> w;
  wr8(w.t.c, terrain_cell, 30);
  // Plants type 0 where a followed null pointer would find it, at 0 + 4. Following it would move
  // the second probe to 92, so two probes at 60 show that it was not read.
  wr8(w.t.c, 4, 0);
  ASSERT_TRUE(w.queue(w.object(camera_x + 50, camera_y + 60, 5)));
  EXPECT_EQ(scene.probed_y, (std::vector<u16>{camera_y + 60, camera_y + 60}));
}

TYPED_TEST(SpriteQueue, AClippedObjectInPartsLeavesTheClipForItsParts) {
  using L = TypeParam;
  scene.hit_from = 2000;
  scene.hit_to = 2200;
  wr8(this->t.c, terrain_cell, 30);
  const u32 o = this->object(camera_x + 50, 2100, 9);
  wr8(this->t.c, o + 48, 32);
  wr32(this->t.c, o + 8, 0x51e3b0);
  ASSERT_TRUE(this->queue(o));
  const auto parts = this->parts();
  ASSERT_EQ(parts.size(), 2u);
  // The mode and line must reach each record of the group, not just the first, or the parts would
  // be cut differently.
  for (const Part& p : parts) EXPECT_EQ(p.options & 8, 8);
  EXPECT_EQ(rd16(this->t.c, L::sprite_clip_list + 12), 2111);
  EXPECT_EQ(rd16(this->t.c, L::sprite_clip_list + 16 + 12), 2111);
}

// Objects drawn in parts.
TYPED_TEST(SpriteQueue, TheCommonLayoutTakesItsDamagedHull) {
  using L = TypeParam;
  const u16 hull = L::is_dos ? 488 : 489, turret = L::is_dos ? 513 : 514, third = L::is_dos ? 521 : 522;
  // 25 is exactly a quarter of the 100 at q + 10 and still selects the damaged hull, 12 sprites
  // further on; 26 does not.
  for (u16 q8 : {25, 26}) {
    SpriteWorld<L> w;
    const u32 q = 0x51e3b0;
    const u32 o = w.object(camera_x + 50, camera_y + 60, 9);
    wr32(w.t.c, o + 8, q);
    wr8(w.t.c, o + 57, 6);
    wr8(w.t.c, o + 50, 2);
    wr8(w.t.c, o + 98, 7);
    wr8(w.t.c, o + 148, 3);
    wr16(w.t.c, q + 8, q8);
    wr16(w.t.c, q + 10, 100);
    // Picks the turret picture, turret + 1, and with it the second two-byte pair of the turret
    // offsets.
    wr8(w.t.c, q + 21, 1);
    wr16(w.t.c, L::hull_offsets + 8, 2);
    wr16(w.t.c, L::hull_offsets + 10, 3);
    wr8(w.t.c, L::turret_offsets + 2, static_cast<u8>(-10));
    wr8(w.t.c, L::turret_offsets + 3, 5);
    wr8(w.t.c, L::third_part_offsets + 2, 1);
    // Offsets are signed bytes, so 0xFF is -1. The third part is placed from the turret: x -4 + 1
    // = -3 and y 2 - 1 = 1.
    wr8(w.t.c, L::third_part_offsets + 3, 0xFF);
    ASSERT_TRUE(w.queue(o));
    const u16 x0 = 44, y0 = 60;
    const u16 damaged = q8 == 25 ? 12 : 0;
    EXPECT_EQ(w.parts(), (std::vector<Part>{{x0 + 2, y0 + 3, static_cast<u16>(hull + 8 + damaged), 3, 0},
                                            {x0 - 4, y0 + 2, static_cast<u16>(turret + 1), 3, 0},
                                            {x0 - 3, y0 + 1, static_cast<u16>(third + 1), 3, 0},
                                            {7777, 0, 0, 0, 1}}))
        << q8;
    // The whole group has a single marker in the draw list, however many parts it holds.
    EXPECT_EQ(w.entries(), (std::vector<Entry>{{x0, 68, 0, 0xFFFF}}));
    EXPECT_EQ(rd8(w.t.c, o + 148), 7) << "bit 2 of the flags opens all three bits";
    // Bit 2 is dropped from 7 before the flags are copied, which is why the parts above carry 3.
    EXPECT_EQ(rd8(w.t.c, o + 98), 3);
  }
}

TYPED_TEST(SpriteQueue, Kind34HasAWakeExceptFacing0Or4) {
  using L = TypeParam;
  for (u8 dir : {0, 4, 1}) {
    SpriteWorld<L> w;
    const u32 o = w.object(camera_x + 50, camera_y + 60, 9);
    wr8(w.t.c, o + 48, 34);
    wr8(w.t.c, o + 57, dir);
    wr32(w.t.c, o + 8, 0x51e3b0);
    ASSERT_TRUE(w.queue(o));
    const auto parts = w.parts();
    EXPECT_EQ(parts.size(), dir == 1 ? 3u : 2u);
    EXPECT_EQ(parts.back().options, 1);
    // Only the last record may have bit 0 set, so a wake has to take the end mark over from the
    // part before it.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) EXPECT_EQ(parts[i].options, 0);
  }
}

TYPED_TEST(SpriteQueue, Kind36PutsItsBarrelFirstWhenFacingAway) {
  using L = TypeParam;
  const u16 hull = L::is_dos ? 5794 : 5813, barrel = L::is_dos ? 5826 : 5845;
  for (u8 dir : {4, 1}) {
    SpriteWorld<L> w;
    const u32 o = w.object(camera_x + 50, camera_y + 60, 9);
    wr8(w.t.c, o + 48, 36);
    wr8(w.t.c, o + 57, dir);
    wr8(w.t.c, o + 150, 254);
    wr32(w.t.c, o + 8, 0x51e3b0);
    ASSERT_TRUE(w.queue(o));
    const auto parts = w.parts();
    ASSERT_EQ(parts.size(), 3u);
    // Facing 4: barrel, hull, turret; facing 1: hull, turret, barrel.
    EXPECT_EQ(parts[dir == 4 ? 0 : 2].sprite, barrel) << int(dir);
    // The hull has three sprites per facing: 4 x 3 = 12 and 1 x 3 = 3.
    EXPECT_EQ(parts[dir == 4 ? 1 : 0].sprite, dir == 4 ? hull + 12 : hull + 3);
    EXPECT_EQ(parts[2].options, 1);
  }
}

TYPED_TEST(SpriteQueue, Kind38DrawsNothingInState9) {
  using L = TypeParam;
  const u32 o = this->object(camera_x + 50, camera_y + 60, 9);
  wr8(this->t.c, o + 48, 38);
  ASSERT_TRUE(this->queue(o));
  // Compares the raw end pointers, so a marker left without parts would be noticed as well.
  EXPECT_EQ(get(this->t.c, L::sprite_draw_list_end), L::sprite_draw_list);
  EXPECT_EQ(get(this->t.c, L::sprite_clip_list_end), L::sprite_clip_list);
}

TYPED_TEST(SpriteQueue, ObjectsWithoutAQueuedRecordReadTheEmptyOneInTheWindowsCopy) {
  using L = TypeParam;
  const u32 o = this->object(camera_x + 50, camera_y + 60, 9);
  // This value at offset 8 means that the object has no queued record.
  wr32(this->t.c, o + 8, 0xFFFFFFFF);
  wr8(this->t.c, o + 48, 25);
  if constexpr (!L::is_dos) wr8(this->t.c, L::empty_queued_record + 21, 3);
  ASSERT_TRUE(this->queue(o));
  const auto parts = this->parts();
  ASSERT_GE(parts.size(), 2u);
  // The Windows copy takes the byte from the empty record, giving 5348 + 3 = 5351. The DOS copy
  // uses the pointer as it is, and 0xFFFFFFFF + 21 wraps round to address 20.
  EXPECT_EQ(parts[1].sprite, L::is_dos ? 5329 + rd8(this->t.c, 0xFFFFFFFFu + 21) : 5348 + 3);
}

TYPED_TEST(SpriteQueue, APartsGroupThatNoLongerFitsEndsAtItsLastRecord) {
  using L = TypeParam;
  // Room for two 16-byte records, fewer than this group needs.
  put(this->t.c, L::sprite_clip_list_end, L::sprite_clip_list_limit - 32);
  const u32 o = this->object(camera_x + 50, camera_y + 60, 9);
  wr32(this->t.c, o + 8, 0x51e3b0);
  ASSERT_TRUE(this->queue(o));
  EXPECT_EQ(get(this->t.c, L::sprite_clip_list_end), L::sprite_clip_list_limit);
  // The last record that fitted must carry the end bit, since the part that would have closed the
  // group was not queued.
  EXPECT_EQ(rd8(this->t.c, L::sprite_clip_list_limit - 16 + 7) & 1, 1);
}

}  // namespace
}  // namespace kolv
