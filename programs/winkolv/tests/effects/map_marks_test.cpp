/*
 * Checks the marks left on the map: which terrain refuses them, how a record is found and filled,
 * and how the walk draws, ages and frees them. The add routines turn an object's position and
 * facing into a record, using a table of offsets. The record's y sign and bit 7 of its facing then
 * tell the later walk which kind of mark it is. The walk takes the camera, the half-rate toggle
 * and the draw list from shared memory, so the tests set these before a walk.
 */
#include "effects/map_marks.h"

#include "effects/object_fields.h"
#include "effects_harness.h"

namespace kolv::testing {
namespace {

using M = MapMarkRecord;

// An object at (400, 600) facing 2, a mark offset table whose entry for
// facing f holds pair a (f, 5) and pair b (-f, -7), the camera at (300, 500).
template <class L>
class MapMarks : public EffectsHarness<L> {
 protected:
  static constexpr u32 table = 0x00E00000;
  static constexpr u32 object = L::object_table;
  // For the object's facing 2 the table holds (2, 5) and (-2, -7), so pair a puts a mark at (402,
  // 605) and pair b at (398, 593).
  MapMarks() {
    clear();
    for (u32 f = 0; f < 8; ++f) {
      this->set_byte(table + 4 * f, f);
      this->set_byte(table + 4 * f + 1, 5);
      // Offsets are signed bytes; the cast stores -2 as 0xFE.
      this->set_byte(table + 4 * f + 2, static_cast<u8>(-static_cast<i32>(f)));
      this->set_byte(table + 4 * f + 3, static_cast<u8>(-7));
    }
    this->set_word(object + ObjectRecord::x, 400);
    this->set_word(object + ObjectRecord::y, 600);
    this->set_byte(object + ObjectRecord::direction, 2);
    this->put(L::camera_x, 300);
    this->put(L::camera_y, 500);
    this->stub_tile_cells();
  }
  static constexpr u32 mark(u32 n) { return L::map_marks + n * M::size; }
  // 0xFF in the bytes of x makes the word 0xFFFF, the free mark, so this empties the whole table.
  void clear() {
    for (u32 i = 0; i < map_mark_records * M::size; ++i) this->set_byte(L::map_marks + i, 0xFF);
  }
  void fill(u32 n, u16 x, u16 y, u8 frame, u8 facing) {
    this->set_word(mark(n) + M::x, x);
    this->set_word(mark(n) + M::y, y);
    this->set_byte(mark(n) + M::frame, frame);
    this->set_byte(mark(n) + M::facing, facing);
  }
  // One walk: the images appended, in order.
  std::vector<u16> walk(u8 toggle) {
    this->clear_list();
    // A walk with the toggle at 0 ages the marks; one with 0xFF draws them without ageing.
    this->put(L::half_rate_toggle, toggle);
    this->run(L::update_map_marks);
    std::vector<u16> images;
    // The end pointer is one past the last entry, so an empty list gives no images.
    for (u32 at = L::sprite_draw_list; at < this->get(L::sprite_draw_list_end); at += SpriteDrawEntry::size)
      images.push_back(this->word(at + SpriteDrawEntry::image));
    return images;
  }
  // The images of a mark over walks with the toggle 0, 0xFF, 0, ... until
  // it is freed.
  std::vector<u16> life_of(u32 n) {
    std::vector<u16> images;
    // The limit of 40 walks ends the loop should the mark never be freed.
    for (u32 frame = 0; frame < 40 && this->word(mark(n)) != map_mark_free; ++frame) {
      // The first walk has the toggle at 0xFF and the next has 0, so each frame of a mark is seen
      // twice before the mark moves on.
      const std::vector<u16> drawn = walk(frame % 2 == 0 ? 0xFF : 0);
      // A walk that draws nothing is noted as 0, so a gap in the life of a mark shows up in the
      // list.
      images.push_back(drawn.empty() ? 0 : drawn.back());
    }
    return images;
  }
};
TYPED_TEST_SUITE(MapMarks, Releases);

TYPED_TEST(MapMarks, TerrainCellCodes) {
  using L = TypeParam;
  const u32 cell = L::tile_map + 0x123;
  // Bit 7 is not part of the code: 0x94 is 20 with that bit set and is refused like 20, while 0x80
  // with 31 is accepted because 31 is not a refusing code.
  for (auto [layer2, refused] : std::initializer_list<std::pair<u8, bool>>{
           {30, true}, {20, true}, {21, true}, {60, true}, {61, true}, {0x94, true}, {0, false}, {62, false},
           {63, false}, {0x80 | 31, false}}) {
    SCOPED_TRACE(static_cast<int>(layer2));
    // The terrain code is read from the layer 0x4000 bytes after the cell that ESI points to.
    this->set_byte(cell + 0x4000, layer2);
    this->t.poison_registers();
    const CpuState before = this->t.c;
    this->t.c.esi = cell;
    this->run(L::test_mark_terrain_cell);
    EXPECT_EQ(this->t.c.cf, refused ? 1 : 0);
    // Only AL changes: it returns the code without bit 7, and the upper bits of EAX stay.
    EXPECT_EQ(this->t.c.eax, (before.eax & 0xFFFFFF00u) | (layer2 & 0x7Fu));
    EXPECT_EQ(this->t.c.ebx, before.ebx);
    EXPECT_EQ(this->t.c.esi, cell);
  }
}

TYPED_TEST(MapMarks, TheFourCellsUnderAnObject) {
  using L = TypeParam;
  const u32 own = this->tile_cell(400, 600);
  // A map row is 128 cells, so 0, 1, 128 and 129 are the two by two block at the object. The other
  // offsets lie just outside it and must have no effect.
  for (auto [offset, refused] : std::initializer_list<std::pair<u32, bool>>{
           {0, true}, {1, true}, {128, true}, {129, true}, {2, false}, {127, false}, {256, false}}) {
    SCOPED_TRACE(offset);
    // The accepted code 5 goes into all the cells first; otherwise the 60 from the previous case
    // would still refuse.
    for (u32 o : {0u, 1u, 2u, 127u, 128u, 129u, 256u}) this->set_byte(own + o + 0x4000, 5);
    this->set_byte(own + offset + 0x4000, 60);
    this->t.poison_registers();
    const CpuState before = this->t.c;
    this->t.c.ebp = this->object;
    this->run(L::test_mark_terrain_under_object);
    EXPECT_EQ(this->t.c.cf, refused ? 1 : 0);
    for (u32 CpuState::*reg : {&CpuState::eax, &CpuState::ebx, &CpuState::ecx, &CpuState::edx, &CpuState::esi,
                               &CpuState::edi})
      EXPECT_EQ(this->t.c.*reg, before.*reg);
  }
  // The test stops at the first refusing cell.
  std::vector<u32> tested;
  this->stub(L::test_mark_terrain_cell, {.body = [&](CpuState& c) {
                                           tested.push_back(c.esi);
                                           // The second call refuses, so a third entry in the list
                                           // would mean that the search went on after a refusal.
                                           c.cf = tested.size() == 2;
                                         }});
  this->t.c.ebp = this->object;
  this->run(L::test_mark_terrain_under_object);
  // This also fixes the order: the object's own cell first, then the one to its right.
  EXPECT_EQ(tested, (std::vector<u32>{own, own + 1}));
  EXPECT_EQ(this->t.c.cf, 1);
}

TYPED_TEST(MapMarks, FindingAFreeRecord) {
  using L = TypeParam;
  struct Case {
    const char* name;
    int free_record;  // -1: none
  };
  for (const Case& k : {Case{"first", 0}, Case{"last", 19}, Case{"none", -1}}) {
    SCOPED_TRACE(k.name);
    // For the case without a free record, -1 becomes a number that n never reaches, so all the
    // records are filled with 7.
    for (u32 n = 0; n < map_mark_records; ++n) this->set_word(this->mark(n), n == static_cast<u32>(k.free_record) ? 0xFFFF : 7);
    this->t.c.edi = 0x4444;
    this->t.c.ebp = 0x5555;
    this->run(L::find_free_map_mark);
    EXPECT_EQ(this->t.c.cf, k.free_record < 0 ? 1 : 0);
    // EDI changes only on success, so a caller's value survives a full table.
    EXPECT_EQ(this->t.c.edi, k.free_record < 0 ? 0x4444u : this->mark(k.free_record));
    // ECX counts down the records not yet passed: 20 when the first is free, 1 for the last and 0
    // when none is.
    EXPECT_EQ(this->t.c.ecx, k.free_record < 0 ? 0u : 20u - k.free_record);
    EXPECT_EQ(this->t.c.ebp, 0x5555u);
  }
}

TYPED_TEST(MapMarks, TheObjectMarkFamily) {
  using L = TypeParam;
  struct Case {
    recomp::Routine routine;
    u16 x, y;
    u8 facing;
    bool keeps_registers;
  };
  // The stored position tells the kinds apart: a two-stage mark has its y negated and a drifting
  // mark has bit 7 set in its facing. The drifting routines also give EDI, ECX and EAX back, which
  // the others use for their results.
  const Case cases[] = {
      {L::add_plain_mark_a, 402, 605, 2, false},
      {L::add_plain_mark_b, 398, 593, 2, false},
      {L::add_two_stage_mark_a, 402, static_cast<u16>(-605), 2, false},
      {L::add_two_stage_mark_b, 398, static_cast<u16>(-593), 2, false},
      {L::add_drifting_mark_a, 402, 605, 0x82, true},
      {L::add_drifting_mark_b, 398, 593, 0x82, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.routine.address);
    this->clear();
    // Record 0 is taken, so the new mark must go to record 1, and ECX is left at 20 - 1 = 19.
    this->fill(0, 1, 1, 1, 1);
    this->t.poison_registers();
    const CpuState before = this->t.c;
    this->t.c.ebp = this->object;
    this->t.c.esi = this->table;
    this->run(k.routine);
    EXPECT_EQ(this->word(this->mark(1) + M::x), k.x);
    EXPECT_EQ(this->word(this->mark(1) + M::y), k.y);
    EXPECT_EQ(this->byte(this->mark(1) + M::frame), 0);
    EXPECT_EQ(this->byte(this->mark(1) + M::facing), k.facing);
    EXPECT_EQ(this->t.c.esi, this->table);
    EXPECT_EQ(this->t.c.ebp, this->object);
    if (k.keeps_registers) {
      EXPECT_EQ(this->t.c.edi, before.edi);
      EXPECT_EQ(this->t.c.ecx, before.ecx);
      EXPECT_EQ(this->t.c.eax, before.eax);
    } else {
      EXPECT_EQ(this->t.c.edi, this->mark(1));
      EXPECT_EQ(this->t.c.ecx, 19u);
      EXPECT_EQ(this->t.c.ebx, 2u);
      EXPECT_EQ(recomp::dl(this->t.c), 2);
    }
  }
  // Refusing terrain under the object: nothing stored, EDI and ECX as they were.
  this->clear();
  // Code 21 is one of the refusing codes; one such cell under the object is enough.
  this->set_terrain(400, 600, 21);
  this->t.c.ebp = this->object;
  this->t.c.esi = this->table;
  this->t.c.edi = 0x4444;
  this->t.c.ecx = 0x3333;
  this->run(L::add_two_stage_mark_a);
  EXPECT_EQ(this->word(this->mark(0)), map_mark_free);
  EXPECT_EQ(this->t.c.edi, 0x4444u);
  EXPECT_EQ(this->t.c.ecx, 0x3333u);
  // A full table: nothing replaced, ECX 0.
  this->set_terrain(400, 600, 0);
  // Each record gets its own number as x, so a replaced one would show.
  for (u32 n = 0; n < map_mark_records; ++n) this->fill(n, static_cast<u16>(n), 9, 3, 1);
  // ESI, EBP and EDI still hold the values from the call before. The terrain has been cleared so
  // that only the full table can stop this mark.
  this->run(L::add_plain_mark_a);
  for (u32 n = 0; n < map_mark_records; ++n) EXPECT_EQ(this->word(this->mark(n)), n);
  EXPECT_EQ(this->t.c.ecx, 0u);
  EXPECT_EQ(this->t.c.edi, 0x4444u);
}

TYPED_TEST(MapMarks, MarksAtABarePointKeepEveryRegister) {
  using L = TypeParam;
  this->t.poison_registers();
  // Only the low halves are set. The upper halves keep their poison, which must neither reach the
  // record nor be lost.
  recomp::set_ax(this->t.c, 777);
  recomp::set_bx(this->t.c, 888);
  const CpuState before = this->t.c;
  this->run(L::add_map_mark);
  for (u32 CpuState::*reg : {&CpuState::eax, &CpuState::ebx, &CpuState::ecx, &CpuState::edx, &CpuState::esi,
                             &CpuState::edi, &CpuState::ebp})
    EXPECT_EQ(this->t.c.*reg, before.*reg);
  EXPECT_EQ(this->word(this->mark(0) + M::x), 777);
  EXPECT_EQ(this->word(this->mark(0) + M::y), 888);
  // A bare point has no facing and starts at frame 4, so it shows only the last three plain
  // images.
  EXPECT_EQ(this->byte(this->mark(0) + M::frame), 4);
  EXPECT_EQ(this->byte(this->mark(0) + M::facing), 0);
}

TYPED_TEST(MapMarks, LivesOfTheThreeKinds) {
  using L = TypeParam;
  const u16 plain = static_cast<u16>(L::mark_plain_image);
  const u16 stage = static_cast<u16>(L::mark_stage_one_image);
  const u16 drift = static_cast<u16>(L::mark_drifting_image);
  struct Case {
    const char* name;
    u16 y;
    u8 frame, facing;
    std::vector<u16> images;
  };
  // A plain image is the base + 7 * facing + frame: facing 3 runs from 21 to 27. A first-stage
  // image is its own base + 4 * facing + frame, so facing 1 gives 4 to 7, after which the mark
  // goes on with plain frames 5 and 6 (12 and 13). A y of 0 has no negative form, so such a mark
  // cannot be told from a plain one. A drifting mark has six images, the same base whatever its
  // facing.
  const Case cases[] = {
      {"bare point", 600, 4, 0, {plain + 4, plain + 4, plain + 5, plain + 5, plain + 6, plain + 6}},
      {"plain, facing 3", 600, 0, 3,
       {plain + 21, plain + 21, plain + 22, plain + 22, plain + 23, plain + 23, plain + 24, plain + 24, plain + 25,
        plain + 25, plain + 26, plain + 26, plain + 27, plain + 27}},
      {"two-stage, facing 1", static_cast<u16>(-600), 0, 1,
       {stage + 4, stage + 4, stage + 5, stage + 5, stage + 6, stage + 6, stage + 7, stage + 7, plain + 12,
        plain + 12, plain + 13, plain + 13}},
      {"two-stage at y 0 runs as plain", 0, 0, 1,
       {plain + 7, plain + 7, plain + 8, plain + 8, plain + 9, plain + 9, plain + 10, plain + 10, plain + 11,
        plain + 11, plain + 12, plain + 12, plain + 13, plain + 13}},
      {"drifting, facing 5", 600, 0, 0x85,
       {drift, drift, drift + 1, drift + 1, drift + 2, drift + 2, drift + 3, drift + 3, drift + 4, drift + 4,
        drift + 5, drift + 5}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    this->clear();
    this->fill(3, 400, k.y, k.frame, k.facing);
    EXPECT_EQ(this->life_of(3), k.images);
  }
  // The view position of an entry, with a first-stage y turned back.
  this->clear();
  // The y is turned positive before the camera is taken off: 620 - 500 = 120, and x gives 410 -
  // 300 = 110.
  this->fill(0, 410, static_cast<u16>(-620), 0, 1);
  this->walk(0xFF);
  EXPECT_EQ(this->word(L::sprite_draw_list + SpriteDrawEntry::x), 110);
  EXPECT_EQ(this->word(L::sprite_draw_list + SpriteDrawEntry::y), 120);
  EXPECT_EQ(this->word(L::sprite_draw_list + SpriteDrawEntry::attributes), 0x00FF);
}

TYPED_TEST(MapMarks, DriftingMarksMoveOnlyWhenDrawn) {
  using L = TypeParam;
  // The entry for facing 5 is number 8 + 5 = 13, four bytes wide: a signed x word, then a signed y
  // word.
  this->set_word(L::drift_velocity_table + 4 * (8 + 5), 3);
  this->set_word(L::drift_velocity_table + 4 * (8 + 5) + 2, static_cast<u16>(-2));
  this->fill(0, 400, 600, 0, 0x85);
  this->walk(0xFF);
  EXPECT_EQ(this->word(this->mark(0) + M::x), 403);
  EXPECT_EQ(this->word(this->mark(0) + M::y), 598);
  // With the list marked full the mark is not drawn and so does not move, but the toggle of 0
  // still ages it.
  this->put(L::draw_list_full_flag, 1);
  EXPECT_TRUE(this->walk(0).empty());
  EXPECT_EQ(this->word(this->mark(0) + M::x), 403);
  EXPECT_EQ(this->word(this->mark(0) + M::y), 598);
  EXPECT_EQ(this->byte(this->mark(0) + M::frame), 1) << "it still ages";
}

TYPED_TEST(MapMarks, AListFullInTheMiddleOfTheWalk) {
  using L = TypeParam;
  struct Case {
    const char* name;
    u32 list_end, part_end;
  };
  // The list can run out in two ways. The first case leaves room for two entries, so the third
  // mark finds it full; the second has no part area left, so not even the first mark is drawn.
  for (const Case& k : {Case{"list", L::sprite_draw_list_limit - 2 * SpriteDrawEntry::size, L::sprite_part_area},
                        Case{"part area", L::sprite_draw_list, L::sprite_part_area_limit}}) {
    SCOPED_TRACE(k.name);
    this->clear();
    // The flag stays set once the list has filled, so each case has to clear it.
    this->put(L::draw_list_full_flag, 0);
    for (u32 n : {2u, 5u, 9u}) this->fill(n, 400, 600, 0, 0);
    this->put(L::sprite_draw_list_end, k.list_end);
    this->put(L::sprite_part_area_end, k.part_end);
    this->put(L::half_rate_toggle, 0);
    this->run(L::update_map_marks);
    // The list does not start empty here, so the entries are counted from where its end was
    // placed.
    const u32 drawn = (this->get(L::sprite_draw_list_end) - k.list_end) / SpriteDrawEntry::size;
    EXPECT_EQ(drawn, k.part_end == L::sprite_part_area ? 2u : 0u);
    EXPECT_EQ(this->get(L::draw_list_full_flag), 1);
    // The marks not drawn must age like the others, or they would outlive those drawn before the
    // list filled.
    for (u32 n : {2u, 5u, 9u}) EXPECT_EQ(this->byte(this->mark(n) + M::frame), 1) << n;
  }
  // After level set-up nothing is drawn.
  this->clear();
  // With the flag cleared, an empty result comes from the empty table and not from a full list.
  this->put(L::draw_list_full_flag, 0);
  EXPECT_TRUE(this->walk(0).empty());
}

}  // namespace
}  // namespace kolv::testing
