// The object sprite queue on its other ways: every terrain code that leads
// into the clip branch and its neighbours that do not, the mode-2 sprites of
// states 50 and 52 at the step boundary, and the state-68 base picture.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "sprite_queue_fixture.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;
using recomp::testing::GuestHarness;

using Entry = testing::SpriteEntry;

constexpr u16 camera_x = testing::queue_camera_x, camera_y = testing::queue_camera_y;
constexpr u32 terrain_cell = testing::queue_terrain_cell;
std::vector<u16> probed_y;

// The queue's machine with no structure anywhere: the clip branch probes
// and draws plainly. The object stands at (camera + 50, camera + 60).
template <class L>
class HandlersPathsSpriteQueue : public ::testing::Test, public testing::SpriteQueueMachine<L> {
 public:
  using Machine = testing::SpriteQueueMachine<L>;
  // Also built directly by the tests, one machine per case.
  void TestBody() override {}
  HandlersPathsSpriteQueue() {
    probed_y.clear();
    this->t.stub(L::find_structure_at_point.address, {.body =
                                                          [](CpuState& c) {
                                                            probed_y.push_back(recomp::bx(c));
                                                            c.cf = 0;
                                                          },
                                                      .kept = recomp::testing::kept_registers::all});
    this->t.stub(L::find_overlapping_fixed_area.address, {.body = [](CpuState& c) { c.cf = 0; }});
  }
  u32 object(u8 state, u8 mode = 0) { return Machine::object(camera_x + 50, camera_y + 60, state, mode); }
  void queue(u32 o) { ASSERT_TRUE(Machine::queue(o)); }
};

using Releases = ::testing::Types<Dos, Win>;
TYPED_TEST_SUITE(HandlersPathsSpriteQueue, Releases);

// The terrain codes of the clip branch, for every kind and for kind 36, with
// bit 7 of the map byte ignored; the codes next to them draw directly.
TYPED_TEST(HandlersPathsSpriteQueue, TheTerrainCodesOfTheClipBranch) {
  struct Case {
    u8 code, kind;
    bool clipped;
  };
  std::vector<Case> cases;
  for (u8 code : {30, 31, 44, 62, 63, 64, 65, 66}) cases.push_back({static_cast<u8>(code | 0x80), 12, true});
  for (u8 code : {29, 32, 43, 45, 61, 67, 48, 57}) cases.push_back({code, 12, false});
  for (u8 code : {48, 50, 47, 57, 58, 56, 30}) cases.push_back({code, 36, true});
  for (u8 code : {46, 49, 51, 55, 59}) cases.push_back({code, 36, false});
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "code " << int(k.code) << " kind " << int(k.kind));
    TestFixture w;
    wr8(w.t.c, terrain_cell, k.code);
    const u32 o = w.object(5);
    wr8(w.t.c, o + 48, k.kind);
    w.queue(o);
    EXPECT_EQ(!probed_y.empty(), k.clipped);
    EXPECT_EQ(w.entries().size(), 1u) << "drawn either way";
  }
}

// Mode 2, states 50 and 52: the step sprites from 3 up, the common sprite
// below 3 with the 12-pixel shift on both axes; other states shift x by 12
// and y by 8 below 3 only.
TYPED_TEST(HandlersPathsSpriteQueue, Mode2StepSpritesOfStates50And52) {
  using L = TypeParam;
  const u16 base = L::is_dos ? 2412 : 2423, s50 = L::is_dos ? 2420 : 2431, s52 = L::is_dos ? 2424 : 2435;
  struct Case {
    u8 state;
    u16 step;
    Entry expected;
  };
  // Direction 5: the offsets (3, 4) of state 50 and (-2, 6) of state 52.
  const Case cases[] = {
      {50, 3, {53, 64, static_cast<u16>(s50 + 3), 0}},     {50, 2, {65, 76, static_cast<u16>(base + 2), 0}},
      {52, 3, {48, 66, static_cast<u16>(s52 + 3), 0}},     {52, 0, {60, 78, base, 0}},
      {7, 3, {50, 60, static_cast<u16>(base + 3), 0}},     {7, 2, {62, 68, static_cast<u16>(base + 2), 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << int(k.state) << " step " << k.step);
    TestFixture w;
    const u32 o = w.object(k.state, 2);
    wr8(w.t.c, o + 57, 5);
    wr16(w.t.c, o + 129, k.step);
    wr16(w.t.c, L::mode_2_offset_tables + 4 * 5, 3);
    wr16(w.t.c, L::mode_2_offset_tables + 4 * 5 + 2, 4);
    wr16(w.t.c, L::mode_2_offset_tables + 64 + 4 * 5, static_cast<u16>(-2));
    wr16(w.t.c, L::mode_2_offset_tables + 64 + 4 * 5 + 2, 6);
    w.queue(o);
    EXPECT_EQ(w.entries(), (std::vector<Entry>{k.expected}));
  }
}

// The state-68 base picture is the sprite of state 0's table entry: first +
// direction x per step + the frame word, in both releases.
template <class L>
void expect_state_68_base_counts_the_frame_word() {
  for (u16 frame : {0, 1, 2}) {
    SCOPED_TRACE(frame);
    HandlersPathsSpriteQueue<L> w;
    wr8(w.t.c, L::level_records + 240 * 2 + 0x6e, 1);
    const u32 o = w.object(68);
    wr16(w.t.c, o + 50, frame);
    wr8(w.t.c, o + 57, 3);
    w.queue(o);
    const auto entries = w.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].sprite, 40 + 2 * 3 + frame);
  }
}
TEST(HandlersPathsSpriteQueueDos, TheState68BaseSpriteCountsTheFrameWord) {
  expect_state_68_base_counts_the_frame_word<Dos>();
}
// The second state-68 entry sits 16 above the anchor up to frame word 6 and
// 12 above from 7 on.
TYPED_TEST(HandlersPathsSpriteQueue, TheState68MainEntryHeight) {
  using L = TypeParam;
  for (auto [frame, y] : {std::pair<u16, u16>{6, 44}, std::pair<u16, u16>{7, 48}, std::pair<u16, u16>{0x100, 48}}) {
    SCOPED_TRACE(frame);
    TestFixture w;
    wr8(w.t.c, L::level_records + 240 * 2 + 0x6e, 4);
    const u32 o = w.object(68);
    wr16(w.t.c, o + 50, frame);
    w.queue(o);
    const auto entries = w.entries();
    ASSERT_EQ(entries.size(), 1u) << "no base picture past frame 4";
    EXPECT_EQ(entries[0].y, y);
    EXPECT_EQ(entries[0].sprite, static_cast<u16>(168 + frame));
  }
}

// The clip branch with structures found: kind 36 asks the finder of every
// structure first and takes the type's kind-36 clip offsets; a state-18
// object leaves only the clip mode and line; a clipped record behind others
// gets a marker with its own offset.
struct ClipScene {
  bool any_hit = false, plain_hit = false;
  unsigned any_calls = 0, plain_calls = 0;
};
ClipScene clip_scene;

template <class L>
class HandlersPathsClipBranch : public HandlersPathsSpriteQueue<L> {
 public:
  static constexpr u32 structure = L::structure_records + 80 * 3;
  HandlersPathsClipBranch() {
    clip_scene = ClipScene{};
    this->t.stub(L::find_structure_at_point.address, {.body =
                                                          [](CpuState& c) {
                                                            ++clip_scene.plain_calls;
                                                            c.cf = clip_scene.plain_hit;
                                                            if (c.cf) put(c, L::last_found_structure, structure);
                                                          },
                                                      .kept = recomp::testing::kept_registers::all});
    this->t.stub(L::find_any_structure_at_point.address, {.body =
                                                              [](CpuState& c) {
                                                                ++clip_scene.any_calls;
                                                                c.cf = clip_scene.any_hit;
                                                                if (c.cf) put(c, L::last_found_structure, structure);
                                                              },
                                                          .kept = recomp::testing::kept_registers::all});
    wr16(this->t.c, structure + 2, 2100);
    wr8(this->t.c, structure + 4, 2);
    for (u32 k = 0; k < 4; ++k) wr16(this->t.c, L::structure_types + 74 * 2 + 62 + 2 * k, 10 + k);
    wr8(this->t.c, terrain_cell, 57);
  }
  u32 place(u8 kind, u16 map_y, u8 state = 5) {
    const u32 o = this->object(state);
    wr8(this->t.c, o + 48, kind);
    wr16(this->t.c, o + 46, map_y);
    return o;
  }
};
TYPED_TEST_SUITE(HandlersPathsClipBranch, Releases);

TYPED_TEST(HandlersPathsClipBranch, Kind36TakesItsOwnClipOffsets) {
  using L = TypeParam;
  struct Case {
    bool any_hit;
    u16 map_y;
    u8 options;
    u32 line_at;
    u16 line;
    unsigned plain_calls;
  };
  const Case cases[] = {
      {true, 2100, 9, 12, 2100 + 13, 0},
      {true, 2101, 5, 10, 2100 + 12, 0},
      {false, 2100, 9, 12, 2100 + 13, 1},  // the other finder after a miss
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.any_hit << " " << k.map_y);
    TestFixture w;
    clip_scene.any_hit = k.any_hit;
    clip_scene.plain_hit = !k.any_hit;
    w.queue(w.place(36, k.map_y));
    const u32 record = L::sprite_clip_list;
    EXPECT_EQ(get(w.t.c, L::sprite_clip_list_end), record + 16);
    EXPECT_EQ(rd8(w.t.c, record + 7), k.options);
    EXPECT_EQ(rd16(w.t.c, record + k.line_at), k.line);
    EXPECT_EQ(get(w.t.c, L::working_point_z), k.line);
    EXPECT_EQ(clip_scene.any_calls, 1u);
    EXPECT_EQ(clip_scene.plain_calls, k.plain_calls);
  }
}

TYPED_TEST(HandlersPathsClipBranch, AState18ObjectKeepsOnlyTheClipLine) {
  using L = TypeParam;
  clip_scene.plain_hit = true;
  wr8(this->t.c, terrain_cell, 30);
  this->queue(this->place(12, 2101, 18));
  EXPECT_EQ(get(this->t.c, L::sprite_clip_list_end), L::sprite_clip_list);
  EXPECT_EQ(get(this->t.c, L::sprite_draw_list_end), L::sprite_draw_list);
  EXPECT_EQ(get(this->t.c, L::working_point_y) & 0xFF, 4u);
  EXPECT_EQ(get(this->t.c, L::working_point_z), 2110u);
}

TYPED_TEST(HandlersPathsClipBranch, TheMarkerNamesItsRecordsOffset) {
  using L = TypeParam;
  clip_scene.plain_hit = true;
  wr8(this->t.c, terrain_cell, 30);
  put(this->t.c, L::sprite_clip_list_end, L::sprite_clip_list + 48);
  put(this->t.c, L::sprite_draw_list_end, L::sprite_draw_list + 16);
  this->queue(this->place(12, 2100));
  EXPECT_EQ(get(this->t.c, L::sprite_clip_list_end), L::sprite_clip_list + 64);
  EXPECT_EQ(get(this->t.c, L::sprite_draw_list_end), L::sprite_draw_list + 24);
  EXPECT_EQ(rd16(this->t.c, L::sprite_draw_list + 16 + 4), 48);
  EXPECT_EQ(rd16(this->t.c, L::sprite_draw_list + 16 + 6), 0xFFFF);
  EXPECT_EQ(rd16(this->t.c, L::sprite_clip_list + 48 + 4), 105 + 0) << "state 5's table sprite, direction 0";
  EXPECT_EQ(rd8(this->t.c, L::sprite_clip_list + 48 + 8), 16);
}

// Objects in parts: the layouts of kinds 24, 25, 30, 32, 34 and 36, the
// mode-1 way in, and the clip line copied into every part.
struct PartRecord {
  u16 x, y, sprite;
  u8 options;
  bool operator==(const PartRecord&) const = default;
};
std::ostream& operator<<(std::ostream& o, const PartRecord& p) {
  return o << "{" << p.x << ", " << p.y << ", " << p.sprite << ", " << int(p.options) << "}";
}

template <class L>
class HandlersPathsParts : public HandlersPathsSpriteQueue<L> {
 public:
  static constexpr u32 queued = L::queued_record_table + 44 * 4;
  HandlersPathsParts() {
    this->t.stub(L::queue_weapon_parts.address, {.body = [](CpuState& c) {
                                                   wr16(c, c.edi, 7777);
                                                   wr8(c, c.edi + 7, 1);
                                                   c.edi += 16;
                                                 }});
    this->t.stub(L::tile_cell_address.address, {.body = [this](CpuState& c) {
                                                  c.esi = 0x610000;
                                                  wr8(c, c.esi + 0x4000, map_terrain);
                                                }});
  }
  u32 parted(u8 kind, u8 dir, u8 frame, u8 part_type) {
    const u32 o = this->object(9);
    wr8(this->t.c, o + 48, kind);
    wr8(this->t.c, o + 57, dir);
    wr8(this->t.c, o + 50, frame);
    wr32(this->t.c, o + 8, queued);
    wr8(this->t.c, queued + 21, part_type);
    return o;
  }
  std::vector<PartRecord> parts() {
    std::vector<PartRecord> out;
    for (u32 a = L::sprite_clip_list; a < get(this->t.c, L::sprite_clip_list_end); a += 16)
      out.push_back({rd16(this->t.c, a), rd16(this->t.c, a + 2), rd16(this->t.c, a + 4), rd8(this->t.c, a + 7)});
    return out;
  }
  u8 map_terrain = 0;
};
TYPED_TEST_SUITE(HandlersPathsParts, Releases);

// Kind 25 never takes a damaged hull, kind 30 takes 28 more; both put their
// own turret in and then the weapon parts.
TYPED_TEST(HandlersPathsParts, Kinds25And30AndTheirDamagedHulls) {
  using L = TypeParam;
  struct Case {
    u8 kind;
    u16 hull, turret;
    u16 damaged;
  };
  const Case cases[] = {{25, static_cast<u16>(L::is_dos ? 5305 : 5324), static_cast<u16>(L::is_dos ? 5329 : 5348), 0},
                        {30, static_cast<u16>(L::is_dos ? 5719 : 5738), static_cast<u16>(L::is_dos ? 5731 : 5750), 28}};
  for (const Case& k : cases) {
    for (u16 q8 : {25, 26}) {
      SCOPED_TRACE(::testing::Message() << "kind " << int(k.kind) << " +8 " << q8);
      TestFixture w;
      const u32 o = w.parted(k.kind, 6, 2, 2);
      wr16(w.t.c, TestFixture::queued + 8, q8);
      wr16(w.t.c, TestFixture::queued + 10, 100);
      w.queue(o);
      const u16 hull = static_cast<u16>(k.hull + 8 + (q8 == 25 ? k.damaged : 0));
      EXPECT_EQ(w.parts(), (std::vector<PartRecord>{{44, 54, hull, 0},
                                                    {50, 51, static_cast<u16>(k.turret + 2), 0},
                                                    {7777, 0, 0, 1}}));
      EXPECT_EQ(w.entries(), (std::vector<Entry>{{44, 68, 0, 0xFFFF}}));
    }
  }
}

// Kind 32: the hull by the direction's low three bits, the second part by
// the whole direction byte and the phase counter.
TYPED_TEST(HandlersPathsParts, Kind32TakesTheWholeDirectionForItsSecondPart) {
  using L = TypeParam;
  const u32 o = this->parted(32, 9, 1, 0);
  put(this->t.c, L::sprite_phase_counter, 3);
  wr8(this->t.c, L::second_offsets_32 + 2 * 9, 2);
  wr8(this->t.c, L::second_offsets_32 + 2 * 9 + 1, static_cast<u8>(-1));
  this->queue(o);
  EXPECT_EQ(this->parts(), (std::vector<PartRecord>{
                               {44, 54, static_cast<u16>((L::is_dos ? 5655 : 5674) + 1 * 3 + 1), 0},
                               {46, 53, static_cast<u16>((L::is_dos ? 5679 : 5698) + 3), 1}}));
}

// Kind 24: its origin lies 8 above the marker, its hull takes the whole
// direction byte, its second part two offsets and the part type.
TYPED_TEST(HandlersPathsParts, Kind24AndItsTwoOffsetTables) {
  using L = TypeParam;
  const u32 o = this->parted(24, 2, 1, 1);
  wr16(this->t.c, L::hull_offsets_24 + 4 * 2, 1);
  wr16(this->t.c, L::hull_offsets_24 + 4 * 2 + 2, 2);
  wr32(this->t.c, L::second_offsets_24_by_type + 8 * 1, 10);
  wr32(this->t.c, L::second_offsets_24_by_type + 8 * 1 + 4, 20);
  wr32(this->t.c, L::second_offsets_24_by_direction + 8 * 2, 3);
  wr32(this->t.c, L::second_offsets_24_by_direction + 8 * 2 + 4, 4);
  this->queue(o);
  EXPECT_EQ(this->parts(), (std::vector<PartRecord>{
                               {45, 54, static_cast<u16>((L::is_dos ? 1845 : 1856) + 2 * 3 + 1), 0},
                               {44 + 10 + 6 + 3 - 9, 52 + 20 - 3 + 4 + 5,
                                static_cast<u16>((L::is_dos ? 1869 : 1880) + 1), 1}}));
  EXPECT_EQ(this->entries(), (std::vector<Entry>{{44, 68, 0, 0xFFFF}}));
}

// Kind 34's hull picks its last bit from the phase counter, or with the
// record's +23 bit 0 from the frame by the ground under the object.
TYPED_TEST(HandlersPathsParts, Kind34HullPhaseBit) {
  using L = TypeParam;
  struct Case {
    const char* what;
    u8 q23, phase, frame, terrain;
    u16 p;
  };
  const Case cases[] = {
      {"phase bit 1 set", 0, 2, 0, 0, 1},       {"phase bit 1 clear", 0, 1, 3, 0, 0},
      {"frame bit 1 on code 7", 1, 0, 2, 7, 1}, {"frame bit 1 on code 51", 1, 0, 2, 51 | 0x80, 1},
      {"frame bit 0 elsewhere", 1, 0, 2, 8, 0}, {"frame bit 0 set elsewhere", 1, 0, 1, 23 + 1, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TestFixture w;
    const u32 o = w.parted(34, 0, k.frame, 0);
    wr8(w.t.c, TestFixture::queued + 23, k.q23);
    put(w.t.c, L::sprite_phase_counter, k.phase);
    w.map_terrain = k.terrain;
    w.queue(o);
    const auto parts = w.parts();
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].sprite, (L::is_dos ? 5590 : 5609) + k.p);
  }
}

// Kind 36's barrel: +150 AND 63 below 128, the first barrel from 128 on.
TYPED_TEST(HandlersPathsParts, Kind36BarrelFrames) {
  using L = TypeParam;
  const u16 barrel = L::is_dos ? 5826 : 5845;
  for (auto [frame150, sprite] : {std::pair<u8, u16>{5, barrel + 5}, {127, barrel + 63}, {130, barrel}, {0, barrel}}) {
    SCOPED_TRACE(int(frame150));
    TestFixture w;
    const u32 o = w.parted(36, 1, 0, 0);
    wr8(w.t.c, o + 150, frame150);
    w.queue(o);
    const auto parts = w.parts();
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[2].sprite, sprite);
  }
}

// A mode-1 object of any state is drawn in parts too.
TYPED_TEST(HandlersPathsParts, Mode1ObjectsAreDrawnInParts) {
  using L = TypeParam;
  const u32 o = this->parted(32, 0, 0, 0);
  wr8(this->t.c, o + 53, 5);
  wr8(this->t.c, o + 121, 1);
  this->queue(o);
  EXPECT_EQ(this->parts().size(), 2u);
  EXPECT_EQ(this->entries(), (std::vector<Entry>{{44, 68, 0, 0xFFFF}}));
  EXPECT_EQ(rd16(this->t.c, L::sprite_clip_list + 4), L::is_dos ? 5655 : 5674);
}

// An object in parts behind a structure: every part carries the clip mode
// and the line, the last part its end bit as well.
TYPED_TEST(HandlersPathsClipBranch, EveryPartTakesTheClipLine) {
  using L = TypeParam;
  for (auto [map_y, mode, line_at, line] :
       {std::tuple<u16, u8, u32, u16>{2100, 8, 12, 2111}, std::tuple<u16, u8, u32, u16>{2101, 4, 10, 2110}}) {
    SCOPED_TRACE(map_y);
    TestFixture w;
    clip_scene.plain_hit = true;
    wr8(w.t.c, terrain_cell, 30);
    const u32 o = w.place(32, map_y, 9);
    wr32(w.t.c, o + 8, L::queued_record_table);
    w.queue(o);
    ASSERT_EQ(get(w.t.c, L::sprite_clip_list_end), L::sprite_clip_list + 32);
    for (u32 part = 0; part < 2; ++part) {
      SCOPED_TRACE(part);
      const u32 r = L::sprite_clip_list + 16 * part;
      EXPECT_EQ(rd8(w.t.c, r + 7), mode | (part == 1 ? 1 : 0));
      EXPECT_EQ(rd16(w.t.c, r + line_at), line);
    }
    EXPECT_EQ(get(w.t.c, L::sprite_draw_list_end), L::sprite_draw_list + 8) << "only the marker";
  }
}

// The column of state 67 and the two state-68 entries with a height: the
// column hangs under the height-adjusted anchor and carries the height in
// its attributes' high byte only; the second state-68 entry has none.
TYPED_TEST(HandlersPathsSpriteQueue, HeightsInTheColumnAndTheState68Entries) {
  using L = TypeParam;
  const u16 link = L::is_dos ? 5943 : 6026;
  {
    SCOPED_TRACE("state 67");
    TestFixture w;
    const u32 o = w.object(67);
    wr16(w.t.c, o + 50, 2);
    wr16(w.t.c, o + 127, 2);
    wr8(w.t.c, o + 124, 1);
    wr8(w.t.c, o + 115, static_cast<u8>(-6));
    wr8(w.t.c, o + 98, 0x03);
    w.queue(o);
    EXPECT_EQ(w.entries(), (std::vector<Entry>{{50, 54, 167 + 2, 0x0603},
                                               {48, 62, link, 0x0600},
                                               {48, 66, static_cast<u16>(link + 1), 0x0600},
                                               {48, 70, static_cast<u16>(link + 2), 0x0600}}));
  }
  {
    SCOPED_TRACE("state 68");
    TestFixture w;
    wr8(w.t.c, L::level_records + 240 * 2 + 0x6e, 1);
    const u32 o = w.object(68);
    wr16(w.t.c, o + 50, 0);
    wr8(w.t.c, o + 115, static_cast<u8>(-6));
    wr8(w.t.c, o + 98, 0xF9);
    w.queue(o);
    const auto entries = w.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].x, 50);
    EXPECT_EQ(entries[0].y, 54);
    EXPECT_EQ(entries[0].attributes, 0x0601);
    EXPECT_EQ(entries[1].y, 54 - 16);
    EXPECT_EQ(entries[1].sprite, 168 + 18);
    EXPECT_EQ(entries[1].attributes, 0x00F9);
    EXPECT_EQ(rd8(w.t.c, o + 98), 0xF9) << "bit 2 was clear";
  }
}

// Kind 34: the wake by direction and frame, the hull, and the turret by the
// direction table plus the part type's offset; the byte sums wrap before
// they are widened.
TYPED_TEST(HandlersPathsParts, Kind34PartPositions) {
  using L = TypeParam;
  const u32 o = this->parted(34, 3, 2, 1);
  wr8(this->t.c, o + 152, 1);
  put(this->t.c, L::sprite_phase_counter, 0);
  wr16(this->t.c, L::wake_sprites_34 + 2 * 3, 900);
  wr8(this->t.c, L::second_offsets_34 + 2 * 3, 0x7C);  // + 6 wraps to -126
  wr8(this->t.c, L::second_offsets_34 + 2 * 3 + 1, 0x82);  // - 3 wraps to 127
  wr16(this->t.c, L::turret_type_offsets_34 + 4 * 1, static_cast<u16>(-5));
  wr16(this->t.c, L::turret_type_offsets_34 + 4 * 1 + 2, 7);
  this->queue(o);
  const u16 hull = static_cast<u16>((L::is_dos ? 5590 : 5609) + 3 * 2 + 0);
  const u16 turret = static_cast<u16>((L::is_dos ? 5639 : 5658) + 1 * 2 + 1);
  EXPECT_EQ(this->parts(), (std::vector<PartRecord>{{44, 54, 902, 0},
                                                    {44, 54, hull, 0},
                                                    {static_cast<u16>(44 - 126 - 5), static_cast<u16>(54 + 127 + 7),
                                                     turret, 1}}));
  EXPECT_EQ(get(this->t.c, L::hull_point_x), 44u);
  EXPECT_EQ(get(this->t.c, L::hull_point_y), 54u);
}

// Kind 36 facing away: the barrel from both tables first, then hull and
// turret; facing along: the barrel last, from the turret's place.
TYPED_TEST(HandlersPathsParts, Kind36PartPositions) {
  using L = TypeParam;
  const u16 hull = L::is_dos ? 5794 : 5813, turret = L::is_dos ? 5818 : 5837, barrel = L::is_dos ? 5826 : 5845;
  for (u8 dir : {5, 2}) {
    SCOPED_TRACE(int(dir));
    TestFixture w;
    const u32 o = w.parted(36, dir, 1, 2);
    wr8(w.t.c, o + 150, 3);
    wr8(w.t.c, L::turret_offsets_36 + 2 * 2, 4);
    wr8(w.t.c, L::turret_offsets_36 + 2 * 2 + 1, static_cast<u8>(-2));
    wr8(w.t.c, L::barrel_offsets_36 + 2 * 2, static_cast<u8>(-7));
    wr8(w.t.c, L::barrel_offsets_36 + 2 * 2 + 1, 9);
    w.queue(o);
    const PartRecord hull_part{44, 54, static_cast<u16>(hull + dir * 3 + 1), 0};
    const PartRecord turret_part{44 + 10, 54 - 5, static_cast<u16>(turret + 2), static_cast<u8>(dir == 5 ? 1 : 0)};
    if (dir == 5) {
      EXPECT_EQ(w.parts(), (std::vector<PartRecord>{{44 + 4 - 7, 54 - 2 + 9, barrel + 3, 0}, hull_part, turret_part}));
    } else {
      EXPECT_EQ(w.parts(), (std::vector<PartRecord>{hull_part, turret_part, {54 - 7, 49 + 9, barrel + 3, 1}}));
    }
  }
}

}  // namespace
}  // namespace kolv
