/*
 * Checks routines that roll chances, scale and scatter points, turn points into cells, and pick or
 * list objects by place. Each test runs once for each type in Releases: it writes the tables and
 * object fields a routine reads, loads its inputs into registers and compares the registers, flags
 * and memory that come back. Many registers start with a pattern in their upper half, which shows
 * whether a 16-bit result keeps or clears it. Random values come from the draws queue, and the
 * number of draws is checked as part of the result.
 */
#include <gtest/gtest.h>

#include "sequence_fixture.h"

namespace kolv {
namespace {

using testing::Sequences;

template <class L>
class Searches : public Sequences<L> {
 public:
  Searches() { this->stand_in_for_state_services(); }
};
TYPED_TEST_SUITE(Searches, Releases);

TYPED_TEST(Searches, ChanceTests) {
  using L = TypeParam;
  const u32 o = this->object(4);
  struct Case {
    recomp::Routine r;
    u8 threshold, flags103;
    u16 draw;
    bool success;
    int draws;
  };
  // A roll succeeds when the low seven bits of the draw are at most the threshold: 0x8A counts as
  // 10 and passes 10, 0x0B fails. The boosted cases fit adding a quarter, rounded down: 101 + 25 =
  // 126, so 0x7E passes and 0x7F fails. 103 + 25 = 128 is above any roll and succeeds without a
  // draw. 205 + 51 = 256 wraps to 0 in a byte, so a roll of 1 fails. Bit 7 of byte 103 turns the
  // boost off.
  const Case cases[] = {
      {L::test_skill_chance, 0, 0, 0xFF00, true, 1},          {L::test_skill_chance, 0, 0, 0x0001, false, 1},
      {L::test_skill_chance, 127, 0, 0x007F, true, 1},        {L::test_skill_chance, 200, 0, 0xFFFF, true, 1},
      {L::test_chance_byte62, 10, 0, 0x008A, true, 1},        {L::test_chance_byte62, 10, 0, 0x000B, false, 1},
      {L::test_boosted_skill_chance, 101, 0, 0x007E, true, 1}, {L::test_boosted_skill_chance, 101, 0, 0x007F, false, 1},
      {L::test_boosted_skill_chance, 103, 0, 0x007F, true, 0}, {L::test_boosted_skill_chance, 103, 0x80, 0x0068, false, 1},
      {L::test_boosted_skill_chance, 103, 0x80, 0x0067, true, 1}, {L::test_boosted_skill_chance, 205, 0, 0x0000, true, 1},
      {L::test_boosted_skill_chance, 205, 0, 0x0001, false, 1},
  };
  for (const Case& k : cases) {
    // The threshold goes into both the skill level and byte 62, so one loop can serve all three
    // routines. Carry clear means success.
    this->set_byte(o + F::skill_level, k.threshold);
    this->set_byte(o + 62, k.threshold);
    this->set_byte(o + 103, k.flags103);
    this->draws = {k.draw};
    this->t.c.ebx = 0xBBBBBBBB;
    const size_t before = this->count_of(L::random_next);
    this->run_on(k.r, o);
    EXPECT_EQ(this->t.c.cf, !k.success) << std::hex << k.r.address << " " << int(k.threshold) << " " << k.draw;
    EXPECT_EQ(this->count_of(L::random_next) - before, size_t(k.draws));
    EXPECT_EQ(this->t.c.ebx, 0xBBBBBBBBu);
    this->draws.clear();
  }
}

TYPED_TEST(Searches, ScalingAndCoarseCells) {
  using L = TypeParam;
  struct Scale {
    u16 dx, ax;
    u32 edx;
    bool cf;
  };
  // DX:AX is one signed 32-bit number shifted right by 10 bits, and carry is the last bit shifted
  // out. 0x3FF gives 0 with carry, 0x10000 gives 64, and 0x80000000 keeps its sign as 0xFFE00000.
  for (const Scale& k : {Scale{0, 0x3FF, 0, true}, Scale{1, 0, 64, false}, Scale{0xFFFF, 0xFFFF, 0xFFFFFFFF, true},
                         Scale{0x8000, 0, 0xFFE00000, false}}) {
    this->t.c.eax = 0xABCD0000 | k.ax;
    this->t.c.edx = 0x12340000 | k.dx;
    this->run(L::scale_product_down_1024);
    EXPECT_EQ(this->t.c.edx, k.edx);
    // AX repeats the low word of the result while the upper half of EAX survives. The 0x1234 above
    // DX has no influence.
    EXPECT_EQ(this->t.c.eax, 0xABCD0000 | (k.edx & 0xFFFF));
    EXPECT_EQ(this->t.c.cf, k.cf);
  }
  struct Cell {
    u16 x, y, cell, row;
  };
  // The cell is x / 128 plus 16 * (y / 128), and EBX returns the row part alone. For 2047 that is
  // 15 + 240 = 255. Nothing is clamped: 65535 gives column 511, far beyond a row of 16.
  for (const Cell& k : {Cell{0, 0, 0, 0}, Cell{128, 0, 1, 0}, Cell{0, 128, 16, 16}, Cell{2047, 2047, 255, 240},
                        Cell{65535, 65535, 8176 + 511, 8176}}) {
    this->t.c.eax = 0x77770000 | k.x;
    this->t.c.ebx = 0x66660000 | k.y;
    this->run(L::coarse_cell_of_point);
    EXPECT_EQ(this->t.c.eax, 0x77770000u | k.cell);
    EXPECT_EQ(this->t.c.ebx, 0x66660000u | k.row);
    EXPECT_EQ(this->t.c.zf, k.cell == 0);
  }
}

TYPED_TEST(Searches, ScatterOfTheTargetPoint) {
  using L = TypeParam;
  const u32 sine = 0x300000;
  this->put(L::sine_table_pointer, sine);
  // Factors are stored times 1024, one word per angle step, with the y factor 256 bytes after the
  // x factor of the same step.
  this->set_word(sine + 0, 1024);        // angle step 0: x factor 1
  this->set_word(sine + 256, 0xFC00);    // and y factor -1
  this->set_word(sine + 2 * 5, 512);     // angle step 5: x 1/2
  this->set_word(sine + 2 * 5 + 256, 0);
  u32 distance = 0;
  // The stub reads distance by reference, so each case changes the answer without a new stub.
  // Everything except EAX is declared kept.
  this->stub(L::approximate_point_distance, {.body = [&](CpuState& c) { c.eax = distance; },
                                             .kept = kept_registers::all & ~kept_registers::eax});
  struct Case {
    u32 distance;
    u16 radius;
    std::deque<u16> draws;
    u16 x, y;  // the point after the scatter
  };
  // The lengths fit (step + 1) * radius / 1024, where the step is the low ten bits of the first
  // draw. With radius 1, step 1022 gives 0 and step 1023 gives 1. The second draw picks the angle:
  // 0xFC0A & 0x3FE is 10, the byte offset of step 5, and half of 64 moves x by 32.
  const Case cases[] = {
      {6, 64, {}, 1000, 900},                        // near: untouched, no draw
      {7, 64, {0xFFFF, 0x0000}, 1064, 900 - 64},     // step 1023, length 64, angle 0
      {9, 64, {0xFFFF, 0xFC0A}, 1032, 900},          // angle bits 0x3FE only: step 5
      {9, 0, {0xFFFE, 0x0000}, 1000, 900},           // radius 0 counts as 1: length 0
      {9, 0, {0xFFFF, 0x0000}, 1001, 899},
  };
  for (const Case& k : cases) {
    distance = k.distance;
    this->draws = k.draws;
    const size_t before = this->count_of(L::random_next);
    // The upper halves are filled so that the full-register checks below show them cleared, even
    // when the point is near and stays untouched.
    this->t.c.eax = 0xFFFF0000 | 990;
    this->t.c.ebx = 0xFFFF0000 | 880;
    this->t.c.ecx = 0xFFFF0000 | 1000;
    this->t.c.edx = 0xFFFF0000 | 900;
    this->t.c.edi = k.radius;
    this->run(L::scatter_target_point);
    EXPECT_EQ(this->count_of(L::random_next) - before, k.draws.size());
    EXPECT_EQ(this->t.c.ecx, k.x) << k.distance << " " << k.radius;
    EXPECT_EQ(this->t.c.edx, k.y) << k.distance << " " << k.radius;
    EXPECT_EQ(this->t.c.eax, 990u);
    EXPECT_EQ(this->t.c.ebx, 880u);
  }
  // A coordinate wraps at 16 bits.
  distance = 9;
  this->draws = {0xFFFF, 0x0000};
  this->t.c.ecx = 0xFFF0;
  this->t.c.edx = 10;
  this->t.c.edi = 64;
  this->run(L::scatter_target_point);
  // 0xFFF0 + 64 loses its carry and becomes 0x30, and 10 - 64 = -54 becomes 0xFFCA.
  EXPECT_EQ(this->t.c.ecx, 0x30u);
  EXPECT_EQ(this->t.c.edx, 0xFFCAu);
}

TYPED_TEST(Searches, NearestGroupMember) {
  using L = TypeParam;
  const u32 group = this->group(6);
  const u32 asker = this->object(0);
  // The member slots are bytes 19 to 39 of the group, 21 in all, and 255 marks an empty one. Slot
  // 20 is therefore the last.
  for (u32 s = 19; s < 40; ++s) this->set_byte(group + s, 255);
  this->place_object(1, 0, 100, 100);  // object index 0 (id 1): the asker
  // Side flags 6 and 2 differ in bit 2 alone, the bit that decides whether a member counts as
  // being on the map.
  auto member = [&](u32 slot, u32 index, u16 x, u16 y, bool present = true) {
    this->set_byte(group + 19 + slot, index);
    this->set_word(this->object(index) + F::x, x);
    this->set_word(this->object(index) + F::y, y);
    this->set_byte(this->object(index) + F::side_flags, present ? 6 : 2);
  };
  auto run = [&] {
    // ESI enters as the group and returns as the member found, so it has to be loaded again before
    // each run.
    this->t.c.esi = group;
    this->t.c.eax = 0xA;
    this->t.c.edi = 0xD;
    this->run_on(L::find_nearest_group_member, asker);
    EXPECT_EQ(this->t.c.eax, 0xAu);
    EXPECT_EQ(this->t.c.edi, 0xDu);
  };
  run();  // all empty
  EXPECT_TRUE(this->t.c.cf);
  EXPECT_EQ(this->get(L::nearest_best_distance), 0x7FFFFFFF);
  member(0, 0, 100, 100);           // the asker itself
  member(2, 9, 101, 100, false);    // not on the map
  run();
  EXPECT_TRUE(this->t.c.cf);
  member(3, 20, 110, 100);
  member(10, 21, 100, 90);          // the same distance, later slot
  member(20, 22, 140, 140);
  run();
  EXPECT_FALSE(this->t.c.cf);
  // Objects 20 and 21 are both 10 away, and the later slot wins. A strict comparison in the search
  // would return object 20 instead.
  EXPECT_EQ(this->t.c.esi, this->object(21));
  member(20, 22, 100, 100);         // distance 0 in the last slot
  run();
  EXPECT_EQ(this->t.c.esi, this->object(22));
  EXPECT_EQ(this->get(L::nearest_best_distance), 0);
}

TYPED_TEST(Searches, PointAheadByDirection) {
  using L = TypeParam;
  const u32 o = this->object(12);
  this->set_word(o + F::x, 0xFFF0);
  this->set_word(o + F::y, 300);
  // Entries are 4 bytes, an x and a y word, so direction 5 starts at byte 20. 0xFFF0 + 0x20 wraps
  // to 0x10 and 300 - 10 gives 290.
  this->set_word(L::direction_offset_table + 5 * 4, 0x20);
  this->set_word(L::direction_offset_table + 5 * 4 + 2, 0xFFF6);
  const u32 queued = 0x400000;
  this->set_word(queued + 14, 0x1111);
  this->set_word(queued + 16, 0x2222);
  this->set_dword(o + F::queued_record, queued);
  this->set_byte(o + F::direction, 5);
  this->t.c.eax = 0xABCD0000;
  this->t.c.ebx = 0xFFFFFFFF;
  this->run_on(L::offset_point_by_direction, o);
  EXPECT_EQ(this->t.c.eax, 0xABCD0010u);
  EXPECT_EQ(this->t.c.ebx, 290u);
  EXPECT_EQ(this->t.c.ecx & 0xFFFF, 0x1111u);
  EXPECT_EQ(this->t.c.edx & 0xFFFF, 0x2222u);
  EXPECT_EQ(this->t.c.edi, queued);
  // ESI is left one entry past the one used, at direction 6.
  EXPECT_EQ(this->t.c.esi, L::direction_offset_table + 6 * 4);
  // A queued record of 0xFFFFFFFF stands for none, and the default record is read instead. The
  // branch is discarded for DOS types, so they need not declare that record.
  if constexpr (!L::is_dos) {
    this->set_word(L::default_queued_record + 14, 0x3333);
    this->set_dword(o + F::queued_record, 0xFFFFFFFF);
    this->run_on(L::offset_point_by_direction, o);
    EXPECT_EQ(this->t.c.ecx & 0xFFFF, 0x3333u);
    EXPECT_EQ(this->t.c.edi, L::default_queued_record);
  }
}

TYPED_TEST(Searches, CellObjectLists) {
  using L = TypeParam;
  for (u32 k = 0; k < 256; ++k) this->set_byte(L::cell_object_counts + k, 7);  // the last pass's counts
  const u32 group = this->group(3);
  // Byte 9 of the group decides whether its objects are listed: 0 lets group 3 in, 0x20 keeps
  // group 4 out.
  this->set_byte(group + 9, 0);
  this->set_byte(this->group(4) + 9, 0x20);
  for (u32 i = 0; i < 240; ++i) {
    const u32 o = this->object(i);
    this->set_byte(o + F::side_flags, 4);
    this->set_byte(o + F::group_index, 3);
    this->set_byte(o + F::coarse_cell, i < 40 ? 17 : 200);
  }
  this->set_byte(this->object(0) + F::side_flags, 3);    // not on the map
  this->set_byte(this->object(1) + F::group_index, 255);  // no group
  this->set_byte(this->object(2) + F::group_index, 4);    // its group is left out
  this->set_byte(this->object(100) + F::coarse_cell, 5);
  this->run(L::build_cell_object_lists);
  EXPECT_EQ(this->byte(L::cell_object_counts + 17), 32);  // indexes 3..34; 35..39 left out
  // Each cell owns 32 bytes of the list area, filled with object indexes in rising order.
  EXPECT_EQ(this->byte(L::cell_object_lists + 17 * 32), 3);
  EXPECT_EQ(this->byte(L::cell_object_lists + 17 * 32 + 31), 34);
  EXPECT_EQ(this->byte(L::cell_object_counts + 5), 1);
  EXPECT_EQ(this->byte(L::cell_object_lists + 5 * 32), 100);
  // Cell 6 has no objects, so the 7 left in its count must have been cleared by the build.
  EXPECT_EQ(this->byte(L::cell_object_counts + 6), 0);
  // 199 objects fall in cell 200, and the count stops at 32 so that the list cannot run into the
  // next cell's bytes.
  EXPECT_EQ(this->byte(L::cell_object_counts + 200), 32);
  EXPECT_EQ(this->t.c.ecx, 0u);
}

}  // namespace
}  // namespace kolv
