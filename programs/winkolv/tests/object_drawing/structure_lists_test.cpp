// The computer player's structure lists and the count of each side's
// working structures, over both releases.
#include <gtest/gtest.h>

#include "object_drawing/structure_lists.h"
#include "structure_fixture.h"

namespace kolv {
namespace {

// Checks two routines that walk whole tables: one empties both structure lists, the other counts
// structures for four sides. Each test first fills the target memory with wrong values, so an
// entry that is left unwritten shows up. After the run it compares the memory and also the
// registers, which end just past the last entry with ECX at zero.
template <class L>
class StructureLists : public StructureHarness<L> {};
TYPED_TEST_SUITE(StructureLists, testing::Releases);

TYPED_TEST(StructureLists, ResetFillsBothListsWithFreeSlots) {
  using L = TypeParam;
  for (u32 i = 0; i < STRUCTURE_LIST_LENGTH; ++i) {
    this->set_dword(L::empty_structure_list + 4 * i, i);
    this->set_dword(L::partial_structure_list + 4 * i, i);
  }
  // A guard value right behind the second list: the fill must stop after the last slot and not
  // write here.
  this->set_dword(L::partial_structure_list + 4 * STRUCTURE_LIST_LENGTH, 0x5555);
  this->put(L::empty_structure_list_end, 0x1234u);
  this->put(L::partial_structure_list_end, 0x1234u);
  this->run(L::reset_structure_lists);
  for (u32 i = 0; i < STRUCTURE_LIST_LENGTH; ++i) {
    EXPECT_EQ(this->dword(L::empty_structure_list + 4 * i), free_list_slot) << i;
    EXPECT_EQ(this->dword(L::partial_structure_list + 4 * i), free_list_slot) << i;
  }
  EXPECT_EQ(this->dword(L::partial_structure_list + 4 * STRUCTURE_LIST_LENGTH), 0x5555u);
  // An empty list's end pointer stands at the list's own start.
  EXPECT_EQ(this->get(L::empty_structure_list_end), L::empty_structure_list);
  EXPECT_EQ(this->get(L::partial_structure_list_end), L::partial_structure_list);
  // 140 bytes are 35 slots of four bytes.
  EXPECT_EQ(this->t.c.esi, L::empty_structure_list + 140);
  EXPECT_EQ(this->t.c.edi, L::partial_structure_list + 140);
  EXPECT_EQ(this->t.c.ecx, 0u);
}

TYPED_TEST(StructureLists, CountsStructuresInUseWithAPoolBySide) {
  using L = TypeParam;
  // Territory i belongs to owner i, so the territory given to a structure below is also its side.
  for (u8 owner = 0; owner <= 4; ++owner) this->set_region(owner, owner);
  // All four counts start at 9, so side 1's expected zero proves that the routine clears them
  // before counting.
  this->set_dword(L::live_structure_counts, 0x09090909);
  this->place(0, 1, 0, 10, 5);   // side 0
  this->place(1, 1, 0, 10, 10);  // side 0
  this->place(2, 1, 2, 10, 1);   // side 2
  this->place(3, 1, 3, 10, 0);   // empty pool
  this->place(4, 1, 4, 10, 10);  // nobody's
  this->place(5, 1, -1, 10, 10); // in no territory
  this->place(6, 1, 1, 10, 10);  // side 1, then freed
  this->set_byte(this->structure(6) + StructureRecord::type_index, free_structure);
  this->place(34, 1, 3, 10, 10); // the last record counts
  this->run(L::count_live_structures_per_side);
  EXPECT_EQ(this->byte(L::live_structure_counts + 0), 2);
  EXPECT_EQ(this->byte(L::live_structure_counts + 1), 0);
  EXPECT_EQ(this->byte(L::live_structure_counts + 2), 1);
  // Side 3's one comes from record 34; its record 3 has an empty pool and is left out.
  EXPECT_EQ(this->byte(L::live_structure_counts + 3), 1);
  EXPECT_EQ(this->t.c.esi, this->structure(STRUCTURE_COUNT));
  EXPECT_EQ(this->t.c.ecx, 0u);
}

}  // namespace
}  // namespace kolv
