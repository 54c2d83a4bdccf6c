/*
 * Exercises two searches by rectangle: one gathers object indexes from the per-cell lists around a
 * corner's cell, the other goes over the object records and marks impact targets. For the first,
 * the fixture fills the neighbour offsets, cell lists and counts that the routine reads, then
 * collects its 255-terminated result. For the second, a stub that destroys registers and the
 * stored rectangle stands in for the marking, so the search has to restore both between targets.
 */
#include <gtest/gtest.h>

#include "sequence_fixture.h"

namespace kolv {
namespace {

using testing::Sequences;

template <class L>
class Rectangles : public Sequences<L> {
 public:
  // The nine cells around a corner's cell: itself, right, below, ...
  Rectangles() {
    const int8_t offsets[9] = {0, 1, 16, 17, -1, -16, -17, 15, -15};
    for (u32 k = 0; k < 9; ++k) this->set_byte(L::cell_neighbour_offsets + k, static_cast<u8>(offsets[k]));
  }
  // Each cell has 32 list bytes and a separate count. Filing again replaces the cell's earlier
  // contents, and the count alone limits how much of the list is valid.
  void file(u32 cell, std::initializer_list<u32> indexes) {
    u32 n = 0;
    for (u32 i : indexes) this->set_byte(L::cell_object_lists + 32 * cell + n++, i);
    this->set_byte(L::cell_object_counts + cell, n);
  }
  void put_object(u32 index, u16 x, u16 y, u8 mode) {
    this->set_word(this->object(index) + F::x, x);
    this->set_word(this->object(index) + F::y, y);
    this->set_byte(this->object(index) + F::mode, mode);
  }
  std::vector<u8> collect(u16 x1, u16 y1, u16 x2, u16 y2) {
    this->t.c.eax = x1;
    this->t.c.ebx = y1;
    this->t.c.ecx = x2;
    this->t.c.edx = y2;
    this->run(TypeParamOf::collect_objects_in_rectangle);
    std::vector<u8> out;
    // The result ends at a 255 byte; the limit of 400 stops the loop if that byte is absent. EDI
    // must finish one past the terminator.
    for (u32 a = L::rectangle_object_list; this->byte(a) != 255 && out.size() < 400; ++a) out.push_back(this->byte(a));
    EXPECT_EQ(this->t.c.edi, L::rectangle_object_list + out.size() + 1);
    return out;
  }
  using TypeParamOf = L;
};
TYPED_TEST_SUITE(Rectangles, Releases);

TYPED_TEST(Rectangles, CentresInsideTheRectangle) {
  this->put_object(4, 100, 100, 1);   // centre (116, 116)
  this->put_object(5, 100, 100, 2);   // centre (108, 108)
  this->put_object(6, 200, 200, 0);
  this->file(0, {4, 5});
  this->file(1, {6});
  EXPECT_EQ(this->collect(106, 106, 110, 110), (std::vector<u8>{5}));
  EXPECT_EQ(this->collect(114, 114, 118, 118), (std::vector<u8>{4}));
  // Object 5's centre lies exactly on the lower edge, 108. Object 6 has mode 0 and must be centred
  // no further than 208, so the offset of 16 that mode 1 uses cannot apply to it. Its cell 1 is
  // reached through the offset 1.
  EXPECT_EQ(this->collect(108, 108, 208, 208), (std::vector<u8>{4, 5, 6}));  // edges included
  EXPECT_EQ(this->collect(110, 110, 100, 200), (std::vector<u8>{}));
  EXPECT_EQ(this->collect(0x8000, 0, 300, 300), (std::vector<u8>{4, 5, 6}));  // 0x8000 is negative
}

// Cells outside 0..255 are skipped; 33 objects of one cell: 32 are filed.
TYPED_TEST(Rectangles, MapCornersAndFullCells) {
  using L = TypeParam;
  for (u32 i = 0; i < 32; ++i) this->put_object(i, 16 * i, 10, 0);
  for (u32 i = 0; i < 32; ++i) this->set_byte(L::cell_object_lists + i, i);
  this->set_byte(L::cell_object_counts, 32);
  // The counts of cells -1, -15, -16 and -17 would be read from the end of
  // the lists.
  for (u32 k = 0; k < 32; ++k) this->set_byte(L::cell_object_lists + 255 * 32 + k, 3);
  // Object 31 is the farthest at x 496, so all 32 qualify. A count wrongly taken from before the
  // table would add object 3 again and raise the size.
  const std::vector<u8> got = this->collect(0, 0, 600, 600);
  EXPECT_EQ(got.size(), 32u);
  EXPECT_EQ(got.front(), 0);
  EXPECT_EQ(got.back(), 31);
  // Two offsets naming one cell list its objects twice.
  this->set_byte(L::cell_neighbour_offsets + 1, 0);
  this->file(0, {3});
  EXPECT_EQ(this->collect(0, 0, 600, 600), (std::vector<u8>{3, 3}));
}

TYPED_TEST(Rectangles, ImpactTargets) {
  using L = TypeParam;
  // This search is not limited to cells, so every record's flags are cleared to leave only the
  // objects placed below as candidates.
  for (u32 i = 0; i < 240; ++i) this->set_byte(this->object(i) + F::side_flags, 0);
  auto target = [&](u32 i, u16 x, u16 y, u8 mode, u8 side_flags = 4) {
    this->put_object(i, x, y, mode);
    this->set_byte(this->object(i) + F::side_flags, side_flags);
  };
  target(3, 10, 50, 0);     // on the corner (x1, y2)
  target(4, 9, 50, 0);      // just outside
  target(5, 30, 30, 2);     // mode 2
  target(6, 30, 30, 0, 3);  // not on the map
  target(200, 40, 20, 1);
  // Wiping the rectangle and keeping no register means objects 5 and 200 are found only if the
  // routine restores its bounds after marking object 3.
  this->stub(L::mark_impact_target, {.body =
                                         [](CpuState& c) {
                                           for (u32 k = 0; k < 4; ++k) recomp::wr32(c, L::check_rectangle + 4 * k, 0);
                                         },
                                     .kept = kept_registers::none});
  auto seen_since = [&](size_t before) {
    std::vector<u32> out;
    const auto calls = this->calls_of(L::mark_impact_target);
    for (size_t k = before; k < calls.size(); ++k) out.push_back(calls[k].ebp);
    return out;
  };
  for (u8 skip : {0, 1}) {
    // The log is not cleared between passes, so each one compares only the calls added after this
    // count.
    const size_t before = this->count_of(L::mark_impact_target);
    this->put(L::skip_mode_2_flag, skip);
    this->t.c.eax = 10;
    // The top edge is signed: the range runs from -10 to 50. Read as unsigned, it would exclude
    // every object.
    this->t.c.ebx = 0xFFFFFFF6;  // -10
    this->t.c.ecx = 40;
    this->t.c.edx = 50;
    this->t.c.esi = 0x5E;
    this->run(L::mark_impact_targets_in_rectangle);
    std::vector<u32> expected = {this->object(3), this->object(5), this->object(200)};
    // Element 1 is object 5, the only target in mode 2.
    if (skip) expected.erase(expected.begin() + 1);
    EXPECT_EQ(seen_since(before), expected);
    EXPECT_EQ(this->t.c.eax, 10u);
    EXPECT_EQ(this->t.c.esi, 0x5Eu);
    EXPECT_EQ(this->dword(L::check_rectangle + 12), 50u);
  }
  // x2 < x1: nobody.
  const size_t before = this->count_of(L::mark_impact_target);
  this->t.c.eax = 40;
  this->t.c.ecx = 10;
  this->run(L::mark_impact_targets_in_rectangle);
  EXPECT_TRUE(seen_since(before).empty());
}

}  // namespace
}  // namespace kolv
