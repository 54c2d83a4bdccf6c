// The candidate list gathered from nine coarse cells' lists.
#include <vector>

#include "machine.h"

namespace kolv {
namespace {

// A spare address where the tests place their own nine offsets; the gather routines are handed it
// in ESI.
constexpr u32 offsets = 0x00700000;

// Each cell owns 32 bytes in a list table and one byte in a count table, and a gather copies as
// many entries as the count says, so both tables are filled together.
template <class L>
class Candidates : public ReleaseHarness<L> {
 protected:
  // Cell `cell` of the lists at `lists` holds `entries`.
  void fill_cell(u32 lists, u32 counts, u32 cell, const std::vector<u8>& entries) {
    for (u32 k = 0; k < entries.size(); ++k) this->set_byte(lists + cell * 32 + k, entries[k]);
    this->set_byte(counts + cell, static_cast<u32>(entries.size()));
  }
  void object_cell(u32 cell, const std::vector<u8>& entries) {
    fill_cell(L::cell_object_lists, L::cell_object_counts, cell, entries);
  }
  void set_offsets(u32 at, const std::vector<i16>& nine) {
    // Offsets are signed words two bytes apart, so -17 is stored as 0xFFEF and the nine take 18
    // bytes.
    for (u32 k = 0; k < 9; ++k) this->set_word(at + 2 * k, static_cast<u16>(nine[k]));
  }
  // The candidate list up to and including its terminator.
  std::vector<u8> candidates() {
    std::vector<u8> out;
    // Reads at most 288 entries and a terminator, so a missing 255 shows as an overlong vector
    // instead of an endless loop.
    for (u32 k = 0; k <= 288; ++k) {
      out.push_back(this->byte(L::candidate_list + k));
      if (out.back() == 255) break;
    }
    return out;
  }
  void gather_objects(u32 edx) {
    this->t.c.edx = edx;
    this->t.c.esi = offsets;
    this->run(L::gather_cell_objects);
  }
};

TYPED_TEST_SUITE(Candidates, Releases);

TYPED_TEST(Candidates, CopiesEachCellInOffsetOrderFromTheBaseCellAndEndsWith255) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->object_cell(5, {1, 2});
  this->object_cell(6, {3});
  this->object_cell(21, {7, 8, 9});
  this->object_cell(15, {44});
  // Cell 5 twice; 6 after 21; -17 and 251 fall outside; -1 from 16 is cell 15.
  this->set_offsets(offsets, {0, 16, 1, 0, -17, 251, 10, 300, -2});
  c.ebp = 0x12345678;
  // Only the low part of EDX, 5, names the base cell; the set upper half must not reach the cell
  // sums, and EDX comes back as plain 5.
  this->gather_objects(0xFFFF0005);
  EXPECT_EQ(this->candidates(), (std::vector<u8>{1, 2, 7, 8, 9, 3, 1, 2, 44, 255}));
  EXPECT_EQ(c.edx, 5u);
  EXPECT_EQ(c.ecx, 0u);
  EXPECT_EQ(c.esi, offsets + 18);
  EXPECT_EQ(c.edi, L::candidate_list + 9);
  EXPECT_EQ(c.eax, 0xFFFFFFFEu);
  EXPECT_EQ(c.ebp, 0x12345678u);

  this->set_offsets(offsets, {-17, -6, 0, 0, 0, 0, 0, 0, 300});
  // From base 0 the first two sums are negative and the last is 300, and the six zeros name a cell
  // with count 0, so the terminator is stored at the very start.
  this->object_cell(0, {});
  this->gather_objects(0);
  EXPECT_EQ(this->candidates(), std::vector<u8>{255});
  EXPECT_EQ(c.edi, L::candidate_list);
}

TYPED_TEST(Candidates, CellThatTakesTheTotalPast288AndAllLaterOnesAreLeftOut) {
  using L = TypeParam;
  // Counts of 40 (more than a list holds) from game data: seven cells make
  // 280, the eighth would make 320 and the ninth (count 1) 321.
  for (u32 cell = 0; cell < 8; ++cell) this->set_byte(L::cell_object_counts + cell, 40);
  this->object_cell(8, {99});
  this->set_offsets(offsets, {0, 1, 2, 3, 4, 5, 6, 7, 8});
  this->gather_objects(0);
  // The refused cell's 40 stays in the running total: were it dropped, 280 + 1 = 281 would fit and
  // entry 99 would stand where the 255 is expected.
  EXPECT_EQ(this->t.c.edi, L::candidate_list + 280);
  EXPECT_EQ(this->byte(L::candidate_list + 280), 255);
}

TYPED_TEST(Candidates, MapItemsAndMoversGatherAroundTheObjectsCoarseCell) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->fill_cell(L::cell_map_item_lists, L::cell_map_item_counts, 34, {10, 11});
  this->fill_cell(L::cell_map_item_lists, L::cell_map_item_counts, 35, {12});
  this->fill_cell(L::cell_mover_lists, L::cell_mover_counts, 34, {50});
  this->object_cell(34, {77});
  this->set_offsets(offsets, {0, 1, 0, 0, 0, 0, 0, 0, 0});
  // Only the first two offsets name filled cells in the other tables.
  this->set_offsets(offsets, {0, 1, -40, -40, -40, -40, -40, -40, -40});
  this->set_byte(this->record(3) + ObjectRecord::coarse_cell, 34);
  c.ebp = this->record(3);
  // EDX is filled with ones to show that the cell, 34, is loaded from the record in EBP and not
  // taken from EDX.
  c.edx = 0xFFFFFFFF;
  c.esi = offsets;
  this->run(L::gather_cell_map_items);
  EXPECT_EQ(this->candidates(), (std::vector<u8>{10, 11, 12, 255}));
  EXPECT_EQ(c.edx, 34u);
  EXPECT_EQ(c.ebp, this->record(3));
  c.esi = offsets;
  this->run(L::gather_cell_movers);
  EXPECT_EQ(this->candidates(), (std::vector<u8>{50, 255}));
}

TYPED_TEST(Candidates, AroundCellUsesTheGamesOwnOffsets) {
  using L = TypeParam;
  this->object_cell(40, {4});
  this->object_cell(41, {5});
  // With base 41 the -1 comes first and names cell 40, so 4 precedes 5; the other offsets reach
  // cells left empty.
  this->set_offsets(L::around_cell_offsets, {-1, 0, 1, -16, 16, -15, 15, -17, 17});
  this->t.c.edx = 41;
  this->run(L::gather_objects_around_cell);
  EXPECT_EQ(this->candidates(), (std::vector<u8>{4, 5, 255}));
  EXPECT_EQ(this->t.c.esi, L::around_cell_offsets + 18);
}

TEST(DosCandidates, ObjectEntryTakesItsOwnTableAndTheObjectsCell) {
  testing::Machine<Dos> h;
  // 0xFF00 is -256, which takes cell 200 to -56, outside the table; the fifth offset, 0, alone
  // reaches the cell, so 17 appears once.
  for (u32 k = 0; k < 9; ++k) h.set_word(Dos::object_cell_offsets + 2 * k, k == 4 ? 0 : 0xFF00);
  h.set_byte(Dos::cell_object_lists + 200 * 32, 17);
  h.set_byte(Dos::cell_object_counts + 200, 1);
  h.set_byte(h.record(9) + ObjectRecord::coarse_cell, 200);
  h.t.c.ebp = h.record(9);
  h.run(Dos::gather_cell_objects_of_object);
  EXPECT_EQ(h.byte(Dos::candidate_list), 17);
  EXPECT_EQ(h.byte(Dos::candidate_list + 1), 255);
}

}  // namespace
}  // namespace kolv
