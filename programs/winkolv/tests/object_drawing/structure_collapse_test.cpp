// A demolished structure's pieces: the part recorder, the four list
// builders with their list headers and pieces, the unrecorded debris, and
// the entries that only return or that no routine enters. Over both
// releases.
#include <gtest/gtest.h>

#include <vector>

#include "object_drawing/object_draw_list.h"
#include "object_drawing/structure_collapse.h"
#include "panic_message.h"
#include "structure_fixture.h"

namespace kolv {
namespace {

namespace SR = StructureRecord;

// What a piece's effect spawn saw.
struct Spawned {
  u16 x, y, image;
  u8 attribute, anim_delay, flags, draw_flags, effects_off;
  u32 entry, list;
  u8 parts;
  u32 ecx;
};

// Only the effect spawn is stubbed; the builders and the part recorder run for real. The stub
// copies the globals at each call, because the next piece overwrites them, and the tests compare
// these copies with the list header and the entry pointer left in memory.
template <class L>
class Collapse : public StructureHarness<L> {
 protected:
  std::vector<Spawned> spawned;

  void SetUp() override {
    // The stub keeps no register, so the recorder and the builders have to save their own across
    // each piece.
    this->stub(L::spawn_part_effects, {.body =
                                           [this](CpuState&) {
                                             const auto& k = this->t.calls().back();
                                             spawned.push_back(
                                                 {this->get(L::effect_start_x), this->get(L::effect_start_y),
                                                  this->get(L::part_image), this->get(L::part_attribute),
                                                  this->get(L::effect_param_anim_delay),
                                                  this->get(L::effect_param_flags),
                                                  this->get(L::effect_param_draw_flags),
                                                  this->get(L::effects_off_flag),
                                                  this->get(L::collapse_entry_pointer),
                                                  this->get(L::collapse_list_pointer),
                                                  this->get(L::collapse_row_parts), k.ecx});
                                           },
                                       .kept = kept::none});
  }
  // Runs a builder for structure 6 at (x, y).
  void build(recomp::Routine builder, u16 x, u16 y, u8 effects_off = 0) {
    spawned.clear();
    this->place(6, 1, -1, 10, 10, x, y);
    this->put(L::effects_off_flag, effects_off);
    this->t.poison_registers();
    this->t.c.ebp = this->structure(6);
    this->run(builder);
  }
};
TYPED_TEST_SUITE(Collapse, testing::Releases);

TYPED_TEST(Collapse, PartRecorderStartsOneEffectAndMovesTheEntryOn) {
  using L = TypeParam;
  struct Case {
    u16 x, y, ex, ey;
  };
  // The effect starts at the point less (160, 92). A point left of or above that wraps as a 16-bit
  // value: 100 - 160 = -60 is 0xFFC4, and 50 - 92 = -42 is 0xFFD6.
  for (const Case k : {Case{200, 150, 40, 58}, Case{100, 50, 0xFFC4, 0xFFD6}}) {
    this->spawned.clear();
    this->put(L::collapse_entry_pointer, 0x1000);
    this->t.poison_registers();
    this->t.c.eax = 0xAAAA0000u | k.x;
    this->t.c.ebx = 0xBBBB0000u | k.y;
    this->run(L::record_draw_list_part);
    ASSERT_EQ(this->spawned.size(), 1u);
    EXPECT_EQ(this->spawned[0].x, k.ex);
    EXPECT_EQ(this->spawned[0].y, k.ey);
    EXPECT_EQ(this->spawned[0].ecx, 1u);
    EXPECT_EQ(this->t.c.eax, 0xAAAA0000u | k.x);
    EXPECT_EQ(this->t.c.ebx, 0xBBBB0000u | k.y);
    // An entry takes 10 bytes, and the pointer moves past it even though the stub stored nothing.
    EXPECT_EQ(this->get(L::collapse_entry_pointer), 0x100Au);
  }
}

TYPED_TEST(Collapse, ThirdListHeaderAndPieces) {
  using L = TypeParam;
  const u32 list = L::object_draw_list_3;
  // The header's last word is not written by the builder, and this pattern proves it.
  this->set_word(list + 10, 0x5A5A);
  this->build(L::build_collapse_list_3, 100, 200, 1);
  // The header holds the number of parts and then the structure's point twice; with the untouched
  // word it fills 12 bytes, and the entries follow.
  EXPECT_EQ(this->word(list + 0), 10);
  EXPECT_EQ(this->word(list + 2), 100);
  EXPECT_EQ(this->word(list + 4), 200);
  EXPECT_EQ(this->word(list + 6), 100);
  EXPECT_EQ(this->word(list + 8), 200);
  EXPECT_EQ(this->word(list + 10), 0x5A5A);
  EXPECT_EQ(this->dword(this->structure(6) + SR::linked_record), list);
  // Ten parts of 10 bytes put the pointer just past the last entry.
  EXPECT_EQ(this->get(L::collapse_entry_pointer), list + 12 + 100);
  EXPECT_EQ(this->get(L::working_point_x), 100);
  EXPECT_EQ(this->get(L::working_point_y), 200);
  ASSERT_EQ(this->spawned.size(), 10u);
  const Spawned& first = this->spawned.front();
  // The piece lies 61 right of and 16 below the structure: 100 + 61 - 160 = 1.
  EXPECT_EQ(first.x, 161 - 160);
  EXPECT_EQ(first.y, 216 - 92);
  EXPECT_EQ(first.image, L::is_dos ? 2884 : 2895);
  EXPECT_EQ(first.attribute, 0);
  const Spawned& last = this->spawned.back();
  EXPECT_EQ(last.x, static_cast<u16>(132 - 160));
  EXPECT_EQ(last.y, 232 - 92);
  EXPECT_EQ(last.image, L::is_dos ? 1210 : 1219);
  EXPECT_EQ(last.attribute, 11);
  for (u32 k = 0; k < 10; ++k) {
    const Spawned& s = this->spawned[k];
    // The spawn sees the pointer before it moves on, so piece k has the entry at 12 + 10 * k.
    EXPECT_EQ(s.entry, list + 12 + 10 * k) << k;
    EXPECT_EQ(s.list, list);
    EXPECT_EQ(s.parts, 10);
    EXPECT_EQ(s.anim_delay, 0);
    EXPECT_EQ(s.flags, 12);
    EXPECT_EQ(s.draw_flags, 4);
    EXPECT_EQ(s.effects_off, 0) << k;  // thrown whatever the effect setting
  }
  // The builder clears the flag for its own pieces and must put the caller's value back.
  EXPECT_EQ(this->get(L::effects_off_flag), 1);
  EXPECT_EQ(this->t.c.eax, 1u);
  // What remains in ebx is the y of the last piece before the shift, 200 + 32.
  EXPECT_EQ(this->t.c.ebx & 0xFFFF, 232u);
}

TYPED_TEST(Collapse, EveryListBuilder) {
  using L = TypeParam;
  struct Case {
    recomp::Routine builder;
    u32 list;
    u16 parts;
    u16 first_x, first_y, first_image, last_x, last_y, last_image;  // offsets and Windows images
  };
  // The point (300, 400) is large enough that no piece goes below zero, so these sums need no
  // cast. List 1 ends 12 + 230 = 242 bytes after its start.
  for (const Case k : {Case{L::build_collapse_list_1, L::object_draw_list_1, 23, 13, 29, 2886, 0, 48, 1231},
                       Case{L::build_collapse_list_2, L::object_draw_list_2, 12, 16, 64, 2130, 0, 48, 1231},
                       Case{L::build_collapse_list_3, L::object_draw_list_3, 10, 61, 16, 2895, 32, 32, 1219},
                       Case{L::build_collapse_list_4, L::object_draw_list_4, 8, 18, 14, 2886, 0, 16, 1219}}) {
    SCOPED_TRACE(k.parts);
    this->build(k.builder, 300, 400);
    EXPECT_EQ(this->word(k.list), k.parts);
    EXPECT_EQ(this->dword(this->structure(6) + SR::linked_record), k.list);
    EXPECT_EQ(this->get(L::collapse_entry_pointer), k.list + 12 + 10u * k.parts);
    ASSERT_EQ(this->spawned.size(), k.parts);
    // Windows image numbers are 11 above the DOS ones, but 9 above for images 1219 and 1231.
    const auto image = [](u16 win) -> u16 { return L::is_dos ? (win == 1219 || win == 1231 ? win - 9 : win - 11) : win; };
    EXPECT_EQ(this->spawned.front().x, 300 + k.first_x - 160);
    EXPECT_EQ(this->spawned.front().y, 400 + k.first_y - 92);
    EXPECT_EQ(this->spawned.front().image, image(k.first_image));
    EXPECT_EQ(this->spawned.back().x, 300 + k.last_x - 160);
    EXPECT_EQ(this->spawned.back().y, 400 + k.last_y - 92);
    EXPECT_EQ(this->spawned.back().image, image(k.last_image));
  }
  // The first list's two runs of one image: x 26 down to 11, and 34 up to 54.
  this->build(L::build_collapse_list_1, 0, 0);
  // Pieces 5 to 10 step left by 3 and pieces 11 to 16 step right by 4. From x 0 the results are
  // negative, hence the casts to 16 bits.
  for (u32 i = 0; i < 6; ++i) {
    EXPECT_EQ(this->spawned[5 + i].x, static_cast<u16>(26 - 3 * i - 160)) << i;
    EXPECT_EQ(this->spawned[5 + i].image, L::is_dos ? 2123 : 2134);
    EXPECT_EQ(this->spawned[11 + i].x, static_cast<u16>(34 + 4 * i - 160)) << i;
    EXPECT_EQ(this->spawned[11 + i].image, L::is_dos ? 2903 : 2914);
  }
  // The fourth list's sprite piece.
  this->build(L::build_collapse_list_4, 0, 0);
  EXPECT_EQ(this->spawned[1].image, L::is_dos ? 1488 : 1499);
}

// Each builder has one fixed list. A second structure overwrites the header and starts again at
// the first entry, while the earlier structure still points to the same list.
TYPED_TEST(Collapse, SecondStructureReusesTheList) {
  using L = TypeParam;
  const u32 list = L::object_draw_list_2;
  this->build(L::build_collapse_list_2, 10, 20);
  this->place(9, 1, -1, 10, 10, 500, 600);
  this->t.c.ebp = this->structure(9);
  this->spawned.clear();
  this->run(L::build_collapse_list_2);
  EXPECT_EQ(this->word(list + 2), 500);
  EXPECT_EQ(this->dword(this->structure(6) + SR::linked_record), list);
  EXPECT_EQ(this->dword(this->structure(9) + SR::linked_record), list);
  EXPECT_EQ(this->spawned.front().entry, list + 12);
}

TYPED_TEST(Collapse, DebrisRecordsNothingAndKeepsTheEffectSetting) {
  using L = TypeParam;
  std::vector<recomp::Routine> entries{L::spawn_collapse_debris};
  // DOS has a second copy of the routine, which must behave exactly alike.
  if constexpr (L::is_dos) entries.push_back(Dos::spawn_collapse_debris_copy);
  for (const recomp::Routine entry : entries) {
    SCOPED_TRACE(::testing::Message() << std::hex << entry.address);
    this->put(L::collapse_entry_pointer, 0x2000);
    this->put(L::working_point_x, 7);
    this->build(entry, 100, 200, 1);
    EXPECT_EQ(this->get(L::effects_off_flag), 1);
    // Unlike the list builders, this routine leaves the working point alone.
    EXPECT_EQ(this->get(L::working_point_x), 7);
    // The pieces go through the same recorder, so the pointer still moves on by 4 * 10 bytes.
    EXPECT_EQ(this->get(L::collapse_entry_pointer), 0x2000u + 40);
    ASSERT_EQ(this->spawned.size(), 4u);
    const u16 points[4][2] = {{120, 220}, {150, 220}, {150, 250}, {125, 246}};
    const u16 images[4] = {1703, 1715, 1727, 1739};
    for (u32 i = 0; i < 4; ++i) {
      const Spawned& s = this->spawned[i];
      EXPECT_EQ(s.x, static_cast<u16>(points[i][0] - 160)) << i;
      EXPECT_EQ(s.y, static_cast<u16>(points[i][1] - 92)) << i;
      EXPECT_EQ(s.image, L::is_dos ? images[i] - 11 : images[i]) << i;
      EXPECT_EQ(s.attribute, 11);
      EXPECT_EQ(s.draw_flags, 0);
      EXPECT_EQ(s.flags, 12);
      // The caller's setting reaches the spawn unchanged here, whereas the list builders clear it
      // first.
      EXPECT_EQ(s.effects_off, 1);
    }
  }
}

TYPED_TEST(Collapse, ReturnsAndTraps) {
  using L = TypeParam;
  this->t.poison_registers();
  const CpuState before = this->t.c;
  this->run(L::collapse_nothing);
  this->expect_registers_kept(before);
  // These addresses lie inside routines and are no valid starting points, so running one must
  // panic with a message.
  std::vector<recomp::Routine> traps{L::build_collapse_list_4_inside_1, L::build_collapse_list_4_inside_2};
  if constexpr (L::is_dos) {
    for (const recomp::Routine r :
         {Dos::build_collapse_list_1_inside_1, Dos::build_collapse_list_1_inside_2, Dos::build_collapse_list_1_inside_3,
          Dos::build_collapse_list_1_inside_4, Dos::build_collapse_list_1_inside_5, Dos::build_collapse_list_1_inside_6,
          Dos::spawn_collapse_debris_copy_inside, Dos::build_collapse_list_4_inside_3,
          Dos::build_collapse_list_4_inside_4, Dos::build_collapse_list_4_inside_5,
          Dos::spawn_demolition_map_sprites_inside_1, Dos::spawn_demolition_map_sprites_inside_2})
      traps.push_back(r);
  } else {
    // The stamping loop's entry inside the terrain block runs (its own
    // tests drive it); the list's own inner places still stop.
    this->run(Win::build_collapse_list_4_return);
  }
  // The count guards the lists above: 2 shared places, and 12 more on DOS.
  EXPECT_EQ(traps.size(), L::is_dos ? 14u : 2u);
  for (const recomp::Routine r : traps)
    EXPECT_NE(recomp::testing::panic_message([&] { this->t.run(r.address); }), "") << std::hex << r.address;
}

// An entry counts as inside when it starts after the 12-byte header and its 10 bytes end within
// the 0x2800 bytes of the list. Starting 10 bytes before the end just fits; one byte later it
// would spill over.
TEST(ObjectDrawList, HoldsOnlyEntriesInsideItsList) {
  constexpr u32 list = 0x11b1904;
  EXPECT_TRUE(object_draw_list_holds(list, list + 12));
  EXPECT_TRUE(object_draw_list_holds(list, list + 0x2800 - 10));
  EXPECT_FALSE(object_draw_list_holds(list, list + 0x2800 - 9));
  EXPECT_FALSE(object_draw_list_holds(list, list + 0x2800));
  EXPECT_FALSE(object_draw_list_holds(list, list + 2));
  EXPECT_FALSE(object_draw_list_holds(list, list - 10));
  // The fourth list (8 parts a row) holds 127 full rows.
  EXPECT_TRUE(object_draw_list_holds(list, list + 12 + 10 * (126 * 8 + 7)));
}

}  // namespace
}  // namespace kolv
